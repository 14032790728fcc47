// The backend contract: the same expectations on every backend, checked
// against what the window system itself reports through the harness.

#include "ContractHarness.h"

#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/WindowServer.h"
#include "tests/support/ExpectTransformNear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

using namespace platform;
namespace ws = platform::windowserver;

namespace {

// Each test gets its own fixture, and so its own Application on a backend newly made by the
// harness. Windows made inside a test body are locals, gone before the fixture's Application is
// destroyed.
class ContractTest : public ::testing::Test {
protected:
    ContractTest()
        : app(contract::harness().makeBackend())
    {
        main = app.screens().at(0).frame;
    }

    // Only asks for the window to be shown. Call settle() before asking the harness about it, or
    // the answer may predate the request.
    std::unique_ptr<Window> shownWindow(Rect frame)
    {
        auto w = std::make_unique<Window>(frame);
        w->orderFront();
        return w;
    }

    void settle() { contract::harness().settle(app); }

    // Where the window system shows the window, against the frame.
    ::testing::AssertionResult showsAt(const Window& w, Rect frame)
    {
        // The expected frame is passed in rather than read from the window, so a window whose own
        // frame is wrong can't vouch for itself. With the default tolerance of 0 all four numbers
        // must match exactly.
        const Rect shown = truth().onScreenRect(w.windowNumber());
        const float tolerance = truth().placementTolerance();
        auto near = [&](float a, float b) { return std::abs(a - b) <= tolerance; };
        if (near(shown.minX(), frame.minX()) && near(shown.minY(), frame.minY())
            && near(shown.size.width, frame.size.width) && near(shown.size.height, frame.size.height))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "shown at (" << shown.minX() << ", " << shown.minY() << ", "
                                             << shown.size.width << ", " << shown.size.height << "), framed at ("
                                             << frame.minX() << ", " << frame.minY() << ", " << frame.size.width
                                             << ", " << frame.size.height << ")";
    }
    contract::ContractHarness& truth() { return contract::harness(); }

