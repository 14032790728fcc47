#include "NoteWidget.h"

#include "X11WindowInput.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace platform::desktop {

NoteWidget::NoteWidget(X11WindowInput& input, Painter paint, Qt::WindowFlags flags)
    : QWidget(nullptr, flags)
    , m_input(&input)
    , m_paint(std::move(paint))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_QuitOnClose, false);
    if (flags & Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        setFocusPolicy(Qt::NoFocus);
    } else {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_InputMethodEnabled);
    }
}

void NoteWidget::detach()
{
    m_input = nullptr;
    m_paint = nullptr;
}

void NoteWidget::paintEvent(QPaintEvent*)
{
    if (m_paint)
        m_paint(*this);
}

void NoteWidget::mousePressEvent(QMouseEvent* e)
{
    m_pressPosted = true;
    if (m_input)
        m_input->postMouse(*e, 1);
}

void NoteWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (m_pressPosted)
        return;
    m_pressPosted = true;
    if (m_input)
        m_input->postMouse(*e, 2);
}

void NoteWidget::mouseReleaseEvent(QMouseEvent* e)
{
    m_pressPosted = false;
    if (m_input)
        m_input->postMouse(*e, 1);
}

void NoteWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (m_input)
        m_input->postMouse(*e, 1);
}

void NoteWidget::keyPressEvent(QKeyEvent* e)
{
    if (m_input)
        m_input->postKey(*e);
}

void NoteWidget::keyReleaseEvent(QKeyEvent* e)
{
    if (m_input)
        m_input->postKey(*e);
}

void NoteWidget::inputMethodEvent(QInputMethodEvent* e)
{
    if (m_input && !e->commitString().isEmpty())
        m_input->postTextInput(e->commitString().toStdString());
    e->accept();
}

QVariant NoteWidget::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The editor draws its own caret; input methods only need to know that
    // text can be entered here.
    if (query == Qt::ImEnabled)
        return true;
    return QWidget::inputMethodQuery(query);
}

void NoteWidget::wheelEvent(QWheelEvent* e)
{
    if (m_input)
        m_input->postScroll(*e);
}

void NoteWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ActivationChange && m_input)
        m_input->activationChanged(isActiveWindow());
    QWidget::changeEvent(e);
}

void NoteWidget::contextMenuEvent(QContextMenuEvent* e)
{
    // The right button press itself is the platform's menu event.
    e->accept();
}

}
