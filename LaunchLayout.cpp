/*
 * Sorts the head and the restored notes into stacks at launch, then links and positions them above
 * their screens. The entry point, arrange, takes one of two routes: the saved places if there is
 * at least one, otherwise a fresh plan by height. Both routes yield Group values, plain data that
 * can be shifted and split freely, and only placeAboveScreens, run last, changes the windows
 * themselves. Throughout, y grows upwards and a window's parent is the one directly below it.
 * Going the other way, placesOf and valueOfPlace turn the live chains into the records that
 * placeFromValue reads back.
 */
#include "LaunchLayout.h"

#include "ScreenUtil.h"
#include "StackLayout.h"
#include "ZubWindow.h"

#include "platform/UserDefaults.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>
#include <unordered_map>

namespace {

// A stack to be: its screen and its windows bottom to top, each with the
// left edge it gets.
struct Group {
    // Index into the screens list given to arrange, so it holds only for that list.
    std::size_t screen = 0;
    std::vector<ZubWindow*> windows;
    // Runs parallel to windows: an insertion or a cut in one must be made in the other too.
    std::vector<float> xs;
};

float heightOf(const ZubWindow* w)
{
    return w->frame().size.height;
}

float widthOf(const ZubWindow* w)
{
    return w->frame().size.width;
}

// Accepts a real or an integer, so a coordinate stored as 12 reads the same as 12.0. Another type
// counts as missing.
std::optional<float> numberIn(const platform::Dictionary& d, const char* key)
{
    auto it = d.find(key);
    if (it == d.end())
        return std::nullopt;
    if (const double* real = it->second.asReal())
        return float(*real);
    if (const std::int64_t* integer = it->second.asInteger())
        return float(*integer);
    return std::nullopt;
}

// Stricter than numberIn: a real is refused even when it has a whole value.
std::optional<std::int64_t> integerIn(const platform::Dictionary& d, const char* key)
{
    auto it = d.find(key);
    if (it == d.end() || !it->second.asInteger())
        return std::nullopt;
    return *it->second.asInteger();
}

// The restored windows in the stacks the launch plan shares them into; empty
// when they all fit under the head.
std::vector<Group> plannedGroups(ZubWindow& head, const std::vector<ZubWindow*>& bodies,
                                 const std::vector<platform::Rect>& screens)
{
    // Kept in the order of bodies, because the plan names its notes by index into this list.
    std::vector<float> heights;
    heights.reserve(bodies.size());
    for (const ZubWindow* body : bodies)
        heights.push_back(heightOf(body));
    StackLayout::Column headColumn{0, head.frame().origin.x};
    std::vector<StackLayout::Stack> plan = StackLayout::planLaunch(screens, headColumn, heightOf(&head), heights);
    // With a single stack nothing needs re-linking. The empty result makes placeAboveScreens do
    // nothing, so the windows keep their present links and positions.
    if (plan.size() < 2)
        return {};
    std::vector<Group> groups;
    for (const StackLayout::Stack& stack : plan) {
        Group group{stack.column.screen, {}, {}};
        for (std::size_t note : stack.notes)
            group.windows.push_back(bodies[note]);
        // True only on the first pass: the head goes into the first planned stack, after its notes
        // and so on top of them.
        if (groups.empty())
            group.windows.push_back(&head);
        group.xs.assign(group.windows.size(), stack.column.x);
        groups.push_back(std::move(group));
    }
    return groups;
}

// The comparisons are strict, so windows that merely touch do not overlap: with x 0 and width 200
// against x 200, the second test, 200 < 200, fails.
bool overlapsSideways(float x, float width, float otherX, float otherWidth)
{
    return x < otherX + otherWidth && otherX < x + width;
}

// The first column beside a group's screen and x that no planned window
// stands in; the one with the least height standing in it when none is free.
StackLayout::Column freeColumnBeside(const std::vector<Group>& groups, const std::vector<platform::Rect>& screens,
                                     std::size_t screen, float x)
{
    // At least one column is asked for, because columns.front() below needs a list that is not
    // empty.
    std::size_t count = std::max<std::size_t>(1, StackLayout::columnsThatFitBeside(screens, screen, x));
    std::vector<StackLayout::Column> columns = StackLayout::columnsBeside(screens, screen, x, count);
    StackLayout::Column least = columns.front();
    float leastHeight = std::numeric_limits<float>::infinity();
    for (const StackLayout::Column& column : columns) {
        // Sums the heights of the planned windows that reach into this column. It stays exactly 0
        // when none does, which is what the test for a free column relies on.
        float standing = 0;
        for (const Group& group : groups) {
            for (std::size_t i = 0; i < group.windows.size(); ++i) {
                if (overlapsSideways(column.x, StackLayout::columnWidth, group.xs[i], widthOf(group.windows[i])))
                    standing += heightOf(group.windows[i]);
            }
        }
        if (standing == 0)
            return column;
        // Strictly less, so the earlier column wins a tie: with 300, 200 and 200 standing, the
        // second is chosen.
        if (standing < leastHeight) {
            least = column;
            leastHeight = standing;
        }
    }
    return least;
}

// Moves a group that stood on a monitor no longer there onto the nearest
// screen, its lowest window wholly on it; answers whether it had to move.
bool bringOntoScreen(Group& group, float bottomY, const std::vector<platform::Rect>& screens)
{
    const ZubWindow* bottom = group.windows.front();
    platform::Rect stood{{group.xs.front(), bottomY}, {widthOf(bottom), heightOf(bottom)}};
    // Falling back to index 0 needs a non-empty screens list, which arrange checks before it comes
    // here.
    group.screen = ScreenUtil::screenOfStack(screens, stood).value_or(0);
    const platform::Rect& s = screens[group.screen];
    // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
    // requires; a window wider than the screen lines up with its left edge. On a screen from 0 to
    // 1920, a window of width 200 saved at 2500 lands at 1720, and the whole group shifts by -780,
    // keeping its sideways offsets.
    float x = std::clamp(stood.origin.x, s.minX(), std::max(s.minX(), s.maxX() - stood.size.width));
    float dx = x - stood.origin.x;
    for (float& each : group.xs)
        each += dx;
    // Only sideways: a stack saved while it fell stood above its screen.
    return dx != 0 || stood.midX() < s.minX() || stood.midX() >= s.maxX();
}

// Compares horizontal spans only; neither the heights nor the screens of the two groups play a
// part.
bool overlapsAnother(const std::vector<Group>& groups, std::size_t g)
{
    for (std::size_t other = 0; other < groups.size(); ++other) {
        if (other == g)
            continue;
        for (std::size_t i = 0; i < groups[other].windows.size(); ++i) {
            for (std::size_t j = 0; j < groups[g].windows.size(); ++j) {
                if (overlapsSideways(groups[g].xs[j], widthOf(groups[g].windows[j]), groups[other].xs[i],
                                     widthOf(groups[other].windows[i])))
                    return true;
            }
        }
    }
    return false;
}

// The saved stacks; the bodies saved without a place go directly under the
// head, as they would without the option.
std::vector<Group> rememberedGroups(ZubWindow& head, const std::vector<ZubWindow*>& bodies,
                                    const std::vector<std::optional<LaunchLayout::Place>>& places,
                                    std::optional<LaunchLayout::Place> headPlace,
                                    const std::vector<platform::Rect>& screens)
{
    struct Entry {
        std::int64_t level;
        std::size_t order;
        ZubWindow* window;
        float x;
        float y;
    };
    // An ordered map, so the groups come out by ascending saved number. An entry exists only once
    // something is pushed into it, so entries.front() below is valid.
    std::map<std::int64_t, std::vector<Entry>> byNumber;
    std::vector<ZubWindow*> unplaced;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // The index is checked first because places may be empty or shorter than bodies.
        if (i < places.size() && places[i])
            byNumber[places[i]->number].push_back({places[i]->level, i, bodies[i], places[i]->x, places[i]->y});
        else
            unplaced.push_back(bodies[i]);
    }
    // On equal levels the head goes after the bodies: it stands on stacks.
    if (headPlace)
        byNumber[headPlace->number].push_back(
            {headPlace->level, std::numeric_limits<std::size_t>::max(), &head, headPlace->x, headPlace->y});

