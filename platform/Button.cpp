/*
 * Draws a push button and turns a mouse press into at most one run of its action. mouseDown keeps
 * control for the whole press: it lights the button, pulls drag and release events from the
 * application in the event-tracking mode, and calls performClick at the end if the pointer counts
 * as inside. The highlight state set on the way decides which bezel colour and image drawRect
 * shows, and the setters ask for a redraw.
 */
#include "Button.h"

#include "Application.h"
#include "Graphics.h"
#include "Window.h"
#include "internal/ImageAccess.h"

#include <QPainter>

#include <cmath>

namespace platform {

namespace {

// How long a press waits for the button's release.
constexpr double pressTrackingSeconds = 30;
// A pressed image is darkened this much where it is opaque.
constexpr float pressedDarkening = 0.3f;
const Color bezelColor{0.95f, 0.95f, 0.95f, 1};
const Color bezelEdgeColor{0.55f, 0.55f, 0.55f, 1};
const Color pressedBezelColor{0.8f, 0.8f, 0.8f, 1};

}

Button::Button(Rect frame)
    : View(frame)
{
}

void Button::setImage(Image image)
{
    m_image = std::move(image);
    // The darkened copy belongs to the old image; emptying it makes pressedImage build a new one
    // at the next press.
    m_pressedImage = Image();
    setNeedsDisplay();
}

void Button::setBordered(bool bordered)
{
    m_bordered = bordered;
    setNeedsDisplay();
}

void Button::highlight(bool on)
{
    if (on == m_highlighted)
        return;
    m_highlighted = on;
    setNeedsDisplay();
}

void Button::performClick()
{
    // The action may replace the action itself (or more): run a copy.
    if (auto action = m_action)
        action(*this);
}

bool Button::containsWindowPoint(Point p) const
{
    return pointInRect(convertPointFromWindow(p), bounds());
}

void Button::mouseDown(const Event& event)
{
    highlight(true);
    // Draws the lit state now, before the tracking loop starts waiting.
    if (Window* w = window())
        w->display();
    bool inside = true;
    if (Application::exists()) {
        Application& app = Application::shared();
        EventMask mask = eventMaskFromType(EventType::LeftMouseDragged) | eventMaskFromType(EventType::LeftMouseUp);
        // Fixed once for the whole press, so dragging does not extend it.
        Date deadline = app.mainRunLoop().now() + pressTrackingSeconds;
        // With an application, an event must confirm the place: a wait that ends without one runs
        // no action. Without an application the press counts as a click at once.
        inside = false;
        while (auto next = app.nextEventMatchingMaskUntilDateInModeDequeue(mask, deadline, RunLoopMode::EventTracking, true)) {
            inside = containsWindowPoint(next->locationInWindow);
            highlight(inside);
            if (next->type == EventType::LeftMouseUp)
                break;
        }
    }
    (void)event;
    // Unlit before the action runs, and the button is not touched after it.
    highlight(false);
    if (inside)
        performClick();
}

const Image& Button::pressedImage()
{
    if (!m_pressedImage.isValid() && m_image.isValid()) {
        m_pressedImage = imageWithEachRepresentation(m_image, [](const QImage& image) {
            QImage pixels = image.copy();
            QPainter painter(&pixels);
            // SourceAtop keeps the image's own alpha: an opaque channel of 200 becomes 140, and
            // transparent pixels stay transparent.
            painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            painter.fillRect(QRectF(QPointF(), pixels.deviceIndependentSize()), QColor::fromRgbF(0, 0, 0, pressedDarkening));
            painter.end();
            return pixels;
        });
    }
    return m_pressedImage;
}

void Button::drawRect(Rect)
{
    GraphicsContext* context = GraphicsContext::currentContext();
    if (!context)
        return;
    Rect b = bounds();
    if (m_bordered) {
        context->fillRect(b, bezelEdgeColor);
        context->fillRect(makeRect(1, 1, b.size.width - 2, b.size.height - 2), m_highlighted ? pressedBezelColor : bezelColor);
    }
    const Image& shown = (m_highlighted && m_type == ButtonType::MomentaryLight) ? pressedImage() : m_image;
    if (!shown.isValid())
        return;
    Size s = shown.size();
    // Whole units keep the image's pixels sharp.
    Rect at = makeRect(std::round((b.size.width - s.width) / 2), std::round((b.size.height - s.height) / 2), s.width, s.height);
    // Not flipped, so the image's y-up axis runs along ours and it shows upright.
    shown.drawInRectFromRectOperationFraction(at, {}, CompositingOperation::SourceOver, 1);
}

}
