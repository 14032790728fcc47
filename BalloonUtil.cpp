#include "BalloonUtil.h"

#include "platform/Resources.h"

#include <algorithm>
#include <vector>

using platform::Color;
using platform::Image;
using platform::Rect;
using platform::Size;
using platform::makeRect;

// The glass is a 3 x 3 grid: 10-unit borders around a 49 x 24 middle.
static constexpr float border = 10;
static constexpr float glassMiddleWidth = 49;
static constexpr float glassMiddleHeight = 24;
// The grey level in the glass that takes the balloon's colour.
static constexpr float tintLevel = 0.95f;

// Balloons lately drawn, the latest first: a thousand notes in a dozen colours
// share a dozen balloons' pixels (an image's copies share them until one is
// drawn into) instead of holding one each.
static constexpr std::size_t keptBalloons = 16;

namespace {

struct KeptBalloon {
    Size size;
    Color color;
    Image image;
};

}

static std::vector<KeptBalloon>& keptBalloonStorage()
{
    static std::vector<KeptBalloon> kept;
    return kept;
}

static Image& glassStorage()
{
    static Image glass;
    return glass;
}

void BalloonUtil::initialize()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (auto path = platform::pathForResourceOfType("balloonGlass", "tif"))
        glassStorage() = Image::imageWithContentsOfFile(*path);
    else
        platform::warnMissingResource("balloonGlass", "tif");
}

const Image& BalloonUtil::balloonGlass()
{
    initialize();
    return glassStorage();
}

namespace {

struct Slice {
    Rect from;
    Rect to;
};

}

Image BalloonUtil::balloonWithSizeColor(Size size, Color color)
{
    std::vector<KeptBalloon>& kept = keptBalloonStorage();
    auto found = std::find_if(kept.begin(), kept.end(), [&](const KeptBalloon& k) { return k.size == size && k.color == color; });
    if (found != kept.end()) {
        std::rotate(kept.begin(), found, found + 1);
        return kept.front().image;
    }
    Image made = drawBalloon(size, color);
    if (!made.isValid())
        return made;
    if (kept.size() == keptBalloons)
        kept.pop_back();
    kept.insert(kept.begin(), {size, color, made});
    return made;
}

Image BalloonUtil::drawBalloon(Size size, Color color)
{
    const Image& glass = balloonGlass();
    // One unit taller than asked.
    float w = size.width;
    float h = size.height + 1;
    Image result(platform::makeSize(w, h));
    if (!glass.isValid())
        return result;

    // A copy, so the loaded glass stays grey. Drawing straight from the
    // tinted copy gives the pixels a TIFF round trip would.
    Image tinted = glass;
    tinted.colorizeByMappingGrayToColorBlackMappingWhiteMapping(tintLevel, color, Color::blackColor(), Color::whiteColor());

    const float right = border + glassMiddleWidth;
    const float top = border + glassMiddleHeight;
    const float stretchW = w - 2 * border;
    const float stretchH = h - 2 * border;
    const Slice slices[] = {
        {makeRect(0, 0, border, border), makeRect(0, 0, border, border)},
        {makeRect(right, 0, border, border), makeRect(w - border, 0, border, border)},
        {makeRect(0, top, border, border), makeRect(0, h - border, border, border)},
        {makeRect(right, top, border, border), makeRect(w - border, h - border, border, border)},
        {makeRect(border, 0, glassMiddleWidth, border), makeRect(border, 0, stretchW, border)},
        {makeRect(border, top, glassMiddleWidth, border), makeRect(border, h - border, stretchW, border)},
        {makeRect(0, border, border, glassMiddleHeight), makeRect(0, border, border, stretchH)},
        {makeRect(right, border, border, glassMiddleHeight), makeRect(w - border, border, border, stretchH)},
        {makeRect(border, border, glassMiddleWidth, glassMiddleHeight), makeRect(border, border, stretchW, stretchH)},
    };
    result.lockFocus();
    for (const Slice& slice : slices)
        tinted.drawInRectFromRectOperationFraction(slice.to, slice.from, platform::CompositingOperation::SourceOver, 1.0f);
    result.unlockFocus();
    return result;
}
