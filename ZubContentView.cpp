#include "ZubContentView.h"

#include "AppController.h"
#include "BalloonUtil.h"
#include "ScreenUtil.h"

#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/Menu.h"
#include "platform/RunLoop.h"
#include "platform/SystemServices.h"
#include "platform/TextView.h"

#include <optional>

namespace {

// Fixed on purpose: a press counts as the second of a double click when it
// comes this soon after the first click's release, whatever the desktop says.
constexpr double doubleClickInterval = 0.7;
// Holding the button still ends the tracking after this long; so does a wait
// for an event that long.
constexpr double trackingTimeout = 30;
// A release further than this from the press on either axis is a drag.
constexpr float clickSlop = 4;
// Where the field's top-left corner shows on the body.
constexpr float textInset = 10;

platform::Date now()
{
    return platform::RunLoop::main().now();
}

platform::Point mouseLocation()
{
    return platform::Application::shared().mouseLocation();
}

}

ZubContentView::ZubContentView(platform::Rect frame)
    : platform::View(frame)
{
}

ZubContentView::~ZubContentView() = default;

ZubWindow* ZubContentView::zubWindow() const
{
    return dynamic_cast<ZubWindow*>(window());
}

void ZubContentView::updateBgImage()
{
    ZubWindow* w = zubWindow();
    platform::Color color = w ? w->color() : platform::Color::lightGrayColor();
    m_bgImage = BalloonUtil::balloonWithSizeColor(frame().size, color);
    setNeedsDisplay();
}

void ZubContentView::drawRect(platform::Rect)
{
    // The balloon is one unit taller than the view: its bottom edge goes on
    // the view's bottom edge and the spare row is clipped at the top.
    if (m_bgImage.isValid())
        m_bgImage.compositeToPointOperation({0, frame().size.height}, platform::CompositingOperation::SourceOver);

    ZubWindow* w = zubWindow();
    if (!w || w->hideText())
        return;
    platform::TextView* field = w->field();
    platform::GraphicsContext* context = platform::GraphicsContext::currentContext();
    if (!field || !context)
        return;
    // The field is no subview of ours: its text shows once, drawn from here.
    context->saveGraphicsState();
    context->translate(textInset, textInset);
    field->drawRect(field->bounds());
    context->restoreGraphicsState();
}

bool ZubContentView::isShiftOnly(std::uint32_t modifiers)
{
    return (modifiers | platform::alphaLock) == (platform::shiftKey | platform::alphaLock);
}

bool ZubContentView::isDoubleClickOn(const ZubWindow& window) const
{
    AppController* delegate = AppController::shared();
    if (!delegate)
        return false;
    std::optional<platform::Date> clicked = delegate->clickedDate();
    return clicked && delegate->clickedWindow() == &window && now() - *clicked < doubleClickInterval;
}

void ZubContentView::mouseDown(const platform::Event& event)
{
    ZubWindow* w = zubWindow();
    if (!w)
        return;
    AppController* delegate = AppController::shared();
    if (delegate)
        delegate->textDidEndEditing();
    w->lastParent()->orderFrontChildren();

    if (isShiftOnly(platform::GetCurrentKeyModifiers())) {
        w->deleteWindow();
        return;
    }
    if (isDoubleClickOn(*w)) {
        delegate->setClickedDateAndWindow(std::nullopt, w);
        w->doubleClick();
        return;
    }
    // The limit runs from the first click's release, so the date is taken
    // after the tracking.
    if (trackPressAndClassifyRelease(*w, event) && delegate)
        delegate->setClickedDateAndWindow(now(), w);
}

bool ZubContentView::trackPressAndClassifyRelease(ZubWindow& tracked, const platform::Event& press)
{
    dragUntilRelease(tracked, press.locationInWindow);
    return classifyRelease(tracked, press.locationOnScreen);
}

void ZubContentView::dragUntilRelease(ZubWindow& tracked, platform::Point grab)
{
    platform::Application& app = platform::Application::shared();
    platform::Date deadline = now() + trackingTimeout;
    for (;;) {
        if (!(deadline > now()))
            return;
        // Every event is taken and used up here: no timer of the default
        // mode fires meanwhile, so all falling pauses for the drag.
        std::optional<platform::Event> event = app.nextEventMatchingMaskUntilDateInModeDequeue(
            platform::AnyEventMask, now() + trackingTimeout, platform::RunLoopMode::EventTracking, true);
        if (!event)
            return;
        platform::Rect f = tracked.frame();
        platform::Rect aligned = ScreenUtil::alignPointToMouseInRect(grab, f);
        tracked.moveXAndY(aligned.origin.x - f.origin.x, aligned.origin.y - f.origin.y);
        if (event->type == platform::EventType::LeftMouseUp)
            return;
    }
}

bool ZubContentView::classifyRelease(ZubWindow& tracked, platform::Point pressPoint)
{
    AppController* delegate = AppController::shared();
    platform::Point releasePoint = mouseLocation();
    // Horizontal first, then vertical: a small move still re-links and drops
    // the window once per axis on which it moved at all.
    const float press[2] = {pressPoint.x, pressPoint.y};
    const float release[2] = {releasePoint.x, releasePoint.y};
    for (int axis = 0; axis < 2; ++axis) {
        if (press[axis] != release[axis] && delegate) {
            delegate->updateFamilyFor(&tracked);
            delegate->fall(&tracked);
        }
        float moved = press[axis] - release[axis];
        if (moved > clickSlop || moved < -clickSlop)
            return false;
    }
    return true;
}

platform::Menu* ZubContentView::menuForEvent(const platform::Event&)
{
    AppController* delegate = AppController::shared();
    return delegate ? delegate->colorMenuFor(zubWindow()) : nullptr;
}
