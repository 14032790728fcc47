#pragma once

#include "Event.h"
#include "Geometry.h"

#include <memory>
#include <vector>

namespace platform {

class Menu;
class Window;

// A rectangle of a window's content that draws itself and takes events.
// Frames are in the superview's coordinates; a flipped view has its origin at
// the top-left with y downwards.
class View {
public:
    explicit View(Rect frame = {});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    virtual bool isFlipped() const { return false; }
    // Draws into the current graphics context, in this view's coordinates.
    virtual void drawRect(Rect dirty) { (void)dirty; }
    virtual void mouseDown(const Event&) { }
    virtual void mouseUp(const Event&) { }
    virtual void mouseDragged(const Event&) { }
    // The middle button (and any further one) pressed.
    virtual void otherMouseDown(const Event&) { }
    virtual void keyDown(const Event&) { }
    // Unhandled, the wheel goes up to the superview (a scroll view takes it).
    virtual void scrollWheel(const Event& e)
    {
        if (m_superview)
            m_superview->scrollWheel(e);
    }
    virtual Menu* menuForEvent(const Event&) { return nullptr; }
    virtual bool acceptsFirstResponder() const { return false; }
    // The view became or stopped being its window's first responder, or its
    // window took or gave up the keyboard or was hidden.
    virtual void keyFocusChanged() { }

    Rect frame() const { return m_frame; }
    virtual void setFrame(Rect);
    void setFrameOrigin(Point);
    void setFrameSize(Size);
    Rect bounds() const { return {{0, 0}, m_frame.size}; }

    bool isHidden() const { return m_hidden; }
    void setHidden(bool);

    void addSubview(std::unique_ptr<View>);
    std::unique_ptr<View> removeFromSuperview();
    const std::vector<std::unique_ptr<View>>& subviews() const { return m_subviews; }
    View* superview() const { return m_superview; }
    Window* window() const;

    void setNeedsDisplay();
    void display();

    // The frontmost visible view under a point given in this view's superview
    // coordinates (for the content view: window coordinates); null outside.
    View* hitTest(Point pointInSuperview);
    // Conversions between this view's coordinates and its window's.
    Point convertPointFromWindow(Point) const;
    Point convertPointToWindow(Point) const;

    // Draws this view and its visible subviews into the current context,
    // whose origin is this view's superview origin.
    void renderTree();

private:
    friend class Window;
    void setWindow(Window* w);

    Rect m_frame;
    bool m_hidden = false;
    View* m_superview = nullptr;
    Window* m_window = nullptr;
    std::vector<std::unique_ptr<View>> m_subviews;
};

}
