// The desktop scale Qt gives each monitor: windows placed and drawn in device
// pixels, checked against the X server. Runs at every scale the suite is
// started with (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS); the expectations
// follow from the scale of the monitor.

#include "DesktopTestSupport.h"

#include "platform/Graphics.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "platform/WindowServer.h"
#include "platform/desktop/DesktopBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace platform;
using desktoptest::settle;
using desktoptest::truth;
using desktoptest::xWindowOf;
namespace ws = platform::windowserver;

namespace {

constexpr std::uint32_t red = 0xFF0000;

// Red over its left `redWidth` points, clear elsewhere.
class HalfRedView : public View {
public:
    HalfRedView(Rect frame, float redWidth)
        : View(frame)
        , m_redWidth(redWidth)
    {
    }
    void drawRect(Rect) override
    {
        if (GraphicsContext* c = GraphicsContext::currentContext())
            c->fillRect(makeRect(0, 0, m_redWidth, bounds().size.height), Color(1, 0, 0, 1));
    }

private:
    float m_redWidth;
};

// Remembers the mouse presses it is sent.
class PressRecordingWindow : public Window {
public:
    using Window::Window;
    void sendEvent(const Event& e) override
    {
        if (e.type == EventType::LeftMouseDown)
            presses.push_back(e);
        Window::sendEvent(e);
    }
    std::vector<Event> presses;
};

class Scale : public ::testing::Test {
protected:
    Scale()
        : app([] {
            int argc = 0;
            return createDesktopBackend(argc, nullptr);
        }())
    {
        std::system("xsetroot -solid '#204060'");
    }

    const platform::desktop::X11Screens& screens() { return desktoptest::backendOf(app).screenList(); }

    std::unique_ptr<PressRecordingWindow> halfRedWindow(Rect frame, float redWidth)
    {
        auto w = std::make_unique<PressRecordingWindow>(frame);
        w->setContentView(std::make_unique<HalfRedView>(makeRect(0, 0, frame.size.width, frame.size.height), redWidth));
        w->orderFront();
        w->display();
        settle(app);
        return w;
    }

    // Where a system point lands in X pixels: on the pixel nearest to where
    // its monitor's scale takes it.
    QPoint pixelOf(Point system)
    {
        const Point x = xPointFromSystem(screens().mainPlacement(), system);
        const QPointF points(x.x, x.y);
        const QPointF p = screens().monitorFor(QRectF(points, QSizeF(1, 1))).pixelsFromPoints(points);
        return {int(std::lround(p.x())), int(std::lround(p.y()))};
    }

    // The red pixels along row `y` of the screen from `x` on, for `width`.
    int redRun(int x, int y, int width)
    {
        int n = 0;
        while (n < width && truth().screenPixel(x + n, y) == red)
            ++n;
        return n;
    }

    Application app;
};

TEST_F(Scale, WindowsLandOnDevicePixelsAndAreDrawnAtThem)
{
    const double s = screens().monitors().front().scale;
    const Rect main = app.screens().at(0).frame;
    struct Row {
        const char* name;
        Rect frame;
    };
    // Whole points, and points that fall between pixels at a fractional scale.
    const Row rows[] = {
        {"whole points", makeRect(100, 200, 200, 50)},
        {"a third of a point", makeRect(100.33f, 200.67f, 200, 50)},
        {"at the screen's top edge", makeRect(main.midX() - 100, main.maxY() - 50, 200, 50)},
    };
    for (const Row& r : rows) {
        const QPoint at = pixelOf({r.frame.minX(), r.frame.maxY()});
        // A compositor paints the desktop its own way: compare with what
        // showed there before.
        const int lastColumn = at.x() + int(std::lround(200 * s)) - 1, middleRow = at.y() + int(std::lround(25 * s));
        const std::uint32_t behind = truth().screenPixel(lastColumn, middleRow);
        auto w = halfRedWindow(r.frame, 100);
        const auto g = truth().geometry(xWindowOf(*w));
        ASSERT_TRUE(g) << r.name;
        EXPECT_EQ(g->x, at.x()) << r.name;
        EXPECT_EQ(g->y, at.y()) << r.name;
        EXPECT_EQ(g->width, int(std::lround(200 * s))) << r.name;
        EXPECT_EQ(g->height, int(std::lround(50 * s))) << r.name;
        // 100 points of red are 100 x s pixels: drawn at the device's
        // resolution, not a 1x picture shown larger.
        EXPECT_EQ(redRun(g->x, middleRow, g->width), int(std::lround(100 * s))) << r.name;
        EXPECT_EQ(truth().screenPixel(lastColumn, middleRow), behind) << r.name << ": clear pixels stay clear";
    }
}

TEST_F(Scale, ClicksArriveInPointsAndClearPixelsLetThemThrough)
{
    const double s = screens().monitors().front().scale;
    auto w = halfRedWindow(makeRect(300, 300, 200, 50), 100);
    const auto g = truth().geometry(xWindowOf(*w));
    ASSERT_TRUE(g);
    auto clickAt = [&](int x, int y) {
        const std::string command = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1";
        desktoptest::runAndSettle(app, command.c_str());
    };
    // 30 x 12 pixels into the window: 30 / s points from its left edge and
    // 12 / s from its top, as the window and the screen see it.
    clickAt(g->x + 30, g->y + 12);
    ASSERT_EQ(w->presses.size(), 1u) << "the red part takes the click";
    const Event& e = w->presses[0];
    EXPECT_NEAR(e.locationInWindow.x, 30 / s, 1e-3);
    EXPECT_NEAR(e.locationInWindow.y, 50 - 12 / s, 1e-3);
    EXPECT_NEAR(e.locationOnScreen.x, 300 + 30 / s, 1e-3);
    EXPECT_NEAR(e.locationOnScreen.y, 350 - 12 / s, 1e-3);
    // The input shape is the device-pixel image's: the last red column takes
    // the click, the first clear one lets it through.
    const int lastRed = g->x + int(std::lround(100 * s)) - 1;
    clickAt(lastRed, g->y + 12);
    EXPECT_EQ(w->presses.size(), 2u) << "the last red pixel";
    clickAt(lastRed + 1, g->y + 12);
    EXPECT_EQ(w->presses.size(), 2u) << "the first clear pixel";
}

TEST_F(Scale, DraggingAtAFractionalScaleFollowsThePointerWithoutDrift)
{
    const double s = screens().monitors().front().scale;
    auto w = halfRedWindow(makeRect(300, 300, 200, 50), 200);
    const auto start = truth().geometry(xWindowOf(*w));
    ASSERT_TRUE(start);
    // Moved as a drag moves it: by the pointer's steps, one pixel each,
    // which are fractions of a point at 1.5.
    Point origin = w->frame().origin;
    const float step = float(1 / s);
    for (int i = 1; i <= 90; ++i) {
        origin.x += step;
        origin.y -= step;
        w->setFrameOrigin(origin);
        settle(app);
    }
    const auto end = truth().geometry(xWindowOf(*w));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->x - start->x, 90);
    EXPECT_EQ(end->y - start->y, 90);
}

