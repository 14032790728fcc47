/*
 * Drives timers and event waits on the headless backend's simulated clock, which reads 1000 when a
 * test begins. Tests arm timers, let simulated time pass through the backend or an event wait, and
 * then compare which timers fired and when. Running in the default mode serves other timers than
 * waiting for an event in the tracking mode, and several tests rest on that difference. No real
 * time has to pass, so dates can be compared almost exactly.
 */
#include "PlatformFixture.h"

#include <string>
#include <vector>

using namespace platform;

namespace {

class RunLoopTest : public PlatformTest {
protected:
    // Arms a timer that notes its name and the simulated time of each firing in two parallel
    // vectors. The callback holds this, so the timer must not fire after the fixture is gone.
    std::shared_ptr<Timer> schedule(double interval, std::string name, bool repeats = false)
    {
        return Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
            interval, [this, name] { fired.push_back(name); firedAt.push_back(backend.now()); }, repeats);
    }

    Event mouseAt(EventType type, Point p)
    {
        Event e;
        e.type = type;
        e.locationOnScreen = p;
        return e;
    }

    std::vector<std::string> fired;
    std::vector<Date> firedAt;
};

TEST_F(RunLoopTest, OneShotTimerFiresOnceAtItsDateAndIsDropped)
{
    auto timer = schedule(0.02, "a");
    EXPECT_EQ(RunLoop::main().timerCount(), 1u);
    // One millisecond short of the timer's date, so nothing may fire yet.
    backend.runFor(0.019);
    EXPECT_TRUE(fired.empty());
    backend.runFor(0.5);
    ASSERT_EQ(fired, std::vector<std::string>{"a"});
    EXPECT_DOUBLE_EQ(firedAt[0], 1000.02);
    EXPECT_EQ(RunLoop::main().timerCount(), 0u);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, TimersDueTogetherFireInSchedulingOrderAndEarlierDatesFirst)
{
    // Scheduled first but due last: the date decides before the scheduling order does.
    schedule(0.05, "late");
    schedule(0.02, "first");
    schedule(0.02, "second");
    schedule(0.02, "third");
    backend.runFor(0.1);
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "second", "third", "late"}));
}

TEST_F(RunLoopTest, ChainOfOneShotTimersAdvancesAtItsInterval)
{
    // The gravity driver's pattern: every firing arms the next one.
    int ticks = 0;
    // The callback refers to itself by reference, so tick must live until the chain ends;
    // runUntilIdle below sees to that. Five firings 0.02 apart make the 0.1 seconds expected.
    std::function<void()> tick = [&] {
        if (++ticks < 5)
            Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(0.02, tick, false);
    };
    Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(0.02, tick, false);
    double spent = backend.runUntilIdle();
    EXPECT_EQ(ticks, 5);
    EXPECT_NEAR(spent, 0.1, 1e-9);
    EXPECT_EQ(RunLoop::main().timerCount(), 0u);
}

TEST_F(RunLoopTest, ZeroIntervalTimerArmedByATimerWaitsForTheNextTurn)
{
    int count = 0;
    std::function<void()> again = [&] {
        if (++count < 1000)
            Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(0, again, false);
    };
    Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(0, again, false);
    // The limit is the present moment, so the clock has no room to move. If a turn also served
    // timers armed during it, the chain would run to 1000 here; at most two firings are accepted.
    RunLoop::main().runOnce(RunLoopMode::Default, backend.now());
    EXPECT_LE(count, 2);
}

TEST_F(RunLoopTest, InvalidatedTimerNeverFires)
{
    auto timer = schedule(0.02, "a");
    schedule(0.01, "b");
    // Dates are 0.01 for b, 0.015 for this one and 0.02 for a, so a is invalidated while it is
    // already waiting in the loop.
    Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(0.015, [&] { timer->invalidate(); }, false);
    backend.runFor(1);
    EXPECT_EQ(fired, std::vector<std::string>{"b"});
}

TEST_F(RunLoopTest, RepeatingTimerKeepsFiringUntilInvalidated)
{
    auto timer = schedule(0.1, "r", true);
    // Firings fall at 0.1, 0.2 and 0.3; the next would be at 0.4, past the end.
    backend.runFor(0.35);
    EXPECT_EQ(fired.size(), 3u);
    timer->invalidate();
    backend.runFor(1);
    EXPECT_EQ(fired.size(), 3u);
}

TEST_F(RunLoopTest, RunForStopsAtItsEndAndRunUntilIdleStopsAtItsLimit)
{
    schedule(10, "far");
    backend.runFor(2);
    EXPECT_DOUBLE_EQ(backend.now(), 1002.0);
    EXPECT_TRUE(fired.empty());
    // The timer is due at 1010. The clock stands at 1002, the limit of 5 takes it to 1007, and the
    // unlimited run then needs only the remaining 3. The return value is the time spent, not the
    // time reached.
    EXPECT_DOUBLE_EQ(backend.runUntilIdle(5), 5.0);
    EXPECT_TRUE(fired.empty());
    EXPECT_DOUBLE_EQ(backend.runUntilIdle(), 3.0);
    EXPECT_EQ(fired, std::vector<std::string>{"far"});
    EXPECT_DOUBLE_EQ(backend.runUntilIdle(), 0.0);
}

