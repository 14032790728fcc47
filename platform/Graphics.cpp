/*
 * Draws through a borrowed QPainter and keeps a stack of contexts whose top is the current one.
 * Path points are mapped to device space as they are added, so a later transform does not move
 * them; filling and stroking consume the path and paint it with the transform reset. Colours, line
 * width and the flipped flag live in a state saved and restored in step with the painter, while
 * the path lies outside it. Without a painter, drawing and transforms do nothing, but path and
 * state are still kept.
 */
#include "Graphics.h"

#include "internal/GraphicsContextImpl.h"
#include "internal/ImageAccess.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace platform {

static std::vector<GraphicsContext*>& contextStack()
{
    static std::vector<GraphicsContext*> stack;
    return stack;
}

void pushCurrentContext(GraphicsContext* context)
{
    contextStack().push_back(context);
}

void popCurrentContext(GraphicsContext* context)
{
    auto& stack = contextStack();
    // Normally the top; a context ended out of order is still taken out.
    auto it = std::find(stack.rbegin(), stack.rend(), context);
    // A reverse iterator's base() points one past its element, hence the step first. With A, B, C
    // stacked and B sought, it.base() is C and next(it).base() is B.
    if (it != stack.rend())
        stack.erase(std::next(it).base());
}

GraphicsContext* GraphicsContext::currentContext()
{
    auto& stack = contextStack();
    return stack.empty() ? nullptr : stack.back();
}

std::unique_ptr<GraphicsContext> makeGraphicsContext(QPainter* painter)
{
    auto impl = std::make_unique<GraphicsContext::Impl>();
    // An inactive painter is treated as none. The check is made only here, and the painter is not
    // owned, so it must stay active for as long as the context draws.
    impl->painter = painter && painter->isActive() ? painter : nullptr;
    return std::make_unique<GraphicsContext>(std::move(impl));
}

QPainter* qPainterOf(GraphicsContext& context)
{
    return context.impl().painter;
}

QPainter* currentQPainter()
{
    GraphicsContext* context = GraphicsContext::currentContext();
    return context ? qPainterOf(*context) : nullptr;
}

GraphicsContext::GraphicsContext(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

GraphicsContext::~GraphicsContext()
{
    // Takes the context off the stack if it is still there, so currentContext() does not return a
    // destroyed one; a context that was never pushed is simply not found.
    popCurrentContext(this);
}

void GraphicsContext::saveGraphicsState()
{
    m_impl->saved.push_back(m_impl->state);
    if (m_impl->painter)
        m_impl->painter->save();
}

void GraphicsContext::restoreGraphicsState()
{
    // An unbalanced restore is ignored rather than unwinding the painter's base.
    if (m_impl->saved.empty())
        return;
    m_impl->state = m_impl->saved.back();
    m_impl->saved.pop_back();
    if (m_impl->painter)
        m_impl->painter->restore();
}

void GraphicsContext::translate(float x, float y)
{
    if (m_impl->painter)
        m_impl->painter->translate(x, y);
}

void GraphicsContext::scale(float sx, float sy)
{
    if (m_impl->painter)
        m_impl->painter->scale(sx, sy);
}

void GraphicsContext::rotateByRadians(float radians)
{
    // Qt turns by degrees: pi / 2 becomes 90.
    if (m_impl->painter)
        m_impl->painter->rotate(double(radians) * 180.0 / std::numbers::pi);
}

void GraphicsContext::concat(const AffineTransform& t)
{
    // The final true combines with the present transform instead of replacing it; points go
    // through t first, then through what was there before.
    if (m_impl->painter)
        m_impl->painter->setWorldTransform(QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty), true);
}

AffineTransform GraphicsContext::currentTransformationMatrix() const
{
    if (!m_impl->painter)
        return AffineTransform::identity();
    QTransform t = m_impl->painter->worldTransform();
    return {float(t.m11()), float(t.m12()), float(t.m21()), float(t.m22()), float(t.dx()), float(t.dy())};
}

void GraphicsContext::clipToRect(Rect r)
{
    // Intersecting can only narrow the clip; restoring a saved state is the way to widen it again.
    if (m_impl->painter)
        m_impl->painter->setClipRect(QRectF(r.minX(), r.minY(), r.size.width, r.size.height), Qt::IntersectClip);
}

