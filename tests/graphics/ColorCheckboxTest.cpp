// The colour swatches and the rounded path behind them.

#include "CheckboxTextView/ColorCheckbox/ColorCheckbox.h"

#include <gtest/gtest.h>

namespace {

using platform::Color;
using platform::Image;
using platform::makeRect;
using platform::makeSize;

constexpr float tolerance = 1.0f / 255;

void expectColor(const Image& image, int x, int y, Color want, float tol = tolerance)
{
    Color got = image.colorAtXY(x, y);
    SCOPED_TRACE(::testing::Message() << "pixel (" << x << ", " << y << ")");
    EXPECT_NEAR(got.red, want.red, tol);
    EXPECT_NEAR(got.green, want.green, tol);
    EXPECT_NEAR(got.blue, want.blue, tol);
    EXPECT_NEAR(got.alpha, want.alpha, tol);
}

Image redSwatch(float curve, Color frame = Color::darkGrayColor())
{
    return ColorCheckbox::roundedBoxSizeCurveFrameColor({1, 0, 0, 1}, makeSize(12, 12), curve, frame);
}

// The outline is the fill deepened, whatever frame colour the caller names.
TEST(ColorCheckbox, RedSwatchRowsWhateverTheFrameColour)
{
    for (Color frame : {Color::darkGrayColor(), Color{0, 1, 0, 1}, Color::clearColor()}) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame.red << " " << frame.green << " " << frame.blue);
        Image box = redSwatch(4, frame);
        ASSERT_EQ(box.pixelsWide(), 12);
        ASSERT_EQ(box.pixelsHigh(), 12);
        // The middle is the fill; the outline covers the outermost row and
        // column fully, at 85 % of the fill.
        expectColor(box, 6, 6, {1, 0, 0, 1});
        for (int x = 4; x <= 7; ++x) {
            expectColor(box, x, 0, {0.85f, 0, 0, 1});
            expectColor(box, x, 11, {0.85f, 0, 0, 1});
            expectColor(box, 0, x, {0.85f, 0, 0, 1});
            expectColor(box, 11, x, {0.85f, 0, 0, 1});
        }
        // The corner points lie outside the fill and the outline.
        for (auto [x, y] : {std::pair{0, 0}, {11, 0}, {0, 11}, {11, 11}})
            EXPECT_LT(box.colorAtXY(x, y).alpha, 0.1f) << x << ", " << y;
    }
}

TEST(ColorCheckbox, CurveZeroGivesSquareCornersWithTheSameOutline)
{
    Image box = redSwatch(0);
    for (auto [x, y] : {std::pair{0, 0}, {11, 0}, {0, 11}, {11, 11}, {6, 0}})
        expectColor(box, x, y, {0.85f, 0, 0, 1});
    expectColor(box, 6, 6, {1, 0, 0, 1});
}

TEST(ColorCheckbox, HalfTransparentColourFillsAndStrokesAtHalfAlpha)
{
    Image box = ColorCheckbox::roundedBoxSizeCurveFrameColor({0, 0, 1, 0.5f}, makeSize(12, 12), 4, Color::darkGrayColor());
    expectColor(box, 6, 6, {0, 0, 1, 0.5f}, 2 * tolerance);
    // Outline over fill, both at half alpha: alpha 0.75, and blue halfway
    // between the outline's 0.85 and the fill's 1 once un-premultiplied.
    expectColor(box, 6, 0, {0, 0, (0.85f * 0.5f + 0.25f) / 0.75f, 0.75f}, 3 * tolerance);
}

TEST(RoundedRectPath, ZeroOvalAddsAPlainRectangleAndRoundedCornersStayOpen)
{
    for (auto [ow, oh, cornerFilled] : {std::tuple{0.0f, 3.0f, true}, {3.0f, 0.0f, true}, {3.0f, 3.0f, false}}) {
        SCOPED_TRACE(::testing::Message() << "oval " << ow << " x " << oh);
        Image image(makeSize(10, 10));
        image.lockFocus();
        platform::GraphicsContext& g = *platform::GraphicsContext::currentContext();
        g.setRGBFillColor(0, 1, 0, 1);
        g.beginPath();
        addRoundedRectToPath(g, makeRect(0, 0, 10, 10), ow, oh);
        g.fillPath();
        image.unlockFocus();
        EXPECT_EQ(image.colorAtXY(0, 0).alpha > 0.9f, cornerFilled);
        EXPECT_EQ(image.colorAtXY(5, 5), (Color{0, 1, 0, 1}));
        EXPECT_EQ(image.colorAtXY(5, 0), (Color{0, 1, 0, 1}));
    }
}

TEST(RoundedRectPath, StaysWhereItWasAddedAfterTheStateIsRestored)
{
    Image image(makeSize(20, 10));
    image.lockFocus();
    platform::GraphicsContext& g = *platform::GraphicsContext::currentContext();
    g.setRGBFillColor(0, 0, 1, 1);
    g.beginPath();
    // Elliptical corners: 8 across, 4 up.
    addRoundedRectToPath(g, makeRect(0, 0, 20, 10), 8, 4);
    EXPECT_FALSE(g.isPathEmpty());
    g.translate(100, 100);
    g.fillPath();
    EXPECT_TRUE(g.isPathEmpty());
    image.unlockFocus();
    EXPECT_EQ(image.colorAtXY(10, 5).alpha, 1);
    // Inside the bounding box but outside the 8 x 4 quarter ellipse.
    EXPECT_LT(image.colorAtXY(1, 0).alpha, 0.2f);
    // Inside the ellipse's reach horizontally beyond a circular corner.
    EXPECT_GT(image.colorAtXY(5, 3).alpha, 0.9f);
}

}
