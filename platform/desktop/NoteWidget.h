#pragma once

// The Qt widget behind a window: paints the window's picture and hands input
// to the window's input side.

#include "platform/internal/BackendOnly.h"
#include <QRect>
#include <QWidget>

#include <functional>

namespace platform::desktop {

class X11WindowInput;

// Outlives its window briefly when the window goes away inside one of the
// widget's own event handlers: detached, it hands nothing on.
class NoteWidget final : public QWidget {
public:
    using Painter = std::function<void(QWidget&)>;
    NoteWidget(X11WindowInput& input, Painter paint, Qt::WindowFlags flags);
    void detach();
    // The caret of the text typed here, in widget coordinates: input methods
    // put their candidate lists beside it.
    void setTextInputRect(const QRect&);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void inputMethodEvent(QInputMethodEvent*) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery) const override;
    void wheelEvent(QWheelEvent*) override;
    void changeEvent(QEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    X11WindowInput* m_input;
    Painter m_paint;
    // Qt may follow the second press of a double click with a double-click
    // event for the same press; only one of them is passed on.
    bool m_pressPosted = false;
    QRect m_textInputRect;
    // Qt reports double clicks but not triple ones: a press soon after a
    // double click, near it, counts as the third.
    qint64 m_doubleClickTime = -1;
    QPointF m_doubleClickPosition;
};

}
