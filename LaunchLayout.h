#pragma once

#include "platform/Geometry.h"
#include "platform/Value.h"

#include <cstdint>
#include <optional>
#include <vector>

class ZubWindow;

// Where the windows restored at launch stand before they fall in: the head's
// stack, and beside it as many further stacks as the notes need that do not
// fit under the head; or, with "Remember Layout" on, the stacks the windows
// stood in when they were saved.
class LaunchLayout {
public:
    // The user default that switches remembering on (off unless set).
    static constexpr const char* rememberLayoutKey = "RememberLayout";
    // Where a saved window stood: beside "color" and "content" in each note
    // record, and on its own for the head.
    static constexpr const char* placeKey = "stack";
    static constexpr const char* headPlaceKey = "headPlace";

    struct Place {
        // Which stack, counted in the order the stacks' windows were saved,
        // and how many windows lay below this one in it.
        std::int64_t number = 0;
        std::int64_t level = 0;
        // The window's own left edge, and the bottom edge of its stack.
        float x = 0;
        float y = 0;
        friend bool operator==(const Place&, const Place&) = default;
    };

    static bool remembersLayout();
    // Null for anything but a dictionary of two integers and two numbers.
    static std::optional<Place> placeFromValue(const platform::Value&);
    static platform::Value valueOfPlace(const Place&);
    // Where each window stands now, in the order given.
    static std::vector<Place> placesOf(const std::vector<ZubWindow*>& windows);

    // Re-links and places the head and the restored bodies (list order) above
    // the screens, so that they fall into their stacks. `places` is empty or
    // holds one entry per body. Without any place, windows that fit one stack
    // under the head are left as the restore made them.
    static void arrange(ZubWindow& head, const std::vector<ZubWindow*>& bodies,
                        const std::vector<std::optional<Place>>& places, std::optional<Place> headPlace,
                        const std::vector<platform::Rect>& screens);
};
