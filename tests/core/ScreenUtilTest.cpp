/*
 * Pins down how a screen is chosen for the mouse, for a stack and for a rectangle being dragged.
 * Tests on the fixture put screens and a mouse position into the backend first, because the
 * functions they call look the mouse up themselves; the plain tests hand in everything and need no
 * backend. Rectangles start at their bottom-left corner and y grows upwards, so a top is y plus
 * height. The cases share one rule about edges: left and bottom belong to a screen, right and top
 * do not.
 */
#include "CoreFixture.h"

#include "ScreenUtil.h"

namespace {

using platform::makeRect;
using platform::Point;
using platform::Rect;

using ScreenGeometry = CoreFixture;

TEST_F(ScreenGeometry, TheScreenUnderTheMouse)
{
    struct Row {
        const char* name;
        Point mouse;
        int screen;  // index into the screens; -1: none
    };
    // Side by side; the third overlaps the second, which wins as the earlier one.
    const std::vector<Rect> frames = {makeRect(0, 0, 1440, 900), makeRect(1440, 0, 1280, 1024),
                                      makeRect(2000, 500, 800, 600)};
    // The first screen holding the point wins, and a point on none falls back to the last screen.
    // {2100, 600} lies on the second (x 1440 to 2720) and the third (2000 to 2800), giving index
    // 1; {2800, 600} is on the third's excluded right edge and gets index 2 only by the fallback.
    const Row rows[] = {
        {"main screen", {720, 450}, 0},
        {"bottom-left corner belongs to the screen", {0, 0}, 0},
        {"second screen", {1500, 100}, 1},
        {"overlap: the earlier screen", {2100, 600}, 1},
        {"only on the third", {2750, 600}, 2},
        {"right edge line of the rightmost: the last screen", {2800, 600}, 2},
        {"top edge line of the main screen: not inside, the last screen", {720, 900}, 2},
        {"left of everything: the last screen", {-5, 10}, 2},
    };
    backend().setScreens(frames);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        backend().setMouseLocation(row.mouse);
        std::optional<platform::Screen> s = ScreenUtil::screenWhereMouseIs();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->frame, frames[std::size_t(row.screen)]);
    }
    // The table sees the top edge only through the fallback, so the main screen is asked directly:
    // y 900 is outside its 0 to 900, y 899.5 is inside.
    backend().setMouseLocation({720, 900});
    EXPECT_FALSE(ScreenUtil::mouseIsInScreen(m_app->screens()[0]));
    backend().setMouseLocation({720, 899.5f});
    EXPECT_TRUE(ScreenUtil::mouseIsInScreen(m_app->screens()[0]));
}