    Application app;
    Rect main;
};

// The counterpart to a plain Window, which refuses to become key: it differs in this one answer
// alone.
class KeyableWindow : public Window {
public:
    using Window::Window;
    bool canBecomeKeyWindow() override { return true; }
};

TEST_F(ContractTest, WindowsArePlacedExactlyAnywhere)
{
    struct Row {
        const char* name;
        Rect frame;
    };
    // Coordinates grow upwards, so a window at main.maxY() lies wholly above the screen and just
    // touches its edge. At x = -120 a width of 200 leaves 80 units on screen, and at y = -30 a
    // height of 50 leaves 20.
    const Row rows[] = {
        {"inside the main screen", makeRect(100, 200, 200, 50)},
        {"at the origin", makeRect(0, 0, 200, 50)},
        {"just above the top edge", makeRect(main.midX() - 100, main.maxY(), 200, 150)},
        {"partly off the left", makeRect(-120, 300, 200, 50)},
        {"partly off the bottom", makeRect(400, -30, 200, 50)},
        {"wholly off to the right", makeRect(main.maxX() + 500, 100, 200, 50)},
        {"wholly off below", makeRect(300, -900, 200, 50)},
    };
    for (const Row& r : rows) {
        auto w = shownWindow(r.frame);
        settle();
        EXPECT_TRUE(truth().isVisible(w->windowNumber())) << r.name;
        EXPECT_TRUE(showsAt(*w, r.frame)) << r.name;
        // The two offsets differ in size and sign, so a swapped or flipped axis shows up: the
        // first row goes from (100, 200) to (107, 189).
        Point moved = {r.frame.origin.x + 7, r.frame.origin.y - 11};
        w->setFrameOrigin(moved);
        settle();
        EXPECT_TRUE(showsAt(*w, Rect{moved, r.frame.size})) << r.name << ", moved";
        EXPECT_EQ(w->frame(), (Rect{moved, r.frame.size})) << r.name << ": the frame is as set";
    }
}

TEST_F(ContractTest, ResizingKeepsTheTopLeftWhereTheFrameSaysAndHiddenWindowsStayHidden)
{
    auto w = std::make_unique<Window>(makeRect(100, 100, 200, 40));
    settle();
    EXPECT_FALSE(truth().isVisible(w->windowNumber())) << "windows are created hidden";
    w->orderFront();
    // Origin and size change in one call. The bottom goes from 100 to 80 and the height from 40 to
    // 90, so the top edge moves from 140 to 170; a backend that places windows by their top left
    // corner has to work that out from the new height, not the old one.
    w->setFrameDisplay(makeRect(90, 80, 220, 90), true);
    settle();
    EXPECT_TRUE(showsAt(*w, makeRect(90, 80, 220, 90)));
}

TEST_F(ContractTest, OrderingRestacksTheWindows)
{
    auto a = shownWindow(makeRect(100, 100, 200, 100));
    auto b = shownWindow(makeRect(150, 150, 200, 100));
    auto c = shownWindow(makeRect(200, 200, 200, 100));
    // The numbers are taken up front because they are still asked about after windows are ordered
    // out or closed.
    int na = a->windowNumber(), nb = b->windowNumber(), nc = c->windowNumber();
    std::vector<int> all{na, nb, nc};
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<int> frontToBack;
    };
    // The steps build on each other: each starts from the order the one before it left, so they
    // can't be reordered or dropped singly. From c, b, a, bringing a forward gives a, c, b, and
    // putting c below b then gives a, b, c. Ordering a hidden window relative to another also
    // shows it again, as b's return does.
    const Step steps[] = {
        {"shown in turn", [] { }, {nc, nb, na}},
        {"a to the front", [&] { a->orderFront(); }, {na, nc, nb}},
        {"c directly below b", [&] { c->orderWindowRelativeTo(WindowOrderingMode::Below, nb); }, {na, nb, nc}},
        {"a directly below c", [&] { a->orderWindowRelativeTo(WindowOrderingMode::Below, nc); }, {nb, nc, na}},
        {"b out", [&] { b->orderOut(); }, {nc, na}},
        {"b back below c", [&] { b->orderWindowRelativeTo(WindowOrderingMode::Below, nc); }, {nc, nb, na}},
        {"c out by ordering", [&] { c->orderWindowRelativeTo(WindowOrderingMode::Out, 0); }, {nb, na}},
        {"a closed", [&] { a->close(); }, {nb}},
    };
    for (const Step& s : steps) {
        s.act();
        settle();
        EXPECT_EQ(truth().stackingFrontToBack(all), s.frontToBack) << s.name;
        // Goes through all three windows, not just the expected ones, so a window that should have
        // gone is checked to be hidden as well as missing from the order.
        for (int n : all) {
            bool shown = std::find(s.frontToBack.begin(), s.frontToBack.end(), n) != s.frontToBack.end();
            EXPECT_EQ(truth().isVisible(n), shown) << s.name << ", window " << n;
        }
    }
}

TEST_F(ContractTest, TitleAndStickyTagReachTheWindowSystem)
{
    auto w = shownWindow(makeRect(100, 100, 200, 50));
    w->setTitle("Zub body");
    settle();
    EXPECT_EQ(truth().title(w->windowNumber()), "Zub body");
    EXPECT_FALSE(truth().isSticky(w->windowNumber()));

    std::uint32_t tags[2] = {0, 0};
    ASSERT_EQ(ws::getWindowTags(ws::defaultConnection(), w->windowNumber(), tags, 32), ws::noError);
    // The bit is added to the tags just read, so the others are handed back as they were.
    tags[0] |= ws::stickyTag;
    ASSERT_EQ(ws::setWindowTags(ws::defaultConnection(), w->windowNumber(), tags, 32), ws::noError);
    settle();
    EXPECT_TRUE(truth().isSticky(w->windowNumber()));
}

