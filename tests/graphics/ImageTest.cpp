// Images: the three ways of drawing one, file formats and colourising.

#include "platform/Graphics.h"
#include "platform/Image.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::Color;
using platform::CompositingOperation;
using platform::GraphicsContext;
using platform::Image;
using platform::makePoint;
using platform::makeRect;
using platform::makeSize;

// Draws small images with known pixels into other images, then reads single pixels back to check
// placement, orientation, blending, copying, encoding and colourising. The drawing tests lock
// focus on a target, which makes it the current context, draw a source into it, unlock, and then
// read the target. Pixel coordinates count from the bottom left, so row 0 is the lowest. Colours
// are compared exactly where eight bits hold them exactly, and within a few steps of 1/255 where
// blending or rounding comes in.
const Color red{1, 0, 0, 1};
const Color blue{0, 0, 1, 1};
const Color clear{0, 0, 0, 0};

// 4 x 2: bottom row red, top row blue, so that a flip shows.
Image twoRowImage()
{
    Image image(makeSize(4, 2));
    for (int x = 0; x < 4; ++x) {
        image.setColorAtXY(red, x, 0);
        image.setColorAtXY(blue, x, 1);
    }
    return image;
}

// A flipped view's coordinates over a 10 x 10 image: origin top-left, y down.
void enterFlipped(GraphicsContext& g, float height)
{
    // Order matters: together the two calls map user y to height - y, so with height 10 a y of 3
    // comes to 7. Swapped, they would give -height - y, below the image.
    g.translate(0, height);
    g.scale(1, -1);
    g.setFlipped(true);
}

TEST(ImageDrawing, DrawAtPointKeepsTheImageYAxisAlongUserY)
{
    Image source = twoRowImage();
    Image target(makeSize(10, 10));
    target.lockFocus();
    // The empty source rectangle stands for the whole image: both rows are expected below.
    source.drawAtPointFromRectOperationFraction(makePoint(2, 2), {}, CompositingOperation::SourceOver, 1);
    GraphicsContext& g = *GraphicsContext::currentContext();
    g.saveGraphicsState();
    enterFlipped(g, 10);
    // Flipped (5, 1): the bottom row lands at flipped y 1 (from-bottom y 8),
    // the top row below it (y 7): mirrored top to bottom.
    source.drawAtPointFromRectOperationFraction(makePoint(5, 1), {}, CompositingOperation::SourceOver, 1);
    g.restoreGraphicsState();
    target.unlockFocus();

    EXPECT_EQ(target.colorAtXY(2, 2), red);
    EXPECT_EQ(target.colorAtXY(2, 3), blue);
    EXPECT_EQ(target.colorAtXY(5, 8), red);
    EXPECT_EQ(target.colorAtXY(5, 7), blue);
    EXPECT_EQ(target.colorAtXY(9, 9), clear);
}

TEST(ImageDrawing, CompositeIsUprightWithItsBottomLeftAtThePointEvenWhenFlipped)
{
    Image source = twoRowImage();
    Image target(makeSize(10, 10));
    target.lockFocus();
    GraphicsContext& g = *GraphicsContext::currentContext();
    enterFlipped(g, 10);
    // Flipped (5, 7) is from-bottom (5, 3).
    source.compositeToPointOperation(makePoint(5, 7), CompositingOperation::SourceOver);
    target.unlockFocus();
    EXPECT_EQ(target.colorAtXY(5, 3), red);
    EXPECT_EQ(target.colorAtXY(5, 4), blue);
    // Row 2 is where drawAtPoint would put red here, as flipped y 7 to 8 is 2 to 3 from the
    // bottom.
    EXPECT_EQ(target.colorAtXY(5, 2), clear);
}

TEST(ImageDrawing, DrawInRectStretchesASourceRegionGivenFromTheBottomLeft)
{
    Image source = twoRowImage();
    Image target(makeSize(8, 8));
    target.lockFocus();
    // The top (blue) row alone, stretched to 8 x 4 at (0, 4).
    source.drawInRectFromRectOperationFraction(makeRect(0, 4, 8, 4), makeRect(0, 1, 4, 1), CompositingOperation::SourceOver, 1);
    target.unlockFocus();
    // Column 7 is the right edge, so blue there shows the 4 x 1 region doubled in width; rows 4 to
    // 7 show it four times as high.
    for (int y = 4; y < 8; ++y)
        EXPECT_EQ(target.colorAtXY(7, y), blue) << "row " << y;
    EXPECT_EQ(target.colorAtXY(0, 3), clear);
}