TEST_F(Scale, ATiltIsDrawnAtTheDeviceResolutionWithSharpEdges)
{
    const double s = screens().monitors().front().scale;
    auto w = halfRedWindow(makeRect(300, 300, 200, 40), 200);
    AffineTransform t;
    ASSERT_EQ(ws::getWindowTransform(ws::defaultConnection(), w->windowNumber(), &t), ws::noError);
    const float top = app.screens().at(0).frame.maxY() - 340;
    const float cx = 400, cy = top + 20;
    ASSERT_EQ(ws::setWindowTransform(ws::defaultConnection(), w->windowNumber(),
                  t.translated(cx, cy).rotated(-0.3f).translated(-cx, -cy)),
        ws::noError);
    // What shows around the bar once it is turned, along the column through
    // its centre: the window stays put, only its image turns.
    const auto turned = truth().geometry(xWindowOf(*w));
    ASSERT_TRUE(turned);
    const int column = turned->x + turned->width / 2;
    w->orderOut();
    settle(app);
    std::vector<std::uint32_t> behind;
    const int from = turned->y - turned->height, to = turned->y + 2 * turned->height;
    for (int y = from; y < to; ++y)
        behind.push_back(truth().screenPixel(column, y));
    w->orderFront();
    settle(app);
    int reds = 0, between = 0;
    for (int y = from; y < to; ++y) {
        const std::uint32_t p = truth().screenPixel(column, y);
        reds += p == red;
        between += p != red && p != behind[std::size_t(y - from)];
    }
    const double high = 40 / std::cos(0.3) * s;
    // Without a compositor the shape of a turned image follows it in bands
    // of four rows, which may cut up to three rows off each slanted edge.
    EXPECT_LE(reds, high + 2.5);
    EXPECT_GE(reds, high - 8);
    // An edge drawn at the device's pixels blends over about one pixel at
    // each side; a 1x tilt shown at 2x would blend over two.
    EXPECT_LE(between, 4);
}

TEST_F(Scale, MonitorsOfDifferentScalesMeetInPointsAndWindowsRedrawOnArriving)
{
    const auto& all = screens().monitors();
    if (all.size() < 2 || all[0].scale == all[1].scale)
        GTEST_SKIP() << "needs two monitors of different scales";
    const auto systemScreens = app.screens();
    ASSERT_EQ(systemScreens.size(), 2u);
    const Rect left = systemScreens[0].frame, right = systemScreens[1].frame;
    EXPECT_FLOAT_EQ(right.minX(), left.maxX()) << "no gap, no overlap";
    EXPECT_FLOAT_EQ(right.size.width, float(all[1].pixels.width() / all[1].scale));

    auto w = halfRedWindow(makeRect(left.midX(), 300, 200, 50), 100);
    auto widthOnServer = [&] { return truth().geometry(xWindowOf(*w))->width; };
    EXPECT_EQ(widthOnServer(), int(std::lround(200 * all[0].scale)));
    // Onto the other monitor: drawn anew at its scale once the loop turns.
    w->setFrameOrigin({right.minX() + 20, right.minY() + 100});
    settle(app);
    EXPECT_EQ(widthOnServer(), int(std::lround(200 * all[1].scale)));
    const auto g = truth().geometry(xWindowOf(*w));
    EXPECT_EQ(g->x, all[1].pixels.x() + int(std::lround(20 * all[1].scale)));
    EXPECT_EQ(redRun(g->x, g->y + g->height / 2, g->width), int(std::lround(100 * all[1].scale)));
    // And back.
    w->setFrameOrigin({left.minX() + 20, left.minY() + 100});
    settle(app);
    EXPECT_EQ(widthOnServer(), int(std::lround(200 * all[0].scale)));
}

}
