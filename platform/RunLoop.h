#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace platform {

// Seconds on the run loop's clock. The desktop clock is monotonic; the
// headless clock only moves when a test moves it.
using Date = double;
inline constexpr Date distantFuture = std::numeric_limits<double>::infinity();

enum class RunLoopMode { Default, EventTracking };

// A file descriptor watched by the event loop; the watch lasts as long as
// this handle. Destroying it ends the watch at once, also from inside the
// watch's own reader.
class FileDescriptorWatch {
public:
    virtual ~FileDescriptorWatch() = default;
};

// What a backend provides to the run loop: its clock and a way to wait for
// and handle native events. Timers live in RunLoop, not here, so their modes
// behave the same on every backend.
class EventLoopImplementation {
public:
    virtual ~EventLoopImplementation() = default;
    virtual Date now() const = 0;
    // Handles pending native events; when there are none, blocks until one
    // arrives, `wake` is called, or `deadline` passes. Returns at once when the
    // deadline has passed already.
    virtual void waitAndProcessEvents(Date deadline) = 0;
    virtual void wake() = 0;
    // Runs `onReadable` from the loop, in every mode, whenever `fd` has data
    // to read, has been hung up or has failed. The descriptor stays the
    // caller's; it must outlive the watch.
    virtual std::unique_ptr<FileDescriptorWatch> watchForReading(int fd, std::function<void()> onReadable) = 0;
};

class Timer;

class RunLoop {
public:
    explicit RunLoop(EventLoopImplementation&);
    ~RunLoop();

    static RunLoop& main();

    Date now() const { return m_impl.now(); }
    RunLoopMode currentMode() const { return m_mode; }

    // Runs `mode` until `untilDate` or until `stop`: fires due timers of the
    // mode, then waits for events or the next timer.
    void runModeUntil(RunLoopMode mode, Date untilDate);
    // One turn of the loop in `mode`: fires due timers, handles events, waits
    // at most until `deadline`.
    void runOnce(RunLoopMode mode, Date deadline);
    void stop();
    bool isStopped() const { return m_stopped; }

    void addTimer(std::shared_ptr<Timer>);
    void removeTimer(const Timer*);
    std::size_t timerCount() const { return m_timers.size(); }
    // Fire date of the earliest timer that can fire in `mode`; distantFuture when none.
    Date nextFireDate(RunLoopMode mode) const;

    EventLoopImplementation& implementation() { return m_impl; }

    // Called on every turn after the due timers fired, before waiting and
    // after: the application draws the windows that need it here.
    void setBeforeWaitingObserver(std::function<void()>);

private:
    bool fireDueTimers(RunLoopMode mode);
    void notifyBeforeWaiting();

    EventLoopImplementation& m_impl;
    RunLoopMode m_mode = RunLoopMode::Default;
    std::vector<std::shared_ptr<Timer>> m_timers;
    bool m_stopped = false;
    std::uint64_t m_nextSequence = 0;
    std::function<void()> m_beforeWaiting;
};

// A timer of the main run loop. One-shot timers fire once, in the default
// mode only, and are dropped by the run loop when they have fired.
class Timer {
public:
    static std::shared_ptr<Timer> scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
        double interval, std::function<void()> action, bool repeats = false);

    void invalidate();
    bool isValid() const { return m_valid; }
    Date fireDate() const { return m_fireDate; }
    RunLoopMode mode() const { return m_mode; }

    Timer(double interval, std::function<void()> action, bool repeats, Date fireDate, RunLoopMode mode);

private:
    friend class RunLoop;
    double m_interval;
    std::function<void()> m_action;
    bool m_repeats;
    Date m_fireDate;
    RunLoopMode m_mode;
    bool m_valid = true;
    // Scheduling order: timers due at the same date fire in it.
    std::uint64_t m_sequence = 0;
};

}