static int channel(float component)
{
    // Rounds to the nearest step and clamps: 0.5 gives 127.5 and so 128, while 1.2 gives 306 and
    // so 255.
    return std::clamp(int(std::lround(component * 255.0f)), 0, 255);
}

static QColor qColorFromRGBA(float r, float g, float b, float a)
{
    return QColor(channel(r), channel(g), channel(b), channel(a));
}

void GraphicsContext::fillRect(Rect r, Color c)
{
    if (!m_impl->painter || r.isEmpty())
        return;
    m_impl->painter->fillRect(QRectF(r.minX(), r.minY(), r.size.width, r.size.height),
        qColorFromRGBA(c.red, c.green, c.blue, c.alpha));
}

bool GraphicsContext::isFlipped() const
{
    return m_impl->state.flipped;
}

void GraphicsContext::setFlipped(bool flipped)
{
    // Only records the flag; the transform is not changed by it.
    m_impl->state.flipped = flipped;
}

static QPointF toDevice(const GraphicsContext::Impl& impl, float x, float y)
{
    return impl.painter ? impl.painter->worldTransform().map(QPointF(x, y)) : QPointF(x, y);
}

static QPointF toUser(const GraphicsContext::Impl& impl, QPointF device)
{
    if (!impl.painter)
        return device;
    bool invertible = false;
    QTransform inverse = impl.painter->worldTransform().inverted(&invertible);
    // A transform that cannot be inverted, such as a scale by zero, hands the device point back
    // unchanged.
    return invertible ? inverse.map(device) : device;
}

void GraphicsContext::beginPath()
{
    m_impl->path = QPainterPath();
}

void GraphicsContext::moveToPoint(float x, float y)
{
    m_impl->path.moveTo(toDevice(*m_impl, x, y));
}

void GraphicsContext::addLineToPoint(float x, float y)
{
    m_impl->path.lineTo(toDevice(*m_impl, x, y));
}

