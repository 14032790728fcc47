#pragma once

#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Graphics.h"
#include "platform/Image.h"

// Adds one closed rectangle with each corner rounded as a quarter ellipse of
// radii (ovalWidth, ovalHeight) to the context's current path, traced
// counter-clockwise from the middle of the right edge. A zero radius adds a
// plain rectangle.
void addRoundedRectToPath(platform::GraphicsContext& context, platform::Rect rect, float ovalWidth, float ovalHeight);

// The small colour swatches of the colour menu.
class ColorCheckbox {
public:
    static platform::Color convertColorSpace(platform::Color color);
    // A rounded box filled with `color` and outlined in the same colour at 85 %
    // brightness. The outline follows the fill on purpose, so that every
    // swatch keeps an edge of its own colour: `frameColor`, which the colour
    // menu passes as grey, is taken and does not change the picture.
    static platform::Image roundedBoxSizeCurveFrameColor(platform::Color color, platform::Size size, float curve, platform::Color frameColor);
};
