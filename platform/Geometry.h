#pragma once

// Points, sizes and rectangles in single-precision screen units. Unless a
// comment says otherwise, coordinates are the system's: origin at the
// bottom-left of the main screen, y upwards (see Coordinates.h for how the X
// server's top-left, y-down space maps onto this).

namespace platform {

struct Point {
    float x = 0;
    float y = 0;
    friend bool operator==(Point, Point) = default;
};

struct Size {
    float width = 0;
    float height = 0;
    friend bool operator==(Size, Size) = default;
};

struct Rect {
    Point origin;
    Size size;

    float minX() const { return origin.x; }
    float minY() const { return origin.y; }
    float maxX() const { return origin.x + size.width; }
    float maxY() const { return origin.y + size.height; }
    float midX() const { return origin.x + size.width / 2; }
    float midY() const { return origin.y + size.height / 2; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline Point makePoint(float x, float y) { return {x, y}; }
inline Size makeSize(float w, float h) { return {w, h}; }
inline Rect makeRect(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }

// Left and bottom edges belong to the rectangle, right and top edges do not.
inline bool pointInRect(Point p, const Rect& r)
{
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

// The overlapping part of two rectangles; empty (zero size) when they do not overlap.
Rect intersection(const Rect& a, const Rect& b);
bool intersects(const Rect& a, const Rect& b);

}
