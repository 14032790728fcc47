#include "HeadView.h"

#include "platform/Graphics.h"

namespace {

// A margin so the placeholder reads as a patch rather than a box.
constexpr float faceInset = 4;

}

HeadView::HeadView(platform::Rect frame)
    : platform::View(frame)
{
}

void HeadView::drawRect(platform::Rect)
{
    platform::GraphicsContext* context = platform::GraphicsContext::currentContext();
    auto* owner = dynamic_cast<ZubWindow*>(window());
    if (!context || !owner)
        return;
    platform::Rect b = bounds();
    context->fillRect(platform::makeRect(faceInset, faceInset, b.size.width - 2 * faceInset, b.size.height - 2 * faceInset),
                      owner->color());
}

void HeadView::updateBgImage()
{
    setNeedsDisplay();
}
