#pragma once

// The current drawing context. Views draw through it in drawRect; images
// become it in lockFocus. Besides transforms and clipping it carries the 2-D
// path drawing of the swatches: one current path, fill and stroke colours and
// a line width.

#include "AffineTransform.h"
#include "Color.h"
#include "Geometry.h"

#include <memory>

namespace platform {

class GraphicsContext {
public:
    static GraphicsContext* currentContext();
    // Saves transform, clip, colours, line width and flippedness; the path is
    // not part of the state and survives a restore.
    void saveGraphicsState();
    void restoreGraphicsState();
    void translate(float x, float y);
    void scale(float sx, float sy);
    void rotateByRadians(float radians);
    void concat(const AffineTransform&);
    // User space to device pixels (top-left origin, y down).
    AffineTransform currentTransformationMatrix() const;
    void clipToRect(Rect);
    // Composited source-over.
    void fillRect(Rect, Color);
    // Whether the current coordinates have y downwards (inside a flipped view).
    bool isFlipped() const;
    void setFlipped(bool);

    // Path drawing. Points enter the path through the transform in force when
    // they are added; filling and stroking consume the path.
    void beginPath();
    void moveToPoint(float x, float y);
    void addLineToPoint(float x, float y);
    // A straight piece to the arc's start, then an arc of `radius` tangent to
    // the lines current point -> (x1, y1) and (x1, y1) -> (x2, y2).
    void addArcToPoint(float x1, float y1, float x2, float y2, float radius);
    void addRect(Rect);
    void closePath();
    bool isPathEmpty() const;
    // Non-zero winding.
    void fillPath();
    void strokePath();
    void setRGBFillColor(float r, float g, float b, float a);
    void setRGBStrokeColor(float r, float g, float b, float a);
    // In user units at the time of stroking; butt caps, mitred joins.
    void setLineWidth(float);

    struct Impl;
    explicit GraphicsContext(std::unique_ptr<Impl>);
    ~GraphicsContext();
    Impl& impl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

}