TEST(ImageDrawing, FractionAndCopyOperation)
{
    Image source = twoRowImage();
    Image target(makeSize(4, 2));
    target.lockFocus();
    GraphicsContext::currentContext()->fillRect(makeRect(0, 0, 4, 2), Color::whiteColor());
    source.drawAtPointFromRectOperationFraction(makePoint(0, 0), makeRect(0, 0, 2, 1), CompositingOperation::SourceOver, 0.5f);
    // A new image is transparent throughout. Copy replaces the white pixel with that, where
    // SourceOver would leave it white.
    Image hole(makeSize(1, 1));
    hole.drawAtPointFromRectOperationFraction(makePoint(3, 1), {}, CompositingOperation::Copy, 1);
    target.unlockFocus();
    Color half = target.colorAtXY(0, 0);
    // Red at half strength over white: red is 0.5 * 1 + 0.5 * 1 = 1, green 0.5 * 0 + 0.5 * 1 =
    // 0.5.
    EXPECT_NEAR(half.red, 1, 1.0 / 255);
    EXPECT_NEAR(half.green, 0.5, 1.5 / 255);
    EXPECT_EQ(target.colorAtXY(2, 0), Color::whiteColor());
    EXPECT_EQ(target.colorAtXY(3, 1).alpha, 0);
}

TEST(ImageDrawing, DrawingWithoutAContextDoesNothingAndLockFocusNests)
{
    Image source = twoRowImage();
    EXPECT_EQ(GraphicsContext::currentContext(), nullptr);
    source.compositeToPointOperation(makePoint(0, 0), CompositingOperation::SourceOver);

    Image outer(makeSize(2, 2));
    Image inner(makeSize(2, 2));
    outer.lockFocus();
    GraphicsContext* outerContext = GraphicsContext::currentContext();
    inner.lockFocus();
    EXPECT_NE(GraphicsContext::currentContext(), outerContext);
    // Unlocking brings back the context that was current before the matching lock, so nested pairs
    // close innermost first.
    inner.unlockFocus();
    EXPECT_EQ(GraphicsContext::currentContext(), outerContext);
    outer.unlockFocus();
    EXPECT_EQ(GraphicsContext::currentContext(), nullptr);
}

// Changes the copy by both routes, drawing and setting a pixel, since neither may reach the pixels
// of the original.
TEST(ImageCopies, ShareUntilOneIsDrawnInto)
{
    Image original = twoRowImage();
    Image copy = original;
    copy.lockFocus();
    GraphicsContext::currentContext()->fillRect(makeRect(0, 0, 4, 2), Color::whiteColor());
    copy.unlockFocus();
    copy.setColorAtXY(Color::blackColor(), 0, 0);
    EXPECT_EQ(original.colorAtXY(0, 0), red);
    EXPECT_EQ(copy.colorAtXY(0, 0), Color::blackColor());
    EXPECT_EQ(copy.colorAtXY(1, 1), Color::whiteColor());
}

TEST(ImageFiles, TiffAndPngKeepColoursAndAlpha)
{
    Image image(makeSize(3, 2));
    image.setColorAtXY(red, 0, 0);
    image.setColorAtXY({0.2f, 0.4f, 0.6f, 0.4f}, 1, 0);
    image.setColorAtXY(Color::whiteColor(), 2, 1);
    for (bool tiff : {true, false}) {
        SCOPED_TRACE(tiff ? "TIFF" : "PNG");
        Image back(tiff ? image.TIFFRepresentation() : image.PNGRepresentation());
        ASSERT_TRUE(back.isValid());
        EXPECT_EQ(back.pixelsWide(), 3);
        EXPECT_EQ(back.pixelsHigh(), 2);
        EXPECT_EQ(back.colorAtXY(0, 0), red);
        EXPECT_EQ(back.colorAtXY(2, 1), Color::whiteColor());
        EXPECT_EQ(back.colorAtXY(0, 1).alpha, 0);
        Color translucent = back.colorAtXY(1, 0);
        // Alpha 0.4 is stored as 102 and blue as 0.6 * 102 = 61.2, so 61, which reads back as 61 /
        // 102 = 0.598. One stored step is 1 / 102 here, about 2.5 / 255, hence the wider tolerance
        // for blue.
        EXPECT_NEAR(translucent.alpha, 0.4, 1.0 / 255);
        // Premultiplied storage loses a little at low alpha.
        EXPECT_NEAR(translucent.blue, 0.6, 3.0 / 255);
    }
}