    std::vector<Group> groups;
    std::vector<std::size_t> displaced;
    std::size_t headGroup = std::numeric_limits<std::size_t>::max();
    for (auto& [number, entries] : byNumber) {
        // Only the order of the levels counts, not their values: a gap left by a window that was
        // not restored closes by itself. Equal levels fall back to list order.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.level < b.level || (a.level == b.level && a.order < b.order); });
        Group group;
        for (const Entry& e : entries) {
            group.windows.push_back(e.window);
            group.xs.push_back(e.x);
            if (e.window == &head)
                headGroup = groups.size();
        }
        if (bringOntoScreen(group, entries.front().y, screens))
            displaced.push_back(groups.size());
        groups.push_back(std::move(group));
    }
    // No saved place for the head: it starts a group of its own on the first screen, at its
    // present x, so that the unplaced notes still have a head to go under.
    if (headGroup == std::numeric_limits<std::size_t>::max()) {
        headGroup = groups.size();
        groups.push_back({0, {&head}, {head.frame().origin.x}});
    }
    Group& g = groups[headGroup];
    auto at = std::find(g.windows.begin(), g.windows.end(), &head);
    float headX = g.xs[std::size_t(at - g.windows.begin())];
    std::size_t index = std::size_t(at - g.windows.begin());
    // Inserting at the head's index pushes the head, and whatever stood on it, upwards. With A,
    // head, B saved and C, D unplaced, the stack becomes A, C, D, head, B. The same insertion in
    // xs gives the new notes the head's left edge.
    g.windows.insert(g.windows.begin() + std::ptrdiff_t(index), unplaced.begin(), unplaced.end());
    g.xs.insert(g.xs.begin() + std::ptrdiff_t(index), unplaced.size(), headX);

