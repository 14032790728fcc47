/*
 * Multiplies out the matrix products by hand and returns a new value, so calls chain, and the last
 * call in a chain acts on a point first.
 */
#include "AffineTransform.h"

#include <cmath>

namespace platform {

AffineTransform AffineTransform::translated(float x, float y) const
{
    AffineTransform t = *this;
    // The shift passes through the linear part: after a scale by 2, x = 3 adds 6 to tx.
    t.tx = tx + a * x + c * y;
    t.ty = ty + b * x + d * y;
    return t;
}

AffineTransform AffineTransform::rotated(float phi) const
{
    float cs = std::cos(phi);
    float sn = std::sin(phi);
    AffineTransform t = *this;
    t.a = a * cs + c * sn;
    t.b = b * cs + d * sn;
    t.c = c * cs - a * sn;
    t.d = d * cs - b * sn;
    return t;
}

AffineTransform AffineTransform::scaled(float sx, float sy) const
{
    AffineTransform t = *this;
    t.a = a * sx;
    t.b = b * sx;
    t.c = c * sy;
    t.d = d * sy;
    return t;
}

AffineTransform AffineTransform::concatenated(const AffineTransform& f) const
{
    return {a * f.a + c * f.b,     b * f.a + d * f.b,     a * f.c + c * f.d,
            b * f.c + d * f.d,     a * f.tx + c * f.ty + tx, b * f.tx + d * f.ty + ty};
}

AffineTransform AffineTransform::inverted() const
{
    double det = double(a) * d - double(b) * c;
    // A singular transform comes back unchanged.
    if (det == 0)
        return *this;
    // Narrowed to float only at the end; a scale by 2 with tx 6 gives ia 0.5 and tx -3.
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {float(ia), float(ib), float(ic), float(id), float(-(ia * tx + ic * ty)), float(-(ib * tx + id * ty))};
}

}
