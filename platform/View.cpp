/*
 * Keeps a tree of views in which each superview owns its subviews, and carries points and drawing
 * between their coordinate systems. The window pointer is pushed down the tree and redraw requests
 * go straight to that window. Hit testing and drawing both walk down from a view, with the same
 * rule for flipped axes, so a click lands where the view was drawn.
 */
#include "View.h"

#include "Graphics.h"
#include "Window.h"

#include <algorithm>

namespace platform {

View::View(Rect frame)
    : m_frame(frame)
{
}

View::~View()
{
    // Subviews go first, so none of them is left as a first responder.
    m_subviews.clear();
    // The window holds plain pointers to its first responder and to the pressed view; they would
    // dangle if they outlived this view.
    if (m_window)
        m_window->forgetView(this);
}

void View::setFrame(Rect frame)
{
    if (frame == m_frame)
        return;
    m_frame = frame;
    setNeedsDisplay();
}

void View::setFrameOrigin(Point origin)
{
    setFrame({origin, m_frame.size});
}

void View::setFrameSize(Size size)
{
    setFrame({m_frame.origin, size});
}

void View::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    setNeedsDisplay();
}

void View::addSubview(std::unique_ptr<View> view)
{
    if (!view)
        return;
    view->m_superview = this;
    view->setWindow(m_window);
    // The last subview is drawn last and hit-tested first, so a new one lies on top of its
    // siblings.
    m_subviews.push_back(std::move(view));
    setNeedsDisplay();
}

std::unique_ptr<View> View::removeFromSuperview()
{
    if (!m_superview)
        return nullptr;
    auto& siblings = m_superview->m_subviews;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; });
    if (it == siblings.end())
        return nullptr;
    // Ownership is taken out before the erase, which would otherwise destroy this view while its
    // own method runs.
    std::unique_ptr<View> self = std::move(*it);
    siblings.erase(it);
    m_superview->setNeedsDisplay();
    m_superview = nullptr;
    setWindow(nullptr);
    return self;
}

Window* View::window() const
{
    return m_window;
}

void View::setWindow(Window* w)
{
    // The old window must drop its pointers before m_window changes; the recursion below does the
    // same for each subview.
    if (m_window && m_window != w)
        m_window->forgetView(this);
    m_window = w;
    for (auto& sub : m_subviews)
        sub->setWindow(w);
}

void View::setNeedsDisplay()
{
    if (m_window)
        m_window->setViewsNeedDisplay();
}

void View::display()
{
    if (m_window)
        m_window->display();
}

// Whether the coordinates a view's frame is given in have y downwards. The
// content view's frame is in window coordinates, which have y upwards.
static bool superviewIsFlipped(const View* superview)
{
    return superview && superview->isFlipped();
}

// A view whose y runs the other way than its superview's has its origin at
// the frame's far y edge.
static Point fromSuperview(const View& v, Point p, bool superFlipped)
{
    Rect f = v.frame();
    if (v.isFlipped() == superFlipped)
        return {p.x - f.minX(), p.y - f.minY()};
    // With a frame from y 10 to 40, a point at 15 in the superview becomes 40 - 15 = 25 here.
    return {p.x - f.minX(), f.maxY() - p.y};
}

// The inverse of fromSuperview. The mirrored case uses the same subtraction, because mirroring
// twice gives the point back: 40 - 25 = 15.
static Point toSuperview(const View& v, Point p, bool superFlipped)
{
    Rect f = v.frame();
    if (v.isFlipped() == superFlipped)
        return {p.x + f.minX(), p.y + f.minY()};
    return {p.x + f.minX(), f.maxY() - p.y};
}

View* View::hitTest(Point pointInSuperview)
{
    if (m_hidden || !pointInRect(pointInSuperview, m_frame))
        return nullptr;
    Point local = fromSuperview(*this, pointInSuperview, superviewIsFlipped(m_superview));
    // Runs from front to back. A subview's part outside this view's frame is never reached, just
    // as renderTree clips it away.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it)
        if (View* hit = (*it)->hitTest(local))
            return hit;
    return this;
}

Point View::convertPointFromWindow(Point p) const
{
    Point inSuperview = m_superview ? m_superview->convertPointFromWindow(p) : p;
    return fromSuperview(*this, inSuperview, superviewIsFlipped(m_superview));
}

Point View::convertPointToWindow(Point p) const
{
    Point inSuperview = toSuperview(*this, p, superviewIsFlipped(m_superview));
    return m_superview ? m_superview->convertPointToWindow(inSuperview) : inSuperview;
}

void View::renderTree()
{
    GraphicsContext* context = GraphicsContext::currentContext();
    if (m_hidden || !context)
        return;
    bool outerFlipped = context->isFlipped();
    context->saveGraphicsState();
    if (isFlipped() == context->isFlipped()) {
        context->translate(m_frame.minX(), m_frame.minY());
    } else {
        // Moves to the far y edge first, then mirrors, so local y 25 in a frame from 10 to 40
        // lands at 15, as in toSuperview.
        context->translate(m_frame.minX(), m_frame.maxY());
        context->scale(1, -1);
    }
    context->setFlipped(isFlipped());
    context->clipToRect(bounds());
    drawRect(bounds());
    for (auto& sub : m_subviews)
        sub->renderTree();
    context->restoreGraphicsState();
    // The next sibling compares its own direction with this flag, so it must again be the
    // superview's.
    context->setFlipped(outerFlipped);
}

}
