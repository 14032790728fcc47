#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

using Data = std::vector<std::uint8_t>;

// A calibrated RGB colour with alpha, components from 0 to 1.
struct Color {
    float red = 0, green = 0, blue = 0, alpha = 1;

    static Color colorWithCalibratedRGBA(float r, float g, float b, float a) { return {r, g, b, a}; }
    static Color redColor() { return {1, 0, 0, 1}; }
    static Color lightGrayColor() { return {2.0f / 3, 2.0f / 3, 2.0f / 3, 1}; }
    static Color darkGrayColor() { return {1.0f / 3, 1.0f / 3, 1.0f / 3, 1}; }
    static Color grayColor() { return {0.5f, 0.5f, 0.5f, 1}; }
    static Color blackColor() { return {0, 0, 0, 1}; }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color clearColor() { return {0, 0, 0, 0}; }

    // Every colour here already is calibrated RGB; kept so callers read like the
    // conversions they stand for.
    Color colorUsingCalibratedRGB() const { return *this; }

    friend bool operator==(const Color&, const Color&) = default;
};

// The archived form of a colour: a short versioned byte string that restores
// the exact same four floats. `unarchiveColor` answers none for anything that
// is not such an archive, and for a colour no note may have: a component
// that is not finite or lies outside 0 to 1, or an alpha below 1.
Data archivedDataWithRootObject(const Color& color);
std::optional<Color> unarchiveColorWithData(const Data& data);

}
