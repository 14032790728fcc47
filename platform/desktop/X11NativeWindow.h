#pragma once

// One platform Window as an X top-level window through Qt Widgets: the X
// window and its properties here; its picture, its shapes and its input in
// parts of their own.

#include "platform/internal/BackendOnly.h"
#include "NoteWidget.h"
#include "X11ManagedWindow.h"
#include "X11WindowImage.h"
#include "X11WindowInput.h"
#include "X11WindowShape.h"

#include "platform/Backend.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <memory>
#include <string>

namespace platform::desktop {

class X11Backend;

class X11NativeWindow final : public NativeWindow {
public:
    X11NativeWindow(X11Backend&, Window& owner);
    ~X11NativeWindow() override;

    void setFrame(const Rect&) override;
    void orderFront() override;
    void orderOut() override;
    void orderRelativeTo(bool above, NativeWindow& other) override;
    void orderBelowForeign(ForeignWindowID) override;
    void setTitle(const std::string&) override;
    void setImage(const Image&) override;
    void setTransform(const AffineTransform&) override;
    void setSticky(bool) override;
    void setHasShadow(bool) override;
    float backingScaleFactor() const override { return float(m_scale); }
    void makeKey() override;
    void setTextInputRect(const Rect&) override;
    void close() override;

    // Draws the image through the transform if either changed since: the
    // backend calls it once per turn of the loop, so a window turned back and
    // forth within a tick, or redisplayed unchanged, is drawn once or never.
    void renderIfPending();
    // Placed again, and drawn anew if its monitor's scale changed.
    void monitorsChanged() { setFrame(m_frame); }
    // What waits for the end of the loop's turn: the image, a mapping of the
    // editor's window, a look at where its manager put it. Without
    // `mayDraw` a due image waits for a later turn.
    void finishTurn(bool mayDraw);
    // A compositor started or stopped: new shapes and pixels at once.
    void compositorChanged();

    // For the harness and the benchmarks.
    std::uint32_t nativeId() const;
    // Where the untransformed frame's top-left lies inside the X window.
    QPoint imageOffset() const;
    QSize untransformedSize() const;
    int turnedRenderings() const { return m_image.turnedRenderings(); }

private:
    void ensureWidget();
    void retireWidget();
    void showWidget();
    void hideWidget();
    // The events Qt selected on the window less those a mapped window that
    // is not managed never needs.
    std::uint32_t quietEventMask() const;
    // Selects the quiet mask unless it is selected already.
    void quieten();
    // Whether the window is mapped and unmapped by us alone, Qt never
    // showing its widget (see showWidget).
    bool mapsPastQt() const { return !m_managed && m_image.drawsItself(); }
    QRect wantedGeometry() const;
    // Whether the X window changed size (Qt then repaints it).
    bool updateGeometry();
    void placeAfterMapping();
    bool hasKeyboard() const;
    // Where the X window is asked to go: the wanted place, for a managed
    // window corrected for what its manager does with the request.
    QPoint requestedTopLeft() const;
    void updateShape();
    QImage shownPixels() const { return m_shape.pixelsOf(m_image.shown().image); }
    // The shown pixels onto the X window.
    void drawOntoWindow();
    bool isDrawnOnWindow() const { return m_image.isOnWindow(m_shape.flattens(), m_nativeGeometry.size()); }
    void scheduleRender();
    // Placed on the server at the end of the turn.
    void scheduleMove();
    // Into the backend's list for the end of the turn, once.
    void queueForTurnEnd();
    // Whether the window lies wholly left of or above the root, both as it is
    // drawn now and as its due rendering would draw it: no monitor shows it.
    bool liesOffRoot() const;
    void rerender(bool keepSize = true);
    void settle();
    Point frameTopLeftInServer() const;
    // The frame in X coordinates (points).
    QRectF frameInPoints() const;
    // Where its monitor's scale takes the frame's top-left corner, unrounded.
    QPointF frameTopLeftInPixels() const;
    // Where `pixels` lie in Qt's logical coordinates, for Qt's own idea of
    // the window.
    QRect logicalGeometry(const QRect& pixels) const;
    // Hands the image side the transform in pixels at the image's scale.
    void updatePixelTransform();
    Point locationInWindow(double pointX, double pointY) const;
    QRect textInputRectInWidget() const;

    X11Backend& m_backend;
    Window& m_owner;
    X11WindowInput m_input;
    X11WindowImage m_image;
    X11WindowShape m_shape;
    std::unique_ptr<NoteWidget> m_widget;
    // The widget's X window: asked of Qt once, not at each of a tick's calls.
    std::uint32_t m_windowId = 0;
    // Only for a window that can become key.
    std::unique_ptr<X11ManagedWindow> m_managed;
    Rect m_frame;
    // The scale of the monitor the frame is on, and the scale the shown image
    // was drawn at: the two differ between a move onto a monitor of another
    // scale and the image drawn anew for it.
    double m_scale = 1;
    double m_imageScale = 1;
    // Server space (points) to window coordinates (points).
    AffineTransform m_pointTransform;
    QRect m_nativeGeometry;
    std::string m_title;
    Rect m_textInputRect;
    bool m_visible = false;
    bool m_sticky = false;
    bool m_shadow = true;
    bool m_keyCapable = false;
    bool m_closed = false;
    bool m_mapDue = false;
    // In the backend's list for the end of the turn.
    bool m_queued = false;
    // The frame moved since the window was last placed on the server.
    bool m_moveDue = false;
    // A rendering is due but waits for the window to come near the root.
    bool m_renderDeferred = false;
    // The due rendering shows the settled upright image as large as it is.
    bool m_settleDue = false;
    // What Qt selected on the X window, structure events included.
    std::uint32_t m_eventMask = 0;
    // Whether the quiet mask is selected on the X window.
    bool m_quiet = false;
    // Mapped by us, not by Qt (mapsPastQt).
    bool m_mappedPastQt = false;
};

}