TEST_F(ContractTest, ScreenIsNoneWhenNoPartIsOnAnyScreen)
{
    struct Row {
        const char* name;
        Rect frame;
        bool onScreen;
    };
    // Touching an edge doesn't count as being on the screen. A window 100 wide at x = -99 reaches
    // one unit in, while at x = -100 its right edge is at 0 and no part of it shows.
    const Row rows[] = {
        {"inside", makeRect(10, 10, 100, 100), true},
        {"one unit on", makeRect(-99, 10, 100, 100), true},
        {"just above the top", makeRect(10, main.maxY(), 100, 100), false},
        {"just left of the left edge", makeRect(-100, 10, 100, 100), false},
        {"far away", makeRect(-10000, -10000, 100, 100), false},
    };
    for (const Row& r : rows) {
        auto w = shownWindow(r.frame);
        settle();
        EXPECT_EQ(w->screen().has_value(), r.onScreen) << r.name;
        if (r.onScreen) {
            EXPECT_EQ(w->screen()->frame, main) << r.name;
        }
    }
}

TEST_F(ContractTest, TransformFollowsTheWindowAsItMoves)
{
    auto w = shownWindow(makeRect(100, 200, 200, 50));
    AffineTransform t;
    ASSERT_EQ(ws::getWindowTransform(ws::defaultConnection(), w->windowNumber(), &t), ws::noError);
    // The transform's y runs down from the top of the screen, the frame's up from the bottom. The
    // window's top edge is at 200 + 50 = 250, so on a screen 900 high it is 650 from the top, and
    // the transform takes (100, 650) to the window's own (0, 0).
    float top = main.size.height - 250;
    EXPECT_EQ(t, AffineTransform::makeTranslation(-100, -top));

    // Tilts the window about its centre, which is 100 + 200 / 2 = 200 across and top + 50 / 2
    // down. The last translation acts on a point first: it brings the centre to the origin, the
    // rotation turns about it, and the first puts it back.
    AffineTransform tilted = t.translated(200, top + 25).rotated(-0.3f).translated(-200, -(top + 25));
    ASSERT_EQ(ws::setWindowTransform(ws::defaultConnection(), w->windowNumber(), tilted), ws::noError);
    w->setFrameOrigin({130, 180});
    settle();
    ASSERT_EQ(ws::getWindowTransform(ws::defaultConnection(), w->windowNumber(), &t), ws::noError);
    // The frame went from (100, 200) to (130, 180), which is 30 right and 20 down, or +20 in the
    // transform's downward y. Undoing that shift before the old transform gives the same tilt at
    // the new place. The comparison is approximate because the rotation brings in rounding.
    expectTransformNear(t, tilted.translated(-30, -20), 1e-5, 1e-3);
    EXPECT_TRUE(showsAt(*w, Rect{{130, 180}, w->frame().size})) << "the frame moved, not the transform";
}

TEST_F(ContractTest, BorderlessWindowsNeverTakeTheKeyboard)
{
    auto w = std::make_unique<Window>(makeRect(100, 100, 200, 50));
    // Asking to be key and in front is only half granted: the window is shown, but no window
    // becomes key.
    w->makeKeyAndOrderFront();
    settle();
    EXPECT_TRUE(truth().isVisible(w->windowNumber()));
    EXPECT_FALSE(w->isKeyWindow());
    EXPECT_FALSE(truth().hasKeyboardFocus(w->windowNumber()));
    EXPECT_EQ(app.keyWindow(), nullptr);

    KeyableWindow k(makeRect(400, 100, 200, 50));
    k.makeKeyAndOrderFront();
    settle();
    EXPECT_TRUE(k.isKeyWindow());
    EXPECT_EQ(app.keyWindow(), &k);
}

