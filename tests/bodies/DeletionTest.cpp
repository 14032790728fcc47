#include "BodiesFixture.h"

namespace {

using platform::makeRect;

class Deletion : public BodiesFixture {
protected:
    // Three resting bodies under the head, bottom to top b1, b2, b3.
    struct Stack {
        ZubWindow* b1;
        ZubWindow* b2;
        ZubWindow* b3;
    };

    Stack stackOfThree()
    {
        for (int i = 0; i < 3; ++i)
            controller.add();
        backend().runUntilIdle();
        const auto& list = controller.zubArray();
        return {list[1].get(), list[2].get(), list[3].get()};
    }

    bool isClosed(int windowNumber)
    {
        const auto* state = backend().nativeState(windowNumber);
        return state && state->closed;
    }
};

TEST_F(Deletion, DeletingTheMiddleBodyDropsTheOnesAboveOntoTheOneBelow)
{
    launch();
    Stack s = stackOfThree();
    backend().setMouseLocation({0, 20});  // left of the centre
    int gone = s.b2->windowNumber();

    s.b2->deleteWindow();
    EXPECT_EQ(s.b2->parent(), nullptr);
    EXPECT_EQ(s.b2->child(), nullptr);
    EXPECT_EQ(s.b2->horizontalVelocity(), 9000);
    EXPECT_EQ(s.b3->parent(), s.b1);
    EXPECT_EQ(s.b1->child(), s.b3);
    EXPECT_TRUE(s.b3->isMoving());
    EXPECT_TRUE(head()->isMoving());
    EXPECT_FALSE(s.b1->isMoving());

    backend().runFor(0.04);
    // Still listed (and counted) while it flies.
    EXPECT_EQ(controller.numberOfBodies(), 4);
    backend().runUntilIdle();
    EXPECT_EQ(controller.numberOfBodies(), 3);
    EXPECT_TRUE(isClosed(gone));
    EXPECT_EQ(s.b1->frame().origin.y, 0);
    EXPECT_EQ(s.b3->frame().origin.y, 40);
    EXPECT_EQ(head()->frame().origin.y, 80);
    for (const auto& w : controller.zubArray())
        EXPECT_FALSE(w->isMoving());
}

TEST_F(Deletion, TheWindowsAboveComeDownOntoTheHighestStackUnderThem)
{
    launch();
    Stack s = stackOfThree();
    // Another stack beside, its top at 60: above b1's top, under b3.
    ZubWindow* beside = looseBody(makeRect(s.b1->frame().origin.x + 50, 0, 200, 60));
    backend().setMouseLocation({0, 20});
    s.b2->deleteWindow();
    EXPECT_EQ(s.b3->parent(), beside);
    EXPECT_EQ(beside->child(), s.b3);
    EXPECT_EQ(s.b1->child(), nullptr);
    backend().runUntilIdle();
    EXPECT_EQ(s.b3->frame().origin.y, 60);
}

TEST_F(Deletion, DeletingTheBottomBodyLeavesTheOneAboveStandingOnTheScreen)
{
    launch();
    Stack s = stackOfThree();
    backend().setMouseLocation({1400, 20});
    s.b1->deleteWindow();
    EXPECT_EQ(s.b1->horizontalVelocity(), -9000);
    EXPECT_EQ(s.b2->parent(), nullptr);
    backend().runUntilIdle();
    EXPECT_EQ(s.b2->frame().origin.y, 0);
    EXPECT_EQ(s.b3->frame().origin.y, 40);
    EXPECT_EQ(head()->frame().origin.y, 80);
    EXPECT_EQ(controller.numberOfBodies(), 3);
}

TEST_F(Deletion, DeletingTheTopBodyMovesNothingElse)
{
    launch();
    Stack s = stackOfThree();
    // Take the head off the stack so that b3 carries nothing.
    s.b3->setChild(nullptr);
    head()->setParent(nullptr);
    head()->setFrameOrigin({1100, 0});

    s.b3->deleteWindow();
    EXPECT_EQ(s.b2->child(), nullptr);
    EXPECT_FALSE(s.b2->isMoving());
    EXPECT_FALSE(s.b1->isMoving());
    EXPECT_FALSE(head()->isMoving());
    EXPECT_TRUE(s.b3->isMoving());
}

TEST_F(Deletion, ADeletedBodyFliesAwayFromTheMouse)
{
    struct Row {
        const char* name;
        float mouseOffsetFromCentre;
        float velocity;
    };
    const Row rows[] = {
        {"left of the centre", -0.5f, 9000},
        {"far left", -300, 9000},
        {"on the centre", 0, -9000},
        {"right of the centre", 0.5f, -9000},
    };
    launch();
    for (const Row& row : rows) {
        ZubWindow* b = restingBody();
        backend().setMouseLocation({b->frame().midX() + row.mouseOffsetFromCentre, 20});
        b->deleteWindow();
        EXPECT_EQ(b->horizontalVelocity(), row.velocity) << row.name;
        backend().runUntilIdle();
    }
    EXPECT_EQ(controller.numberOfBodies(), 1);
}

// Whatever still points at a body when the sweep closes it is a crash or a
// false double click waiting to happen.
TEST_F(Deletion, TheSweepLeavesNothingPointingAtAClosedBody)
{
    launch();
    ZubWindow* other = restingBody();
    ZubWindow* b = restingBody();
    backend().setMouseLocation({0, 20});
    b->deleteWindow();
    // While it flies: the newest body is opened (a head click 0.3 s before),
    // clicked, and its colour menu asked for.
    controller.selectLastCreatedField();
    ASSERT_EQ(controller.inputTarget(), b);
    controller.setClickedDateAndWindow(backend().now(), b);
    platform::Menu* menu = b->contentView()->menuForEvent({});
    ASSERT_EQ(menu->delegate(), b);

    backend().runUntilIdle();
    ASSERT_EQ(controller.numberOfBodies(), 2);
    EXPECT_EQ(controller.inputTarget(), nullptr);
    EXPECT_FALSE(controller.inputWindow()->isVisible());
    EXPECT_EQ(controller.clickedWindow(), nullptr);
    EXPECT_EQ(menu->delegate(), nullptr);
    for (const auto& w : controller.zubArray()) {
        EXPECT_NE(w->parent(), b);
        EXPECT_NE(w->child(), b);
    }
    // Ending the editing and choosing a colour now reach nothing that is gone.
    controller.textDidEndEditing();
    menu->items().at(0)->perform();
    EXPECT_EQ(other->frame().origin.y, 0);
}

}
