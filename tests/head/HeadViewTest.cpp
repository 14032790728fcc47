// The head: its eyebrows, its about button and what a press on it does.

#include "../bodies/BodiesFixture.h"

#include "HeadView.h"
#include "MainMenu.h"

#include "platform/Button.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "platform/ScrollView.h"

#include <cmath>

namespace {

using platform::Point;

struct AngleRow {
    const char* name;
    int windows;
    float degrees;
};

class EyebrowAngle : public ::testing::TestWithParam<AngleRow> { };

TEST_P(EyebrowAngle, FollowsTheNumberOfWindows)
{
    EXPECT_EQ(HeadView::eyebrowAngle(GetParam().windows), GetParam().degrees);
}

INSTANTIATE_TEST_SUITE_P(Rows, EyebrowAngle,
                         ::testing::Values(AngleRow{"HeadAlone", 1, -46}, AngleRow{"Twelve", 12, -2},
                                           AngleRow{"ThirteenNeverFlat", 13, 2}, AngleRow{"Nineteen", 19, 26},
                                           AngleRow{"TwentyCaps", 20, 30}, AngleRow{"FarBeyond", 500, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// Alpha-weighted mean of the pixels of an image, in y-down coordinates of
// its own height, over the columns [fromX, toX).
struct Centroid {
    double x = 0, y = 0, mass = 0;
};

Centroid centroidOf(const platform::Image& image, int fromX, int toX)
{
    Centroid c;
    int h = image.pixelsHigh();
    for (int y = 0; y < h; ++y) {
        for (int x = fromX; x < toX; ++x) {
            double a = image.colorAtXY(x, y).alpha;
            c.x += a * (x + 0.5);
            c.y += a * (h - (y + 0.5));
            c.mass += a;
        }
    }
    if (c.mass > 0) {
        c.x /= c.mass;
        c.y /= c.mass;
    }
    return c;
}

class HeadEyebrows : public BodiesFixture {
protected:
    // Only the eyebrows, drawn the way the view draws them, on a clear image.
    platform::Image eyebrowsAt(float degrees)
    {
        auto* view = dynamic_cast<HeadView*>(head()->contentView());
        platform::Image image(platform::Size{200, 150});
        image.lockFocus();
        platform::GraphicsContext* context = platform::GraphicsContext::currentContext();
        context->translate(0, 150);
        context->scale(1, -1);
        context->setFlipped(true);
        view->drawEyebrows(degrees);
        image.unlockFocus();
        return image;
    }
};

TEST_F(HeadEyebrows, TurnAboutTheirInnerEndsAndMirrorEachOther)
{
    launch();
    platform::Image mayu = platform::Image::imageNamed("mayu");
    ASSERT_TRUE(mayu.isValid());
    // The eyebrow region of "mayu", measured from its bottom-left corner.
    Centroid own;
    for (int v = 0; v < 30; ++v) {
        for (int u = 0; u < 100; ++u) {
            double a = mayu.colorAtXY(u, v).alpha;
            own.x += a * (u + 0.5);
            own.y += a * (v + 0.5);
            own.mass += a;
        }
    }
    ASSERT_GT(own.mass, 10);
    own.x /= own.mass;
    own.y /= own.mass;

    for (float degrees : {-46.0f, -2.0f, 2.0f, 30.0f}) {
        SCOPED_TRACE(degrees);
        platform::Image drawn = eyebrowsAt(degrees);
        Centroid right = centroidOf(drawn, 100, 200);
        Centroid left = centroidOf(drawn, 0, 100);
        double a = degrees * M_PI / 180;
        // The region's v axis runs down the view.
        double x = 110 + own.x * std::cos(a) - own.y * std::sin(a);
        double y = 40 + own.x * std::sin(a) + own.y * std::cos(a);
        EXPECT_NEAR(right.x, x, 1.0);
        EXPECT_NEAR(right.y, y, 1.0);
        EXPECT_NEAR(left.x, 200 - x, 1.0);
        EXPECT_NEAR(left.y, y, 1.0);
        EXPECT_NEAR(left.mass, right.mass, right.mass * 0.02);
        EXPECT_NEAR(right.mass, own.mass, own.mass * 0.05);
        // Pixel by pixel, one eyebrow is the other mirrored about x = 100.
        int differing = 0;
        for (int py = 0; py < 150; ++py) {
            for (int px = 0; px < 100; ++px) {
                if (std::abs(drawn.colorAtXY(px, py).alpha - drawn.colorAtXY(199 - px, py).alpha) > 0.1f)
                    ++differing;
            }
        }
        EXPECT_LE(differing, int(own.mass * 0.02));
    }
}

TEST_F(HeadEyebrows, TheHeadsImageFollowsTheCount)
{
    launch();
    platform::Image alone = backend().nativeState(head()->windowNumber())->image;
    ASSERT_TRUE(alone.isValid());
    for (int i = 0; i < 19; ++i)
        controller.add();
    backend().runUntilIdle();
    ASSERT_EQ(controller.numberOfBodies(), 20);
    const platform::Image& crowded = backend().nativeState(head()->windowNumber())->image;
    // The upper part of the face, where the eyebrows are.
    int differing = 0;
    for (int py = 150 - 80; py < 150; ++py) {
        for (int px = 0; px < 200; ++px) {
            platform::Color a = alone.colorAtXY(px, py), b = crowded.colorAtXY(px, py);
            if (std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 0.2f)
                ++differing;
        }
    }
    EXPECT_GT(differing, 100);
}

class HeadPress : public BodiesFixture {
protected:
    HeadView* view() { return dynamic_cast<HeadView*>(head()->contentView()); }
    // A point of the face away from the about button, on the screen.
    Point facePoint() { return {head()->frame().origin.x + 30, head()->frame().origin.y + 75}; }
    // The about button's middle: flipped (100, 138) in the head.
    Point aboutButtonPoint() { return {head()->frame().origin.x + 100, head()->frame().origin.y + 150 - 138}; }
    static bool sameImage(const platform::Image& a, const platform::Image& b)
    {
        return a.isValid() && b.isValid() && a.PNGRepresentation() == b.PNGRepresentation();
    }
};

TEST_F(HeadPress, AClickAddsABodyAndOpensItForEditingAfterThreeTenths)
{
    launch();
    platform::Rect before = head()->frame();
    clickAt(facePoint());
    ASSERT_EQ(controller.zubArray().size(), 2u);
    // The new body went in under the head, which rose to make room.
    EXPECT_EQ(body(1)->child(), head());
    EXPECT_EQ(head()->frame().origin.y, before.origin.y + 40);
    EXPECT_EQ(controller.inputTarget(), nullptr);

    // The click's release came 0.05 s after the press; the timer runs from
    // then, and clickAt ran on 0.001 s past it.
    backend().runFor(0.298);
    EXPECT_EQ(controller.inputTarget(), nullptr);
    backend().runFor(0.002);
    EXPECT_EQ(controller.inputTarget(), body(1));
}

TEST_F(HeadPress, TwoQuickClicksAddTwoBodiesAndEditTheNewest)
{
    launch();
    clickAt(facePoint());
    backend().runFor(0.05);
    clickAt(facePoint());
    ASSERT_EQ(controller.zubArray().size(), 3u);
    backend().runFor(1);
    EXPECT_EQ(controller.inputTarget(), body(2));
}

TEST_F(HeadPress, ShiftIsAnOrdinaryPressOnTheHead)
{
    launch();
    backend().setKeyModifiers(platform::shiftKey);
    clickAt(facePoint());
    EXPECT_EQ(controller.zubArray().size(), 2u);
}

TEST_F(HeadPress, ADragMovesTheHeadAloneAndAddsNothing)
{
    launch();
    ZubWindow* b = restingBody();
    platform::Rect bodyFrame = b->frame();
    platform::Rect headFrame = head()->frame();
    ASSERT_EQ(headFrame.origin.y, 40);

    Point from = facePoint();
    dragFromTo(from, {from.x + 400, from.y + 300});
    EXPECT_EQ(controller.zubArray().size(), 2u);
    EXPECT_EQ(head()->frame().origin.x, headFrame.origin.x + 400);
    EXPECT_EQ(head()->frame().origin.y, headFrame.origin.y + 300);
    EXPECT_EQ(b->frame(), bodyFrame);
    // Re-linked over nothing: it falls to the bottom beside the body.
    EXPECT_EQ(head()->parent(), nullptr);
    EXPECT_EQ(b->child(), nullptr);
    backend().runUntilIdle();
    EXPECT_EQ(head()->frame().origin.y, 0);
    EXPECT_EQ(b->frame(), bodyFrame);
    backend().runFor(1);
    EXPECT_EQ(controller.inputTarget(), nullptr);
}

TEST_F(HeadPress, TheAboutButtonShowsAndHidesTheAboutText)
{
    launch();
    platform::Rect headFrame = head()->frame();
    EXPECT_FALSE(view()->isAboutViewShown());
    EXPECT_TRUE(sameImage(view()->aboutButton()->image(), platform::Image::imageNamed("bttn1")));

    clickAt(aboutButtonPoint());
    EXPECT_TRUE(view()->isAboutViewShown());
    EXPECT_TRUE(sameImage(view()->aboutButton()->image(), platform::Image::imageNamed("bttn2")));
    EXPECT_FALSE(view()->aboutTextView()->string().empty());

    // Presses inside the shown text do not reach the face.
    clickAt(facePoint());
    backend().runFor(1);
    EXPECT_EQ(controller.zubArray().size(), 1u);

    clickAt(aboutButtonPoint());
    EXPECT_FALSE(view()->isAboutViewShown());
    EXPECT_TRUE(sameImage(view()->aboutButton()->image(), platform::Image::imageNamed("bttn1")));
    EXPECT_EQ(controller.zubArray().size(), 1u);
    EXPECT_EQ(head()->frame(), headFrame);

    // Hidden again, the face takes the press.
    clickAt(facePoint());
    EXPECT_EQ(controller.zubArray().size(), 2u);
}

// Where a press lands, in the head's flipped coordinates: the about button
// spans (75, 128) to (125, 148), the shown about view (10, 10) to (190, 120);
// the face takes every other press and adds a body.
TEST_F(HeadPress, TheAboutButtonAndTheShownAboutViewCoverTheirFramesExactly)
{
    struct Row {
        const char* name;
        Point inHead;
        bool aboutShown;
        bool addsBody;
        bool togglesAbout;
    };
    const Row rows[] = {
        {"button, top edge", {100, 128.5f}, false, false, true},
        {"above the button", {100, 127.5f}, false, true, false},
        {"button, bottom edge", {100, 147.5f}, false, false, true},
        {"below the button", {100, 148.5f}, false, true, false},
        {"button, left edge", {75.5f, 138}, false, false, true},
        {"left of the button", {74.5f, 138}, false, true, false},
        {"about view, top-left corner", {10.5f, 10.5f}, true, false, false},
        {"about view, bottom-right corner", {189.5f, 119.5f}, true, false, false},
        {"left of the about view", {9.5f, 60}, true, true, false},
        {"above the about view", {100, 9.5f}, true, true, false},
        {"right of the about view", {190.5f, 60}, true, true, false},
        {"below the about view", {100, 120.5f}, true, true, false},
    };
    launch();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (view()->isAboutViewShown() != row.aboutShown)
            view()->button(*view()->aboutButton());
        std::size_t windows = controller.zubArray().size();
        platform::Rect f = head()->frame();
        clickAt({f.origin.x + row.inHead.x, f.origin.y + f.size.height - row.inHead.y});
        backend().runUntilIdle();
        EXPECT_EQ(controller.zubArray().size(), windows + (row.addsBody ? 1 : 0));
        EXPECT_EQ(view()->isAboutViewShown(), row.aboutShown != row.togglesAbout);
    }
}

// Right-clicks on the face, the about button and the shown about view, with
// or without a tray icon holding the Zub menu. The about view has no menu:
// the face's comes up from under it.
class HeadRightClick : public HeadPress, public ::testing::WithParamInterface<bool> { };

TEST_P(HeadRightClick, OpensTheColourMenuAndTheZubMenuOnlyWhereNoTrayShowsIt)
{
    const bool tray = GetParam();
    backend().systemTrayAvailable = tray;
    launch();
    ASSERT_TRUE(controller.mainMenu());
    ASSERT_EQ(controller.mainMenu()->isInTray(), tray);
    view()->showAboutView();
    struct Row {
        const char* name;
        Point at;
        platform::Menu* menu;
    };
    const Row rows[] = {
        {"face", facePoint(), controller.colorMenu()},
        {"about button", aboutButtonPoint(), tray ? controller.colorMenu() : &controller.mainMenu()->menu()},
        {"shown about view", {head()->frame().origin.x + 100, head()->frame().origin.y + 150 - 60}, controller.colorMenu()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        controller.colorMenu()->setDelegate(nullptr);
        int before = backend().popUpCount();
        mouse(platform::EventType::RightMouseDown, row.at);
        backend().runFor(0.01);
        EXPECT_EQ(backend().popUpCount(), before + 1);
        EXPECT_EQ(backend().lastPoppedUpMenu(), row.menu);
        if (row.menu == controller.colorMenu())
            EXPECT_EQ(controller.colorMenu()->delegate(), head());
    }
}

INSTANTIATE_TEST_SUITE_P(Tray, HeadRightClick, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "TrayShown" : "NoTray"); });

}
