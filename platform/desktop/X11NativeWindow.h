#pragma once

// One platform Window as an X top-level window through Qt Widgets.

#include "TransformedImage.h"
#include "X11Connection.h"

#include "platform/Backend.h"
#include "platform/Event.h"

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace platform::desktop {

class X11Backend;
class X11NativeWindow;

// The Qt widget behind a window: paints the transformed image and hands
// input to its owner. Outlives the owner briefly when the owner goes away
// inside one of the widget's own event handlers.
class NoteWidget final : public QWidget {
public:
    NoteWidget(X11NativeWindow* owner, Qt::WindowFlags flags);
    void detachOwner() { m_owner = nullptr; }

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
    X11NativeWindow* m_owner;
    // Qt may follow the second press of a double click with a double-click
    // event for the same press; only one of them is passed on.
    bool m_pressPosted = false;
};

class X11NativeWindow final : public NativeWindow {
public:
    X11NativeWindow(X11Backend&, Window& owner);
    ~X11NativeWindow() override;

    void setFrame(const Rect&) override;
    void orderFront() override;
    void orderOut() override;
    void orderRelativeTo(bool above, NativeWindow& other) override;
    void setTitle(const std::string&) override;
    void setImage(const Image&) override;
    void setTransform(const AffineTransform&) override;
    void setSticky(bool) override;
    void setHasShadow(bool) override;
    void makeKey() override;
    void close() override;

    // For the widget, the harness and the benchmarks.
    const QImage& shownImage() const { return m_shown.image; }
    QRect nativeGeometry() const { return m_nativeGeometry; }
    // Where the untransformed frame's top-left lies inside the X window.
    QPoint imageOffset() const { return m_shown.image.isNull() ? QPoint() : m_shown.offset; }
    QSize untransformedSize() const;
    // How often the image was drawn through a turning transform.
    int turnedRenderings() const { return m_turnedRenderings; }
    std::uint32_t nativeId() const;
    bool isKeyCapable() const { return m_keyCapable; }
    bool isShown() const { return m_visible; }
    void paint(QWidget&);
    void postMouse(QMouseEvent&, int clickCount);
    void postKey(QKeyEvent&);
    void postTextInput(const std::string&);
    void postScroll(QWheelEvent&);
    void activationChanged(bool active);
    // Draws the image through the transform if either changed since: the
    // backend calls it once per turn of the loop, so a window turned back and
    // forth within a tick, or redisplayed unchanged, is drawn once or never.
    void renderIfPending();

private:
    void ensureWidget();
    void retireWidget();
    void showWidget();
    void hideWidget();
    QRect wantedGeometry() const;
    // Whether the X window changed size (Qt then repaints it).
    bool updateGeometry();
    // Rows [top, top + rows) of the shown image onto the X window; all of it
    // by default.
    void drawOntoWindow(int top = 0, int rows = -1);
    void placeAfterMapping();
    void updateShape();
    void scheduleRender();
    void settle();
    TransformedImage uprightWithin(const TransformedImage& upright, QSize keep);
    void rerender();
    Point frameTopLeftInServer() const;
    Point locationInWindow(double globalX, double globalY) const;
    Event baseEvent(EventType, double globalX, double globalY) const;

    X11Backend& m_backend;
    Window& m_owner;
    int m_number;
    std::unique_ptr<NoteWidget> m_widget;
    Rect m_frame;
    // Maps offsets from the frame's top-left corner on the screen (y down)
    // to window coordinates (top-left origin, y down). Moving the window
    // keeps it: the image follows the frame.
    AffineTransform m_relative;
    QImage m_source;
    TransformedImage m_shown;
    // What is painted without a compositor (see opaqueInsideShape); null
    // with one, when the shown image is painted as it is.
    QImage m_flattened;
    // A note's tilt ends in a reset to its upright image: its shapes are
    // kept, so that the reset costs no new scan of the alpha channel.
    struct Shapes {
        qint64 imageKey = 0;
        bool compositor = false;
        std::vector<ShapeRect> input, bounding;
        QImage flattened;
    };
    Shapes m_uprightShapes;
    // The upright image as shown: in the middle of clear room as large as
    // the tilts before it, so that a note bouncing between tilts and its
    // upright image keeps its X window's size (a new size has Qt repaint
    // the window). Made once per source image and size.
    struct Upright {
        qint64 sourceKey = 0;
        QImage image;
        QPoint shift;
    };
    Upright m_upright;
    // The source size the shown image's size was kept for: a new one (an
    // edited note) starts afresh.
    QSize m_keptFor;
    // An upright image left in its room for a while is shown as it is again:
    // a note at rest is exactly as large as its image.
    QTimer m_settleTimer;
    bool m_keepSize = true;
    // The image and compositor state whose shapes the X window has.
    qint64 m_appliedShapeKey = 0;
    bool m_appliedWithCompositor = false;
    bool m_hasBoundingShape = false;
    bool m_renderPending = false;
    QRect m_nativeGeometry;
    std::string m_title;
    bool m_visible = false;
    bool m_sticky = false;
    bool m_shadow = true;
    bool m_keyCapable = false;
    bool m_closed = false;
    bool m_wasActive = false;
    int m_turnedRenderings = 0;
    // What Qt selected on the X window, structure events included.
    std::uint32_t m_eventMask = 0;
    // Whether the window draws itself onto its X window (Qt then never
    // paints it nor knows its size), with this graphics context.
    bool m_drawsItself = false;
    std::uint32_t m_drawContext = 0;
    std::uint8_t m_depth = 0;
};

}
