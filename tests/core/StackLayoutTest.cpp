// Sharing notes out into stacks and finding the columns beside a stack:
// plain geometry, no windows.

#include "StackLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

using platform::makeRect;
using platform::Rect;
using Column = StackLayout::Column;

std::vector<std::size_t> stackSizes(const std::vector<StackLayout::Stack>& stacks)
{
    std::vector<std::size_t> sizes;
    for (const auto& s : stacks)
        sizes.push_back(s.notes.size());
    return sizes;
}

TEST(StackLayout, ColumnsBesideGoRightThenLeftThenOtherScreens)
{
    // A 1920-wide main screen with the head's column centred at 860, and a
    // second screen to its right.
    const std::vector<Rect> screens = {makeRect(0, 0, 1920, 1080), makeRect(1920, 0, 1280, 1024)};
    std::size_t fitting = StackLayout::columnsThatFitBeside(screens, 0, 860);
    ASSERT_EQ(fitting, 11u);
    const std::vector<Column> expected = {
        {0, 1080}, {0, 1300}, {0, 1520},                          // right of the head, outwards
        {0, 640}, {0, 420}, {0, 200},                             // left of it, outwards
        {1, 1920}, {1, 2140}, {1, 2360}, {1, 2580}, {1, 2800},    // the other screen from its left edge
    };
    EXPECT_EQ(StackLayout::columnsBeside(screens, 0, 860, fitting), expected);
    // Fewer columns are the first ones of the same order.
    EXPECT_EQ(StackLayout::columnsBeside(screens, 0, 860, 4),
              (std::vector<Column>(expected.begin(), expected.begin() + 4)));
}

TEST(StackLayout, MoreColumnsThanFitOverlapButStayOnTheScreenAndOffTheHeadsColumn)
{
    const std::vector<Rect> screens = {makeRect(0, 0, 1920, 1080)};
    const float headX = 860;
    for (std::size_t count : {7u, 8u, 40u}) {
        SCOPED_TRACE(count);
        std::vector<Column> columns = StackLayout::columnsBeside(screens, 0, headX, count);
        ASSERT_EQ(columns.size(), count);
        std::size_t right = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            float x = columns[i].x;
            EXPECT_GE(x, 0);
            EXPECT_LE(x + StackLayout::columnWidth, 1920);
            EXPECT_TRUE(x + StackLayout::columnWidth <= headX || x >= headX + StackLayout::columnWidth) << x;
            if (x > headX)
                ++right;
        }
        // Right of the head first, outwards; then left, outwards; no two alike.
        for (std::size_t i = 1; i < columns.size(); ++i) {
            if (i < right) {
                EXPECT_GT(columns[i].x, columns[i - 1].x);
            } else if (i > right) {
                EXPECT_LT(columns[i].x, columns[i - 1].x);
            }
        }
        EXPECT_GE(right, count / 2);
        EXPECT_LE(right, count - count / 2 + 1);
    }
}

TEST(StackLayout, WithNoRoomBesideEveryColumnIsTheHeadsOwn)
{
    const std::vector<Rect> narrow = {makeRect(0, 0, 400, 768)};
    EXPECT_EQ(StackLayout::columnsThatFitBeside(narrow, 0, 100), 0u);
    EXPECT_EQ(StackLayout::columnsBeside(narrow, 0, 100, 2), (std::vector<Column>{{0, 100}, {0, 100}}));
}

TEST(StackLayout, LaunchStacksAreAsTallAsTheirScreensAllow)
{
    struct Row {
        const char* name;
        std::vector<Rect> screens;
        std::size_t notes;
        std::vector<std::size_t> sizes;
    };
    // Room below the top margin: 741, 1053 and 2133; the head takes 150 of
    // the first stack's, each note 40.
    const Row rows[] = {
        {"one note", {makeRect(0, 0, 1366, 768)}, 1, {1}},
        {"768: 14 under the head, 18 beside", {makeRect(0, 0, 1366, 768)}, 25, {14, 11}},
        {"1080: exactly full under the head", {makeRect(0, 0, 1920, 1080)}, 22, {22}},
        {"1080: one more goes beside", {makeRect(0, 0, 1920, 1080)}, 23, {22, 1}},
        {"1080: 60", {makeRect(0, 0, 1920, 1080)}, 60, {22, 26, 12}},
        {"2160: 60", {makeRect(0, 0, 3840, 2160)}, 60, {49, 11}},
        {"a taller second screen holds more", {makeRect(0, 0, 1000, 768), makeRect(1000, 0, 400, 2160)}, 100,
         {14, 18, 18, 50}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        float headX = std::floor((row.screens[0].size.width - 200) / 2);
        std::vector<float> heights(row.notes, 40);
        auto stacks = StackLayout::planLaunch(row.screens, {0, headX}, 150, heights);
        EXPECT_EQ(stackSizes(stacks), row.sizes);
        EXPECT_EQ(stacks.front().column, (Column{0, headX}));
        // List order bottom to top, stack after stack.
        std::vector<std::size_t> order;
        for (const auto& s : stacks)
            order.insert(order.end(), s.notes.begin(), s.notes.end());
        std::vector<std::size_t> expected(row.notes);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(order, expected);
    }
}

TEST(StackLayout, ANoteTallerThanAnyRoomStandsAloneAndTheHeadMayStandOnNone)
{
    const std::vector<Rect> screens = {makeRect(0, 0, 1366, 768)};
    auto stacks = StackLayout::planLaunch(screens, {0, 583}, 150, {700, 1020, 40});
    // 700 does not fit under the head (591 of room); 1020 fits nowhere.
    EXPECT_EQ(stackSizes(stacks), (std::vector<std::size_t>{0, 1, 1, 1}));
}

}
