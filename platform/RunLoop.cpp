#include "RunLoop.h"

#include "Application.h"
#include "Log.h"

#include <algorithm>
#include <cstdio>
#include <ctime>


namespace platform {

namespace {
// A repeating timer with no interval still yields to events between firings.
constexpr double minimumRepeatInterval = 0.0001;

// ZUB_DEBUG=tick logs every pass that fired a timer, one a line (with
// ZUB_LOG_FILE, into that file): the shortest interval of the timers it fired
// and its wall-clock time. Benchmarks count gravity ticks from it exactly,
// where the windows' moves on the server only sample them, and tell them
// from other timers' passes (a save half a second later is no pause).
const LogCategory logTick("tick");

void logTimerPass(double shortestInterval)
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    char line[48];
    std::snprintf(line, sizeof line, "%.3f %lld.%06ld", shortestInterval, static_cast<long long>(t.tv_sec),
        t.tv_nsec / 1000);
    logDebug(logTick, line);
}
}

RunLoop::RunLoop(EventLoopImplementation& impl)
    : m_impl(impl)
{
}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main()
{
    return Application::shared().mainRunLoop();
}

void RunLoop::runModeUntil(RunLoopMode mode, Date untilDate)
{
    m_stopped = false;
    // At least one turn, so that a zero-length run still handles what is due now.
    do {
        runOnce(mode, untilDate);
    } while (!m_stopped && now() < untilDate);
}

void RunLoop::runOnce(RunLoopMode mode, Date deadline)
{
    RunLoopMode previous = m_mode;
    m_mode = mode;
    fireDueTimers(mode);
    notifyBeforeWaiting();
    // A timer of another mode must not cut the wait short, or a drag loop
    // would spin while the gravity timer is due.
    Date wakeUp = std::min(deadline, nextFireDate(mode));
    m_impl.waitAndProcessEvents(wakeUp);
    fireDueTimers(mode);
    notifyBeforeWaiting();
    m_mode = previous;
}

void RunLoop::stop()
{
    m_stopped = true;
    m_impl.wake();
}

void RunLoop::addTimer(std::shared_ptr<Timer> timer)
{
    if (!timer || !timer->m_valid)
        return;
    timer->m_sequence = m_nextSequence++;
    m_timers.push_back(std::move(timer));
    // No wake-up: timers are made on the loop's own thread, which is never
    // inside the wait then and reads its next deadline anew before the
    // next one (a backend's wait returns after handling events). Woken, the
    // wait came back at once for another turn, every gravity tick.
}

void RunLoop::removeTimer(const Timer* timer)
{
    std::erase_if(m_timers, [timer](const std::shared_ptr<Timer>& t) { return t.get() == timer; });
}

Date RunLoop::nextFireDate(RunLoopMode mode) const
{
    Date next = distantFuture;
    for (const auto& t : m_timers)
        if (t->m_valid && t->m_mode == mode)
            next = std::min(next, t->m_fireDate);
    return next;
}

void RunLoop::setBeforeWaitingObserver(std::function<void()> observer)
{
    m_beforeWaiting = std::move(observer);
}

void RunLoop::notifyBeforeWaiting()
{
    if (m_beforeWaiting)
        m_beforeWaiting();
}

bool RunLoop::fireDueTimers(RunLoopMode mode)
{
    // Only the timers due when the pass starts: a timer armed by an action
    // waits for the next turn even with a zero interval, so a chain of them
    // cannot starve the event queue.
    Date current = now();
    std::vector<std::shared_ptr<Timer>> due;
    for (const auto& t : m_timers)
        if (t->m_valid && t->m_mode == mode && t->m_fireDate <= current)
            due.push_back(t);
    std::stable_sort(due.begin(), due.end(), [](const auto& l, const auto& r) {
        return l->m_fireDate < r->m_fireDate || (l->m_fireDate == r->m_fireDate && l->m_sequence < r->m_sequence);
    });
    // Worked out for the log alone: not at every tick of a run without it.
    if (!due.empty() && logTick.enabled()) {
        double shortest = due.front()->m_interval;
        for (const auto& t : due)
            shortest = std::min(shortest, t->m_interval);
        logTimerPass(shortest);
    }
    for (const auto& t : due) {
        if (!t->m_valid)
            continue; // invalidated by an earlier action of this pass
        if (t->m_repeats) {
            t->m_fireDate = std::max(t->m_fireDate + t->m_interval, current);
            if (t->m_interval <= 0)
                t->m_fireDate = current + minimumRepeatInterval;
        } else {
            // Dropped before it runs, so the action may re-arm a timer of its own.
            t->m_valid = false;
            removeTimer(t.get());
        }
        if (t->m_action)
            t->m_action();
    }
    return !due.empty();
}

std::shared_ptr<Timer> Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
    double interval, std::function<void()> action, bool repeats)
{
    RunLoop& loop = RunLoop::main();
    auto timer = std::make_shared<Timer>(interval, std::move(action), repeats, loop.now() + std::max(interval, 0.0),
                                         RunLoopMode::Default);
    loop.addTimer(timer);
    return timer;
}

Timer::Timer(double interval, std::function<void()> action, bool repeats, Date fireDate, RunLoopMode mode)
    : m_interval(interval)
    , m_action(std::move(action))
    , m_repeats(repeats)
    , m_fireDate(fireDate)
    , m_mode(mode)
{
}

void Timer::invalidate()
{
    if (!m_valid)
        return;
    m_valid = false;
    if (Application::exists())
        RunLoop::main().removeTimer(this);
}

}
