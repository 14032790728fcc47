/*
 * Exercises the window server calls that read and set a window's transform and its two tag words.
 * A transform takes a point in server space, where y runs down from the top of the main screen, to
 * a point in the window, so an untouched window has its negated top-left as translation. Tests
 * change a window through its frame or through the server calls, then compare the answer with the
 * native state the backend holds for it.
 */
#include "PlatformFixture.h"

#include "platform/WindowServer.h"
#include "tests/support/ExpectTransformNear.h"

#include <cmath>
#include <numbers>

using namespace platform;
namespace ws = platform::windowserver;

namespace {

class WindowServerTest : public PlatformTest {
protected:
    // EXPECT is used because ASSERT needs a function returning void. After a failed read the
    // caller still gets a transform to compare.
    AffineTransform transformOf(const Window& w)
    {
        AffineTransform t;
        EXPECT_EQ(ws::getWindowTransform(ws::defaultConnection(), w.windowNumber(), &t), ws::noError);
        return t;
    }
};

// For transforms with a rotation in them: the cosine of a float quarter turn is not exactly zero,
// so exact comparison, as used for plain translations, would fail.
void expectNear(const AffineTransform& got, const AffineTransform& want)
{
    expectTransformNear(got, want, 1e-4, 1e-3);
}

TEST_F(WindowServerTest, NewWindowIsShownUntransformedAtItsTopLeft)
{
    // 200 × 50 at (100, 200) on the 1440 × 900 main screen: top-left (100, 650) in server space.
    auto w = makeWindow(makeRect(100, 200, 200, 50));
    // The top is 900 - (200 + 50) = 650, and the negated corner takes that point to (0, 0) in the
    // window.
    EXPECT_EQ(transformOf(*w), AffineTransform::makeTranslation(-100, -650));
    EXPECT_EQ(native(*w).transform, transformOf(*w));
}

TEST_F(WindowServerTest, TransformFollowsTheFrameAsTheWindowMoves)
{
    auto w = makeWindow(makeRect(100, 200, 200, 50));
    // A quarter turn about the window's centre, (200, 675) in server space.
    AffineTransform tilted = AffineTransform::makeTranslation(-100, -650)
                                 .translated(200, 675)
                                 .rotated(-std::numbers::pi_v<float> / 2)
                                 .translated(-200, -675);
    ASSERT_EQ(ws::setWindowTransform(ws::defaultConnection(), w->windowNumber(), tilted), ws::noError);
    EXPECT_EQ(w->frame(), makeRect(100, 200, 200, 50)) << "setting a transform leaves the frame alone";

    struct Row {
        const char* name;
        Point origin;
    };
    const Row rows[] = {
        {"down by 30", {100, 170}},
        {"right and up", {160.5f, 400}},
        {"off the screen", {-3000, -2000}},
        {"back where it was set", {100, 200}},
    };
    // The window is not put back between rows, while the expected value is always counted from
    // (100, 200), so an error adding up over several moves would show.
    for (const Row& r : rows) {
        w->setFrameOrigin(r.origin);
        // Δ in server space: x as in system space, y the other way.
        float dx = r.origin.x - 100, dy = -(r.origin.y - 200);
        // The shift acts on the point first. For "down by 30", dy is 30, and the new centre (200,
        // 705) goes back to (200, 675), which the old transform takes to (100, 25).
        AffineTransform want = tilted.translated(-dx, -dy);
        expectNear(transformOf(*w), want);
        EXPECT_EQ(native(*w).transform, transformOf(*w)) << r.name << ": the window server shows it moved";
        // The window's centre is still shown at the frame's centre.
        Point centre = transformOf(*w).apply({200 + dx, 675 + dy});
        EXPECT_NEAR(centre.x, 100, 1e-3) << r.name;
        EXPECT_NEAR(centre.y, 25, 1e-3) << r.name;
    }
    // The size changes too, yet only the shift of the top-left counts: 900 - (180 + 60) = 660, so
    // dx is 20 and dy is 10.
    w->setFrameDisplay(makeRect(120, 180, 300, 60), false);
    // Top-left from (100, 650) to (120, 660).
    expectNear(transformOf(*w), tilted.translated(-20, -10));
}

TEST_F(WindowServerTest, ResettingAfterAMoveStartsFromTheNewPlace)
{
    auto w = makeWindow(makeRect(100, 200, 200, 50));
    w->setFrameOrigin({0, 0});
    ws::setWindowTransform(ws::defaultConnection(), w->windowNumber(), AffineTransform::makeTranslation(0, -850));
    // Only this step of 10 may count. Measured from the place of creation, x would have moved by
    // -90 and the translation would come out as 90.
    w->setFrameOrigin({10, 0});
    EXPECT_EQ(transformOf(*w), AffineTransform::makeTranslation(-10, -850));
}

TEST_F(WindowServerTest, TagsRoundTripAndTheStickyBitReachesTheWindow)
{
    auto w = makeWindow(makeRect(0, 0, 10, 10));
    // Filled with 7 so that the zeros below prove both words were written.
    std::uint32_t tags[2] = {7, 7};
    ASSERT_EQ(ws::getWindowTags(ws::defaultConnection(), w->windowNumber(), tags, 32), ws::noError);
    EXPECT_EQ(tags[0], 0u);
    EXPECT_EQ(tags[1], 0u);
    EXPECT_FALSE(native(*w).sticky);
    tags[0] |= ws::stickyTag;
    tags[1] = 0x10;
    ASSERT_EQ(ws::setWindowTags(ws::defaultConnection(), w->windowNumber(), tags, 32), ws::noError);
    std::uint32_t back[2] = {0, 0};
    ws::getWindowTags(ws::defaultConnection(), w->windowNumber(), back, 32);
    EXPECT_EQ(back[0], ws::stickyTag);
    EXPECT_EQ(back[1], 0x10u);
    EXPECT_TRUE(native(*w).sticky);
}

TEST_F(WindowServerTest, UnknownWindowsAndBadArgumentsAreRefused)
{
    auto w = makeWindow(makeRect(0, 0, 10, 10));
    int closed = w->windowNumber();
    w->close();
    AffineTransform t;
    std::uint32_t tags[2] = {0, 0};
    struct Row {
        const char* name;
        ws::ConnectionID connection;
        int window;
        int tagSize;
    };
    const Row rows[] = {
        {"window 0", ws::defaultConnection(), 0, 32},
        {"never existed", ws::defaultConnection(), 987654, 32},
        {"closed", ws::defaultConnection(), closed, 32},
        {"another connection", ws::defaultConnection() + 1, closed, 32},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ws::getWindowTransform(r.connection, r.window, &t), ws::illegalArgument) << r.name;
        EXPECT_EQ(ws::setWindowTransform(r.connection, r.window, t), ws::illegalArgument) << r.name;
        EXPECT_EQ(ws::getWindowTags(r.connection, r.window, tags, r.tagSize), ws::illegalArgument) << r.name;
        EXPECT_EQ(ws::setWindowTags(r.connection, r.window, tags, r.tagSize), ws::illegalArgument) << r.name;
    }
    // With a window that exists, only the tag size of 16 or the null pointer can be the reason for
    // the refusal.
    auto live = makeWindow(makeRect(0, 0, 10, 10));
    EXPECT_EQ(ws::getWindowTags(ws::defaultConnection(), live->windowNumber(), tags, 16), ws::illegalArgument);
    EXPECT_EQ(ws::getWindowTransform(ws::defaultConnection(), live->windowNumber(), nullptr), ws::illegalArgument);
}

}
