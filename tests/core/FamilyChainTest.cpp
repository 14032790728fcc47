/*
 * Checks how note windows linked into a stack measure, move and order themselves. The tests share
 * one chain of three windows standing on each other and a fourth window without links, which shows
 * that a walk stays within its chain. Child links lead up and parent links lead down, so the
 * window a call starts from decides which part of the stack it reaches.
 */
#include "CoreFixture.h"

namespace {

using platform::makeRect;

// From the bottom: a body 60 high, a body 40 high, the head 150 high.
class FamilyChain : public CoreFixture {
protected:
    FamilyChain()
    {
        lower = addWindow(makeRect(100, 0, 200, 60));
        middle = addWindow(makeRect(100, 60, 200, 40));
        top = addWindow(makeRect(100, 100, 200, 150));
        stack({lower, middle, top});
        lone = addWindow(makeRect(600, 0, 200, 40));
    }

    ZubWindow* lower;
    ZubWindow* middle;
    ZubWindow* top;
    ZubWindow* lone;
};

TEST_F(FamilyChain, WalksAndMeasures)
{
    struct Row {
        const char* name;
        ZubWindow* window;
        ZubWindow* lastChild;
        ZubWindow* lastParent;
        float parentsHeight;
    };
    // parentsHeight sums the heights below and leaves out the window's own: for top that is 60 +
    // 40 = 100, its own 150 not counted.
    const Row rows[] = {
        {"lower", lower, top, lower, 0},
        {"middle", middle, top, lower, 60},
        {"top", top, top, lower, 100},
        {"alone", lone, lone, lone, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.window->lastChild(), row.lastChild);
        EXPECT_EQ(row.window->lastParent(), row.lastParent);
        EXPECT_EQ(row.window->parentsHeight(), row.parentsHeight);
    }
}

TEST_F(FamilyChain, ChildMembersAreTheWindowsAboveOnly)
{
    EXPECT_TRUE(lower->isChildMember(middle));
    EXPECT_TRUE(lower->isChildMember(top));
    EXPECT_FALSE(middle->isChildMember(lower));
    EXPECT_FALSE(middle->isChildMember(middle));
    for (ZubWindow* w : {lower, middle, top, lone})
        EXPECT_FALSE(top->isChildMember(w));
    EXPECT_FALSE(lower->isChildMember(lone));
}

TEST_F(FamilyChain, MovingAWindowMovesEveryWindowAboveAndNoneBelow)
{
    middle->moveXAndY(-10.5f, 20);
    EXPECT_EQ(lower->frame().origin, (platform::Point{100, 0}));
    EXPECT_EQ(middle->frame().origin, (platform::Point{89.5f, 80}));
    EXPECT_EQ(top->frame().origin, (platform::Point{89.5f, 120}));
    EXPECT_EQ(lone->frame().origin, (platform::Point{600, 0}));
}

TEST_F(FamilyChain, OrderingFrontBringsTheChainUpwardsToTheFront)
{
    // lone goes in front first, so the chain has to overtake it. The walk starts at lower and
    // fronts one window after another, which leaves the highest foremost.
    lone->orderFront();
    top->orderFront();
    lower->orderFrontChildren();
    std::vector<int> order = backend().windowNumbersFrontToBack();
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[0], top->windowNumber());
    EXPECT_EQ(order[1], middle->windowNumber());
    EXPECT_EQ(order[2], lower->windowNumber());
    EXPECT_EQ(order[3], lone->windowNumber());
}

TEST_F(FamilyChain, SettersChangeOneLinkOnly)
{
    // setChild leaves the parent links of the old and the new child alone, so code that relinks
    // windows has to set both directions itself.
    middle->setChild(lone);
    EXPECT_EQ(top->parent(), middle);
    EXPECT_EQ(lone->parent(), nullptr);
    EXPECT_EQ(middle->lastChild(), lone);
}

}
