#pragma once

#include "Geometry.h"

namespace platform {

// Six single-precision numbers mapping (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
// The composition rules are the ones the window server uses for tilts; they are
// written out here so that results are reproducible to the last bit.
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform makeTranslation(float x, float y) { return {1, 0, 0, 1, x, y}; }

    // This transform applied after a shift by (x, y).
    AffineTransform translated(float x, float y) const;
    // This transform applied after a turn by phi radians.
    AffineTransform rotated(float phi) const;
    // This transform applied after a scale by (sx, sy).
    AffineTransform scaled(float sx, float sy) const;
    // This transform applied after `first`.
    AffineTransform concatenated(const AffineTransform& first) const;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    bool isInvertible() const { return a * d - b * c != 0; }
    AffineTransform inverted() const;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}
