#include "NoteWidget.h"

#include "X11WindowInput.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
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

void NoteWidget::setTextInputRect(const QRect& r)
{
    if (r == m_textInputRect)
        return;
    m_textInputRect = r;
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

void NoteWidget::mousePressEvent(QMouseEvent* e)
{
    m_pressPosted = true;
    int clicks = 1;
    if (e->button() == Qt::LeftButton && m_doubleClickTime >= 0) {
        const QStyleHints* hints = QGuiApplication::styleHints();
        const QPointF moved = e->position() - m_doubleClickPosition;
        if (qint64(e->timestamp()) - m_doubleClickTime <= hints->mouseDoubleClickInterval()
            && moved.manhattanLength() <= hints->mouseDoubleClickDistance())
            clicks = 3;
    }
    m_doubleClickTime = -1;
    if (m_input)
        m_input->postMouse(*e, clicks);
}

void NoteWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_doubleClickTime = qint64(e->timestamp());
        m_doubleClickPosition = e->position();
    }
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
    e->accept();
    if (!m_input)
        return;
    // FIXME: replacements of text around the caret (replacementStart and
    // replacementLength) are not carried out; the input methods tried send
    // none while composing.
    if (!e->commitString().isEmpty())
        m_input->postTextInput(e->commitString().toStdString());
    // Every event states the whole uncommitted text anew, empty when it ends.
    m_input->postMarkedText(e->preeditString(), e->attributes());
}

QVariant NoteWidget::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The editor draws its own text and caret: input methods learn that text
    // can be entered here and where the caret is, nothing of the text itself.
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
        return m_textInputRect;
    default:
        return QWidget::inputMethodQuery(query);
    }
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
