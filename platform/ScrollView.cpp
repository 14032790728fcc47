/*
 * Scrolling comes down to one number, the offset from the document's top, from which the document
 * view's origin follows: an offset of 40 puts it at y = -40 inside the clip view. A new frame,
 * document or scroller setting goes through tile, which lays out the children and scrolls again so
 * that the offset fits the new sizes. The wheel, the track and the knob end in scrollToY. The
 * scroller stores no position and works its knob out from the owner when asked.
 */
#include "ScrollView.h"

#include "Application.h"
#include "Color.h"
#include "Event.h"
#include "Graphics.h"

#include <algorithm>

namespace platform {

namespace {

constexpr float minimumKnobLength = 16;
constexpr float knobInset = 2;
// How long a drag of the knob waits for the button's release.
constexpr double knobTrackingSeconds = 30;
const Color trackColor{0.93f, 0.93f, 0.93f, 1};
const Color knobColor{0.6f, 0.6f, 0.6f, 1};
const Color contentBackground = Color::whiteColor();

}

ScrollView::ScrollView(Rect frame)
    : View(frame)
{
    // The plain pointer is taken before the move, which leaves the unique_ptr empty.
    auto clip = std::make_unique<ClipView>(makeRect(0, 0, frame.size.width, frame.size.height));
    m_clip = clip.get();
    addSubview(std::move(clip));
    auto scroller = std::make_unique<Scroller>(*this);
    m_scroller = scroller.get();
    m_scroller->setHidden(true);
    addSubview(std::move(scroller));
    tile();
}

ScrollView::~ScrollView() = default;

View* ScrollView::documentView() const
{
    return m_clip->subviews().empty() ? nullptr : m_clip->subviews().front().get();
}

void ScrollView::setDocumentView(std::unique_ptr<View> view)
{
    // The old document leaves first: documentView answers the clip's first subview, so with two of
    // them it could name the wrong one.
    if (View* old = documentView())
        old->removeFromSuperview();
    m_offset = 0;
    if (view)
        m_clip->addSubview(std::move(view));
    tile();
}

void ScrollView::setHasVerticalScroller(bool has)
{
    m_hasVerticalScroller = has;
    m_scroller->setHidden(!has);
    tile();
}

Size ScrollView::contentSize() const
{
    Size size = frame().size;
    // A frame 200 wide leaves 189 for the content; one narrower than the scroller leaves 0 rather
    // than a negative width.
    if (m_hasVerticalScroller)
        size.width = std::max(0.0f, size.width - scrollerWidth);
    return size;
}

void ScrollView::setFrame(Rect r)
{
    View::setFrame(r);
    tile();
}

void ScrollView::tile()
{
    if (!m_clip || !m_scroller)
        return;
    Size content = contentSize();
    m_clip->setFrame(makeRect(0, 0, content.width, content.height));
    m_scroller->setFrame(makeRect(content.width, 0, scrollerWidth, frame().size.height));
    if (View* document = documentView()) {
        Rect f = document->frame();
        if (f.size.width != content.width)
            document->setFrameSize({content.width, f.size.height});
    }
    // Same offset, new limits: a document 500 high scrolls to 300 at most when 200 of it shows but
    // to 100 when 400 does, so an offset of 250 becomes 100 as the view grows.
    scrollToY(m_offset);
}

float ScrollView::maximumScrollOffset() const
{
    View* document = documentView();
    if (!document)
        return 0;
    // Not below 0 for a short document, since std::clamp in scrollToY needs its upper bound no
    // lower than its lower one.
    return std::max(0.0f, document->frame().size.height - contentSize().height);
}

void ScrollView::scrollToY(float y)
{
    m_offset = std::clamp(y, 0.0f, maximumScrollOffset());
    if (View* document = documentView()) {
        Point origin{0, -m_offset};
        if (document->frame().origin != origin)
            document->setFrameOrigin(origin);
    }
    setNeedsDisplay();
}

Rect ScrollView::documentVisibleRect() const
{
    Size content = contentSize();
    return makeRect(0, m_offset, content.width, content.height);
}

void ScrollView::scrollRectToVisible(Rect r)
{
    // A document that moved on its own (it grew, or someone set its origin)
    // is taken back to where the scroll position says.
    scrollToY(m_offset);
    // With 200 showing from offset 100, a rectangle from 310 to 330 scrolls to 330 - 200 = 130,
    // one from 80 to 90 scrolls to 80, and one between 100 and 300 moves nothing.
    Rect visible = documentVisibleRect();
    if (r.size.height >= visible.size.height || r.minY() < visible.minY())
        scrollToY(r.minY());
    else if (r.maxY() > visible.maxY())
        scrollToY(r.maxY() - visible.size.height);
}

void ScrollView::scrollWheel(const Event& event)
{
    scrollToY(m_offset - event.deltaY * lineScroll);
}

void ScrollView::drawRect(Rect)
{
    // The corner under a short document shows white like the document itself
    // rather than whatever lies behind the view.
    if (GraphicsContext* context = GraphicsContext::currentContext())
        context->fillRect(bounds(), contentBackground);
}

Scroller::Scroller(ScrollView& owner)
    : View(Rect{})
    , m_owner(owner)
{
}

// A scroller 200 high has a track of 196. With 200 of 800 showing the knob is 196 * 200 / 800 = 49
// long and can travel 147; at offset 300 of 600 its top is 2 + 73.5 = 75.5.
Rect Scroller::knobRect() const
{
    View* document = m_owner.documentView();
    float visible = m_owner.contentSize().height;
    float total = document ? document->frame().size.height : 0;
    if (total <= visible || visible <= 0)
        return {};
    float track = frame().size.height - 2 * knobInset;
    float length = std::max(minimumKnobLength, track * visible / total);
    float travel = track - length;
    float maxOffset = m_owner.maximumScrollOffset();
    float top = knobInset + (maxOffset > 0 ? travel * m_owner.scrollOffset() / maxOffset : 0);
    return makeRect(knobInset, top, frame().size.width - 2 * knobInset, length);
}

void Scroller::drawRect(Rect)
{
    GraphicsContext* context = GraphicsContext::currentContext();
    if (!context)
        return;
    context->fillRect(bounds(), trackColor);
    Rect knob = knobRect();
    if (knob.isEmpty())
        return;
    float radius = knob.size.width / 2;
    context->setRGBFillColor(knobColor.red, knobColor.green, knobColor.blue, knobColor.alpha);
    context->beginPath();
    context->moveToPoint(knob.minX() + radius, knob.minY());
    context->addArcToPoint(knob.maxX(), knob.minY(), knob.maxX(), knob.maxY(), radius);
    context->addArcToPoint(knob.maxX(), knob.maxY(), knob.minX(), knob.maxY(), radius);
    context->addArcToPoint(knob.minX(), knob.maxY(), knob.minX(), knob.minY(), radius);
    context->addArcToPoint(knob.minX(), knob.minY(), knob.maxX(), knob.minY(), radius);
    context->closePath();
    context->fillPath();
}

void Scroller::mouseDown(const Event& event)
{
    Point p = convertPointFromWindow(event.locationInWindow);
    Rect knob = knobRect();
    if (knob.isEmpty())
        return;
    if (p.y >= knob.minY() && p.y < knob.maxY()) {
        // The distance from the knob's top to the press is kept through the drag, or the knob
        // would jump to bring its top under the pointer.
        trackKnob(p.y - knob.minY());
        return;
    }
    // A press on the track pages towards it.
    float page = std::max(ScrollView::lineScroll, m_owner.contentSize().height - ScrollView::lineScroll);
    // A page is the visible height less one line, which keeps that line in view: 200 showing pages
    // by 184.
    m_owner.scrollToY(m_owner.scrollOffset() + (p.y < knob.minY() ? -page : page));
}

// Runs an event loop of its own, so mouseDown returns only once the button is up or the deadline,
// counted from the press, has passed.
void Scroller::trackKnob(float grabOffset)
{
    if (!Application::exists())
        return;
    Application& app = Application::shared();
    EventMask mask = eventMaskFromType(EventType::LeftMouseDragged) | eventMaskFromType(EventType::LeftMouseUp);
    Date deadline = app.mainRunLoop().now() + knobTrackingSeconds;
    while (auto next = app.nextEventMatchingMaskUntilDateInModeDequeue(mask, deadline, RunLoopMode::EventTracking, true)) {
        Rect knob = knobRect();
        float travel = frame().size.height - 2 * knobInset - knob.size.height;
        // The reverse of knobRect: with a travel of 147 and a maximum offset of 600, y = 73.5
        // gives 300. A pointer beyond either end is caught by the clamp in scrollToY.
        float y = convertPointFromWindow(next->locationInWindow).y - grabOffset - knobInset;
        if (travel > 0)
            m_owner.scrollToY(m_owner.maximumScrollOffset() * y / travel);
        // Checked after scrolling, so the place of the release counts too.
        if (next->type == EventType::LeftMouseUp)
            break;
    }
}

}