TEST_F(ContractTest, DefaultModeTimersFireOnlyOutsideTracking)
{
    int fired = 0;
    Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(0.05, [&] { ++fired; }, false);
    // Read after the timer is scheduled, so the timer falls due by start + 0.05, well inside the
    // 0.2 spent tracking.
    Date start = app.mainRunLoop().now();
    // A drag loop with no input: it waits in the tracking mode until its deadline.
    auto e = app.nextEventMatchingMaskUntilDateInModeDequeue(eventMaskFromType(EventType::LeftMouseUp), start + 0.2,
                                                             RunLoopMode::EventTracking, true);
    EXPECT_FALSE(e);
    EXPECT_GE(app.mainRunLoop().now(), start + 0.2);
    EXPECT_EQ(fired, 0) << "no default-mode timer fires while tracking";
    app.mainRunLoop().runModeUntil(RunLoopMode::Default, app.mainRunLoop().now() + 0.1);
    EXPECT_EQ(fired, 1) << "it fires at the next turn of the default mode, once";
    // A second run shows that the one-shot timer doesn't fire again, and the count below that the
    // loop has let go of it.
    app.mainRunLoop().runModeUntil(RunLoopMode::Default, app.mainRunLoop().now() + 0.1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(app.mainRunLoop().timerCount(), 0u);
}

TEST_F(ContractTest, AWatchedDescriptorIsReadFromTheLoopUntilItsWatchEnds)
{
    int pipeFds[2];
    // The reader drains the pipe until read() fails for want of data; on a blocking descriptor
    // that last read would stall the loop.
    ASSERT_EQ(::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC), 0);
    EventLoopImplementation& loop = app.backend().eventLoop();
    std::string got;
    bool hungUp = false;
    auto watch = loop.watchForReading(pipeFds[0], [&] {
        char chunk[16];
        ssize_t n;
        // Ends with -1 when the pipe is empty for now and with 0 once every write end is closed,
        // so only 0 counts as a hang-up.
        while ((n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0)
            got.append(chunk, std::size_t(n));
        if (n == 0)
            hungUp = true;
    });
    // Loops keep turning until something arrives, as a program's loop does.
    auto settleUntil = [&](const std::function<bool()>& done) {
        // The limit of 50 turns makes something that never arrives a failed expectation rather
        // than a hang.
        for (int i = 0; i < 50 && !done(); ++i)
            settle();
    };
    settle();
    EXPECT_TRUE(got.empty());
    ASSERT_EQ(::write(pipeFds[1], "ab", 2), 2);
    settleUntil([&] { return !got.empty(); });
    EXPECT_EQ(got, "ab");

    // A watch that ends itself from its reader is never called again, even
    // though what woke it is still there to read.
    int selfEnded = 0;
    int otherPipe[2];
    ASSERT_EQ(::pipe2(otherPipe, O_NONBLOCK | O_CLOEXEC), 0);
    // Declared before it is assigned so that the reader can capture it and end its own watch. The
    // count goes up before the reset, since the reader may be destroyed along with the watch.
    std::unique_ptr<FileDescriptorWatch> once;
    once = loop.watchForReading(otherPipe[0], [&] {
        ++selfEnded;
        once.reset();
    });
    ASSERT_EQ(::write(otherPipe[1], "x", 1), 1);
    settleUntil([&] { return selfEnded > 0; });
    // The byte is never read, so the descriptor stays readable and a watch still alive would be
    // called again in these turns.
    for (int i = 0; i < 5; ++i)
        settle();
    EXPECT_EQ(selfEnded, 1);

    ::close(pipeFds[1]);
    settleUntil([&] { return hungUp; });
    EXPECT_TRUE(hungUp) << "a hang-up wakes the reader too";
    // The watch ends before its descriptor is closed, so the loop is never left waiting on a
    // number that is closed or reused. The first pipe's write end is already closed and so isn't
    // in the list below.
    watch.reset();
    for (int fd : {pipeFds[0], otherPipe[0], otherPipe[1]})
        ::close(fd);
}

}
