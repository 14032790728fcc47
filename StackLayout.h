#pragma once

#include "platform/Geometry.h"

#include <cstddef>
#include <vector>

// Where stacks of notes may stand on the screens: plain geometry over screen
// frames and window heights, no windows. The launch asks it how to share the
// restored notes out when they do not fit under the head; a hop of the head,
// a drop and a grown note ask it for the columns beside a stack.
//
// The fixed order of the columns beside a stack: to its right, one after
// another towards its screen's right edge; then to its left, towards the
// left edge; then the other screens in their order, each from its left edge
// rightwards.
class StackLayout {
public:
    // Every note window is this wide; columns stand this far apart.
    static constexpr float columnWidth = 200;
    static constexpr float columnGap = 20;
    // A stack made at launch keeps its top this far below its screen's top:
    // the cap of a drag on the main screen (its menu bar and 5 more).
    static constexpr float launchTopMargin = 27;

    struct Column {
        std::size_t screen = 0;
        // The left edge of the windows standing in it.
        float x = 0;
        friend bool operator==(const Column&, const Column&) = default;
    };

    struct Stack {
        Column column;
        // Indices into the heights given, bottom to top.
        std::vector<std::size_t> notes;
    };

    // How many columns fit beside the one at x on screen `home` without
    // overlapping it or each other, over all screens.
    static std::size_t columnsThatFitBeside(const std::vector<platform::Rect>& screens, std::size_t home, float x);

    // `count` columns beside the one at x on screen `home`, in the fixed
    // order. When more are asked for than fit side by side they overlap,
    // spread evenly, but never over the column at x itself. With no room
    // beside at all they all stand at x.
    static std::vector<Column> columnsBeside(const std::vector<platform::Rect>& screens, std::size_t home, float x,
                                             std::size_t count);

    // The notes, by height in list order, shared out into stacks: the first
    // under a head of `headHeight` in the head's column, the others in the
    // columns beside it, each stack as tall as its screen allows below the
    // launch margin and holding at least one note. When everything fits
    // under the head there is one stack.
    static std::vector<Stack> planLaunch(const std::vector<platform::Rect>& screens, Column head, float headHeight,
                                         const std::vector<float>& heights);

    // The height a launch stack may reach on a screen.
    static float launchRoom(const platform::Rect& screen) { return screen.size.height - launchTopMargin; }
};
