/*
 * Finds the overlap of two rectangles from the larger of their lower edges and the smaller of
 * their upper ones.
 */
#include "Geometry.h"

#include <algorithm>

namespace platform {

Rect intersection(const Rect& a, const Rect& b)
{
    float x0 = std::max(a.minX(), b.minX());
    float y0 = std::max(a.minY(), b.minY());
    float x1 = std::min(a.maxX(), b.maxX());
    float y1 = std::min(a.maxY(), b.maxY());
    // Touching is not overlapping: spans 0 to 10 and 10 to 20 give x0 = x1 = 10, hence an empty
    // result.
    if (x1 <= x0 || y1 <= y0)
        return {};
    return makeRect(x0, y0, x1 - x0, y1 - y0);
}

bool intersects(const Rect& a, const Rect& b)
{
    return !intersection(a, b).isEmpty();
}

}
