// Balloons: the shipped glass, tinted and stretched as nine slices.

#include "BalloonUtil.h"

#include <gtest/gtest.h>

namespace {

using platform::Color;
using platform::Image;
using platform::makeSize;

// Draws balloons through BalloonUtil and compares their pixels with the glass, which the tests
// tint themselves through the same grey mapping to know what each slice should hold. The fixture
// skips every test when the glass did not load. Pixel rows count from the bottom, and the expected
// positions follow from a 69 x 44 glass whose corners are 10 pixels square.
constexpr int tintGrey = 242; // 0.95 on the 8-bit grid

bool isTintGrey(Color c)
{
    // Compared without a tolerance: 0.95 itself would be 242.25 / 255, which no 8-bit pixel can
    // hold.
    return c.alpha == 1 && c.red == tintGrey / 255.0f && c.green == c.red && c.blue == c.red;
}

class Balloon : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so the tests below can use
        // the glass unchecked.
        if (!BalloonUtil::balloonGlass().isValid())
            GTEST_SKIP() << "balloonGlass.tif is not in the resources";
    }
    const Image& glass() { return BalloonUtil::balloonGlass(); }
};

TEST_F(Balloon, GlassHasTheGridSizeAndATintArea)
{
    EXPECT_EQ(glass().pixelsWide(), 69);
    EXPECT_EQ(glass().pixelsHigh(), 44);
    // The whole middle takes the colour unchanged, so stretching it shows none of the shading.
    for (int y = 10; y < 34; ++y)
        for (int x = 10; x < 59; ++x)
            ASSERT_TRUE(isTintGrey(glass().colorAtXY(x, y))) << x << ", " << y;
    // Highlights above, shading below, transparent corners.
    EXPECT_GT(glass().colorAtXY(34, 40).red, tintGrey / 255.0f);
    // Row 2 is near the bottom edge and row 40 near the top.
    EXPECT_LT(glass().colorAtXY(34, 2).red, tintGrey / 255.0f);
    EXPECT_EQ(glass().colorAtXY(0, 0).alpha, 0);
    EXPECT_EQ(glass().colorAtXY(68, 43).alpha, 0);
}

TEST_F(Balloon, SizesAreOneUnitTallerThanAsked)
{
    struct Row {
        const char* name;
        float w, h;
        int wantW, wantH;
    };
    // Only the height grows: 40 gives 41. The smallest row, 20 x 19, becomes 20 x 20, just room
    // for two 10 pixel corners each way.
    for (const Row& row : {Row{"body", 200, 40, 200, 41}, Row{"tallest body", 200, 1020, 200, 1021},
             Row{"head", 200, 150, 200, 151}, Row{"smallest", 20, 19, 20, 20}}) {
        SCOPED_TRACE(row.name);
        Image balloon = BalloonUtil::balloonWithSizeColor(makeSize(row.w, row.h), Color::redColor());
        EXPECT_EQ(balloon.pixelsWide(), row.wantW);
        EXPECT_EQ(balloon.pixelsHigh(), row.wantH);
    }
}

TEST_F(Balloon, AtTheGlassSizeEverySliceIsCopiedOneToOne)
{
    // 69 x (43 + 1): nothing stretches, so the balloon is the tinted glass.
    const Color sky{86 / 255.0f, 172 / 255.0f, 232 / 255.0f, 1};
    Image balloon = BalloonUtil::balloonWithSizeColor(makeSize(69, 43), sky);
    Image tinted = glass();
    // Works on the test's own copy. Grey 0.95 becomes the sky colour, darker greys move towards
    // black and lighter ones towards white.
    tinted.colorizeByMappingGrayToColorBlackMappingWhiteMapping(0.95f, sky, Color::blackColor(), Color::whiteColor());
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 69; ++x)
            ASSERT_EQ(balloon.colorAtXY(x, y), tinted.colorAtXY(x, y)) << x << ", " << y;
}

