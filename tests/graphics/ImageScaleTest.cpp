// Images at more than one pixel per point: drawing in points onto finer
// pixels, representations read from files beside each other, and which one
// is drawn where.

#include "platform/Graphics.h"
#include "platform/Image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using platform::Color;
using platform::CompositingOperation;
using platform::GraphicsContext;
using platform::Image;
using platform::makePoint;
using platform::makeRect;
using platform::makeSize;

const Color red{1, 0, 0, 1};
const Color blue{0, 0, 1, 1};
const Color clear{0, 0, 0, 0};

Image filled(float width, float height, float scale, Color left, Color right)
{
    Image image(makeSize(width, height), scale);
    image.lockFocus();
    GraphicsContext::currentContext()->fillRect(makeRect(0, 0, width / 2, height), left);
    GraphicsContext::currentContext()->fillRect(makeRect(width / 2, 0, width / 2, height), right);
    image.unlockFocus();
    return image;
}

TEST(ImageScale, AnImageHasItsScalesPixelsAndIsDrawnIntoInPoints)
{
    struct Row {
        float width, height, scale;
        int pixelsWide, pixelsHigh;
    };
    const Row rows[] = {
        {10, 4, 1, 10, 4},
        {10, 4, 2, 20, 8},
        {200, 50, 1.5f, 300, 75},
        {3, 3, 1.5f, 5, 5}, // 4.5 pixels round up
        {200.00001f, 40, 1.5f, 300, 60}, // float noise does not add a pixel
    };
    for (const Row& r : rows) {
        Image image(makeSize(r.width, r.height), r.scale);
        EXPECT_EQ(image.pixelsWide(), r.pixelsWide) << r.width << " at " << r.scale;
        EXPECT_EQ(image.pixelsHigh(), r.pixelsHigh) << r.width << " at " << r.scale;
        EXPECT_EQ(image.scale(), r.scale);
        EXPECT_EQ(image.size(), makeSize(r.width, r.height)) << "the size stays in points";
    }
    // One point of red at scale 2 is two pixels each way.
    Image image(makeSize(4, 4), 2);
    image.lockFocus();
    GraphicsContext::currentContext()->fillRect(makeRect(0, 0, 1, 1), red);
    image.unlockFocus();
    EXPECT_EQ(image.colorAtXY(1, 1), red);
    EXPECT_EQ(image.colorAtXY(2, 0), clear);
    EXPECT_EQ(image.colorAtXY(0, 2), clear);
}

class ImageFilesAtScales : public ::testing::Test {
protected:
    ImageFilesAtScales()
        : dir(std::filesystem::temp_directory_path() / ("zub-image-scale-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(dir);
        // The 1x picture red, the 2x one blue, so that the drawn one shows.
        EXPECT_TRUE(filled(2, 2, 1, red, red).writeToFile(dir / "pic.png"));
        EXPECT_TRUE(filled(2, 2, 2, blue, blue).writeToFile(dir / "pic@2x.png"));
        EXPECT_TRUE(filled(2, 2, 1, red, red).writeToFile(dir / "alone.png"));
    }
    ~ImageFilesAtScales() override { std::filesystem::remove_all(dir); }

    // The colour an image shows in the middle of a target of `scale`.
    static Color drawnAt(const Image& image, float scale)
    {
        Image target(makeSize(2, 2), scale);
        target.lockFocus();
        image.compositeToPointOperation(makePoint(0, 0), CompositingOperation::Copy);
        target.unlockFocus();
        return target.colorAtXY(target.pixelsWide() / 2, target.pixelsHigh() / 2);
    }

    std::filesystem::path dir;
};

TEST_F(ImageFilesAtScales, TheRepresentationNearestAtOrAboveTheTargetsScaleIsDrawn)
{
    const Image pic = Image::imageWithContentsOfFile(dir / "pic.png");
    ASSERT_TRUE(pic.isValid());
    EXPECT_EQ(pic.representationScales(), (std::vector<float>{1, 2}));
    EXPECT_EQ(pic.size(), makeSize(2, 2));
    EXPECT_EQ(pic.pixelsWide(), 2) << "the first representation is the 1x file";
    struct Row {
        float scale;
        Color shown;
    };
    const Row rows[] = {{1, red}, {1.25f, blue}, {1.5f, blue}, {2, blue}, {3, blue}};
    for (const Row& r : rows)
        EXPECT_EQ(drawnAt(pic, r.scale), r.shown) << "at " << r.scale;

    const Image alone = Image::imageWithContentsOfFile(dir / "alone.png");
    EXPECT_EQ(alone.representationScales(), (std::vector<float>{1}));
    EXPECT_EQ(drawnAt(alone, 2), red) << "without a finer one, the only one, enlarged";
}

TEST_F(ImageFilesAtScales, ColouringAndDrawingOverRegionsTakeEveryRepresentationInPoints)
{
    Image pic = Image::imageWithContentsOfFile(dir / "pic.png");
    pic.colorizeByMappingGrayToColorBlackMappingWhiteMapping(0.5f, Color{0, 1, 0, 1}, Color::blackColor(),
        Color::whiteColor());
    // The blue 2x picture's dark grey level maps toward the green.
    const Color coloured = drawnAt(pic, 2);
    EXPECT_GT(coloured.green, 0.1f) << "the 2x one is coloured too";
    EXPECT_EQ(coloured.blue, 0);

    // A region given in points is the same part of every representation.
    const Image halves = filled(4, 2, 2, red, blue);
    Image target(makeSize(2, 2), 2);
    target.lockFocus();
    halves.drawInRectFromRectOperationFraction(makeRect(0, 0, 2, 2), makeRect(2, 0, 2, 2), CompositingOperation::Copy, 1);
    target.unlockFocus();
    for (int x = 0; x < target.pixelsWide(); ++x)
        EXPECT_EQ(target.colorAtXY(x, 1), blue) << x << ": only the right half";
}

}
