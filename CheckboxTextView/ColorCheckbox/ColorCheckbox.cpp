#include "ColorCheckbox.h"

using platform::Color;
using platform::GraphicsContext;
using platform::Image;
using platform::Rect;
using platform::Size;

void addRoundedRectToPath(GraphicsContext& context, Rect rect, float ovalWidth, float ovalHeight)
{
    if (ovalWidth == 0 || ovalHeight == 0) {
        context.addRect(rect);
        return;
    }
    // In a space scaled by the radii every corner is an arc of radius 1;
    // points enter the path already transformed, so it outlives the restore.
    context.saveGraphicsState();
    context.translate(rect.minX(), rect.minY());
    context.scale(ovalWidth, ovalHeight);
    float fw = rect.size.width / ovalWidth;
    float fh = rect.size.height / ovalHeight;
    context.moveToPoint(fw, fh / 2);
    context.addArcToPoint(fw, fh, fw / 2, fh, 1);
    context.addArcToPoint(0, fh, 0, fh / 2, 1);
    context.addArcToPoint(0, 0, fw / 2, 0, 1);
    context.addArcToPoint(fw, 0, fw, fh / 2, 1);
    context.closePath();
    context.restoreGraphicsState();
}

Color ColorCheckbox::convertColorSpace(Color color)
{
    return color.colorUsingCalibratedRGB();
}

// How much darker than the fill the outline is.
static constexpr double outlineShade = 0.85;
static constexpr float outlineWidth = 2;

Image ColorCheckbox::roundedBoxSizeCurveFrameColor(Color color, Size size, float curve, Color frameColor)
{
    (void)frameColor;
    Color c = convertColorSpace(color);
    Image image(size);
    image.lockFocus();
    GraphicsContext* context = GraphicsContext::currentContext();
    if (context) {
        context->setRGBStrokeColor(float(outlineShade * c.red), float(outlineShade * c.green), float(outlineShade * c.blue), c.alpha);
        context->setLineWidth(outlineWidth);
        context->setRGBFillColor(c.red, c.green, c.blue, c.alpha);
        context->beginPath();
        addRoundedRectToPath(*context, platform::makeRect(0, 0, size.width, size.height), curve, curve);
        context->fillPath();
        // Half a unit in, so the outer half of the line is cut off at the edge.
        addRoundedRectToPath(*context, platform::makeRect(0.5f, 0.5f, size.width - 1, size.height - 1), curve, curve);
        context->strokePath();
    }
    image.unlockFocus();
    return image;
}
