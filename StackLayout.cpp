#include "StackLayout.h"

#include <cmath>

namespace {

constexpr float pitch = StackLayout::columnWidth + StackLayout::columnGap;

// A stretch of one screen that columns fill from one end: to the right of
// the head's column, to its left, or a whole other screen.
struct Region {
    std::size_t screen;
    float from;
    float to;
    bool leftwards;

    float usable() const { return to - from; }
    std::size_t capacity() const
    {
        if (usable() < StackLayout::columnWidth)
            return 0;
        return std::size_t(std::floor((usable() + StackLayout::columnGap) / pitch));
    }
    // The i-th of k columns: side by side while they fit, spread evenly
    // over the whole stretch when there are more.
    float columnX(std::size_t i, std::size_t k) const
    {
        float step = k <= capacity() ? pitch : (k > 1 ? (usable() - StackLayout::columnWidth) / float(k - 1) : 0);
        float offset = step * float(i);
        return leftwards ? to - StackLayout::columnWidth - offset : from + offset;
    }
};

std::vector<Region> regionsBeside(const std::vector<platform::Rect>& screens, std::size_t home, float x)
{
    std::vector<Region> regions;
    if (home < screens.size()) {
        const platform::Rect& s = screens[home];
        regions.push_back({home, x + pitch, s.maxX(), false});
        regions.push_back({home, s.minX(), x - StackLayout::columnGap, true});
    }
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (i != home)
            regions.push_back({i, screens[i].minX(), screens[i].maxX(), false});
    }
    return regions;
}

}

std::size_t StackLayout::columnsThatFitBeside(const std::vector<platform::Rect>& screens, std::size_t home, float x)
{
    std::size_t total = 0;
    for (const Region& r : regionsBeside(screens, home, x))
        total += r.capacity();
    return total;
}

std::vector<StackLayout::Column> StackLayout::columnsBeside(const std::vector<platform::Rect>& screens, std::size_t home,
                                                            float x, std::size_t count)
{
    std::vector<Region> regions = regionsBeside(screens, home, x);
    std::vector<std::size_t> perRegion;
    std::size_t fitting = 0;
    for (const Region& r : regions) {
        perRegion.push_back(r.capacity());
        fitting += r.capacity();
    }
    std::vector<Column> columns;
    if (fitting == 0) {
        columns.assign(count, Column{home, x});
        return columns;
    }
    if (count <= fitting) {
        for (std::size_t r = 0; r < regions.size() && columns.size() < count; ++r) {
            for (std::size_t i = 0; i < perRegion[r] && columns.size() < count; ++i)
                columns.push_back({regions[r].screen, regions[r].columnX(i, perRegion[r])});
        }
        return columns;
    }
    // Each further column goes where the columns stand furthest apart, so
    // that every stack keeps as wide a strip in sight as the others.
    for (std::size_t extra = count - fitting; extra > 0; --extra) {
        std::size_t widest = 0;
        float widestSpacing = -1;
        for (std::size_t r = 0; r < regions.size(); ++r) {
            if (perRegion[r] == 0)
                continue;
            float spacing = (regions[r].usable() - columnWidth) / float(perRegion[r]);
            if (spacing > widestSpacing) {
                widest = r;
                widestSpacing = spacing;
            }
        }
        ++perRegion[widest];
    }
    for (std::size_t r = 0; r < regions.size(); ++r) {
        for (std::size_t i = 0; i < perRegion[r]; ++i)
            columns.push_back({regions[r].screen, regions[r].columnX(i, perRegion[r])});
    }
    return columns;
}

namespace {

// Takes notes from `next` on while they fit in `room`; at least one when
// `atLeastOne`. Answers the index after the last one taken.
std::size_t fill(std::vector<std::size_t>& into, const std::vector<float>& heights, std::size_t next, float room,
                 bool atLeastOne)
{
    float used = 0;
    while (next < heights.size() && (used + heights[next] <= room || (atLeastOne && into.empty()))) {
        used += heights[next];
        into.push_back(next++);
    }
    return next;
}

}

std::vector<StackLayout::Stack> StackLayout::planLaunch(const std::vector<platform::Rect>& screens, Column head,
                                                        float headHeight, const std::vector<float>& heights)
{
    std::vector<Stack> stacks(1);
    stacks[0].column = head;
    float headRoom = head.screen < screens.size() ? launchRoom(screens[head.screen]) - headHeight : 0;
    std::size_t first = fill(stacks[0].notes, heights, 0, headRoom, false);
    if (first == heights.size() || screens.empty())
        return stacks;

    // Each column takes at least one note, so as many columns as notes left
    // always do; fewer usually do.
    for (std::size_t count = 1;; ++count) {
        std::vector<Stack> beside;
        std::size_t next = first;
        for (const Column& column : columnsBeside(screens, head.screen, head.x, count)) {
            if (next == heights.size())
                break;
            Stack stack{column, {}};
            next = fill(stack.notes, heights, next, launchRoom(screens[column.screen]), true);
            beside.push_back(std::move(stack));
        }
        if (next == heights.size()) {
            stacks.insert(stacks.end(), beside.begin(), beside.end());
            return stacks;
        }
    }
}
