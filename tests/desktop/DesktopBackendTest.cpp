// The desktop backend on a real X server (Xvfb), checked against what the
// server reports and what reaches the windows. Run by tests/e2e/xvfb-session.sh.

#include "DesktopTestSupport.h"
#include "FakeWindowManager.h"

#include "platform/Log.h"
#include "platform/Menu.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/WindowServer.h"
#include "platform/Log.h"
#include "platform/Workspace.h"
#include "platform/desktop/DesktopBackend.h"
#include "platform/desktop/SoundPlayer.h"
#include "platform/internal/ImageAccess.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>

// Drives a desktop backend against a live X server and checks two sides: what the server reports
// about windows, shapes, focus and pixels, and which events reach the windows. The fixture makes a
// fresh application for each of its tests, shows windows with a painted image, and sends input
// through xdotool so that it takes the real route through the server. Calls that change something
// are followed by a settle, which lets the loop turn before the result is read. Tests position
// windows in system coordinates, with y growing upwards, while the server counts y downwards from
// the top; xPoint() converts between them. Hooks, delegates and environment variables set by a
// test are put back at its end.
extern char** environ;

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using desktoptest::settle;
using desktoptest::truth;
using desktoptest::xWindowOf;
using desktoptest::XRect;
namespace ws = platform::windowserver;

namespace {

// The colour halfRedImage() paints, as screenPixel() reports it; the pixel checks compare against
// this one value.
constexpr std::uint32_t red = 0xFF0000;

std::unique_ptr<Backend> makeBackend()
{
    int argc = 0;
    return createDesktopBackend(argc, nullptr);
}

// Remembers every event the window is sent.
class RecordingWindow : public Window {
public:
    using Window::Window;
    // Keeps a copy before the base class handles the event, so the list holds events in order of
    // arrival whatever the handling then does.
    void sendEvent(const Event& e) override
    {
        events.push_back(e);
        Window::sendEvent(e);
    }
    // Never cleared, so sizes and indexes in the tests count from the creation of the window. A
    // check for an exact size therefore also proves that nothing else, such as a mouse move, was
    // delivered.
    std::vector<Event> events;
};

// A window that may take the keyboard, standing in for the editor; plain RecordingWindows stand in
// for notes. It also counts how often it loses key status.
class KeyableWindow : public RecordingWindow {
public:
    using RecordingWindow::RecordingWindow;
    bool canBecomeKeyWindow() override { return true; }
    void resignKeyWindow() override
    {
        ++resigned;
        RecordingWindow::resignKeyWindow();
    }
    int resigned = 0;
};

// An image whose left `opaqueWidth` columns are red and the rest clear.
Image halfRedImage(int width, int height, int opaqueWidth)
{
    // The format needs an alpha channel, since the clear columns are what the shape tests are
    // about. A new QImage holds uninitialised pixels, so it is filled with transparent before the
    // red part is drawn.
    QImage q(width, height, QImage::Format_ARGB32_Premultiplied);
    q.fill(Qt::transparent);
    QPainter p(&q);
    p.fillRect(0, 0, opaqueWidth, height, QColor(255, 0, 0));
    // Painting has to be over before the image is handed on while the painter is still in scope.
    p.end();
    return imageFromQImage(q);
}

// Tests share no window or application state through this class: each gets its own app. Windows
// made in a test body are locals, so they are destroyed before the fixture's application is.
class DesktopTest : public ::testing::Test {
protected:
    DesktopTest()
        : app(makeBackend())
    {
        // Gives the root one plain colour that differs from the red of the images. Tests read a
        // bare spot at (5, 5) and compare it with pixels where the desktop should show through.
        std::system("xsetroot -solid '#204060'");
        // Screen 0 is the main one. Its top edge, maxY(), is the height from which system y values
        // are turned into X ones, so it must be known before any xPoint() call.
        main = app.screens().at(0).frame;
    }

    // Returns a window that is on the screen with its image drawn. An opaqueWidth of -1 means red
    // over the full width; 100 on a 300-wide frame gives columns 0 to 99 red and 100 to 299 clear.
    template<typename W = RecordingWindow>
    std::unique_ptr<W> shownWindow(Rect frame, int opaqueWidth = -1)
    {
        // The window is shown and settled first and gets its image afterwards, so a test starts
        // from a window the server already knows. The case of an image set on a hidden window has
        // its own test.
        auto w = std::make_unique<W>(frame);
        w->orderFront();
        settle(app);
        const int width = int(frame.size.width);
        w->native().setImage(halfRedImage(width, int(frame.size.height), opaqueWidth < 0 ? width : opaqueWidth));
        settle(app);
        return w;
    }

    // The X position of a point given in system coordinates.
    std::pair<int, int> xPoint(float x, float y) const { return {int(x), int(main.maxY() - y)}; }

    // Moves the real pointer and presses and releases there, so one call gives a down and an up
    // event. On a main screen 1024 high, click(150, 270) becomes "mousemove 150 754 click 1".
    // Button 3 is the right one. The pointer stays where it was moved.
    void click(float x, float y, int button = 1)
    {
        auto [px, py] = xPoint(x, y);
        const std::string cmd = "xdotool mousemove " + std::to_string(px) + " " + std::to_string(py) + " click "
            + std::to_string(button);
        desktoptest::runAndSettle(app, cmd.c_str());
    }