TEST(GroundRule, AStackRestsOnTheBottomOfAScreenItIsOver)
{
    struct Row {
        const char* name;
        std::vector<Rect> screens;
        Point mouse;
        float centreX;
        float ground;
    };
    // Main 1440 × 900; beside it a shorter monitor whose bottom is 280 higher,
    // and one hanging 300 lower; stacked ones share a column of x.
    const Rect main = makeRect(0, 0, 1440, 900);
    const Rect shorter = makeRect(1440, 280, 1280, 620);
    const Rect lower = makeRect(2720, -300, 1000, 800);
    const Rect above = makeRect(0, 900, 1440, 900);
    // A screen counts when centreX lies in its x range. If several do, the one with the mouse
    // wins, otherwise the highest bottom; if none does, the mouse's screen gives the ground. With
    // centreX -500 nothing matches and the mouse at {2000, 500} is on the shorter monitor, hence
    // 280.
    const Row rows[] = {
        {"one screen", {main}, {720, 450}, 720, 0},
        {"pointer on the screen the stack is over", {main, shorter}, {2000, 500}, 2000, 280},
        {"pointer on the shorter monitor, stack over the main one", {main, shorter}, {2000, 500}, 720, 0},
        {"pointer on the main one, stack over the shorter", {main, shorter}, {720, 450}, 2000, 280},
        {"three screens: stack over the lower one", {main, shorter, lower}, {2000, 500}, 3000, -300},
        {"three screens: the left edge of a screen belongs to it", {main, shorter, lower}, {720, 450}, 2720, -300},
        {"the right edge line of the rightmost screen is over nothing", {main, shorter}, {720, 450}, 2720, 0},
        {"stack over no screen: the mouse's screen", {main, shorter, lower}, {2000, 500}, -500, 280},
        {"stacked screens, mouse elsewhere: the highest bottom", {main, above, shorter}, {2000, 500}, 720, 900},
        {"stacked screens, mouse on the lower one over the stack", {main, above, shorter}, {720, 450}, 720, 0},
        {"mouse in a gap: the last screen decides when the stack is over it", {main, lower}, {2000, 500}, 3000, -300},
        {"no screens", {}, {0, 0}, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<platform::Screen> screens;
        for (const Rect& f : row.screens)
            screens.push_back({int(screens.size()) + 1, f, f});
        EXPECT_EQ(ScreenUtil::groundBottom(screens, row.mouse, row.centreX), row.ground);
    }
}

TEST_F(ScreenGeometry, NoScreensMeansNoScreenAndNoCap)
{
    backend().setScreens({});
    EXPECT_FALSE(ScreenUtil::screenWhereMouseIs());
    // A main screen 900 high would cap this drag at 873; without one the plain result stands, 5000
    // - 10 = 4990.
    backend().setMouseLocation({500, 5000});
    EXPECT_EQ(ScreenUtil::alignPointToMouseInRect({10, 10}, makeRect(400, 200, 200, 50)), makeRect(490, 4990, 200, 50));
}

TEST_F(ScreenGeometry, ADraggedRectangleFollowsTheMouseInWholeUnits)
{
    struct Row {
        const char* name;
        Point mouse;
        Rect expected;
    };
    const Point grab{10, 10};
    const Rect r = makeRect(400, 200, 200, 50);
    // The distance dragged is cut towards zero and then added to the old origin. For a mouse x of
    // 407.3 that is 407.3 - 400 - 10 = -2.7, cut to -2, so x becomes 398; cutting the new origin
    // 397.3 instead would give 397. The cap on the origin's y is 900 - 27 = 873.
    const Row rows[] = {
        {"half a unit is dropped", {500.5f, 300}, makeRect(490, 290, 200, 50)},
        {"kept 27 below the main screen's top", {500, 895}, makeRect(490, 873, 200, 50)},
        {"exactly at the cap", {500, 883}, makeRect(490, 873, 200, 50)},
        {"-2.7 becomes -2", {407.3f, 207.3f}, makeRect(398, 198, 200, 50)},
        {"0.9 becomes 0", {410.9f, 210.9f}, makeRect(400, 200, 200, 50)},
        {"downwards and leftwards are not limited", {-500, -700}, makeRect(-510, -710, 200, 50)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        backend().setMouseLocation(row.mouse);
        EXPECT_EQ(ScreenUtil::alignPointToMouseInRect(grab, r), row.expected);
    }
}

TEST_F(ScreenGeometry, OnlyTheMainScreenCapsTheTop)
{
    backend().setScreens({makeRect(0, 0, 1440, 900), makeRect(1440, 0, 1280, 1024)});
    backend().setMouseLocation({2000, 1020});
    // 1020 - 10 = 1010 stands, though it is only 14 below this screen's top at 1024; the main
    // screen's cap would give 873.
    EXPECT_EQ(ScreenUtil::alignPointToMouseInRect({10, 10}, makeRect(1900, 200, 200, 50)), makeRect(1990, 1010, 200, 50));
    // The right edge line of the rightmost screen belongs to none; the last screen is not capped either.
    backend().setMouseLocation({2720, 1020});
    EXPECT_EQ(ScreenUtil::alignPointToMouseInRect({10, 10}, makeRect(1900, 200, 200, 50)).origin.y, 1010);
}

TEST(ScreenOfStack, TheScreenUnderOrBesideTheStacksFoot)
{
    struct Row {
        const char* name;
        Rect bottom;
        std::size_t screen;
    };
    // A main screen, one above it, and one to the right of both.
    const std::vector<Rect> frames = {makeRect(0, 0, 1920, 1080), makeRect(0, 1080, 1920, 1080),
                                      makeRect(1920, 0, 1280, 1024)};
    // The result is an index into frames. The foot from 1900 to 2100 has 20 units on the main
    // screen and 180 on the right-hand one, so 2 is expected; at y 1080 it starts on the upper
    // screen, since a top edge is not part of the screen below.
    const Row rows[] = {
        {"on the main screen's bottom", makeRect(860, 0, 200, 40), 0},
        {"falling in above the main screen, under the upper one", makeRect(860, 1500, 200, 40), 1},
        {"on the upper screen's bottom edge line", makeRect(860, 1080, 200, 40), 1},
        {"mostly on the right-hand screen", makeRect(1900, 0, 200, 40), 2},
        {"right of every screen: the nearest", makeRect(3400, 500, 200, 40), 2},
        {"below every screen: the nearest", makeRect(100, -300, 200, 40), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ScreenUtil::screenOfStack(frames, row.bottom), row.screen);
    }
    // With no screens there is no index to give, not even 0, so a caller has to check the result
    // before indexing with it.
    EXPECT_EQ(ScreenUtil::screenOfStack({}, makeRect(0, 0, 200, 40)), std::nullopt);
}

}