// Appends a circular arc in user space (centre, radius, start angle and signed
// sweep in radians) as cubic pieces of at most a quarter turn, each mapped to
// the device: an affine map carries a Bezier curve exactly.
static void appendArc(GraphicsContext::Impl& impl, QPointF centre, double radius, double start, double sweep)
{
    // The small subtraction keeps rounding from adding a piece: a quarter turn that comes out a
    // hair over 1 still counts as one. A half turn makes two.
    int pieces = std::max(1, int(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    double step = sweep / pieces;
    // The usual handle length for a circular arc, about 0.5523 of the radius for a quarter turn. A
    // negative sweep makes it negative, which points the handles the other way round.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    double angle = start;
    for (int i = 0; i < pieces; ++i) {
        double next = angle + step;
        QPointF p0 = centre + radius * QPointF(std::cos(angle), std::sin(angle));
        QPointF p3 = centre + radius * QPointF(std::cos(next), std::sin(next));
        QPointF c1 = p0 + k * radius * QPointF(-std::sin(angle), std::cos(angle));
        QPointF c2 = p3 - k * radius * QPointF(-std::sin(next), std::cos(next));
        impl.path.cubicTo(toDevice(impl, float(c1.x()), float(c1.y())), toDevice(impl, float(c2.x()), float(c2.y())),
            toDevice(impl, float(p3.x()), float(p3.y())));
        angle = next;
    }
}

// Rounds the corner at (x1, y1) between the current point and (x2, y2): a line to the first
// tangent point, then an arc to the second. The path ends at that second tangent point, not at
// (x2, y2). An empty path just starts at the corner.
void GraphicsContext::addArcToPoint(float x1, float y1, float x2, float y2, float radius)
{
    Impl& impl = *m_impl;
    if (impl.path.elementCount() == 0) {
        moveToPoint(x1, y1);
        return;
    }
    // The path holds device points, so the current one is brought back through the present
    // transform to be measured with the user-space arguments.
    QPointF p0 = toUser(impl, impl.path.currentPosition());
    QPointF p1(x1, y1);
    QPointF p2(x2, y2);
    QPointF d1 = p0 - p1;
    QPointF d2 = p2 - p1;
    double l1 = std::hypot(d1.x(), d1.y());
    double l2 = std::hypot(d2.x(), d2.y());
    double cross = d1.x() * d2.y() - d1.y() * d2.x();
    // Degenerate corners (no length, straight on, or no radius) leave a straight line to p1.
    if (l1 == 0 || l2 == 0 || radius <= 0 || std::abs(cross) < 1e-12 * l1 * l2) {
        addLineToPoint(x1, y1);
        return;
    }
    QPointF u1 = d1 / l1;
    QPointF u2 = d2 / l2;
    // The angle between the two sides at the corner. The clamp keeps a dot product rounded past 1
    // from making acos return NaN.
    double theta = std::acos(std::clamp(u1.x() * u2.x() + u1.y() * u2.y(), -1.0, 1.0));
    // At a right angle tan(theta / 2) is 1, so radius 10 puts the tangent points 10 from the
    // corner and the centre 10 / sin(45°), about 14.14, along the bisector.
    double tangentDistance = radius / std::tan(theta / 2);
    QPointF t1 = p1 + u1 * tangentDistance;
    QPointF t2 = p1 + u2 * tangentDistance;
    QPointF bisector = u1 + u2;
    bisector /= std::hypot(bisector.x(), bisector.y());
    QPointF centre = p1 + bisector * (radius / std::sin(theta / 2));
    impl.path.lineTo(toDevice(impl, float(t1.x()), float(t1.y())));
    // Both angles lie between -pi and pi, so their difference may go the long way: from 170° to
    // -170° is -340°, which the loops below turn into 20°.
    double start = std::atan2(t1.y() - centre.y(), t1.x() - centre.x());
    double end = std::atan2(t2.y() - centre.y(), t2.x() - centre.x());
    double sweep = end - start;
    // The short way round: the arc never turns more than half a circle.
    while (sweep > std::numbers::pi)
        sweep -= 2 * std::numbers::pi;
    while (sweep < -std::numbers::pi)
        sweep += 2 * std::numbers::pi;
    appendArc(impl, centre, radius, start, sweep);
}

void GraphicsContext::addRect(Rect r)
{
    // Each corner is mapped on its own, so under a rotation the outline becomes the turned
    // rectangle and not its bounding box.
    moveToPoint(r.minX(), r.minY());
    addLineToPoint(r.maxX(), r.minY());
    addLineToPoint(r.maxX(), r.maxY());
    addLineToPoint(r.minX(), r.maxY());
    closePath();
}

void GraphicsContext::closePath()
{
    if (m_impl->path.elementCount() > 0)
        m_impl->path.closeSubpath();
}

bool GraphicsContext::isPathEmpty() const
{
    // A lone moveToPoint already counts as an element here, whereas fillPath() and strokePath()
    // find nothing to paint in it.
    return m_impl->path.elementCount() == 0;
}

void GraphicsContext::fillPath()
{
    // The path is taken out before the checks, so it is used up even when nothing can be painted.
    QPainterPath path = std::exchange(m_impl->path, QPainterPath());
    QPainter* painter = m_impl->painter;
    if (!painter || path.isEmpty())
        return;
    // With the winding rule, overlapping parts that run in the same direction fill solid instead
    // of cancelling into a hole.
    path.setFillRule(Qt::WindingFill);
    painter->save();
    // The points are device coordinates already; the painter's transform would otherwise be
    // applied a second time.
    painter->resetTransform();
    painter->fillPath(path, m_impl->state.fill);
    painter->restore();
}

void GraphicsContext::strokePath()
{
    QPainterPath path = std::exchange(m_impl->path, QPainterPath());
    QPainter* painter = m_impl->painter;
    if (!painter || path.isEmpty())
        return;
    // The path is already in device space; the width is in today's user units.
    double unit = std::sqrt(std::abs(painter->worldTransform().determinant()));
    // The determinant is the area scale, so its root is an average length scale: scaling by 2 both
    // ways gives 4, unit 2, and a width of 1.5 becomes 3. Scaling by 4 and 1 also gives 2 in every
    // direction. Qt draws a zero width as a one-pixel line.
    QPen pen(m_impl->state.stroke, m_impl->state.lineWidth * unit, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter->save();
    painter->resetTransform();
    painter->strokePath(path, pen);
    painter->restore();
}

void GraphicsContext::setRGBFillColor(float r, float g, float b, float a)
{
    m_impl->state.fill = qColorFromRGBA(r, g, b, a);
}

void GraphicsContext::setRGBStrokeColor(float r, float g, float b, float a)
{
    m_impl->state.stroke = qColorFromRGBA(r, g, b, a);
}

void GraphicsContext::setLineWidth(float width)
{
    m_impl->state.lineWidth = width;
}

}