    // Declared before the screen frame because the constructor reads that frame from the running
    // application.
    Application app;
    Rect main;
};

// Checks the flip that the other tests rely on: X's (100, 200), counted from the top, is 200 below
// maxY() in system coordinates.
TEST_F(DesktopTest, TheMainScreenIsTheRootAndTheMouseIsInSystemCoordinates)
{
    const auto root = truth().geometry(truth().root());
    ASSERT_TRUE(root);
    const auto screens = app.screens();
    ASSERT_FALSE(screens.empty());
    // The root spans all monitors together, so it equals the main screen's frame only when there
    // is a single one.
    if (screens.size() == 1) {
        EXPECT_EQ(screens[0].frame, makeRect(0, 0, float(root->width), float(root->height)));
    }
    desktoptest::runAndSettle(app, "xdotool mousemove 100 200");
    EXPECT_EQ(app.mouseLocation(), (Point{100, main.maxY() - 200}));
}

TEST_F(DesktopTest, NoteWindowsAreUnmanagedAndNeverTakeTheFocus)
{
    auto w = shownWindow(makeRect(100, 100, 200, 50));
    // Read after the window is shown, so the equality below is about the click alone. The separate
    // inequality at the end catches a note that had already taken the focus on being shown.
    const std::uint32_t before = truth().inputFocus();
    click(150, 120);
    EXPECT_TRUE(truth().overrideRedirect(xWindowOf(*w)));
    EXPECT_EQ(truth().inputFocus(), before);
    EXPECT_NE(truth().inputFocus(), xWindowOf(*w));
}

// A left and a right click must give exactly four events, each with the position both inside the
// window and on the screen.
TEST_F(DesktopTest, MouseEventsArriveInWindowAndScreenCoordinates)
{
    auto w = shownWindow(makeRect(100, 200, 200, 100));
    click(150, 270);
    click(170, 230, 3);
    ASSERT_EQ(w->events.size(), 4u);
    struct Row {
        EventType type;
        Point inWindow, onScreen;
    };
    // The window's origin is (100, 200), its bottom-left corner, so a click at (150, 270) lies at
    // (50, 70) inside it and one at (170, 230) at (70, 30). Both pairs have y growing upwards.
    const Row rows[] = {
        {EventType::LeftMouseDown, {50, 70}, {150, 270}},
        {EventType::LeftMouseUp, {50, 70}, {150, 270}},
        {EventType::RightMouseDown, {70, 30}, {170, 230}},
        {EventType::RightMouseUp, {70, 30}, {170, 230}},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(w->events[i].type, rows[i].type) << i;
        EXPECT_EQ(w->events[i].windowNumber, w->windowNumber()) << i;
        EXPECT_EQ(w->events[i].locationInWindow, rows[i].inWindow) << i;
        EXPECT_EQ(w->events[i].locationOnScreen, rows[i].onScreen) << i;
    }
}

// Two windows share one frame and the later one lies on top. A click 50 into it hits red and stays
// there; a click 200 into it hits a clear pixel and must reach the lower window.
TEST_F(DesktopTest, ClicksOnClearPixelsGoToTheWindowBelow)
{
    auto below = shownWindow(makeRect(100, 100, 300, 100));
    // Left 100 columns red, the other 200 clear.
    auto above = shownWindow(makeRect(100, 100, 300, 100), 100);
    click(150, 150);
    ASSERT_EQ(above->events.size(), 2u) << "the red part takes the click";
    EXPECT_TRUE(below->events.empty());
    click(300, 150);
    EXPECT_EQ(above->events.size(), 2u) << "the clear part lets it through";
    ASSERT_EQ(below->events.size(), 2u);
    EXPECT_EQ(below->events[0].type, EventType::LeftMouseDown);

    // The server's own input region is checked as well as the delivered events. A region may come
    // as several rectangles, so a point counts as taken if any of them holds it.
    const auto input = truth().inputShape(xWindowOf(*above));
    auto takes = [&](int x, int y) {
        for (const auto& r : input)
            if (r.contains(x, y))
                return true;
        return false;
    };
    // The edge is exact: column 99 is the last red one and still takes clicks, while column 100 is
    // the first clear one and does not.
    EXPECT_TRUE(takes(0, 0));
    EXPECT_TRUE(takes(99, 99));
    EXPECT_FALSE(takes(100, 0));
    EXPECT_FALSE(takes(299, 50));
}

// The frame's top is at 300 + 100 = 400, so xPoint(200, 400) is the window's top-left corner on
// the X side. From there, 50 to the right is red and 250 to the right is clear.
TEST_F(DesktopTest, ClearPixelsShowTheDesktopBehindThem)
{
    auto w = shownWindow(makeRect(200, 300, 300, 100), 100);
    auto [x, y] = xPoint(200, 400);
    EXPECT_EQ(truth().screenPixel(x + 50, y + 50), red);
    // A compositor paints the desktop its own way: compare with a bare spot.
    const std::uint32_t desktop = truth().screenPixel(5, 5);
    EXPECT_NE(desktop, red);
    EXPECT_EQ(truth().screenPixel(x + 250, y + 50), desktop) << "no black box around the image";
    // The session script tells through this variable whether a compositor runs; the backend must
    // have come to the same answer by itself.
    const bool compositor = std::getenv("ZUB_TEST_COMPOSITOR") != nullptr;
    EXPECT_EQ(desktoptest::backendOf(app).compositorRunning(), compositor);
}

// Turns the loop until `done` or two seconds pass.
bool settleUntil(Application& app, const std::function<bool()>& done)
{
    // The condition is tried after a settle and before the sleep, so one that already holds
    // returns without any delay. The bound is 100 rounds of 20 ms; false means it never held at a
    // check.
    for (int i = 0; i < 100; ++i) {
        settle(app);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Runs through three states: no compositor, one started, and the same one stopped. Without one the
// window's bounding shape must be cut to the opaque columns, as clear pixels cannot be blended;
// with one the shape is the whole window. A second window is hidden at both changes and examined
// when it is shown again.
TEST_F(DesktopTest, ACompositorStartedOrStoppedWhileWeRunReshapesEveryWindowAtOnce)
{
    if (std::getenv("ZUB_TEST_COMPOSITOR"))
        GTEST_SKIP() << "a compositor runs for the whole session here";
    if (std::system("xdpyinfo -queryExtensions | grep -q Composite") != 0)
        GTEST_SKIP() << "no compositor can run without the Composite extension";
    auto w = shownWindow(makeRect(200, 300, 300, 100), 100);
    // Not shown at the change: it must not keep the old shapes either.
    auto hidden = shownWindow(makeRect(200, 500, 300, 100), 100);
    hidden->orderOut();
    settle(app);
    // Relative to the window's own top-left corner: the full 300 by 100, and the 100 red columns
    // on the left.
    const XRect whole{0, 0, 300, 100};
    const XRect opaque{0, 0, 100, 100};
    auto [x, y] = xPoint(200, 400);
    const std::uint32_t desktop = truth().screenPixel(5, 5);
    // The starting state must be the cut shape; otherwise the later switch to the whole one would
    // prove nothing.
    ASSERT_EQ(truth().boundingShape(xWindowOf(*w)), std::vector<XRect>{opaque});

    // posix_spawnp() needs a null-terminated list. It takes pointers to non-const characters,
    // hence the cast at the call.
    const char* const argv[] = {"picom", "--backend", "xrender", "--no-fading-openclose", nullptr};
    pid_t picom = 0;
    ASSERT_EQ(posix_spawnp(&picom, "picom", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
    const bool started = settleUntil(app, [&] { return desktoptest::backendOf(app).compositorRunning(); });
    EXPECT_TRUE(started) << "XFixes never told of the compositor";
    // No new image, no move: the change alone reshapes.
    EXPECT_EQ(truth().boundingShape(xWindowOf(*w)), std::vector<XRect>{whole});
    // Showing the hidden window is the first thing done to it since the compositor came, and it
    // has to appear with the new shape. It is hidden again below so that the stop also finds it
    // off the screen.
    hidden->orderFront();
    settle(app);
    EXPECT_EQ(truth().boundingShape(xWindowOf(*hidden)), std::vector<XRect>{whole});
    hidden->orderOut();

    ::kill(picom, SIGTERM);
    ::waitpid(picom, nullptr, 0);
    // The process has been waited for by now, so it is gone from the system; what is polled here
    // is only how soon the backend hears of it.
    const bool stopped = settleUntil(app, [&] { return !desktoptest::backendOf(app).compositorRunning(); });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(truth().boundingShape(xWindowOf(*w)), std::vector<XRect>{opaque});
    settle(app);
    // Compared with the desktop pixel read before the compositor was started, so the screen has to
    // look as it did at first.
    EXPECT_EQ(truth().screenPixel(x + 250, y + 50), desktop) << "no black box once the compositor is gone";
    EXPECT_EQ(truth().screenPixel(x + 50, y + 50), red);
    hidden->orderFront();
    settle(app);
    EXPECT_EQ(truth().boundingShape(xWindowOf(*hidden)), std::vector<XRect>{opaque});
}

// Both kinds of window go through the same steps, since the one that takes the keyboard may be
// shown by another route than a note.
TEST_F(DesktopTest, AWindowShownAndHiddenInOneTurnIsPaintedWhenShownAgain)
{
    // As the editor is at launch: shown and hidden before the loop turns,
    // then shown for real with an image.
    struct Row {
        const char* name;
        bool keyCapable;
    };
    const Row rows[] = {{"note window", false}, {"key window", true}};
    for (const Row& r : rows) {
        std::unique_ptr<RecordingWindow> w = r.keyCapable ? std::make_unique<KeyableWindow>(makeRect(200, 300, 200, 50))
                                                          : std::make_unique<RecordingWindow>(makeRect(200, 300, 200, 50));
        // No settle stands between showing and hiding: both have to fall into one turn of the
        // loop, which is the situation under test.
        w->orderFront();
        w->orderOut();
        settle(app);
        // The image arrives while the window is hidden, so showing it must paint what was set
        // earlier. The red pixel read below is the window's centre, 100 across and 25 down in a
        // 200 by 50 frame.
        w->native().setImage(halfRedImage(200, 50, 200));
        w->makeKeyAndOrderFront();
        settle(app);
        ASSERT_TRUE(truth().isViewable(xWindowOf(*w))) << r.name;
        auto [x, y] = xPoint(200, 350);
        EXPECT_EQ(truth().screenPixel(x + 100, y + 25), red) << r.name;
        w->orderOut();
        settle(app);
    }
}

TEST_F(DesktopTest, TheCursorOverANoteIsTheOneQtGivesTheWindowsItShows)
{
    // Qt shows the window that takes the keyboard; a note that draws itself
    // is mapped past it, and must not show the root's cursor.
    auto note = shownWindow(makeRect(100, 300, 200, 50));
    auto keyable = shownWindow<KeyableWindow>(makeRect(400, 300, 200, 50));
    auto [noteX, noteY] = xPoint(150, 325);
    auto [keyX, keyY] = xPoint(450, 325);
    // Cursors are compared by the serial the server gives for them at a point. The points are the
    // centres of the two windows, and (5, 5) is bare root.
    const std::uint32_t overNote = truth().cursorSerialAt(noteX, noteY);
    EXPECT_NE(overNote, 0u);
    EXPECT_EQ(overNote, truth().cursorSerialAt(keyX, keyY));
    EXPECT_NE(overNote, truth().cursorSerialAt(5, 5)) << "the root's cursor";
}

// The X window has to grow to hold the turned image, and moving the note afterwards must not
// render that image again.
TEST_F(DesktopTest, ATiltIsNeverClippedAndMovingNeverRedrawsIt)
{
    auto w = shownWindow(makeRect(300, 400, 200, 40));
    auto& native = desktoptest::nativeOf(*w);
    AffineTransform t;
    ASSERT_EQ(ws::getWindowTransform(ws::defaultConnection(), w->windowNumber(), &t), ws::noError);
    // Turn by 0.5 about the window's centre, as a topple does at most.
    const float cx = 400, cy = main.maxY() - 420;
    // Moving to the centre, turning and moving back leaves the centre fixed. The centre is given
    // in the server's coordinates: x is 300 + 200 / 2, and y is counted down from the top to the
    // frame's middle at 400 + 40 / 2.
    ASSERT_EQ(ws::setWindowTransform(ws::defaultConnection(), w->windowNumber(),
                  t.translated(cx, cy).rotated(-0.5f).translated(-cx, -cy)),
        ws::noError);
    settle(app);
    EXPECT_EQ(native.turnedRenderings(), 1);

    // Turns the four corners of the 200 by 40 note and asks whether the X window contains them,
    // with (dx, dy) as the distance moved so far. At 0.5 the corners reach about 97 sideways and
    // 65 up and down from the centre, where the upright note reaches only 20, so an ungrown window
    // fails. The corners reach equally far for either direction of turn.
    auto cornersInside = [&](float dx, float dy) {
        const auto g = truth().geometry(xWindowOf(*w));
        if (!g)
            return false;
        const float c = std::cos(0.5f), s = std::sin(0.5f);
        for (auto [px, py] : {std::pair{-100.f, -20.f}, {100.f, -20.f}, {-100.f, 20.f}, {100.f, 20.f}}) {
            const float x = cx + dx + c * px - s * py, y = cy + dy + s * px + c * py;
            if (!g->contains(int(std::floor(x)), int(std::floor(y))))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(cornersInside(0, 0));
    auto [centreX, centreY] = std::pair{int(cx), int(cy)};
    EXPECT_EQ(truth().screenPixel(centreX, centreY), red);

    const auto before = truth().geometry(xWindowOf(*w));
    // Fifty settled steps of 3 right and 2 down. If a move caused a rendering, the count checked
    // below would rise with it.
    for (int i = 1; i <= 50; ++i) {
        w->setFrameOrigin({300.f + 3 * i, 400.f - 2 * i});
        settle(app);
    }
    EXPECT_EQ(native.turnedRenderings(), 1) << "a move only moves the X window";
    const auto after = truth().geometry(xWindowOf(*w));
    ASSERT_TRUE(before && after);
    // In total 3 * 50 = 150 to the right. The 2 * 50 = 100 taken off the system y shows up as 100
    // added on the X side, because y runs the other way there.
    EXPECT_EQ(after->x - before->x, 150);
    EXPECT_EQ(after->y - before->y, 100);
    EXPECT_TRUE(cornersInside(150, 100));
    EXPECT_EQ(truth().screenPixel(centreX + 150, centreY + 100), red);
}

// Checks pixels on the screen as well as geometry: a tilt, its return to upright, the opposite
// tilt, and at last the window's shrinking back to the size of the image.
TEST_F(DesktopTest, ATiltTurnedBackShowsTheUprightImageAndTheWindowSettlesToItsSize)
{
    auto w = shownWindow(makeRect(300, 400, 200, 40));
    AffineTransform upright;
    // Kept as the base for every transform below, so that tilts replace each other and do not add
    // up, and so that the upright state can be restored exactly.
    ASSERT_EQ(ws::getWindowTransform(ws::defaultConnection(), w->windowNumber(), &upright), ws::noError);
    const float cx = 400, cy = main.maxY() - 420;
    // Along the tilted note, past the upright one's top and bottom: two of
    // these four points lie on the tilt, none on the upright image.
    const std::pair<int, int> offAxis[] = {{-70, -38}, {70, -38}, {-70, 38}, {70, 38}};
    // The points lie about 80 from the centre at an angle of nearly 0.5, thus on the long axis of
    // a tilted note that reaches 100. Either direction of tilt covers one opposite pair, so the
    // count is 2 when tilted and 0 when upright, whose half height is only 20.
    auto redOffAxis = [&] {
        int n = 0;
        for (auto [dx, dy] : offAxis)
            n += truth().screenPixel(int(cx) + dx, int(cy) + dy) == red;
        return n;
    };
    ASSERT_EQ(ws::setWindowTransform(ws::defaultConnection(), w->windowNumber(),
                  upright.translated(cx, cy).rotated(-0.5f).translated(-cx, -cy)),
        ws::noError);
    settle(app);
    EXPECT_EQ(redOffAxis(), 2) << "the tilt shows";
    // -0.5 in server space is a clockwise turn on the screen: the right end
    // dips, the left end rises.
    EXPECT_EQ(truth().screenPixel(int(cx) + 70, int(cy) + 38), red) << "right end below";
    EXPECT_EQ(truth().screenPixel(int(cx) - 70, int(cy) - 38), red) << "left end above";

    ASSERT_EQ(ws::setWindowTransform(ws::defaultConnection(), w->windowNumber(), upright), ws::noError);
    settle(app);
    const std::uint32_t desktop = truth().screenPixel(5, 5);
    EXPECT_EQ(redOffAxis(), 0) << "nothing of the tilt is left";
    for (auto [dx, dy] : offAxis)
        EXPECT_EQ(truth().screenPixel(int(cx) + dx, int(cy) + dy), desktop) << dx << "," << dy;
    // The middle row from near one end to near the other: the image is 100 wide on each side of
    // the centre, so the upright note is back in full and not only cleared of the tilt.
    for (int dx : {-95, 0, 95})
        EXPECT_EQ(truth().screenPixel(int(cx) + dx, int(cy)), red) << dx;
    // Tilted again in the same room: the window keeps its size.
    const auto room = truth().geometry(xWindowOf(*w));
    // The opposite turn covers the other pair of points, so the count is 2 again. The geometry
    // read before it must still hold, which shows that the room of the first tilt was kept and
    // used again.
    ASSERT_EQ(ws::setWindowTransform(ws::defaultConnection(), w->windowNumber(),
                  upright.translated(cx, cy).rotated(0.5f).translated(-cx, -cy)),
        ws::noError);
    settle(app);
    EXPECT_EQ(redOffAxis(), 2);
    EXPECT_EQ(truth().geometry(xWindowOf(*w)), room);
    ASSERT_EQ(ws::setWindowTransform(ws::defaultConnection(), w->windowNumber(), upright), ws::noError);
    settle(app);
    EXPECT_EQ(redOffAxis(), 0);

    // Meanwhile the X window may still have the tilt's room around the
    // image; resting, it is as large as the image again.
    app.mainRunLoop().runModeUntil(RunLoopMode::Default, app.mainRunLoop().now() + 0.6);
    settle(app);
    const auto g = truth().geometry(xWindowOf(*w));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->x, 300);
    // The frame's top edge is at 400 + 40 = 440, and X places a window by its top-left corner.
    EXPECT_EQ(g->y, int(main.maxY()) - 440);
    EXPECT_EQ(g->width, 200);
    EXPECT_EQ(g->height, 40);
    EXPECT_EQ(truth().screenPixel(int(cx), int(cy)), red);
    EXPECT_EQ(redOffAxis(), 0);
}

TEST_F(DesktopTest, StickyAndShadowHintsAreOnTheXWindow)
{
    auto w = shownWindow(makeRect(100, 100, 200, 50));
    w->setHasShadow(false);
    std::uint32_t tags[2] = {0, 0};
    ws::getWindowTags(ws::defaultConnection(), w->windowNumber(), tags, 32);
    // The sticky bit is added to the tags just read, so writing them back leaves the other tags as
    // they were.
    tags[0] |= ws::stickyTag;
    ws::setWindowTags(ws::defaultConnection(), w->windowNumber(), tags, 32);
    settle(app);
    const auto state = truth().atomListProperty(xWindowOf(*w), "_NET_WM_STATE");
    // The whole list is compared, in order, so an extra state on the window fails too.
    EXPECT_EQ(state, (std::vector<std::string>{"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}));
    // In the window manager hints, all bits set in this property means that the window is on every
    // desktop.
    EXPECT_EQ(truth().cardinalProperty(xWindowOf(*w), "_NET_WM_DESKTOP"), 0xFFFFFFFFu);
    EXPECT_EQ(truth().cardinalProperty(xWindowOf(*w), "_COMPTON_SHADOW"), 0u);
}

// Flags are compared for equality, so a modifier left over from an earlier row would show. Caps
// Lock toggles, which is why its release is a second press of the key.
TEST_F(DesktopTest, ModifierKeysAndCapsLock)
{
    struct Row {
        const char* name;
        const char* press;
        const char* release;
        std::uint32_t flag;
    };
    const Row rows[] = {
        {"shift", "xdotool keydown Shift_L", "xdotool keyup Shift_L", shiftKey},
        {"control", "xdotool keydown Control_L", "xdotool keyup Control_L", controlKey},
        {"alt", "xdotool keydown Alt_L", "xdotool keyup Alt_L", optionKey},
        {"super", "xdotool keydown Super_L", "xdotool keyup Super_L", cmdKey},
        {"caps lock on", "xdotool key Caps_Lock", "xdotool key Caps_Lock", alphaLock},
    };
    for (const Row& r : rows) {
        desktoptest::runAndSettle(app, r.press);
        EXPECT_EQ(app.backend().currentKeyModifiers(), r.flag) << r.name;
        desktoptest::runAndSettle(app, r.release);
        EXPECT_EQ(app.backend().currentKeyModifiers(), 0u) << r.name << " released";
    }
}

TEST_F(DesktopTest, AShiftClickCarriesShift)
{
    auto w = shownWindow(makeRect(100, 100, 200, 50));
    desktoptest::runAndSettle(app, "xdotool keydown Shift_L");
    click(150, 120);
    // Released before the first check that can end the test, because the key is held in the X
    // server and would otherwise stay down for what follows.
    desktoptest::runAndSettle(app, "xdotool keyup Shift_L");
    ASSERT_FALSE(w->events.empty());
    EXPECT_EQ(w->events[0].modifierFlags, shiftKey);
}

TEST_F(DesktopTest, TheKeyWindowTakesTheFocusGetsKeysAndHearsWhenTheFocusGoesElsewhere)
{
    auto k = shownWindow<KeyableWindow>(makeRect(100, 100, 200, 50));
    k->makeKeyAndOrderFront();
    settle(app);
    EXPECT_TRUE(k->isKeyWindow());
    EXPECT_EQ(truth().inputFocus(), xWindowOf(*k));

    // Four key presses that stand for a plain letter, a character that needs Shift, and two keys
    // known by their code. Shift itself must not turn up as a key-down event, as exactly four are
    // expected.
    desktoptest::runAndSettle(app, "xdotool type --delay 20 'a!' && xdotool key Return BackSpace");
    std::vector<Event> keys;
    for (const Event& e : k->events)
        if (e.type == EventType::KeyDown)
            keys.push_back(e);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].characters, "a");
    EXPECT_EQ(keys[1].characters, "!");
    EXPECT_EQ(keys[2].keyCode, int(Key::Return));
    // Return comes with its code and no text, so code that inserts characters adds nothing for it.
    EXPECT_EQ(keys[2].characters, "");
    EXPECT_EQ(keys[3].keyCode, int(Key::Backspace));

    // A window outside the application takes the focus, as another program would. The loss has to
    // be noticed from the focus change alone, and resignKeyWindow() must run exactly once for it.
    const std::uint32_t other = truth().createForeignWindow(600, 600, 100, 100);
    truth().focus(other);
    // Qt waits a moment after a focus-out before it calls the window inactive.
    for (int i = 0; i < 40 && k->isKeyWindow(); ++i)
        settle(app);
    EXPECT_FALSE(k->isKeyWindow());
    EXPECT_EQ(k->resigned, 1);
    truth().destroyWindow(other);
}

TEST_F(DesktopTest, AKeyWindowTheManagerNeverActivatesSaysSoAndStaysOpenWithoutTakingTheKeys)
{
    // grep ends with 0 when it finds a manager's check window on the root, and a manager that
    // really gives the focus would spoil the premise.
    if (std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0)
        GTEST_SKIP() << "a real window manager runs here; this test needs one that never gives the focus";
    std::vector<std::string> warnings;
    setLogSinkForTesting([&](LogLevel level, std::string_view category, std::string_view message) {
        if (level == LogLevel::Warning)
            warnings.push_back(std::string(category) + ": " + std::string(message));
    });
    // Only the announcement is made; nobody answers requests for activation. The backend therefore
    // believes that a manager is there and waits for a focus that never comes.
    const std::uint32_t manager = truth().announceWindowManager();
    const std::uint32_t other = truth().createForeignWindow(600, 600, 100, 100);
    truth().focus(other);
    auto k = shownWindow<KeyableWindow>(makeRect(100, 100, 200, 50));
    k->makeKeyAndOrderFront();
    EventLoopImplementation& loop = app.backend().eventLoop();
    const Date start = loop.now();
    // Two points in time bracket the warning: nothing by 0.3 seconds after the request, exactly
    // one by 0.8. The loop's own clock is used for both.
    while (loop.now() < start + 0.3)
        settle(app);
    // The streamed part is evaluated only when the check fails, which means the list has an
    // element, so front() is never called on an empty one.
    EXPECT_TRUE(warnings.empty()) << "too early to tell: " << warnings.front();
    while (loop.now() < start + 0.8)
        settle(app);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("keyboard"), std::string::npos) << warnings[0];
    EXPECT_TRUE(k->isKeyWindow()) << "the editor stays open for a click";
    EXPECT_TRUE(truth().isViewable(xWindowOf(*k)));
    EXPECT_EQ(truth().inputFocus(), other) << "we never take the focus past a window manager";

    // The focus is still with the foreign window, so the typed keys must go there. The pointer is
    // moved to a bare spot first, away from the editor.
    desktoptest::runAndSettle(app, "xdotool mousemove 5 5 type --delay 20 'ab'");
    for (const Event& e : k->events)
        EXPECT_NE(e.type, EventType::KeyDown) << "a key reached the editor without the focus";
    // The sink writes to a local vector, so it is taken off before that vector goes.
    setLogSinkForTesting({});
    truth().withdrawWindowManager(manager);
    truth().destroyWindow(other);
}

TEST_F(DesktopTest, UnderAManagerTheKeyWindowIsActivatedLandsWhereAskedAndAClickAsksAgain)
{
    // Moves whatever it is asked to move 5 right and 7 down of the request.
    desktoptest::FakeWindowManager manager(5, 7);
    if (!manager.running())
        GTEST_SKIP() << "another window manager runs here";
    setLogSinkForTesting([](LogLevel, std::string_view, std::string_view) { });
    EventLoopImplementation& loop = app.backend().eventLoop();
    // The manager lives in this same thread and answers only when pumped. Turning the loop and
    // pumping alternate here, so that requests and replies can pass back and forth until the time
    // is up.
    auto turn = [&](double seconds) {
        const Date until = loop.now() + seconds;
        while (loop.now() < until) {
            manager.pump();
            settle(app);
        }
    };
    // Set up by hand because shownWindow() settles without pumping the manager, which would leave
    // the request to show the window unanswered in the meantime.
    auto k = std::make_unique<KeyableWindow>(makeRect(100, 100, 200, 50));
    k->orderFront();
    k->native().setImage(halfRedImage(200, 50, 200));
    k->makeKeyAndOrderFront();
    turn(0.4);

    ASSERT_EQ(manager.activations().size(), 1u);
    const auto first = manager.activations()[0];
    EXPECT_EQ(first.window, xWindowOf(*k));
    EXPECT_EQ(first.source, 1u) << "asked as an application, not as a pager";
    EXPECT_NE(first.time, 0u);
    const auto g = truth().geometry(xWindowOf(*k));
    ASSERT_TRUE(g);
    auto [x, y] = xPoint(100, 150);
    // The manager places the window 5 right and 7 down of each request, so the right position is
    // reached only if the backend looks at the result and asks again with the difference taken
    // into account. The expected corner is the frame's top left, at 100 and 100 + 50.
    EXPECT_EQ((std::pair{g->x, g->y}), (std::pair{x, y})) << "where the manager put it is checked and corrected";
    EXPECT_EQ(truth().screenPixel(x + 100, y + 25), red) << "the editor is seen";

    // click() settles the application but does not pump the manager, so this is done by hand
    // before the new request can be counted. The count includes the activation from the first
    // showing.
    click(150, 120);
    manager.pump();
    turn(0.1);
    EXPECT_EQ(manager.activations().size(), 2u) << "a click into an editor without the keyboard asks again";
    EXPECT_TRUE(k->isKeyWindow());
    // Hidden while the manager is still being pumped, so that it sees the window go before both
    // are torn down.
    k->orderOut();
    turn(0.1);
    setLogSinkForTesting({});
}

// Totals the calls over its lifetime; the expected numbers in the test are running totals, not
// counts per step.
class CountingDelegate : public ApplicationDelegate {
public:
    void applicationDidBecomeActive() override { ++activations; }
    int activations = 0;
};

// Another program's activation must be remembered and take effect at the next press on one of our
// windows. Opening our own editor, or pressing while already active, must not count.
TEST_F(DesktopTest, APressActivatesTheApplicationAfterAnotherProgramWasActive)
{
    CountingDelegate delegate;
    app.setDelegate(&delegate);
    auto note = shownWindow(makeRect(100, 100, 200, 50));
    auto editor = shownWindow<KeyableWindow>(makeRect(400, 100, 200, 50));
    editor->makeKeyAndOrderFront();
    settle(app);
    EXPECT_EQ(delegate.activations, 0) << "taking the focus for our own editor is no activation";
    editor->orderOut();
    settle(app);
    click(150, 120);
    EXPECT_EQ(delegate.activations, 0) << "we were active already while editing";

    struct Step {
        const char* name;
        std::function<void()> act;
        int activations;
    };
    const std::uint32_t other = truth().createForeignWindow(700, 100, 100, 100);
    // The steps build on each other and cannot be reordered. The total goes 0, 1, 1, 1, 2: an
    // announcement alone adds nothing, the first press after a foreign one adds 1, a repeated
    // press or one after our own window was announced adds none, and the right button counts like
    // the left.
    const Step steps[] = {
        {"another program activated", [&] { truth().announceActiveWindow(other); settle(app); }, 0},
        {"a press after it", [&] { click(150, 120); }, 1},
        {"a second press", [&] { click(150, 120); }, 1},
        {"one of ours announced", [&] { truth().announceActiveWindow(xWindowOf(*note)); settle(app); click(150, 120); }, 1},
        {"the right button too", [&] { truth().announceActiveWindow(other); settle(app); click(150, 120, 3); }, 2},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(delegate.activations, s.activations) << s.name;
    }
    truth().destroyWindow(other);
    // The delegate is a local that ends before the fixture's application does, so the application
    // must let go of it here.
    app.setDelegate(nullptr);
}

// When another program becomes active, normal windows go below it with their own order kept, a
// floating one stays above, and a hidden one stays hidden.
TEST_F(DesktopTest, AnotherProgramsActiveWindowComesInFrontOfOursButNotOfFloatingOnes)
{
    auto back = shownWindow(makeRect(100, 100, 200, 50));
    auto middle = shownWindow(makeRect(150, 120, 200, 50));
    auto front = shownWindow(makeRect(200, 140, 200, 50));
    auto floating = shownWindow(makeRect(600, 140, 200, 50));
    floating->setLevel(WindowLevel::Floating);
    auto hidden = std::make_unique<RecordingWindow>(makeRect(600, 400, 200, 50));
    hidden->orderFront();
    hidden->orderOut();
    const std::uint32_t other = truth().createForeignWindow(300, 300, 300, 200);
    settle(app);
    // With a window manager the window gets a frame of its own; without one
    // it is its own top-level window. Either way ours go below that.
    for (int i = 0; i < 40 && truth().topLevelOf(other) == other && std::getenv("ZUB_TEST_WM"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        settle(app);
    }
    const std::uint32_t frame = truth().topLevelOf(other);

    // Each round ends by raising our three windows again. The second one thus starts with them in
    // front and shows that the lowering works every time, even when the same window is announced
    // again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first activation" : "a second one, after ours came to the front");
        truth().announceActiveWindow(other);
        settle(app);
        const std::vector<std::uint32_t> stack = truth().rootChildrenBottomToTop();
        // Index in the root's children, where 0 is the bottom, so a larger number means nearer to
        // the viewer.
        auto at = [&](std::uint32_t w) { return std::find(stack.begin(), stack.end(), w) - stack.begin(); };
        EXPECT_LT(at(xWindowOf(*back)), at(xWindowOf(*middle)));
        EXPECT_LT(at(xWindowOf(*middle)), at(xWindowOf(*front)));
        // Adjacent indexes mean that nothing lies between our front window and the frame, so ours
        // are not pushed further down than needed.
        EXPECT_EQ(at(xWindowOf(*front)) + 1, at(frame)) << "directly below the frame";
        EXPECT_GT(at(xWindowOf(*floating)), at(frame));
        EXPECT_FALSE(truth().isViewable(xWindowOf(*hidden)));
        back->orderFront();
        middle->orderFront();
        front->orderFront();
        settle(app);
    }
    truth().destroyWindow(other);
}

// Our notes bypass the window manager; the notice must still be read.
TEST_F(DesktopTest, TheNoticeStandsAboveOurNotesAndKeepsOffWhereItIsAskedTo)
{
    // Where a notice goes when nothing is in its way: the top right.
    auto cover = shownWindow(makeRect(main.maxX() - 520, main.maxY() - 300, 500, 280));
    // The note covers the spot near the top right, leaving 20 free at the right and at the top
    // (520 - 500 and 300 - 280). Kept in X coordinates for the comparisons with the notice's
    // geometry.
    const XRect covered = *truth().geometry(xWindowOf(*cover));
    // The top-level window (a manager's frame, or the window itself) of the
    // shown window with this title.
    auto noticeWindow = [&](const std::string& title) -> std::uint32_t {
        // The anchors demand the full title, and only visible windows are searched. When nothing
        // is found the scan fails and the result is 0, which the callers check for.
        const std::string cmd = "xdotool search --onlyvisible --name '^" + title + "$'";
        FILE* found = popen(cmd.c_str(), "r");
        unsigned long window = 0;
        if (found && std::fscanf(found, "%lu", &window) != 1)
            window = 0;
        if (found)
            pclose(found);
        // The stack is compared among children of the root, so a window inside a manager's frame
        // has to be represented by that frame.
        return window ? truth().topLevelOf(std::uint32_t(window)) : 0;
    };
    auto stackIndex = [&](std::uint32_t w) {
        const std::vector<std::uint32_t> stack = truth().rootChildrenBottomToTop();
        return std::find(stack.begin(), stack.end(), w) - stack.begin();
    };
    // Strict comparisons: rectangles that only share an edge do not overlap.
    auto overlaps = [](const XRect& a, const XRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };

    Workspace::sharedWorkspace().showNotice({"Zub cannot save your notes", "Saving fails.", false, {}});
    settle(app);
    const std::uint32_t notice = noticeWindow("Zub cannot save your notes");
    ASSERT_NE(notice, 0u) << "no notice window (does a notification service run here?)";
    // Without an overlap the stacking order would say nothing about whether the notice can be
    // read, so this is required before going on.
    ASSERT_TRUE(overlaps(*truth().geometry(notice), covered)) << "the test needs the note under the notice";
    EXPECT_GT(stackIndex(notice), stackIndex(xWindowOf(*cover)));

    // Each way ours come to the front leaves it on top.
    cover->orderFront();
    // The notes come forward in three ways: raised again, newly shown, and ordered above another
    // window. The stacking is read only after all of them.
    auto later = shownWindow(makeRect(main.maxX() - 500, main.maxY() - 200, 300, 150));
    later->orderFront();
    cover->orderWindowRelativeTo(WindowOrderingMode::Above, later->windowNumber());
    settle(app);
    EXPECT_GT(stackIndex(notice), stackIndex(xWindowOf(*cover)));
    EXPECT_GT(stackIndex(notice), stackIndex(xWindowOf(*later)));

    // Told to keep off the note, it goes to a corner clear of it, still on top.
    Workspace::sharedWorkspace().showNotice({"Zub saves your notes again", "All saved.", true, cover->frame()});
    settle(app);
    const std::uint32_t allClear = noticeWindow("Zub saves your notes again");
    ASSERT_NE(allClear, 0u);
    const XRect placed = *truth().geometry(allClear);
    // The notice was given the note's frame to keep off, so it may no longer use the place where
    // the first one overlapped it.
    EXPECT_FALSE(overlaps(placed, covered)) << placed.x << "," << placed.y;
    EXPECT_TRUE(XRect({0, 0, int(main.size.width), int(main.size.height)}).contains(placed.x, placed.y));
    EXPECT_GT(stackIndex(allClear), stackIndex(xWindowOf(*later)));
}

// Popping up returns at once; the choice arrives later through the loop and runs the item's
// callback.
TEST_F(DesktopTest, ThePopUpMenuShowsAtTheLocationAndRunsTheChosenItem)
{
    Menu menu("Colours");
    std::vector<std::string> chosen;
    for (const char* title : {"Red", "Green", "Blue"})
        menu.addItem(std::make_unique<MenuItem>(title, [&](MenuItem& i) { chosen.push_back(i.title()); }));
    app.backend().popUpMenu(menu, {400, main.maxY() - 300});
    settle(app);
    EXPECT_TRUE(chosen.empty()) << "popping up does not wait for a choice";
    // The first Down selects Red and the second Green. Comparing the whole list also shows that
    // only one callback ran.
    desktoptest::runAndSettle(app, "xdotool key Down Down Return");
    EXPECT_EQ(chosen, std::vector<std::string>{"Green"});
}

TEST_F(DesktopTest, TheLoopWaitsUntilItsDeadlineOrAWakeUp)
{
    EventLoopImplementation& loop = app.backend().eventLoop();
    const Date start = loop.now();
    // A wait may end early when some other event comes in, so it is repeated until the time is
    // reached. The deadline is a fixed point in time and not a length, so repeating does not
    // extend it.
    while (loop.now() < start + 0.05)
        loop.waitAndProcessEvents(start + 0.05);
    EXPECT_GE(loop.now(), start + 0.05);

    // Written by one thread and read by another, hence atomic.
    std::atomic<bool> woken = false;
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Set before the wake-up: in the other order the waiting thread could wake, still see
        // false and wait again with nothing left to end it.
        woken = true;
        loop.wake();
    });
    // With no deadline only the wake-up ends the wait (a hang here is the failure).
    while (!woken)
        loop.waitAndProcessEvents(distantFuture);
    // The thread uses locals of this test, so it has to end before they do.
    waker.join();
}

TEST_F(DesktopTest, TheClipboardIsTheDesktops)
{
    // The letter outside ASCII shows that the text keeps its encoding on the way to the clipboard
    // and back.
    app.backend().setClipboardString("Zub ü note");
    settle(app);
    EXPECT_EQ(app.backend().clipboardString(), "Zub ü note");
}

// Where nothing can play a sound, the first sound turns the player off for
// good instead of asking the sound system again at every landing; a number
// without a file is named once and leaves the player on.
TEST(SoundPlayer, ANumberWithoutAFileIsToldOnceAndNoAudioOutputTurnsThePlayerOff)
{
    if (std::filesystem::exists("/dev/snd"))
        GTEST_SKIP() << "this machine has a sound card";
    // An empty directory with the process id in its name, so that no sound server's socket is
    // found in it and runs at the same time do not share it.
    const std::filesystem::path runtime = std::filesystem::temp_directory_path() / ("zub-no-audio-" + std::to_string(getpid()));
    std::filesystem::create_directories(runtime);
    // Copied into strings before the variables are changed, since the pointer from getenv() need
    // not stay valid after that.
    const std::string oldRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    const std::string oldPulse = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("PULSE_SERVER");
    std::vector<std::string> warnings;
    setLogSinkForTesting([&](LogLevel, std::string_view, std::string_view message) { warnings.emplace_back(message); });

    desktop::SoundPlayer player;
    // Two requests for the same absent file must lead to one warning that names it, and the player
    // has to stay on, as the output itself has not been tried yet.
    player.play(99);
    player.play(99);
    EXPECT_FALSE(player.isDisabled());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("sound-99.wav"), std::string::npos);
    // This number is expected to have a file, so the player gets as far as opening the output and
    // fails there. The poll allows 500 times 10 ms, about five seconds, and ends as soon as the
    // player is off.
    player.play(8);
    // The player's own thread finds out; polled, not timed.
    for (int i = 0; i < 500 && !player.isDisabled(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(player.isDisabled());
    // A request after the switch-off leaves the state as it is and logs nothing more: the only
    // warning is still the one about the absent file.
    player.play(8);
    EXPECT_TRUE(player.isDisabled());
    EXPECT_EQ(warnings.size(), 1u);

    setLogSinkForTesting({});
    // The variables belong to the whole process, so later tests would see the changed ones; one
    // that had no value before is removed again.
    if (oldPulse.empty())
        unsetenv("PULSE_SERVER");
    else
        setenv("PULSE_SERVER", oldPulse.c_str(), 1);
    if (oldRuntime.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
    std::filesystem::remove_all(runtime);
}

// Run only in a session with two monitors (xvfb-session.sh --monitors).
class TwoMonitors : public DesktopTest { };

// Expects two monitors of 1280 by 1024 side by side and follows one being removed and added again
// while the application runs.
TEST_F(TwoMonitors, BothMonitorsAreScreensWithTheMainOneFirst)
{
    auto screens = app.screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, makeRect(0, 0, 1280, 1024));
    EXPECT_EQ(screens[1].frame, makeRect(1280, 0, 1280, 1024));
    EXPECT_NE(screens[0].number, screens[1].number);

    // The second screen begins at x = 1280, so a window at 1400 lies on it entirely.
    auto w = shownWindow(makeRect(1400, 100, 200, 50));
    ASSERT_TRUE(w->screen());
    EXPECT_EQ(w->screen()->number, screens[1].number);
    desktoptest::runAndSettle(app, "xdotool mousemove 1500 100");
    // Both monitors share one coordinate space: x goes on past 1280, and y is 1024 - 100 = 924.
    EXPECT_EQ(app.mouseLocation(), (Point{1500, 924}));

    desktoptest::runAndSettle(app, "xrandr --delmonitor RIGHT");
    for (int i = 0; i < 20 && app.screens().size() != 1; ++i)
        settle(app);
    EXPECT_EQ(app.screens().size(), 1u) << "screens are read anew";
    // Puts the monitor back as the session had it, which the next test relies on. The geometry
    // gives pixels and millimetres for each side, then the position; "none" ties it to no output.
    desktoptest::runAndSettle(app, "xrandr --setmonitor RIGHT 1280/338x1024/270+1280+0 none");
    for (int i = 0; i < 20 && app.screens().size() != 2; ++i)
        settle(app);
    EXPECT_EQ(app.screens().size(), 2u);
}

// Counts the notices of changed screens that the application passes to its delegate.
class ScreenWatcher : public ApplicationDelegate {
public:
    void applicationDidChangeScreenParameters() override { ++changes; }
    int changes = 0;
};

// The system's origin hangs on the main monitor. When another monitor becomes the main one, a
// window's frame has to change its numbers so that its place on the X desktop stays the same.
TEST_F(TwoMonitors, WhenTheMainMonitorGoesWindowsKeepTheirPlaceOnTheDesktop)
{
    ScreenWatcher watcher;
    app.setDelegate(&watcher);
    auto w = shownWindow(makeRect(1400, 100, 200, 50));
    const std::optional<XRect> before = truth().geometry(xWindowOf(*w));
    ASSERT_TRUE(before);
    // Waits until the list of screens equals the given frames, order included, so the main one has
    // to come first. It gives up after 40 rounds.
    auto screensBecome = [&](std::vector<Rect> frames) {
        for (int i = 0; i < 40; ++i) {
            settle(app);
            std::vector<Rect> now;
            for (const Screen& s : app.screens())
                now.push_back(s.frame);
            if (now == frames)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };

    // LEFT unplugged, RIGHT takes the primary output and becomes the main
    // monitor: the system's origin moves to its bottom-left corner.
    desktoptest::runAndSettle(app, "xrandr --delmonitor RIGHT && xrandr --delmonitor LEFT"
                                   " && xrandr --setmonitor RIGHT 1280/338x1024/270+1280+0 screen");
    ASSERT_TRUE(screensBecome({makeRect(0, 0, 1280, 1024)}));
    // At least one, because the separate monitor commands may each be reported as a change of
    // their own.
    EXPECT_GE(watcher.changes, 1);
    // The origin moved 1280 to the right, so the window's x falls from 1400 to 120 while the X
    // geometry compared next must not change.
    EXPECT_EQ(w->frame(), makeRect(1400 - 1280, 100, 200, 50));
    EXPECT_EQ(truth().geometry(xWindowOf(*w)), before) << "the window stays where it was on the desktop";
    // Moves from here on go from its place as it is now.
    w->setFrameOrigin({0, 0});
    settle(app);
    // The new system origin is the bottom-left corner of the right monitor, at X position 1280. A
    // window 50 high standing on the bottom edge has its top at 1024 - 50 = 974.
    EXPECT_EQ(truth().geometry(xWindowOf(*w)), (XRect{1280, 1024 - 50, 200, 50}));

    // Back as the session made them, LEFT main: first alone, then RIGHT beside it.
    desktoptest::runAndSettle(app, "xrandr --delmonitor RIGHT && xrandr --setmonitor LEFT 1280/338x1024/270+0+0 screen");
    // The window's frame is polled and not the list of screens: one monitor of 1280 by 1024 gives
    // the same list before and after this change, so screensBecome() would return before anything
    // had happened.
    for (int i = 0; i < 40 && w->frame().origin.x != 1280; ++i) {
        settle(app);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // With the origin back at the left monitor, the same place on the desktop is x = 1280 again.
    EXPECT_EQ(w->frame(), makeRect(1280, 0, 200, 50));
    desktoptest::runAndSettle(app, "xrandr --setmonitor RIGHT 1280/338x1024/270+1280+0 none");
    ASSERT_TRUE(screensBecome({makeRect(0, 0, 1280, 1024), makeRect(1280, 0, 1280, 1024)}));
    // Adding a monitor beside the main one leaves the origin alone, so the window must not have
    // moved.
    EXPECT_EQ(truth().geometry(xWindowOf(*w)), (XRect{1280, 1024 - 50, 200, 50}));
    // The watcher is a local of this test, while the application goes on until the fixture ends.
    app.setDelegate(nullptr);
}

}