    // Stacks brought over from a monitor gone may land on one another.
    for (std::size_t d : displaced) {
        // Checked one after another against the current positions, so a later stack sees where an
        // earlier one has gone.
        if (!overlapsAnother(groups, d))
            continue;
        Group& moved = groups[d];
        // The moved group is still in groups, so its own windows count as standing where they are
        // now.
        StackLayout::Column column = freeColumnBeside(groups, screens, moved.screen, moved.xs.front());
        float dx = column.x - moved.xs.front();
        moved.screen = column.screen;
        for (float& each : moved.xs)
            each += dx;
    }
    return groups;
}

// A saved stack taller than its screen now allows (a smaller monitor, a
// monitor gone) keeps what fits; the rest stands beside it. The whole height
// of the screen counts, not the launch margin: a stack built up to the top
// comes back as it was.
void splitTooTall(std::vector<Group>& groups, const std::vector<platform::Rect>& screens)
{
    // The size is read anew on each pass: a remainder appended below is visited later and split
    // again if it is still too tall. This ends because a cut leaves at least one window behind.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        float room = screens[groups[g].screen].size.height;
        float used = 0;
        std::size_t cut = 0;
        for (std::size_t i = 0; i < groups[g].windows.size(); ++i) {
            used += heightOf(groups[g].windows[i]);
            // The lowest window stays even if it alone exceeds the screen, so a cut of 0 can mean
            // that no split is needed. With room for 1000 and heights 400, 400 and 300, the sum
            // reaches 1100 at index 2, and two windows stay.
            if (used > room && i > 0) {
                cut = i;
                break;
            }
        }
        if (cut == 0)
            continue;
        Group rest;
        rest.windows.assign(groups[g].windows.begin() + std::ptrdiff_t(cut), groups[g].windows.end());
        groups[g].windows.resize(cut);
        groups[g].xs.resize(cut);
        // Asked for after the resize, so the part that stays counts as standing and the remainder
        // does not. The remainder then lines up on the new column's x, and a head above the cut
        // goes with it.
        StackLayout::Column column = freeColumnBeside(groups, screens, groups[g].screen, groups[g].xs.front());
        rest.screen = column.screen;
        rest.xs.assign(rest.windows.size(), column.x);
        groups.push_back(std::move(rest));
    }
}

