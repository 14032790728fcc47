/*
 * Keeps a window's state in step with its native counterpart and the application's lists, draws
 * its view tree and routes input to views. Setters store the new value in the window first and
 * then hand it to m_native where one exists. Drawing runs from a needs-display mark through
 * display() to an image given to the native window. Showing, hiding and key status also update
 * Application's order and key window. Both close() and detachFromApplication() set m_closed, which
 * the ordering methods test before they touch m_native.
 */
#include "Window.h"

#include "Application.h"
#include "Backend.h"
#include "Graphics.h"
#include "Image.h"
#include "Menu.h"
#include "View.h"
#include "WindowServer.h"

#include <algorithm>
#include <utility>
#include <cmath>

namespace platform {

namespace {
// Numbers are never reused within a process, so a stale number finds nothing.
int s_lastWindowNumber = 0;

bool isMouseEvent(EventType t)
{
    return t == EventType::LeftMouseDown || t == EventType::LeftMouseUp || t == EventType::RightMouseDown
        || t == EventType::RightMouseUp || t == EventType::MouseMoved || t == EventType::LeftMouseDragged
        || t == EventType::RightMouseDragged || t == EventType::OtherMouseDown || t == EventType::OtherMouseUp;
}
}

Window::Window(Rect contentRect)
    : m_number(++s_lastWindowNumber)
    , m_frame(contentRect)
{
    Application& app = Application::shared();
    app.registerWindow(this);
    m_native = app.backend().createNativeWindow(*this);
    m_native->setFrame(m_frame);
    m_transformOrigin = serverTopLeft();
    m_transform = AffineTransform::makeTranslation(-m_transformOrigin.x, -m_transformOrigin.y);
    m_native->setTransform(m_transform);
    // Nothing was drawn yet: the first orderFront draws.
    m_needsDisplay = true;
}

Window::~Window()
{
    // The body runs before the members are destroyed, so the views let go of the window while its
    // fields still exist. The content view itself dies with the members afterwards.
    if (m_contentView)
        m_contentView->setWindow(nullptr);
    if (!m_closed && Application::exists())
        Application::shared().unregisterWindow(this);
}

void Window::detachFromApplication()
{
    m_native.reset();
    m_visible = false;
    m_isKey = false;
    // With this set, the destructor skips unregistering and the ordering methods return before
    // they would use the native window dropped above.
    m_closed = true;
}

void Window::becomeKeyWindow() { }

void Window::resignKeyWindow() { }

Point Window::serverTopLeft() const
{
    float mainHeight = 0;
    if (Application::exists()) {
        auto screens = Application::shared().screens();
        if (!screens.empty())
            mainHeight = screens[0].frame.size.height;
    }
    // System y grows upwards and server y downwards, so the top edge is measured from the main
    // screen's top. On a screen 1080 high, a frame at (100, 200) sized 300 by 400 has maxY 600 and
    // gives (100, 480). Without an application or screens the height counts as 0.
    return {m_frame.minX(), mainHeight - m_frame.maxY()};
}

AffineTransform Window::serverTransform() const
{
    // The transform was set for the window where it was then; a window moved
    // by Δ since shows its image through s ↦ T(s − Δ).
    Point now = serverTopLeft();
    // Set as a translation by (-100, -480) with the corner at (100, 480), then moved 50 to the
    // right: the new corner (150, 480) is taken back to (100, 480) and still maps to (0, 0).
    return m_transform.translated(-(now.x - m_transformOrigin.x), -(now.y - m_transformOrigin.y));
}

void Window::setServerTransform(const AffineTransform& t)
{
    m_transform = t;
    // Recorded together with the transform, so the shift is zero now and the native window gets
    // exactly `t`.
    m_transformOrigin = serverTopLeft();
    pushTransformToNative();
}

void Window::pushTransformToNative()
{
    if (m_native)
        m_native->setTransform(serverTransform());
}

void Window::setTags(const std::uint32_t tags[2])
{
    bool wasSticky = m_tags[0] & windowserver::stickyTag;
    m_tags[0] = tags[0];
    m_tags[1] = tags[1];
    bool sticky = m_tags[0] & windowserver::stickyTag;
    // Only a change of the sticky bit reaches the native window: going from 0x800 to 0x801 in the
    // first word is stored without a call.
    if (sticky != wasSticky && m_native)
        m_native->setSticky(sticky);
}

void Window::keepPlaceAfterScreensMoved(Point systemShift, Point serverShift)
{
    m_frame.origin = {m_frame.origin.x + systemShift.x, m_frame.origin.y + systemShift.y};
    // The image stays where it was on the desktop: the same transform, in
    // server coordinates that moved with the main screen.
    m_transform = m_transform.translated(-serverShift.x, -serverShift.y);
    // The origin moves with the transform; otherwise serverTransform() would take the new
    // coordinates for a move of the window and shift the image a second time.
    m_transformOrigin = {m_transformOrigin.x + serverShift.x, m_transformOrigin.y + serverShift.y};
    if (m_native) {
        m_native->setFrame(m_frame);
        pushTransformToNative();
    }
}

void Window::setFrameOrigin(Point origin)
{
    if (m_frame.origin == origin)
        return;
    m_frame.origin = origin;
    if (m_native) {
        m_native->setFrame(m_frame);
        // Follows the new m_frame, from which the transform is worked out. A move alone needs no
        // redrawing, as the image keeps its size.
        pushTransformToNative();
    }
}

void Window::setFrameDisplay(Rect frame, bool displayNow)
{
    // Compared before m_frame is overwritten, since only a new size makes the content view and the
    // image out of date.
    bool resized = frame.size != m_frame.size;
    m_frame = frame;
    if (m_native) {
        m_native->setFrame(m_frame);
        pushTransformToNative();
    }
    if (resized) {
        resizeContentView();
        m_needsDisplay = true;
    }
    if (displayNow)
        display();
}

void Window::resizeContentView()
{
    if (m_contentView)
        m_contentView->setFrame({{0, 0}, m_frame.size});
}

void Window::center()
{
    if (!Application::exists())
        return;
    auto screens = Application::shared().screens();
    if (screens.empty())
        return;
    // Somewhat above the middle, as a dialog sits; only x matters to callers.
    constexpr float heightShare = 2.0f / 3.0f;
    Rect main = screens[0].frame;
    // On a 1920 by 1080 screen at the origin, a 401 by 300 window gets x = 759.5, floored to 759,
    // and y = 780 * 2/3 = 520, leaving 260 above it.
    float x = std::floor(main.minX() + (main.size.width - m_frame.size.width) / 2);
    float y = std::floor(main.minY() + (main.size.height - m_frame.size.height) * heightShare);
    setFrameOrigin({x, y});
}

void Window::orderFront()
{
    if (m_closed)
        return;
    if (m_needsDisplay)
        display();
    m_visible = true;
    Application& app = Application::shared();
    // Taken out first, so that the front window read on the next line cannot be this one.
    app.removeFromOrder(this);
    app.insertInOrder(this, app.orderedWindows().empty() ? nullptr : app.orderedWindows().front());
    m_native->orderFront();
}

void Window::orderOut()
{
    if (m_closed)
        return;
    if (m_isKey)
        resignKeyState();
    m_visible = false;
    Application::shared().removeFromOrder(this);
    m_native->orderOut();
    // A key window's responder was already told in resignKeyState(); it hears again here, when
    // isVisible() answers false.
    if (m_firstResponder)
        m_firstResponder->keyFocusChanged();
}

void Window::orderWindowRelativeTo(WindowOrderingMode mode, int otherWindowNumber)
{
    if (m_closed)
        return;
    if (mode == WindowOrderingMode::Out) {
        orderOut();
        return;
    }
    Application& app = Application::shared();
    Window* other = app.windowWithNumber(otherWindowNumber);
    if (other == this || (other && !other->isVisible()))
        other = nullptr;
    if (!other) {
        // No window to go next to: the front for Above, behind ours for Below.
        const auto& order = app.orderedWindows();
        // Searched from the back for the rearmost window other than this one. If there is none,
        // Below also ends in orderFront().
        auto last = std::find_if(order.rbegin(), order.rend(), [this](Window* w) { return w != this; });
        if (mode == WindowOrderingMode::Above || last == order.rend()) {
            orderFront();
            return;
        }
        other = *last;
    }
    if (m_needsDisplay)
        display();
    m_visible = true;
    bool above = mode == WindowOrderingMode::Above;
    app.removeFromOrder(this);
    const auto& order = app.orderedWindows();
    auto it = std::find(order.begin(), order.end(), other);
    // The list runs front to back, so going below means going before the other's successor: below
    // B in A, B, C inserts before C, and below C inserts with null. The search follows the
    // removal, so the successor cannot be this window.
    Window* before = above ? other : (it + 1 == order.end() ? nullptr : *(it + 1));
    app.insertInOrder(this, before);
    m_native->orderRelativeTo(above, *other->m_native);
}

void Window::makeKeyAndOrderFront()
{
    orderFront();
    if (m_closed || !canBecomeKeyWindow() || m_isKey)
        return;
    Application& app = Application::shared();
    // The previous key window gives up its state before this one takes it, so its responder and
    // subclass are told while neither window is marked key.
    if (Window* previous = app.keyWindow(); previous && previous != this)
        previous->resignKeyState();
    m_isKey = true;
    app.setKeyWindow(this);
    m_native->makeKey();
    if (m_firstResponder)
        m_firstResponder->keyFocusChanged();
    becomeKeyWindow();
}

void Window::resignKeyState()
{
    if (!m_isKey)
        return;
    // Cleared before anyone is told: if resignKeyWindow() hides or closes the window, orderOut()
    // finds it no longer key and does not come back here.
    m_isKey = false;
    if (Application::exists() && Application::shared().keyWindow() == this)
        Application::shared().setKeyWindow(nullptr);
    // Told before the subclass hears: it may hide or close us.
    if (m_firstResponder)
        m_firstResponder->keyFocusChanged();
    resignKeyWindow();
}

void Window::nativeDidResignKey()
{
    resignKeyState();
}

void Window::setTextInputRect(Rect r)
{
    if (!m_closed && m_native)
        m_native->setTextInputRect(r);
}

void Window::close()
{
    if (m_closed)
        return;
    // Must come before m_closed is set, because orderOut() does nothing on a closed window.
    orderOut();
    m_closed = true;
    Application::shared().unregisterWindow(this);
    m_native->close();
}

void Window::setTitle(const std::string& title)
{
    m_title = title;
    if (m_native)
        m_native->setTitle(title);
}

std::optional<Screen> Window::screen() const
{
    if (!Application::exists())
        return std::nullopt;
    std::optional<Screen> best;
    float bestArea = 0;
    for (const Screen& s : Application::shared().screens()) {
        Rect overlap = intersection(s.frame, m_frame);
        float area = overlap.size.width * overlap.size.height;
        // The strict comparison means a zero overlap never wins and an equal share stays with the
        // screen listed first.
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
    }
    return best;
}

void Window::setHasShadow(bool shadow)
{
    m_hasShadow = shadow;
    if (m_native)
        m_native->setHasShadow(shadow);
}

void Window::display()
{
    // Cleared even during a hold, where m_displayDue remembers the request instead; several calls
    // then lead to one drawing.
    m_needsDisplay = false;
    if (m_displayHeld) {
        m_displayDue = true;
        return;
    }
    if (!m_native)
        return;
    Image image(m_frame.size, m_native->backingScaleFactor());
    image.lockFocus();
    if (GraphicsContext* context = GraphicsContext::currentContext(); context && m_backgroundColor.alpha > 0)
        context->fillRect({{0, 0}, m_frame.size}, m_backgroundColor);
    if (m_contentView)
        m_contentView->renderTree();
    image.unlockFocus();
    m_native->setImage(image);
}

void Window::endDisplayHold()
{
    // Lifted before drawing, or display() would only mark the window again. Nothing is drawn if no
    // display was asked for during the hold.
    m_displayHeld = false;
    if (std::exchange(m_displayDue, false))
        display();
}

void Window::setViewsNeedDisplay()
{
    m_needsDisplay = true;
}

Point Window::mouseLocationOutsideOfEventStream() const
{
    Point mouse = Application::shared().mouseLocation();
    return {mouse.x - m_frame.minX(), mouse.y - m_frame.minY()};
}

void Window::setContentView(std::unique_ptr<View> view)
{
    if (m_contentView)
        m_contentView->setWindow(nullptr);
    m_contentView = std::move(view);
    if (m_contentView) {
        // The content view is the root of the tree, so walks up through superview() end here.
        m_contentView->m_superview = nullptr;
        m_contentView->setWindow(this);
        resizeContentView();
    }
    m_needsDisplay = true;
}

std::unique_ptr<View> Window::takeContentView()
{
    if (m_contentView)
        m_contentView->setWindow(nullptr);
    m_needsDisplay = true;
    return std::move(m_contentView);
}

void Window::forgetView(View* view)
{
    // These pointers do not own their views and would dangle once the view is destroyed. The view
    // leaving is not told of a focus change.
    if (m_firstResponder == view)
        m_firstResponder = nullptr;
    if (m_mouseDownView == view)
        m_mouseDownView = nullptr;
}

bool Window::makeFirstResponder(View* view)
{
    if (view && (view->window() != this || !view->acceptsFirstResponder()))
        return false;
    View* previous = m_firstResponder;
    // Switched before either view is told, so both see the new responder. Null is accepted and
    // clears it; choosing the same view again tells nobody.
    m_firstResponder = view;
    if (previous && previous != view)
        previous->keyFocusChanged();
    if (view && view != previous)
        view->keyFocusChanged();
    return true;
}

void Window::sendEvent(const Event& event)
{
    if (!m_contentView)
        return;
    // Input-method text is typing too: the editor takes both through keyDown.
    if (event.type == EventType::KeyDown || event.type == EventType::TextInput || event.type == EventType::MarkedText) {
        if (m_firstResponder)
            m_firstResponder->keyDown(event);
        return;
    }
    if (event.type == EventType::ScrollWheel) {
        if (View* under = m_contentView->hitTest(event.locationInWindow))
            under->scrollWheel(event);
        return;
    }
    if (!isMouseEvent(event.type))
        return;
    bool followsPress = event.type == EventType::LeftMouseDragged || event.type == EventType::LeftMouseUp;
    View* hit = followsPress && m_mouseDownView ? m_mouseDownView : m_contentView->hitTest(event.locationInWindow);
    // A press that hits nothing stores null, so later drags do not go to the view of an earlier
    // press.
    if (event.type == EventType::LeftMouseDown)
        m_mouseDownView = hit;
    if (!hit)
        return;
    switch (event.type) {
    case EventType::LeftMouseDown:
        hit->mouseDown(event);
        break;
    case EventType::LeftMouseUp:
        hit->mouseUp(event);
        break;
    case EventType::LeftMouseDragged:
        hit->mouseDragged(event);
        break;
    case EventType::OtherMouseDown:
        hit->otherMouseDown(event);
        break;
    case EventType::RightMouseDown:
        // A view without a menu of its own passes the click up to its superview.
        for (View* v = hit; v; v = v->superview()) {
            if (Menu* menu = v->menuForEvent(event)) {
                Application::shared().backend().popUpMenu(*menu, event.locationOnScreen);
                break;
            }
        }
        break;
    // Moves, right drags and the releases of the right and other buttons get this far but are
    // passed to no view.
    default:
        break;
    }
}

}