TEST_F(RunLoopTest, AdvancingTheClockAloneFiresNothing)
{
    schedule(0.02, "a");
    // Moves the clock past the timer's date without turning the loop; the run of zero length
    // afterwards serves what is overdue.
    backend.advanceClock(1);
    EXPECT_TRUE(fired.empty());
    backend.runFor(0);
    EXPECT_EQ(fired, std::vector<std::string>{"a"});
}

TEST_F(RunLoopTest, NoDefaultTimerFiresWhileTrackingAndTheyResumeAfterwards)
{
    schedule(0.02, "gravity");
    // Waits 30 seconds in the tracking mode while a default timer falls due after 0.02. The timer
    // is held back, not lost, and fires on the next default run.
    std::optional<Event> got = app.nextEventMatchingMaskUntilDateInModeDequeue(
        AnyEventMask, backend.now() + 30, RunLoopMode::EventTracking, true);
    EXPECT_FALSE(got);
    EXPECT_DOUBLE_EQ(backend.now(), 1030.0) << "the wait ends at its deadline";
    EXPECT_TRUE(fired.empty());
    backend.runFor(0);
    EXPECT_EQ(fired, std::vector<std::string>{"gravity"});
}

TEST_F(RunLoopTest, TimerOfTheTrackingModeFiresOnlyWhileTracking)
{
    // Built by hand because the mode and the first date have to be given. Its date passes during
    // the default run below, and it fires late, once the loop waits in the tracking mode.
    app.mainRunLoop().addTimer(std::make_shared<Timer>(0, [&] { fired.push_back("tracking"); }, false,
                                                       backend.now() + 0.1, RunLoopMode::EventTracking));
    backend.runFor(1);
    EXPECT_TRUE(fired.empty());
    app.nextEventMatchingMaskUntilDateInModeDequeue(AnyEventMask, backend.now() + 1, RunLoopMode::EventTracking, true);
    EXPECT_EQ(fired, std::vector<std::string>{"tracking"});
}

TEST_F(RunLoopTest, NextEventReturnsTheFirstMatchingEventAndQueuesTheRest)
{
    auto w = makeWindow(makeRect(100, 100, 200, 50));
    w->orderFront();
    Date t0 = backend.now();
    // The move comes first but is not in the mask, so the wait must pass over it and end at the
    // drag.
    backend.postEvent(mouseAt(EventType::MouseMoved, {110, 110}), t0 + 0.5);
    backend.postEvent(mouseAt(EventType::LeftMouseDragged, {120, 110}), t0 + 1);
    backend.postEvent(mouseAt(EventType::LeftMouseUp, {130, 110}), t0 + 2);
    EventMask mask = eventMaskFromType(EventType::LeftMouseDragged) | eventMaskFromType(EventType::LeftMouseUp);

    auto first = app.nextEventMatchingMaskUntilDateInModeDequeue(mask, distantFuture, RunLoopMode::EventTracking, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, EventType::LeftMouseDragged);
    EXPECT_DOUBLE_EQ(first->timestamp, t0 + 1);
    EXPECT_DOUBLE_EQ(backend.now(), t0 + 1) << "the wait jumps to the event, not past it";
    EXPECT_EQ(app.mouseLocation(), (Point{120, 110}));

    // The last argument is false, so the event is returned but stays queued, and the next call
    // gets the same one.
    auto peeked = app.nextEventMatchingMaskUntilDateInModeDequeue(mask, distantFuture, RunLoopMode::EventTracking, false);
    ASSERT_TRUE(peeked);
    EXPECT_EQ(peeked->type, EventType::LeftMouseUp);
    auto up = app.nextEventMatchingMaskUntilDateInModeDequeue(mask, distantFuture, RunLoopMode::EventTracking, true);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->type, EventType::LeftMouseUp) << "peeking left it in the queue";

    auto none = app.nextEventMatchingMaskUntilDateInModeDequeue(mask, t0 + 3, RunLoopMode::EventTracking, true);
    EXPECT_FALSE(none);
    EXPECT_DOUBLE_EQ(backend.now(), t0 + 3);
}

TEST_F(RunLoopTest, NextEventWithNothingEverComingReturnsNone)
{
    // With no event posted and no timer armed, a wait until distantFuture must return empty
    // instead of hanging.
    auto none = app.nextEventMatchingMaskUntilDateInModeDequeue(AnyEventMask, distantFuture, RunLoopMode::EventTracking, true);
    EXPECT_FALSE(none);
}

}
