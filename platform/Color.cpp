#include "Color.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace platform {

// "zubcolor1" followed by red, green, blue and alpha as little-endian IEEE
// floats. The magic keeps a stray blob from being taken for a colour.
static constexpr std::string_view colorArchiveMagic = "zubcolor1";

static void appendFloat(Data& out, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(bits >> (8 * i)));
}

static float readFloat(const std::uint8_t* in)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= std::uint32_t(in[i]) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

Data archivedDataWithRootObject(const Color& color)
{
    Data out(colorArchiveMagic.begin(), colorArchiveMagic.end());
    for (float component : {color.red, color.green, color.blue, color.alpha})
        appendFloat(out, component);
    return out;
}

std::optional<Color> unarchiveColorWithData(const Data& data)
{
    if (data.size() != colorArchiveMagic.size() + 16)
        return std::nullopt;
    if (!std::equal(colorArchiveMagic.begin(), colorArchiveMagic.end(), data.begin()))
        return std::nullopt;
    const std::uint8_t* p = data.data() + colorArchiveMagic.size();
    Color color{readFloat(p), readFloat(p + 4), readFloat(p + 8), readFloat(p + 12)};
    // A note in such a colour would be invisible, or partly so, and clicks
    // would pass through it: it could no longer be recoloured or flung.
    for (float component : {color.red, color.green, color.blue, color.alpha}) {
        if (!std::isfinite(component) || component < 0 || component > 1)
            return std::nullopt;
    }
    if (color.alpha < 1)
        return std::nullopt;
    return color;
}

}