TEST(ImageFiles, WhatIsNotAnImageGivesAnInvalidOne)
{
    EXPECT_FALSE(Image(platform::Data{}).isValid());
    EXPECT_FALSE(Image(platform::Data{'n', 'o', 'p', 'e'}).isValid());
    EXPECT_FALSE(Image::imageWithContentsOfFile("/nonexistent/zub.png").isValid());
    EXPECT_TRUE(Image().TIFFRepresentation().empty());
}

TEST(ImageColorize, GreyLevelsMapOntoTheThreeColours)
{
    // Times 255 these are 51, 153 and 102, whole numbers, so the checks on the opaque pixel can
    // allow as little as half a step.
    const Color mid{0.2f, 0.6f, 0.4f, 1};
    Image glass(makeSize(5, 1));
    const float tint = 242 / 255.0f; // 0.95 as stored in eight bits
    glass.setColorAtXY({tint, tint, tint, 1}, 0, 0);
    glass.setColorAtXY(Color::whiteColor(), 1, 0);
    glass.setColorAtXY(Color::blackColor(), 2, 0);
    glass.setColorAtXY({tint, tint, tint, 0.5f}, 3, 0);
    // (4, 0) stays transparent.
    Image tinted = glass;
    tinted.colorizeByMappingGrayToColorBlackMappingWhiteMapping(0.95f, mid, Color::blackColor(), Color::whiteColor());

    Color exact = tinted.colorAtXY(0, 0);
    EXPECT_NEAR(exact.red, 0.2, 0.5 / 255);
    EXPECT_NEAR(exact.green, 0.6, 0.5 / 255);
    EXPECT_NEAR(exact.blue, 0.4, 0.5 / 255);
    EXPECT_EQ(exact.alpha, 1);
    EXPECT_EQ(tinted.colorAtXY(1, 0), Color::whiteColor());
    EXPECT_EQ(tinted.colorAtXY(2, 0), Color::blackColor());
    Color translucent = tinted.colorAtXY(3, 0);
    EXPECT_NEAR(translucent.alpha, 0.5, 1.0 / 255);
    // The grey level comes from the colour itself, not from its value multiplied by alpha: that
    // would be half the tint and give a green near 0.3.
    EXPECT_NEAR(translucent.green, 0.6, 3.0 / 255);
    EXPECT_EQ(tinted.colorAtXY(4, 0).alpha, 0);
    // The source stays grey.
    EXPECT_EQ(glass.colorAtXY(0, 0).red, tint);
}

TEST(ImageColorize, LevelsBetweenBlendLinearly)
{
    Image glass(makeSize(2, 1));
    const float tint = 242 / 255.0f;
    // Half the tint is 121 of 242 levels, midway from black to red.
    glass.setColorAtXY({tint / 2, tint / 2, tint / 2, 1}, 0, 0);
    // Midway from the tint to white is 248.5, stored as 248 or 249. That gives a green of 6 / 13 =
    // 0.46 or 7 / 13 = 0.54.
    glass.setColorAtXY({(tint + 1) / 2, (tint + 1) / 2, (tint + 1) / 2, 1}, 1, 0);
    glass.colorizeByMappingGrayToColorBlackMappingWhiteMapping(0.95f, {1, 0, 0, 1}, Color::blackColor(), Color::whiteColor());
    Color dark = glass.colorAtXY(0, 0);
    EXPECT_NEAR(dark.red, 0.5, 2.0 / 255);
    EXPECT_EQ(dark.green, 0);
    Color light = glass.colorAtXY(1, 0);
    EXPECT_EQ(light.red, 1);
    EXPECT_NEAR(light.green, 0.5, 20.0 / 255); // only 13 levels between 242 and white
}

}
