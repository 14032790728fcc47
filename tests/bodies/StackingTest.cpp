/*
 * Checks how windows are linked into stacks, how a new body enters one, and how the links are
 * rebuilt from the frames after a window has moved. A stack is a chain of parent links downwards
 * and child links upwards, and both directions have to agree after each change. Most tests place
 * windows by hand, run one family update and read the links back. The last one compares the update
 * with a plain reference version on random piles. The colour tests cover the index that is shared
 * through the defaults.
 */
#include "BodiesFixture.h"

#include <random>
#include <set>

namespace {

using platform::makeRect;

using BodyStacking = BodiesFixture;

// The head is lifted by one body height, from 0 to 40, and the body starts at the head's new place
// behind it. Both then fall, the body to 0 and the head to rest on it at 40. Links are complete
// before the fall begins.
TEST_F(BodyStacking, TheFirstBodyDropsOutUnderTheRestingHead)
{
    launch();
    ASSERT_EQ(head()->frame().origin.y, 0);
    EXPECT_EQ(controller.numberOfBodies(), 1);

    ZubWindow* b = newBody();
    EXPECT_EQ(controller.numberOfBodies(), 2);
    EXPECT_FALSE(b->isHead());
    EXPECT_EQ(b->title(), "3");
    EXPECT_EQ(b->frame(), makeRect(head()->frame().origin.x, 40, 200, 40));
    EXPECT_EQ(head()->frame().origin.y, 40);
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(b->child(), head());
    EXPECT_EQ(head()->parent(), b);
    EXPECT_FALSE(b->hasShadow());
    EXPECT_TRUE(b->isMoving());
    EXPECT_TRUE(head()->isMoving());
    // Directly behind the head.
    std::vector<int> order = backend().windowNumbersFrontToBack();
    auto h = std::find(order.begin(), order.end(), head()->windowNumber());
    ASSERT_NE(h, order.end());
    // The head must not be the rearmost window, or the next line would read past the end of the
    // list.
    ASSERT_NE(h + 1, order.end());
    EXPECT_EQ(*(h + 1), b->windowNumber());

    backend().runUntilIdle();
    EXPECT_EQ(b->frame().origin.y, 0);
    EXPECT_EQ(head()->frame().origin.y, 40);
}

// The insertion point is directly under the head, not at the bottom. With the first body at 0 and
// the head at 40, the head rises to 80 and the new body starts there. The gap of 40 beneath it
// closes during the fall.
TEST_F(BodyStacking, ASecondBodyGoesBetweenTheFirstAndTheHead)
{
    launch();
    ZubWindow* first = restingBody();
    ZubWindow* second = newBody();
    EXPECT_EQ(second->title(), "4");
    EXPECT_EQ(first->child(), second);
    EXPECT_EQ(second->parent(), first);
    EXPECT_EQ(second->child(), head());
    EXPECT_EQ(head()->parent(), second);
    EXPECT_EQ(second->frame().origin.y, 80);
    backend().runUntilIdle();
    EXPECT_EQ(first->frame().origin.y, 0);
    EXPECT_EQ(second->frame().origin.y, 40);
    EXPECT_EQ(head()->frame().origin.y, 80);
    EXPECT_EQ(controller.numberOfBodies(), 3);
}

TEST_F(BodyStacking, RandomColoursComeFromTheTableAndTheLastDrawIsRemembered)
{
    launch();
    const auto& table = controller.colorTable();
    ASSERT_GE(table.size(), 2u);
    std::set<std::int64_t> drawn;
    for (int i = 0; i < 20; ++i) {
        ZubWindow* b = newBody();
        // Each new body overwrites the stored index, so it has to be read before the next one is
        // made.
        std::int64_t index = defaults().integerForKey("LastColorIndex");
        ASSERT_GE(index, 0);
        ASSERT_LT(index, std::int64_t(table.size()));
        EXPECT_EQ(b->color(), table[std::size_t(index)].color);
        drawn.insert(index);
    }
    // If a table of two colours were drawn from evenly, twenty equal draws would come up about
    // twice in a million runs.
    EXPECT_GT(drawn.size(), 1u);
}

TEST_F(BodyStacking, WithColorSettingOnEveryBodyTakesTheRememberedColour)
{
    launch();
    ASSERT_GE(controller.colorTable().size(), 3u);
    // This switch turns the random draw off. Index 2 is the third table entry, which is why the
    // table must hold at least three, and the stored index has to stay as it was.
    defaults().setIntegerForKey(1, "colorSetting");
    defaults().setIntegerForKey(2, "LastColorIndex");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(newBody()->color(), controller.colorTable()[2].color);
    EXPECT_EQ(defaults().integerForKey("LastColorIndex"), 2);
}

// A zero or negative height moves nothing and sends no frame to the window server. Otherwise the
// window and all it carries rise together, without sideways movement.
TEST_F(BodyStacking, MoveUpLiftsTheWindowAndEverythingAboveByExactlyTheHeight)
{
    struct Row {
        const char* name;
        float height;
        float lift;
    };
    const Row rows[] = {
        {"a new body", 40, 40},
        {"a grown text", 12, 12},
        {"a small growth", 2, 2},
        {"zero", 0, 0},
        {"negative", -8, 0},
    };
    // The individual steps are gone once the lift is over, so they are read from this record.
    backend().recordFrameHistory = true;
    for (const Row& row : rows) {
        ZubWindow* lower = addWindow(makeRect(0, 0, 200, 40));
        ZubWindow* upper = addWindow(makeRect(0, 40, 200, 40));
        stack({lower, upper});
        const std::vector<platform::Rect>& history = backend().nativeState(upper->windowNumber())->frameHistory;
        // Adding and placing the window may already have recorded frames, so the steps are counted
        // from here.
        const std::size_t before = history.size();
        controller.moveUpHeight(lower, row.height);
        EXPECT_FLOAT_EQ(lower->frame().origin.y, row.lift) << row.name;
        EXPECT_FLOAT_EQ(upper->frame().origin.y, 40 + row.lift) << row.name;
        EXPECT_EQ(lower->frame().origin.x, 0) << row.name;
        // In five equal steps, each seen by the window server.
        const std::size_t steps = row.lift > 0 ? 5 : 0;
        ASSERT_EQ(history.size() - before, steps) << row.name;
        // For a height of 12 each step is 2.4: the upper window passes 42.4, 44.8, 47.2 and 49.6
        // and ends at 52.
        for (std::size_t i = 0; i < steps; ++i)
            EXPECT_FLOAT_EQ(history[before + i].origin.y, 40 + row.lift * float(i + 1) / 5) << row.name << ", step " << i + 1;
    }
    controller.moveUpHeight(nullptr, 40);  // a missing window is nothing to lift
}

// A support body S spanning x 100..300 with its top at 40, and a dropped
// window W of 200 x 40; W joins S or stands on its own.
TEST_F(BodyStacking, TheFamilyUpdateAcceptsAStackTopLessThanThreeUnitsAboveTheBottomEdge)
{
    struct Row {
        const char* name;
        float x, y;
        bool joins;
    };
    // A top is accepted when it is strictly less than the bottom edge plus 3. At y 37.5 that is 40
    // < 40.5, which joins; at y 37 it is 40 < 40, which does not. Sideways, touching counts as
    // overlap: a window at x 300 meets the support's right edge and joins, one at 301 stays alone.
    const Row rows[] = {
        {"well above", 150, 300, true},
        {"touching the top", 150, 40, true},
        {"2 below the top", 150, 38, true},
        {"2.5 below the top", 150, 37.5f, true},
        {"3 below the top", 150, 37, false},
        {"right edges touching", 300, 200, true},
        {"one unit right of it", 301, 200, false},
        {"left edges touching", -100, 200, true},
        {"one unit left of it", -101, 200, false},
    };
    ZubWindow* support = addWindow(makeRect(100, 0, 200, 40));
    for (const Row& row : rows) {
        ZubWindow* w = addWindow(makeRect(row.x, row.y, 200, 40));
        controller.updateFamilyFor(w);
        EXPECT_EQ(w->parent(), row.joins ? support : nullptr) << row.name;
        EXPECT_EQ(support->child(), row.joins ? w : nullptr) << row.name;
        // Leave S free for the next row.
        w->setParent(nullptr);
        support->setChild(nullptr);
        // Windows of finished rows remain in the controller's list, so they are moved where they
        // overlap nothing in the rows to come.
        w->setFrameOrigin({2000, 2000});
    }
}

// The dropped window spans 100 to 300 and overlaps both stacks. First the tops are 40 and 80, and
// the higher one wins. Raising the low body to 80 makes a tie, which the window added first keeps.
// Each update also has to clear the child link of the support that was left.
TEST_F(BodyStacking, TheHigherOfTwoStacksUnderneathWinsAndEqualTopsKeepTheEarlierOne)
{
    ZubWindow* low = addWindow(makeRect(0, 0, 200, 40));
    ZubWindow* tallBottom = addWindow(makeRect(150, 0, 200, 40));
    ZubWindow* tallTop = addWindow(makeRect(150, 40, 200, 40));
    stack({tallBottom, tallTop});

    ZubWindow* w = addWindow(makeRect(100, 300, 200, 40));
    controller.updateFamilyFor(w);
    EXPECT_EQ(w->parent(), tallTop);
    EXPECT_EQ(tallTop->child(), w);
    EXPECT_EQ(low->child(), nullptr);

    // Now both tops at 80: the stack earlier in the list keeps the window.
    low->setFrameDisplay(makeRect(0, 0, 200, 80), false);
    controller.updateFamilyFor(w);
    EXPECT_EQ(w->parent(), low);
    EXPECT_EQ(tallTop->child(), nullptr);

    // Nothing below overlaps: no parent, and it would fall to the bottom.
    w->setFrameOrigin({900, 300});
    controller.updateFamilyFor(w);
    EXPECT_EQ(w->parent(), nullptr);
    EXPECT_EQ(low->child(), nullptr);
}

// A stack leaning to one side: its bottom window lies under the dropped
// window, its top does not, and a window only stands on a stack's top.
TEST_F(BodyStacking, AStackWhoseTopIsBesideTheWindowIsNoSupport)
{
    // The dropped window spans -150 to 50. It overlaps the bottom window at 0 to 200 but not the
    // top one at 100 to 300.
    ZubWindow* bottom = addWindow(makeRect(0, 0, 200, 40));
    ZubWindow* top = addWindow(makeRect(100, 40, 200, 40));
    stack({bottom, top});
    ZubWindow* w = addWindow(makeRect(-150, 300, 200, 40));
    controller.updateFamilyFor(w);
    EXPECT_EQ(w->parent(), nullptr);
    EXPECT_EQ(top->child(), nullptr);
}

// Without the exclusion, the top of the carried chain at 20 + 30 = 50 would beat the ground's 40,
// and the window would become the child of a window it carries itself. The links would then run in
// a circle.
TEST_F(BodyStacking, WindowsDraggedAlongAreNeverTheirCarriersSupport)
{
    ZubWindow* ground = addWindow(makeRect(0, 0, 200, 40));
    ZubWindow* w = addWindow(makeRect(0, 100, 200, 40));
    // W's child hangs lower than W itself, where it would qualify.
    ZubWindow* carried = addWindow(makeRect(0, 60, 200, 40));
    ZubWindow* carriedTop = addWindow(makeRect(0, 20, 200, 30));
    stack({w, carried, carriedTop});

    controller.updateFamilyFor(w);
    EXPECT_EQ(w->parent(), ground);
    EXPECT_EQ(ground->child(), w);
    EXPECT_NE(carried->child(), w);
    EXPECT_NE(carriedTop->child(), w);
}

// The update goes on to the windows above, each judged afresh by its own frame. For `lower` with
// its bottom at 0, a top at 42 is far out of reach, so it loses its old parent and gets none. For
// `upper` with its bottom at 40, 42 < 43 holds and 42 beats the 40 of `lower`, so it changes
// stacks.
TEST_F(BodyStacking, AWindowAboveMovesToAHigherStackOnlyWithinTheTolerance)
{
    ZubWindow* lower = addWindow(makeRect(0, 0, 200, 40));
    ZubWindow* upper = addWindow(makeRect(0, 40, 200, 40));
    stack({lower, upper});
    // Another stack whose top (42) is higher than `lower`'s and 2 above `upper`'s bottom.
    ZubWindow* other = addWindow(makeRect(150, 0, 200, 42));
    ZubWindow* dropped = addWindow(makeRect(-300, 500, 200, 40));
    stack({dropped, lower});

    controller.updateFamilyFor(lower);
    EXPECT_EQ(lower->parent(), nullptr);
    EXPECT_EQ(dropped->child(), nullptr);
    EXPECT_EQ(upper->parent(), other);
    EXPECT_EQ(lower->child(), nullptr);
}


// The family update as first written: every window of the chain re-linked by
// looking at every window and walking to its stack top. The update must give
// exactly its links, only sooner.
void referenceFamilyUpdate(const std::vector<std::unique_ptr<ZubWindow>>& all, ZubWindow* window)
{
    // Strict comparisons, so windows whose edges touch are not apart.
    auto apart = [](const platform::Rect& a, const platform::Rect& b) {
        return a.origin.x > b.origin.x + b.size.width || b.origin.x > a.origin.x + a.size.width;
    };
    // The old links go first. Otherwise the walk up from the old support would pass through the
    // window itself and end at the top of its own chain.
    if (ZubWindow* below = window->parent())
        below->setChild(nullptr);
    window->setParent(nullptr);
    platform::Rect f = window->frame();
    ZubWindow* best = nullptr;
    float bestTop = 0;
    for (const auto& candidate : all) {
        ZubWindow* k = candidate.get();
        // Windows carried by this one are skipped along with it, which keeps the links free of
        // circles.
        if (k == window || window->isChildMember(k) || apart(k->frame(), f))
            continue;
        // Any member of a stack leads to the same top, so a stack may be met several times. In a
        // tie its rank is that of its first overlapping member in the list.
        ZubWindow* top = k->lastChild();
        platform::Rect t = top->frame();
        if (apart(t, f) || !(t.origin.y + t.size.height < f.origin.y + 3))
            continue;
        float topEdge = t.origin.y + t.size.height;
        // A strict comparison lets the earlier stack keep its place when the tops are equal.
        if (!best || topEdge > bestTop) {
            best = top;
            bestTop = topEdge;
        }
    }
    window->setParent(best);
    if (best)
        best->setChild(window);
    // The window above comes after this one is linked, so it can find this window again as the top
    // of its new stack. The recursion ends at the top of the chain.
    if (ZubWindow* above = window->child())
        referenceFamilyUpdate(all, above);
}

// Random piles of windows on few columns and heights, so that touching
// edges, equal tops and the 3-unit tolerance all come up; every window
// updated, bottoms and middles of chains alike.
TEST_F(BodyStacking, TheFamilyUpdateLinksAsTheWindowByWindowRuleOnRandomPiles)
{
    constexpr int windowCount = 24;
    std::vector<ZubWindow*> windows;
    for (int i = 0; i < windowCount; ++i)
        windows.push_back(addWindow(makeRect(0, 0, 200, 40)));
    // With widths of 200, the values 199, 200 and 201 put edges one unit over, exactly touching
    // and one unit apart.
    const float xs[] = {0, 50, 100, 199, 200, 201, 350, 600};
    const float heights[] = {30, 40, 42, 60};
    const float yOffsets[] = {-4, -3, -2.5f, -1, 0, 0, 2, 7};
    // The fixed seed makes each run of the same build replay the same piles, so a reported trial
    // number can be reproduced.
    std::mt19937 random(12345);
    auto pick = [&random](const auto& values) {
        return values[std::uniform_int_distribution<std::size_t>(0, std::size(values) - 1)(random)];
    };
    using Links = std::vector<std::pair<ZubWindow*, ZubWindow*>>;
    auto links = [&windows] {
        Links out;
        for (ZubWindow* w : windows)
            out.emplace_back(w->parent(), w->child());
        return out;
    };
    // Puts back links and nothing else. That is enough to undo the reference update, which changes
    // no frames.
    auto setLinks = [&windows](const Links& l) {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            windows[i]->setParent(l[i].first);
            windows[i]->setChild(l[i].second);
        }
    };
    for (int trial = 0; trial < 400; ++trial) {
        for (ZubWindow* w : windows) {
            w->setParent(nullptr);
            w->setChild(nullptr);
        }
        // Chains of 1 to 8 windows, each standing roughly on the one below.
        std::vector<ZubWindow*> order = windows;
        // Shuffling separates the place in a pile from the place in the controller's list, which
        // decides ties.
        std::shuffle(order.begin(), order.end(), random);
        std::size_t next = 0;
        while (next < order.size()) {
            std::size_t length = std::min<std::size_t>(order.size() - next,
                std::uniform_int_distribution<std::size_t>(1, 8)(random));
            float x = pick(xs);
            float y = std::uniform_int_distribution<int>(0, 4)(random) * 20.0f;
            for (std::size_t i = 0; i < length; ++i) {
                ZubWindow* w = order[next + i];
                float h = pick(heights);
                w->setFrameDisplay(makeRect(x + pick(yOffsets) * 10, y, 200, h), false);
                // The next window starts at this one's top plus an offset. From y 0 and height 40,
                // an offset of -2.5 gives 37.5, still within the tolerance, and -3 gives 37, just
                // outside it.
                y += h + pick(yOffsets);
                if (i > 0)
                    stack({order[next + i - 1], w});
            }
            next += length;
        }
        ZubWindow* updated = windows[std::uniform_int_distribution<std::size_t>(0, windows.size() - 1)(random)];
        // Both updates must start from the same links. The reference runs first, its result is
        // kept, the old links are restored and then the controller's update runs on the same
        // window.
        const Links before = links();
        referenceFamilyUpdate(controller.zubArray(), updated);
        const Links expected = links();
        setLinks(before);
        controller.updateFamilyFor(updated);
        ASSERT_EQ(links(), expected) << "trial " << trial;
    }
}

}
