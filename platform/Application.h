#pragma once

#include "Event.h"
#include "Geometry.h"
#include "RunLoop.h"
#include "Screen.h"
#include "WindowLevel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

class Backend;
class Window;

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() { }
    virtual void applicationDidBecomeActive() { }
    virtual void applicationWillTerminate() { }
    // Monitors were added, removed, moved or resized; `screens` tells how
    // they are now.
    virtual void applicationDidChangeScreenParameters() { }
    // The process is ending while it runs, without `terminate`: the window
    // system went away (the toolkit calls exit() when the X connection
    // breaks). Windows must not be touched any more; what is not saved now
    // is lost.
    virtual void applicationWillExitWithoutWindows() { applicationWillTerminate(); }
};

// The one application object. It owns the backend and the main run loop,
// knows every open window, and routes input events to them.
class Application {
public:
    explicit Application(std::unique_ptr<Backend>);
    ~Application();

    static Application& shared();
    static bool exists();

    ApplicationDelegate* delegate() const { return m_delegate; }
    void setDelegate(ApplicationDelegate* d) { m_delegate = d; }

    // Every monitor; element 0 is the main screen.
    std::vector<Screen> screens() const;
    Point mouseLocation() const;

    // Sends applicationDidFinishLaunching and applicationDidBecomeActive,
    // then runs the default mode until `terminate`.
    void run();
    // Sends applicationWillTerminate and ends `run`.
    void terminate();
    bool isRunning() const { return m_running; }

    // The drag-loop primitive: waits in `mode` for the next event matching
    // `mask` until `untilDate`, handling no timers of other modes. Answers
    // none when the date passes first.
    std::optional<Event> nextEventMatchingMaskUntilDateInModeDequeue(
        EventMask mask, Date untilDate, RunLoopMode mode, bool dequeue);

    // Backends hand every input event on one of our windows to `postEvent`.
    // It is queued while a drag loop is waiting for events, and dispatched at
    // once otherwise.
    void postEvent(const Event&);
    void sendEvent(const Event&);
    // Backends report activation here; it reaches the delegate.
    void activated();
    // Backends report here that another program's window became active: our
    // normal-level windows go behind it, floating ones stay in front of it,
    // each in its place among ours. One restack per window.
    void otherApplicationActivated(ForeignWindowID);
    // Backends report here that the monitors changed. A place on the desktop
    // whose coordinates moved with the main screen moved by `systemShift`
    // (system space) and `serverShift` (window-server space): every window
    // keeps its place on the desktop, then the delegate hears of it.
    void screensChanged(Point systemShift = {}, Point serverShift = {});

    Window* windowWithNumber(int number) const;
    const std::vector<Window*>& windows() const { return m_windows; }
    // The shown windows as this process ordered them, frontmost first.
    const std::vector<Window*>& orderedWindows() const { return m_order; }
    Window* keyWindow() const { return m_keyWindow; }

    Backend& backend() { return *m_backend; }
    RunLoop& mainRunLoop() { return *m_runLoop; }

private:
    friend class Window;
    static void exitedWhileRunning();
    void registerWindow(Window*);
    void unregisterWindow(Window*);
    void setKeyWindow(Window*);
    // Stacking bookkeeping: `w` leaves the order, then goes in front of
    // `before` (null: behind every window).
    void removeFromOrder(Window* w);
    void insertInOrder(Window* w, Window* before);
    void displayWindowsIfNeeded();
    void dispatchQueuedEvents();

    std::unique_ptr<Backend> m_backend;
    std::unique_ptr<RunLoop> m_runLoop;
    ApplicationDelegate* m_delegate = nullptr;
    std::vector<Window*> m_windows;
    std::unordered_map<int, Window*> m_windowsByNumber;
    // Counts every window registered or unregistered.
    std::uint64_t m_windowListChanges = 0;
    std::vector<Window*> m_order;
    Window* m_keyWindow = nullptr;
    // The application that was shared before this one; it is again afterwards.
    Application* m_previous = nullptr;
    std::vector<Event> m_queue;
    int m_trackingDepth = 0;
    // The other program's window ours went behind last, and whether any of
    // ours was ordered since.
    ForeignWindowID m_yieldedTo = 0;
    bool m_orderChangedSinceYield = true;
    bool m_running = false;
    bool m_terminating = false;
};

}
