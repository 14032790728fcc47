/*
 * Keeps a desktop in memory: a map of window states by number and a stack of the shown ones, front
 * first. Queued input comes out of the event loop into deliver(), which finds the target window,
 * fills in what the event left open and hands it to the Application. Native windows write to the
 * same map, and raise, placeNextTo and removeFromStack change the stack and the `visible` flag
 * together. runFor and runUntilIdle drive the application's main run loop, which in turn moves the
 * fake clock.
 */
#include "HeadlessBackend.h"

#include "HeadlessNativeWindow.h"

#include "platform/Application.h"
#include "platform/Window.h"

#include <algorithm>

namespace platform::headless {

namespace {

constexpr Rect defaultMainScreen = {{0, 0}, {1440, 900}};
constexpr Point defaultMouse = {720, 450};
constexpr Date startOfClock = 1000.0;

bool isMouseEvent(EventType t)
{
    return t == EventType::LeftMouseDown || t == EventType::LeftMouseUp || t == EventType::RightMouseDown
        || t == EventType::RightMouseUp || t == EventType::MouseMoved || t == EventType::LeftMouseDragged
        || t == EventType::RightMouseDragged || t == EventType::OtherMouseDown || t == EventType::OtherMouseUp;
}

bool isKeyboardEvent(EventType t)
{
    return t == EventType::KeyDown || t == EventType::KeyUp || t == EventType::FlagsChanged || t == EventType::TextInput
        || t == EventType::MarkedText;
}

bool isPress(EventType t)
{
    return t == EventType::LeftMouseDown || t == EventType::RightMouseDown || t == EventType::OtherMouseDown;
}

}

HeadlessBackend::HeadlessBackend()
    : m_loop(startOfClock, [this](Event e) { deliver(std::move(e)); })
    , m_mouse(defaultMouse)
{
    setScreens({defaultMainScreen});
}

HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::setScreens(std::vector<Rect> frames)
{
    m_screens.clear();
    // Numbering starts again at 1 on each call, so two frames become screens 1 and 2 whatever was
    // there before.
    int number = 1;
    for (const Rect& f : frames)
        m_screens.push_back({number++, f, f});
}

void HeadlessBackend::changeScreens(std::vector<Rect> frames)
{
    // The new list is in place before the application hears of it, so a handler that asks for
    // screens() gets the new ones.
    setScreens(std::move(frames));
    if (Application::exists())
        Application::shared().screensChanged();
}

int HeadlessBackend::addForeignWindow(Rect frame)
{
    // The counter starts at 1000000, so the first foreign window is 1000001 and numbers are not
    // reused.
    const int number = ++m_lastForeignNumber;
    NativeState& s = state(number);
    s.frame = frame;
    s.foreign = true;
    raise(number);
    return number;
}

void HeadlessBackend::activateForeignWindow(int number)
{
    raise(number);
    m_foreignActive = true;
    if (Application::exists())
        Application::shared().otherApplicationActivated(ForeignWindowID(number));
}

void HeadlessBackend::setMouseLocation(Point p)
{
    m_mouse = p;
}

void HeadlessBackend::setKeyModifiers(std::uint32_t modifiers)
{
    m_modifiers = modifiers;
}

Date HeadlessBackend::now() const
{
    return m_loop.now();
}

void HeadlessBackend::advanceClock(double seconds)
{
    m_loop.advanceClock(seconds);
}

void HeadlessBackend::postEvent(Event event, Date at)
{
    m_loop.post(std::move(event), at);
}

const HeadlessBackend::NativeState* HeadlessBackend::nativeState(int windowNumber) const
{
    auto it = m_windows.find(windowNumber);
    return it == m_windows.end() ? nullptr : &it->second;
}

int HeadlessBackend::windowNumberAt(Point p) const
{
    // The stack runs front to back, so the first hit is the frontmost. at() finds an entry because
    // both ways into the stack also create the window's state.
    for (int n : m_stack)
        if (pointInRect(p, m_windows.at(n).frame))
            return n;
    return 0;
}

void HeadlessBackend::popUpMenu(Menu& menu, Point location)
{
    m_lastMenu = &menu;
    m_lastMenuLocation = location;
    ++m_popUpCount;
}

std::unique_ptr<NativeWindow> HeadlessBackend::createNativeWindow(Window& owner)
{
    return std::make_unique<HeadlessNativeWindow>(*this, owner.windowNumber());
}

void HeadlessBackend::raise(int windowNumber)
{
    // Taking the number out first keeps it from standing in the stack twice. That also clears
    // `visible`, so the flag has to be set after it.
    removeFromStack(windowNumber);
    m_stack.insert(m_stack.begin(), windowNumber);
    state(windowNumber).visible = true;
}

void HeadlessBackend::placeNextTo(int windowNumber, bool above, int otherNumber)
{
    auto other = std::find(m_stack.begin(), m_stack.end(), otherNumber);
    if (other == m_stack.end() || otherNumber == windowNumber) {
        // Next to a window that is not shown: mapped, on top, as X does.
        raise(windowNumber);
        return;
    }
    removeFromStack(windowNumber);
    // The erase invalidated the iterator, so the neighbour is looked up again. With a stack of {3,
    // 5, 7}, placing 7 above 5 leaves {3, 5} and then gives {3, 7, 5}; placing 3 below 5 gives {5,
    // 3, 7}.
    other = std::find(m_stack.begin(), m_stack.end(), otherNumber);
    m_stack.insert(above ? other : other + 1, windowNumber);
    state(windowNumber).visible = true;
}

void HeadlessBackend::removeFromStack(int windowNumber)
{
    std::erase(m_stack, windowNumber);
    state(windowNumber).visible = false;
}

void HeadlessBackend::makeKey(int windowNumber)
{
    // Walks all windows so that at most one stays key; a number not in the map leaves none.
    for (auto& [n, s] : m_windows)
        s.key = n == windowNumber;
}

void HeadlessBackend::deliver(Event event)
{
    // Mouse events are routed even when they name a window, because their locations and the mouse
    // position still need working out. A key event that names a window keeps it.
    if (isMouseEvent(event.type))
        routeMouseEvent(event);
    else if (isKeyboardEvent(event.type) && event.windowNumber == 0 && Application::exists())
        if (Window* key = Application::shared().keyWindow())
            event.windowNumber = key->windowNumber();
    if (event.timestamp == 0)
        event.timestamp = now();
    if (Application::exists())
        Application::shared().postEvent(event);
}

void HeadlessBackend::routeMouseEvent(Event& event)
{
    // Drags and releases follow the last press even when the pointer has left that window. A press
    // on empty ground sets the grab to 0, so the drag after it belongs to no window either.
    if (event.windowNumber == 0)
        event.windowNumber = isPress(event.type) || event.type == EventType::MouseMoved
            ? windowNumberAt(event.locationOnScreen)
            : m_grabWindow;
    // Whichever location the test left out follows from the other and the frame.
    if (const NativeState* s = nativeState(event.windowNumber)) {
        // With the frame at (100, 50), a window location of (10, 20) alone becomes (110, 70) on
        // screen. If a screen location is given it wins, and the window location is computed from
        // it.
        Point origin = s->frame.origin;
        if (event.locationOnScreen == Point{} && event.locationInWindow != Point{})
            event.locationOnScreen = {event.locationInWindow.x + origin.x, event.locationInWindow.y + origin.y};
        else
            event.locationInWindow = {event.locationOnScreen.x - origin.x, event.locationOnScreen.y - origin.y};
    }
    // Has to follow the step above, which may only just have worked out the screen location.
    m_mouse = event.locationOnScreen;
    if (isPress(event.type))
        m_grabWindow = event.windowNumber;
    // The user turned back to us: activation comes before the press itself.
    if (isPress(event.type) && m_foreignActive && Application::exists()
        && Application::shared().windowWithNumber(event.windowNumber)) {
        // Cleared before the call, so code that runs in activated() already sees the foreign
        // program as inactive, and later presses do not activate again.
        m_foreignActive = false;
        Application::shared().activated();
    }
}

void HeadlessBackend::runFor(double seconds)
{
    Date end = now() + std::max(seconds, 0.0);
    Application::shared().mainRunLoop().runModeUntil(RunLoopMode::Default, end);
    // A loop stopped early (terminate) leaves the rest of the time unspent.
}

double HeadlessBackend::runUntilIdle(double limitSeconds)
{
    RunLoop& loop = Application::shared().mainRunLoop();
    Date start = now();
    Date end = start + std::max(limitSeconds, 0.0);
    for (;;) {
        // The earlier of the next timer and the next queued event; distantFuture means neither is
        // pending.
        Date next = std::min(loop.nextFireDate(RunLoopMode::Default), m_loop.nextEventDate());
        if (next == distantFuture) {
            // A last pass with the current time as its deadline, so the clock has no reason to
            // move.
            loop.runOnce(RunLoopMode::Default, now());
            break;
        }
        if (next > end) {
            loop.runModeUntil(RunLoopMode::Default, end);
            break;
        }
        // The deadline is the overall end, not `next`, so a pass may wait up to the limit. Timers
        // that keep rearming are cut off by the check below.
        loop.runOnce(RunLoopMode::Default, end);
        if (now() >= end)
            break;
    }
    return now() - start;
}

}