TEST_F(Balloon, SlicesLandWhereTheGridSays)
{
    Image balloon = BalloonUtil::balloonWithSizeColor(makeSize(200, 40), Color::whiteColor());
    Image tinted = glass();
    tinted.colorizeByMappingGrayToColorBlackMappingWhiteMapping(0.95f, Color::whiteColor(), Color::blackColor(), Color::whiteColor());
    // Corners are unscaled: the top ones start at y = 31 and come from glass row 34 up.
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            ASSERT_EQ(balloon.colorAtXY(x, y), tinted.colorAtXY(x, y)) << "bottom-left " << x << ", " << y;
            // The right corners start at 200 - 10 = 190 in the balloon and at 69 - 10 = 59 in the
            // glass.
            ASSERT_EQ(balloon.colorAtXY(190 + x, y), tinted.colorAtXY(59 + x, y)) << "bottom-right " << x << ", " << y;
            ASSERT_EQ(balloon.colorAtXY(x, 31 + y), tinted.colorAtXY(x, 34 + y)) << "top-left " << x << ", " << y;
            ASSERT_EQ(balloon.colorAtXY(190 + x, 31 + y), tinted.colorAtXY(59 + x, 34 + y)) << "top-right " << x << ", " << y;
        }
    }
}

TEST_F(Balloon, MiddleIsExactlyTheColourAndASecondColourIsNotTintedTwice)
{
    const Color first{226 / 255.0f, 62 / 255.0f, 72 / 255.0f, 1};
    const Color second{72 / 255.0f, 196 / 255.0f, 160 / 255.0f, 1};
    Image a = BalloonUtil::balloonWithSizeColor(makeSize(200, 40), first);
    // Drawn after the first on purpose: had the first call tinted the shared glass, this colour
    // would be mapped from an already tinted image.
    Image b = BalloonUtil::balloonWithSizeColor(makeSize(200, 40), second);
    // The middle slice covers (10, 10, 180, 21).
    for (auto [x, y] : {std::pair{10, 10}, {100, 20}, {189, 30}}) {
        // The first and last points are opposite corners of the middle slice: 10 + 180 - 1 = 189
        // and 10 + 21 - 1 = 30.
        EXPECT_EQ(a.colorAtXY(x, y), first) << x << ", " << y;
        EXPECT_EQ(b.colorAtXY(x, y), second) << x << ", " << y;
    }
    EXPECT_TRUE(isTintGrey(glass().colorAtXY(34, 20)));
    // Tall balloons keep the middle and edges seamless.
    Image tall = BalloonUtil::balloonWithSizeColor(makeSize(200, 1020), second);
    EXPECT_EQ(tall.colorAtXY(100, 500), second);
    // The balloon is 1021 high, so its top slices begin at row 1011. Row 1012 lies in the top
    // edge, and row 1020 is the last one, where the corner is transparent.
    EXPECT_EQ(tall.colorAtXY(100, 1012).alpha, 1);
    EXPECT_EQ(tall.colorAtXY(0, 1020).alpha, 0);
}

TEST_F(Balloon, SmallestSizeShowsOnlyTheFourCorners)
{
    Image balloon = BalloonUtil::balloonWithSizeColor(makeSize(20, 19), Color::whiteColor());
    Image tinted = glass();
    tinted.colorizeByMappingGrayToColorBlackMappingWhiteMapping(0.95f, Color::whiteColor(), Color::blackColor(), Color::whiteColor());
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Past the first 10 pixels the source jumps over the middle of the glass: x = 10 reads
            // column 59 and x = 19 reads column 68, the last.
            int gx = x < 10 ? x : 59 + (x - 10);
            int gy = y < 10 ? y : 34 + (y - 10);
            ASSERT_EQ(balloon.colorAtXY(x, y), tinted.colorAtXY(gx, gy)) << x << ", " << y;
        }
    }
}

}
