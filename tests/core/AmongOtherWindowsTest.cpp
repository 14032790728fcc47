// Notes among other programs' windows, on a desktop whose monitors change
// while Zub runs: yielding to another program's active window, being brought
// back to the front, "Keep Notes on Top", and stacks stranded off every screen.

#include "../state/LaunchFixture.h"

#include "MainMenu.h"

#include <algorithm>

namespace {

using platform::makeRect;
using platform::Point;
using platform::Rect;

class AmongOtherWindows : public LaunchFixture {
protected:
    void launchWithBodies(int count)
    {
        platform::List records;
        for (int i = 0; i < count; ++i)
            records.push_back(platform::Dictionary{{"content", platform::Value("note " + std::to_string(i))}});
        defaults().setObjectForKey(std::move(records), "SavedDocuments");
        launch();
        backend().runUntilIdle();
    }

    // The stack as the window server has it, frontmost first, with a foreign
    // window shown as -1.
    std::vector<int> stackOrder()
    {
        std::vector<int> order;
        for (int n : backend().windowNumbersFrontToBack()) {
            if (backend().nativeState(n)->foreign) {
                order.push_back(-1);
                continue;
            }
            for (std::size_t i = 0; i < windowCount(); ++i)
                if (body(i)->windowNumber() == n)
                    order.push_back(int(i));
        }
        return order;
    }

    void pressOn(ZubWindow* w)
    {
        platform::Event e;
        e.type = platform::EventType::LeftMouseDown;
        e.locationOnScreen = {w->frame().origin.x + 100, w->frame().origin.y + 20};
        backend().postEvent(e);
        e.type = platform::EventType::LeftMouseUp;
        backend().postEvent(e, backend().now() + 0.05);
        backend().runFor(0.06);
    }

    MainMenu& mainMenu() { return *controller->mainMenu(); }
    void toggleKeepOnTop() { mainMenu().menu().itemWithTag(MainMenu::KeepOnTopTag)->perform(); }
};

TEST_F(AmongOtherWindows, AnotherProgramsWindowComesInFrontAndAPressBringsOursBackInListOrder)
{
    // Beside the stack: a press on our windows must not hit it.
    launchWithBodies(2);
    // Activation order: the newest body in front, the head behind all.
    controller->applicationDidBecomeActive();
    const std::vector<int> ours = {2, 1, 0};
    ASSERT_EQ(stackOrder(), ours);

    const int editor = backend().addForeignWindow(makeRect(1000, 100, 400, 400));
    EXPECT_EQ(stackOrder(), (std::vector<int>{-1, 2, 1, 0})) << "a window mapped later stands above ours";
    // Ours go behind the active window, each keeping its place among ours.
    backend().activateForeignWindow(editor);
    EXPECT_EQ(stackOrder(), (std::vector<int>{-1, 2, 1, 0}));
    EXPECT_EQ(m_app->orderedWindows().size(), 3u);

    // The press activates us (all ours to the front), then brings the
    // pressed stack forward from the pressed body up, as any press does.
    pressOn(body(1));
    EXPECT_FALSE(backend().isForeignActive());
    EXPECT_EQ(stackOrder(), (std::vector<int>{0, 2, 1, -1}));

    backend().activateForeignWindow(editor);
    EXPECT_EQ(stackOrder(), (std::vector<int>{-1, 0, 2, 1}));
    pressOn(body(2));
    EXPECT_EQ(stackOrder(), (std::vector<int>{0, 2, 1, -1}));
}

TEST_F(AmongOtherWindows, KeepNotesOnTopIsOffUnlessSetAndKeepsOursInFront)
{
    launchWithBodies(2);
    controller->applicationDidBecomeActive();
    auto item = [&] { return mainMenu().menu().itemWithTag(MainMenu::KeepOnTopTag); };
    EXPECT_FALSE(item()->isChecked());
    EXPECT_EQ(defaults().objectForKey("keepNotesOnTop"), nullptr);

    const int editor = backend().addForeignWindow(makeRect(1000, 100, 400, 400));
    backend().activateForeignWindow(editor);
    toggleKeepOnTop();
    EXPECT_TRUE(item()->isChecked());
    EXPECT_EQ(stackOrder(), (std::vector<int>{2, 1, 0, -1})) << "on top at once";
    backend().activateForeignWindow(editor);
    EXPECT_EQ(stackOrder(), (std::vector<int>{2, 1, 0, -1}));
    controller->add();
    backend().runUntilIdle();
    backend().activateForeignWindow(editor);
    EXPECT_EQ(stackOrder().back(), -1) << "a body made later is kept on top too";

    // Saved: the next launch keeps them on top from the start.
    relaunch();
    backend().runUntilIdle();
    EXPECT_TRUE(mainMenu().menu().itemWithTag(MainMenu::KeepOnTopTag)->isChecked());
    const int other = backend().addForeignWindow(makeRect(1000, 100, 400, 400));
    backend().activateForeignWindow(other);
    EXPECT_EQ(stackOrder().back(), -1);

    // Switched off, they stay where they are until another program is activated.
    toggleKeepOnTop();
    EXPECT_EQ(stackOrder().back(), -1);
    backend().activateForeignWindow(other);
    EXPECT_EQ(stackOrder().front(), -1);
    EXPECT_FALSE(defaults().boolForKey("keepNotesOnTop"));
}

TEST_F(AmongOtherWindows, AStackOnAMonitorThatGoesAwayComesBackAndRestsOnTheNearestScreen)
{
    const Rect main = makeRect(0, 0, 1440, 900);
    struct Row {
        const char* name;
        std::vector<Rect> after;
        float x;       // where the stack stands afterwards
        float ground;  // on which the lowest window rests
        bool moves;
    };
    const Row rows[] = {
        {"the monitor removed: the main screen's right edge", {main}, 1240, 0, true},
        {"the monitor moved left of the main one: the main screen is nearer", {main, makeRect(-1280, 0, 1280, 1024)}, 1240, 0, true},
        {"the monitor's bottom moved up: the stack falls onto it", {main, makeRect(1440, 280, 1280, 744)}, 2000, 280, true},
        {"another monitor added: nothing moves", {main, makeRect(1440, 0, 1280, 1024), makeRect(2720, 0, 800, 600)}, 2000, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        backend().setScreens({main, makeRect(1440, 0, 1280, 1024)});
        backend().setMouseLocation({2000, 500});
        launchWithBodies(2);
        // The stack was dragged onto the second monitor and rests there.
        body(1)->moveXAndY(2000 - body(1)->frame().origin.x, 0);
        controller->fall(body(1));
        backend().runUntilIdle();
        ASSERT_EQ(body(1)->frame().origin, (Point{2000, 0}));
        backend().setMouseLocation({720, 450});

        backend().changeScreens(row.after);
        EXPECT_EQ(body(1)->isMoving(), row.moves);
        backend().runUntilIdle();
        // The whole stack, in its order, on the ground it has now.
        float y = row.ground;
        for (ZubWindow* w : {body(1), body(2), head()}) {
            EXPECT_EQ(w->frame().origin.x, row.x) << w->title();
            EXPECT_EQ(w->frame().origin.y, y) << w->title();
            EXPECT_TRUE(w->screen());
            y += w->frame().size.height;
        }
        quit();
    }
}

}
