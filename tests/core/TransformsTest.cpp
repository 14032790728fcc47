/*
 * Checks the matrices that reset and rotateAbout leave on a window, and how window points convert
 * to the window server's space. That space starts at the main screen's top-left corner with y
 * growing downwards, so a system y becomes 900 minus itself here. The matrices run from that space
 * into the window, which is why an upright window carries its own top-left corner negated. Turns
 * build on the transform already set, so tests call reset where they need to start upright.
 */
#include "CoreFixture.h"

#include "NSWindow+Transforms.h"
#include "tests/support/ExpectTransformNear.h"

#include <numbers>

namespace {

using platform::AffineTransform;
using platform::makeRect;

class WindowTransforms : public CoreFixture {
protected:
    // 200 x 50 at (100, 200) on the 1440 x 900 main screen.
    ZubWindow* window() { return m_window ? m_window : (m_window = addWindow(makeRect(100, 200, 200, 50))); }

    static void expectNear(const AffineTransform& t, const AffineTransform& u, float tolerance)
    {
        expectTransformNear(t, u, tolerance, 100 * tolerance);
    }

    // Null until window() is first called; later calls return the same window, so successive turns
    // add up on it.
    ZubWindow* m_window = nullptr;
};

TEST_F(WindowTransforms, WindowPointsInWindowServerSpace)
{
    EXPECT_EQ(Transforms::windowToScreenCoordinates(*window(), {0, 0}), (platform::Point{100, 700}));
    EXPECT_EQ(Transforms::windowToScreenCoordinates(*window(), {0, 50}), (platform::Point{100, 650}));
    EXPECT_EQ(Transforms::windowToScreenCoordinates(*window(), {200, 50}), (platform::Point{300, 650}));
}

TEST_F(WindowTransforms, ResetShowsTheWindowPlainlyAtItsFrame)
{
    // The turn is there to be thrown away: reset must replace the whole transform, not undo the
    // last step. The top edge is 900 - (200 + 50) = 650 in server space.
    window()->rotateAbout(0.3, {10, 10});
    window()->reset();
    EXPECT_EQ(transformOf(*window()), (AffineTransform{1, 0, 0, 1, -100, -650}));
}

TEST_F(WindowTransforms, AQuarterTurnAboutTheCentre)
{
    window()->reset();
    window()->rotateAbout(std::numbers::pi, {100, 25});
    window()->reset();
    window()->rotateAbout(std::numbers::pi / 2, {100, 25});
    AffineTransform t = transformOf(*window());
    // Applied to the centre in server space, {200, 675}, this gives x = 675 - 575 = 100 and y =
    // -200 + 225 = 25: the pivot, which a turn must leave in place.
    expectNear(t, {0, -1, 1, 0, -575, 225}, 1e-6f);
    platform::Point centre = t.apply({200, 675});
    EXPECT_NEAR(centre.x, 100, 1e-4);
    EXPECT_NEAR(centre.y, 25, 1e-4);
}

TEST_F(WindowTransforms, TiltsAddUpAndUndoEachOther)
{
    window()->reset();
    AffineTransform plain = transformOf(*window());

    window()->rotateAbout(0, {100, 25});
    EXPECT_EQ(transformOf(*window()), plain);

    window()->rotateAbout(0.37, {30, 5});
    window()->rotateAbout(-0.37, {30, 5});
    expectNear(transformOf(*window()), plain, 1e-6f);

    window()->rotateAbout(0.1, {100, 25});
    window()->rotateAbout(0.1, {100, 25});
    AffineTransform twice = transformOf(*window());
    window()->reset();
    window()->rotateAbout(0.2, {100, 25});
    expectNear(twice, transformOf(*window()), 1e-6f);
}

TEST_F(WindowTransforms, OnASecondScreenTheTiltStillPivotsOnTheWindow)
{
    backend().setScreens({makeRect(0, 0, 1440, 900), makeRect(1440, -300, 1280, 1024)});
    ZubWindow* w = addWindow(makeRect(1600, 100, 200, 50));
    ASSERT_TRUE(w->screen());
    ASSERT_EQ(w->screen()->frame, makeRect(1440, -300, 1280, 1024));
    // Through the main screen, not the window's own: its origin is in the frame already.
    EXPECT_EQ(Transforms::windowToScreenCoordinates(*w, {0, 0}), (platform::Point{1600, 800}));

    w->reset();
    // The window's top is at 900 - (100 + 50) = 750 in server space, measured from the main screen
    // although the window is on the other one.
    EXPECT_EQ(transformOf(*w), (AffineTransform{1, 0, 0, 1, -1600, -750}));
    w->rotateAbout(0.4, {100, 25});
    platform::Point centre = transformOf(*w).apply({1700, 775});
    EXPECT_NEAR(centre.x, 100, 1e-3);
    EXPECT_NEAR(centre.y, 25, 1e-3);

    // A window on no screen converts through the main screen as well.
    ZubWindow* away = addWindow(makeRect(9000, 5000, 200, 50));
    ASSERT_FALSE(away->screen());
    EXPECT_EQ(Transforms::windowToScreenCoordinates(*away, {0, 0}), (platform::Point{9000, -4100}));
}

}
