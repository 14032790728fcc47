/*
 * Drives falling windows through the controller's timer on the headless backend's simulated clock.
 * A call of fall starts a chain of ticks 0.02 seconds apart; a tick moves the windows by one step,
 * and a chain ends at a tick that finds nothing moving. Windows marked as gone stay in the list
 * until that point. The ground level test needs no timer and asks the controller directly.
 */
#include "CoreFixture.h"

#include <vector>

namespace {

using platform::makeRect;

using GravityDriver = CoreFixture;

// 17 motion steps from 300 units up, and one more tick that finds nothing moving.
constexpr double oneChainTime = 18 * 0.02;

TEST_F(GravityDriver, AChainTicksUntilNothingMovesThenEndsByItself)
{
    ZubWindow* w = addWindow(makeRect(500, 300, 200, 150));
    controller.fall(w);
    EXPECT_TRUE(w->isMoving());
    // Nothing moves before the first tick.
    EXPECT_EQ(w->frame().origin.y, 300);

    // Ticks come at 0.02, 0.04 and so on, so 0.101 takes in exactly five, with 0.001 to spare
    // against rounding. They drop the window by 0, 20, 40, 60 and 80 units: 300 - 200 = 100.
    backend().runFor(0.101);
    EXPECT_EQ(w->frame().origin.y, 100);  // five steps
    double rest = backend().runUntilIdle();
    EXPECT_NEAR(0.101 + rest, oneChainTime, 1e-9);
    EXPECT_FALSE(w->isMoving());
    EXPECT_EQ(w->frame().origin.y, 0);
    EXPECT_EQ(m_app->mainRunLoop().timerCount(), 0u);
}

TEST_F(GravityDriver, TwoFallsRunTwoChainsAndDoubleTheSpeed)
{
    ZubWindow* w = addWindow(makeRect(500, 300, 200, 150));
    controller.fall(w);
    controller.fall(w);
    backend().runFor(0.021);
    EXPECT_EQ(w->frame().origin.y, 280);  // two steps in one period
    // The first chain needs a tenth tick, at 0.20, to find nothing moving, so the whole fall takes
    // 10 periods instead of the 18 of a single chain.
    double rest = backend().runUntilIdle();
    // Step 17 falls in the first chain's ninth tick; each chain then ends at its next tick.
    EXPECT_NEAR(0.021 + rest, 10 * 0.02, 1e-9);
    EXPECT_EQ(w->frame().origin.y, 0);
    EXPECT_FALSE(w->isMoving());
}

TEST_F(GravityDriver, FallWithNoWindowRedrawsTheHeadAndEndsAtTheFirstTick)
{
    ZubWindow* head = addWindow(makeRect(500, 0, 200, 150));
    int updatesBefore = backend().nativeState(head->windowNumber())->imageUpdates;
    // With null no window is set moving, yet a chain still starts; its first tick finds nothing to
    // move and ends it.
    controller.fall(nullptr);
    EXPECT_GT(backend().nativeState(head->windowNumber())->imageUpdates, updatesBefore);
    EXPECT_FALSE(head->isMoving());
    EXPECT_NEAR(backend().runUntilIdle(), 0.02, 1e-9);
}

TEST_F(GravityDriver, SettingAWindowMovingSetsEveryWindowAboveIt)
{
    ZubWindow* a = addWindow(makeRect(0, 0, 200, 40));
    ZubWindow* b = addWindow(makeRect(0, 40, 200, 40));
    ZubWindow* c = addWindow(makeRect(0, 80, 200, 40));
    stack({a, b, c});
    controller.fall(b);
    EXPECT_FALSE(a->isMoving());
    EXPECT_TRUE(b->isMoving());
    EXPECT_TRUE(c->isMoving());
}

// The two gone windows are neighbours in the list because a sweep that stepped on after erasing
// one entry would skip the next.
TEST_F(GravityDriver, TheSweepRemovesNeighbouringGoneWindowsOnlyOnceNothingMoves)
{
    ZubWindow* head = addWindow(makeRect(0, 0, 200, 150));
    ZubWindow* first = addWindow(makeRect(1300, 0, 200, 40));
    ZubWindow* second = addWindow(makeRect(1300, 0, 200, 40));
    ZubWindow* faller = addWindow(makeRect(500, 300, 200, 40));
    // Links from a survivor to both: the sweep must cut them.
    head->setParent(first);
    head->setChild(second);
    faller->setParent(nullptr);
    // Read now, since the sweep destroys both windows and their pointers must not be followed
    // afterwards.
    int numbers[] = {first->windowNumber(), second->windowNumber()};
    controller.setClickedDateAndWindow(1000.0, second);

    for (ZubWindow* w : {first, second}) {
        // 9000 a second is 180 a step, so the first step takes the window from 1300 to 1480, past
        // the right edge of the 1440-wide screen.
        w->setHorizontalVelocity(9000);
        controller.fall(w);
    }
    controller.fall(faller);
    // Three falls run three chains, so five periods make 15 steps, two short of the 17 the faller
    // needs to come to rest.
    backend().runFor(0.101);
    // Gone after their first step, but still listed while the faller moves.
    EXPECT_TRUE(first->deleteMe());
    EXPECT_TRUE(second->deleteMe());
    EXPECT_EQ(controller.numberOfBodies(), 4);

    backend().runUntilIdle();
    ASSERT_EQ(controller.zubArray().size(), 2u);
    EXPECT_EQ(controller.zubArray()[0].get(), head);
    EXPECT_EQ(controller.zubArray()[1].get(), faller);
    EXPECT_EQ(head->parent(), nullptr);
    EXPECT_EQ(head->child(), nullptr);
    EXPECT_EQ(controller.clickedWindow(), nullptr);
    for (int number : numbers) {
        const auto* state = backend().nativeState(number);
        EXPECT_TRUE(state == nullptr || state->closed);
    }
}

TEST_F(GravityDriver, GroundIsTheBottomOfTheScreenUnderTheStackPlusTheHeightsBelow)
{
    backend().setScreens({makeRect(0, 0, 1440, 900), makeRect(1440, -300, 1280, 1024)});
    ZubWindow* lower = addWindow(makeRect(0, 0, 200, 40));
    ZubWindow* upper = addWindow(makeRect(0, 40, 200, 60));
    // Off to the side of the stack's lowest window: that one decides.
    ZubWindow* top = addWindow(makeRect(1400, 100, 200, 150));
    top->setParent(upper);
    upper->setParent(lower);

    struct Row {
        const char* name;
        float stackX;
        platform::Point mouse;
        float ground;
    };
    // The heights under top are 40 + 60 = 100, so its ground is 0 + 100 on the main screen and
    // -300 + 100 = -200 on the second. In the last row the mouse alone would give -200; the
    // position of the lowest window prevails.
    const Row rows[] = {
        {"mouse on the main screen", 0, {720, 450}, 100},
        {"stack on the second screen, mouse there", 2000, {2000, 0}, -200},
        {"mouse on the right edge line: the last screen", 2000, {2720, 0}, -200},
        {"mouse on the second screen, stack over the main one", 0, {2000, 0}, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        lower->setFrameOrigin({row.stackX, 0});
        backend().setMouseLocation(row.mouse);
        EXPECT_EQ(controller.groundLevelFor(top), row.ground);
        EXPECT_EQ(controller.groundLevelFor(lower), row.ground - 100);
    }
}

}
