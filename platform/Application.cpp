#include "Application.h"

#include "Backend.h"
#include "Log.h"
#include "Window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace platform {

namespace {
Application* s_shared = nullptr;
// How our windows were put behind or before another program's window.
const LogCategory logStacking("stacking");
}

Application::Application(std::unique_ptr<Backend> backend)
    : m_backend(std::move(backend))
{
    if (!m_backend)
        throw std::invalid_argument("Application needs a backend");
    m_runLoop = std::make_unique<RunLoop>(m_backend->eventLoop());
    m_runLoop->setBeforeWaitingObserver([this] {
        dispatchQueuedEvents();
        displayWindowsIfNeeded();
    });
    m_previous = s_shared;
    s_shared = this;
}

Application::~Application()
{
    // Windows the core still holds must not reach into a dead backend.
    for (Window* w : std::vector<Window*>(m_windows))
        w->detachFromApplication();
    m_windows.clear();
    m_windowsByNumber.clear();
    m_order.clear();
    m_keyWindow = nullptr;
    m_runLoop->setBeforeWaitingObserver({});
    if (s_shared == this)
        s_shared = m_previous;
}

Application& Application::shared()
{
    if (!s_shared)
        throw std::logic_error("no Application exists");
    return *s_shared;
}

bool Application::exists()
{
    return s_shared != nullptr;
}

std::vector<Screen> Application::screens() const
{
    return m_backend->screens();
}

Point Application::mouseLocation() const
{
    return m_backend->mouseLocation();
}

void Application::exitedWhileRunning()
{
    if (!exists())
        return;
    Application& app = shared();
    if (!app.m_running || app.m_terminating)
        return;
    app.m_terminating = true;
    if (app.m_delegate)
        app.m_delegate->applicationWillExitWithoutWindows();
}

void Application::run()
{
    m_running = true;
    m_terminating = false;
    if (m_delegate)
        m_delegate->applicationDidFinishLaunching();
    // Registered after launching, so that it runs before the destructors of
    // the objects launching made (the user defaults among them).
    static const bool exitWatched = std::atexit(exitedWhileRunning) == 0;
    (void)exitWatched;
    // A program the user starts is the active one, so the first activation
    // comes right after launching, as on the desktop framework.
    activated();
    // Returns on terminate, or when a backend has nothing left to wait for
    // (headless) and stops the loop itself.
    m_runLoop->runModeUntil(RunLoopMode::Default, distantFuture);
    m_running = false;
}

void Application::terminate()
{
    if (m_terminating)
        return;
    m_terminating = true;
    if (m_delegate)
        m_delegate->applicationWillTerminate();
    m_running = false;
    m_runLoop->stop();
}

std::optional<Event> Application::nextEventMatchingMaskUntilDateInModeDequeue(EventMask mask, Date untilDate,
                                                                               RunLoopMode mode, bool dequeue)
{
    ++m_trackingDepth;
    std::optional<Event> found;
    for (;;) {
        auto it = std::find_if(m_queue.begin(), m_queue.end(),
                               [mask](const Event& e) { return (mask & eventMaskFromType(e.type)) != 0; });
        if (it != m_queue.end()) {
            found = *it;
            if (dequeue)
                m_queue.erase(it);
            break;
        }
        if (m_runLoop->now() >= untilDate || m_terminating)
            break;
        m_runLoop->runOnce(mode, untilDate);
        // A backend that can never deliver anything more stops the loop
        // rather than let us spin.
        if (m_runLoop->isStopped() && m_queue.empty())
            break;
    }
    --m_trackingDepth;
    return found;
}

void Application::postEvent(const Event& event)
{
    if (m_trackingDepth > 0) {
        m_queue.push_back(event);
        return;
    }
    sendEvent(event);
}

void Application::sendEvent(const Event& event)
{
    if (Window* w = windowWithNumber(event.windowNumber))
        w->sendEvent(event);
}

void Application::activated()
{
    if (m_delegate)
        m_delegate->applicationDidBecomeActive();
}

void Application::otherApplicationActivated(ForeignWindowID foreign)
{
    // Window managers may announce one activation more than once.
    if (m_yieldedTo == foreign && !m_orderChangedSinceYield)
        return;
    m_yieldedTo = foreign;
    m_orderChangedSinceYield = false;
    // Back to front: each goes directly below the other program's window,
    // so the ones restacked later stand in front of those before.
    const std::vector<Window*> backToFront(m_order.rbegin(), m_order.rend());
    int below = 0;
    for (Window* w : backToFront) {
        if (w->level() == WindowLevel::Normal) {
            w->native().orderBelowForeign(foreign);
            ++below;
        }
    }
    for (Window* w : backToFront)
        if (w->level() != WindowLevel::Normal)
            w->native().orderFront();
    std::stable_partition(m_order.begin(), m_order.end(), [](Window* w) { return w->level() != WindowLevel::Normal; });
    if (logStacking.enabled()) {
        char line[96];
        std::snprintf(line, sizeof line, "%d windows below 0x%llx, %d in front", below,
            static_cast<unsigned long long>(foreign), int(backToFront.size()) - below);
        logDebug(logStacking, line);
    }
}

void Application::screensChanged(Point systemShift, Point serverShift)
{
    if (systemShift != Point{} || serverShift != Point{})
        for (Window* w : std::vector<Window*>(m_windows))
            w->keepPlaceAfterScreensMoved(systemShift, serverShift);
    if (m_delegate)
        m_delegate->applicationDidChangeScreenParameters();
}

Window* Application::windowWithNumber(int number) const
{
    if (number == 0)
        return nullptr;
    auto it = m_windowsByNumber.find(number);
    return it == m_windowsByNumber.end() ? nullptr : it->second;
}

void Application::registerWindow(Window* w)
{
    m_windows.push_back(w);
    m_windowsByNumber[w->windowNumber()] = w;
    ++m_windowListChanges;
}

void Application::unregisterWindow(Window* w)
{
    std::erase(m_windows, w);
    m_windowsByNumber.erase(w->windowNumber());
    ++m_windowListChanges;
    removeFromOrder(w);
    if (m_keyWindow == w)
        m_keyWindow = nullptr;
}

void Application::setKeyWindow(Window* w)
{
    m_keyWindow = w;
}

void Application::removeFromOrder(Window* w)
{
    std::erase(m_order, w);
}

void Application::insertInOrder(Window* w, Window* before)
{
    m_orderChangedSinceYield = true;
    removeFromOrder(w);
    auto it = before ? std::find(m_order.begin(), m_order.end(), before) : m_order.end();
    m_order.insert(it, w);
}

void Application::displayWindowsIfNeeded()
{
    // Copied: drawing may open or close windows. Until it does, every window
    // of the copy is still there; a search for each at every turn of the
    // loop would cost the square of the number of windows.
    const std::uint64_t changes = m_windowListChanges;
    for (Window* w : std::vector<Window*>(m_windows)) {
        if (m_windowListChanges != changes && std::find(m_windows.begin(), m_windows.end(), w) == m_windows.end())
            continue;
        if (w->isVisible() && w->viewsNeedDisplay())
            w->display();
    }
}

void Application::dispatchQueuedEvents()
{
    // Events a drag loop left in the queue are handled once no loop waits.
    while (m_trackingDepth == 0 && !m_queue.empty()) {
        Event e = m_queue.front();
        m_queue.erase(m_queue.begin());
        sendEvent(e);
    }
}

}