// Each group as one chain, its lowest window on its screen's top edge: the
// windows fall in from above.
void placeAboveScreens(const std::vector<Group>& groups, const std::vector<platform::Rect>& screens)
{
    // Old links may run from one group into another, so they are all cleared before any new chain
    // is made.
    for (const Group& group : groups) {
        for (ZubWindow* w : group.windows) {
            w->setParent(nullptr);
            w->setChild(nullptr);
        }
    }
    for (const Group& group : groups) {
        // On a screen whose top is at 1080, windows of heights 200 and 150 get their origins at
        // 1080 and 1280.
        float y = screens[group.screen].maxY();
        ZubWindow* below = nullptr;
        for (std::size_t i = 0; i < group.windows.size(); ++i) {
            ZubWindow* w = group.windows[i];
            w->setFrameOrigin({group.xs[i], y});
            y += heightOf(w);
            w->setParent(below);
            if (below)
                below->setChild(w);
            below = w;
        }
    }
}

}

bool LaunchLayout::remembersLayout()
{
    return platform::UserDefaults::standardUserDefaults().boolForKey(rememberLayoutKey);
}

// One missing or mistyped field voids the whole place; arrange then treats that note as saved
// without one.
std::optional<LaunchLayout::Place> LaunchLayout::placeFromValue(const platform::Value& value)
{
    const platform::Dictionary* d = value.asDictionary();
    if (!d)
        return std::nullopt;
    std::optional<std::int64_t> number = integerIn(*d, "number");
    std::optional<std::int64_t> level = integerIn(*d, "level");
    std::optional<float> x = numberIn(*d, "x");
    std::optional<float> y = numberIn(*d, "y");
    if (!number || !level || !x || !y)
        return std::nullopt;
    return Place{*number, *level, *x, *y};
}

// The keys must match those in placeFromValue. The coordinates are widened to double, which loses
// nothing when they are narrowed to float again.
platform::Value LaunchLayout::valueOfPlace(const Place& place)
{
    platform::Dictionary d;
    d["number"] = place.number;
    d["level"] = place.level;
    d["x"] = double(place.x);
    d["y"] = double(place.y);
    return d;
}

// Follows the parents down to the bottom window, which identifies the stack; the steps taken are
// the level. The walk relies on the parent chain having an end.
std::vector<LaunchLayout::Place> LaunchLayout::placesOf(const std::vector<ZubWindow*>& windows)
{
    std::unordered_map<const ZubWindow*, std::int64_t> numbers;
    std::vector<Place> places;
    places.reserve(windows.size());
    for (ZubWindow* w : windows) {
        std::int64_t level = 0;
        ZubWindow* bottom = w;
        while (bottom->parent()) {
            bottom = bottom->parent();
            ++level;
        }
        // A bottom window met for the first time gets the next number, as the map's size is read
        // before the insertion; one already known keeps its number. If A stands on B and C stands
        // alone, the order A, C, B gives the numbers 0, 1, 0 and the levels 1, 0, 0.
        auto [it, added] = numbers.try_emplace(bottom, std::int64_t(numbers.size()));
        places.push_back({it->second, level, w->frame().origin.x, bottom->frame().origin.y});
    }
    return places;
}

void LaunchLayout::arrange(ZubWindow& head, const std::vector<ZubWindow*>& bodies,
                           const std::vector<std::optional<Place>>& places, std::optional<Place> headPlace,
                           const std::vector<platform::Rect>& screens)
{
    if (screens.empty())
        return;
    // A single saved place is enough for the remembered route; notes without one then join the
    // head's stack.
    bool remembered = headPlace || std::any_of(places.begin(), places.end(), [](const auto& p) { return bool(p); });
    std::vector<Group> groups;
    if (remembered) {
        groups = rememberedGroups(head, bodies, places, headPlace, screens);
        splitTooTall(groups, screens);
    } else {
        groups = plannedGroups(head, bodies, screens);
    }
    placeAboveScreens(groups, screens);
}
