/*
 * Follows the controller from launch to a standing stack: what the defaults give the head, how
 * activation orders the windows, how a fresh note window looks, and how a body is added, lifted
 * and given a support. Most launch tests call the delegate methods directly; one runs the real
 * application loop. Heights become final only once runUntilIdle has played out a fall, so links
 * and starting frames are checked before it and resting places after it. The support tests place
 * windows by hand and call updateFamilyFor without any motion.
 */
#include "CoreFixture.h"

#include <algorithm>

namespace {

using platform::makeRect;

using Launch = CoreFixture;

TEST_F(Launch, WithEmptyDefaultsARedHeadFallsInFromAboveAndRestsCentred)
{
    controller.applicationDidFinishLaunching();

    // Read as an object to prove that launching stored a value; a plain bool could not tell a
    // missing key from a stored "no".
    const platform::Value* sound = defaults().objectForKey("useSound");
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->asBool() ? *sound->asBool() : false, true);

    ASSERT_EQ(controller.zubArray().size(), 1u);
    ZubWindow* head = controller.head();
    EXPECT_TRUE(head->isHead());
    EXPECT_EQ(head->title(), "Head");
    EXPECT_EQ(head->color(), platform::Color::redColor());
    EXPECT_EQ(head->frame().size, (platform::Size{200, 150}));
    // Half of the 1440-wide screen. With a width of 200 the left edge is at 720 - 100 = 620, which
    // returns in the transform below.
    EXPECT_EQ(head->frame().midX(), 720);
    // Bottom edge on the main screen's top edge: wholly out of sight.
    EXPECT_EQ(head->frame().origin.y, 900);
    EXPECT_FALSE(head->hasShadow());
    EXPECT_TRUE(head->isMoving());
    EXPECT_EQ(controller.numberOfBodies(), 1);
    EXPECT_EQ(head->parent(), nullptr);

    const auto* state = backend().nativeState(head->windowNumber());
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->visible);
    EXPECT_EQ(state->title, "Head");
    EXPECT_TRUE(state->sticky);
    EXPECT_FALSE(state->key);
    EXPECT_FALSE(head->isKeyWindow());
    EXPECT_TRUE(head->tags(0) & platform::windowserver::stickyTag);
    // Its creation sounded, since "useSound" was set first.
    EXPECT_EQ(backend().playedSounds.front(), 12);

    backend().runUntilIdle();
    EXPECT_FALSE(head->isMoving());
    EXPECT_EQ(head->frame().origin.y, 0);
    EXPECT_EQ(head->frame().midX(), 720);
    // Server space counts y downwards from the top of the screen, so the resting head's top edge
    // lies at 900 - 150 = 750. The translation brings its top left corner to the origin.
    EXPECT_EQ(transformOf(*head), platform::AffineTransform::makeTranslation(-620, -750));
    EXPECT_GE(std::count(backend().playedSounds.begin(), backend().playedSounds.end(), 8), 1);
    EXPECT_EQ(m_app->mainRunLoop().timerCount(), 0u);
}

TEST_F(Launch, ASavedHeadColourComesBack)
{
    platform::Color blue = platform::Color::colorWithCalibratedRGBA(0.1f, 0.2f, 0.9f, 1);
    defaults().setObjectForKey(platform::archivedDataWithRootObject(blue), "headColor");
    // Has to be stored before launching, which fills in the key when it is missing and then
    // creates the head with a sound if it is on.
    defaults().setBoolForKey(false, "useSound");
    controller.applicationDidFinishLaunching();
    EXPECT_EQ(controller.head()->color(), blue);
    // A stored "no" is a value: it stays.
    EXPECT_FALSE(defaults().boolForKey("useSound"));
    EXPECT_TRUE(backend().playedSounds.empty());
}

TEST_F(Launch, ActivationOrdersTheWindowsInListOrder)
{
    controller.applicationDidFinishLaunching();
    ZubWindow* a = addWindow(makeRect(0, 0, 200, 40));
    ZubWindow* b = addWindow(makeRect(0, 0, 200, 40));
    // The windows are first fronted against their list order, so the result can only come from the
    // activation's walk: each goes to the front in turn, and the last listed, b, ends foremost.
    b->orderFront();
    a->orderFront();
    controller.applicationDidBecomeActive();
    std::vector<int> order = backend().windowNumbersFrontToBack();
    std::vector<int> ours;
    for (int n : order) {
        if (n == a->windowNumber() || n == b->windowNumber() || n == controller.head()->windowNumber())
            ours.push_back(n);
    }
    EXPECT_EQ(ours, (std::vector<int>{b->windowNumber(), a->windowNumber(), controller.head()->windowNumber()}));
}

// The program starts active: the walk of the first activation runs right
// after launching, and the restored bodies stand in front of the head.
TEST_F(Launch, TheRunningProgramWalksTheWindowsAtLaunch)
{
    platform::List saved;
    // The entries hold only a text, so restoring has to manage without a saved frame or colour.
    for (const char* text : {"one", "two"})
        saved.push_back(platform::Value(platform::Dictionary{{"content", platform::Value(std::string(text))}}));
    defaults().setObjectForKey(std::move(saved), "SavedDocuments");
    useSound(false);
    // run blocks until terminate is called, so the stop has to be scheduled beforehand. At 0.01 it
    // comes ahead of the first gravity tick, which is due after 0.02.
    platform::Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
        0.01, [this] { m_app->terminate(); }, false);
    m_app->run();
    ASSERT_EQ(controller.zubArray().size(), 3u);
    std::vector<int> ours;
    for (int n : backend().windowNumbersFrontToBack()) {
        for (const auto& w : controller.zubArray())
            if (w->windowNumber() == n)
                ours.push_back(n);
    }
    EXPECT_EQ(ours, (std::vector<int>{controller.zubArray()[2]->windowNumber(), controller.zubArray()[1]->windowNumber(),
                                      controller.head()->windowNumber()}));
}

using NoteWindow = CoreFixture;

TEST_F(NoteWindow, ANewWindowIsLightGreyClearAndNeverKey)
{
    ZubWindow* w = addWindow(makeRect(10, 20, 200, 40));
    // The colour lives in the property dictionary as archived data, the same form in which the
    // head's colour is saved in the defaults.
    ASSERT_EQ(w->property().size(), 1u);
    const platform::Data* data = w->property().at("color").asData();
    ASSERT_TRUE(data);
    EXPECT_EQ(platform::unarchiveColorWithData(*data), platform::Color::lightGrayColor());
    EXPECT_EQ(w->color(), platform::Color::lightGrayColor());
    EXPECT_EQ(w->backgroundColor(), platform::Color::clearColor());
    EXPECT_FALSE(w->isOpaque());
    EXPECT_EQ(w->velocity(), 0);
    EXPECT_FALSE(w->isMoving());
    EXPECT_FALSE(w->deleteMe());

    // The call may order the window, but it cannot make it key, since canBecomeKeyWindow answers
    // no.
    w->makeKeyAndOrderFront();
    EXPECT_FALSE(w->canBecomeKeyWindow());
    EXPECT_FALSE(w->isKeyWindow());
    EXPECT_TRUE(w->tags(0) & platform::windowserver::stickyTag);

    // Without its entry the colour falls back to the same light grey, so a property dictionary
    // lacking it is still usable.
    w->property().erase("color");
    EXPECT_EQ(w->color(), platform::Color::lightGrayColor());
}

TEST_F(NoteWindow, TheStickyTagKeepsTheOtherTags)
{
    ZubWindow* w = addWindow(makeRect(10, 20, 200, 40));
    std::uint32_t tags[2] = {0x5, 0x9};
    platform::windowserver::setWindowTags(platform::windowserver::defaultConnection(), w->windowNumber(), tags, 32);
    // The sticky bit has to be merged into the first word, 0x5 | 0x800 = 0x805; writing it alone
    // would drop the tags already set there. The second word stays as it was.
    w->setStickyWhenExpose();
    EXPECT_EQ(w->tags(0), 0x805u);
    EXPECT_EQ(w->tags(1), 0x9u);
}

using Stacking = CoreFixture;

TEST_F(Stacking, ABodySlipsInUnderTheRestingHeadAndDropsIntoTheGap)
{
    controller.applicationDidFinishLaunching();
    backend().runUntilIdle();
    ZubWindow* head = controller.head();
    ASSERT_EQ(head->frame().origin.y, 0);

    // add lifts the head by the body's height of 40 and puts the body at the same height behind
    // it, leaving a gap from 0 to 40. The body then drops into the gap, while the head is already
    // at the height where it will rest.
    controller.add();
    ASSERT_EQ(controller.numberOfBodies(), 2);
    ZubWindow* body = controller.zubArray()[1].get();
    EXPECT_EQ(head->frame().origin.y, 40);
    EXPECT_EQ(body->frame(), makeRect(620, 40, 200, 40));
    EXPECT_EQ(body->title(), "3");
    // Any entry of the table will do, so the test checks membership and not one particular colour.
    EXPECT_TRUE(std::any_of(controller.colorTable().begin(), controller.colorTable().end(),
                            [&](const ColorEntry& e) { return e.color == body->color(); }));
    EXPECT_EQ(body->parent(), nullptr);
    EXPECT_EQ(body->child(), head);
    EXPECT_EQ(head->parent(), body);
    EXPECT_TRUE(body->isMoving());
    // Setting a window moving also reaches the windows above it through the child links, so the
    // head moves along with the body.
    EXPECT_TRUE(head->isMoving());
    // Directly behind the head.
    std::vector<int> order = backend().windowNumbersFrontToBack();
    auto at = std::find(order.begin(), order.end(), head->windowNumber());
    ASSERT_NE(at, order.end());
    ASSERT_NE(at + 1, order.end());
    EXPECT_EQ(*(at + 1), body->windowNumber());

    backend().runUntilIdle();
    EXPECT_EQ(body->frame().origin.y, 0);
    EXPECT_EQ(head->frame().origin.y, 40);

    // The second body goes in between the first and the head, so the links on both sides of it
    // change. At rest the bodies fill 0 to 40 and 40 to 80, and the head stands at 80.
    controller.add();
    ZubWindow* second = controller.zubArray()[2].get();
    EXPECT_EQ(second->title(), "4");
    EXPECT_EQ(body->child(), second);
    EXPECT_EQ(second->parent(), body);
    EXPECT_EQ(head->parent(), second);
    backend().runUntilIdle();
    EXPECT_EQ(second->frame().origin.y, 40);
    EXPECT_EQ(head->frame().origin.y, 80);
}

TEST_F(Stacking, LiftsMoveUpInFiveStepsOrNotAtAll)
{
    struct Row {
        const char* name;
        float height;
        float moved;
    };
    // Five steps for a lift of 12 or 2 need not be whole numbers, so the sums are compared with a
    // float tolerance.
    const Row rows[] = {{"40", 40, 40}, {"12", 12, 12}, {"2", 2, 2}, {"0", 0, 0}, {"negative", -5, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ZubWindow* w = addWindow(makeRect(0, 100, 200, 40));
        ZubWindow* above = addWindow(makeRect(0, 140, 200, 40));
        // Only the upward link is set, which is enough for a lift to take the window above along.
        w->setChild(above);
        controller.moveUpHeight(w, row.height);
        EXPECT_FLOAT_EQ(w->frame().origin.y, 100 + row.moved);
        EXPECT_FLOAT_EQ(above->frame().origin.y, 140 + row.moved);
    }
    // A null window has to be accepted and simply lifts nothing.
    controller.moveUpHeight(nullptr, 40);
}

// A support must overlap or touch sideways, reach less than 3 units above the dropped window's
// bottom, and carry nothing yet. With a bottom of 77 the high top at 80 is out of reach, and
// highBase, topped at 40, is not taken either because highTop stands on it. At x = 150 the low
// stack lies underneath as well, so that row still finds a support.
TEST_F(Stacking, ADroppedWindowJoinsTheHighestStackJustBelowIt)
{
    struct Row {
        const char* name;
        platform::Rect dropped;
        int support;  // 0: the low stack, 1: the high stack, -1: none
    };
    // A low stack (top at 40) and a high one (top at 80), side by side.
    const Row rows[] = {
        {"over both: the higher", makeRect(150, 200, 200, 40), 1},
        {"over the low one only", makeRect(0, 200, 100, 40), 0},
        {"touching edges overlap", makeRect(-100, 200, 100, 40), 0},
        {"2 below the high top still stands on it", makeRect(250, 78, 200, 40), 1},
        {"3 below the high top does not", makeRect(250, 77, 200, 40), -1},
        {"3 below the high top, but over the low one", makeRect(150, 77, 200, 40), 0},
        {"over nothing", makeRect(900, 200, 200, 40), -1},
    };
    ZubWindow* low = addWindow(makeRect(0, 0, 200, 40));
    ZubWindow* highBase = addWindow(makeRect(300, 0, 200, 40));
    ZubWindow* highTop = addWindow(makeRect(300, 40, 200, 40));
    stack({highBase, highTop});
    ZubWindow* supports[] = {low, highTop};

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ZubWindow* w = addWindow(row.dropped);
        ZubWindow* rider = addWindow(makeRect(row.dropped.origin.x, row.dropped.origin.y + 40, 200, 40));
        stack({w, rider});
        controller.updateFamilyFor(w);
        ZubWindow* expected = row.support < 0 ? nullptr : supports[row.support];
        EXPECT_EQ(w->parent(), expected);
        if (expected) {
            EXPECT_EQ(expected->child(), w);
        }
        // The window it carries stays on it.
        EXPECT_EQ(rider->parent(), w);
        EXPECT_EQ(w->child(), rider);
        // Take the pair out of the way for the next row.
        if (expected)
            expected->setChild(nullptr);
        w->setParent(nullptr);
        // The move follows the child link, so this one call takes the rider away too.
        w->moveXAndY(5000, 0);
    }
}

TEST_F(Stacking, AWindowNeverRestsOnTheWindowsItCarries)
{
    // The carried window's top is at 50 + 40 = 90, under this window's bottom at 100, and nothing
    // stands on it, so by position alone it would be chosen. That would close the links into a
    // ring, and walks such as lastParent would find no end.
    ZubWindow* w = addWindow(makeRect(0, 100, 200, 40));
    // Dragged along with it, yet placed where it would qualify as a support.
    ZubWindow* carried = addWindow(makeRect(0, 50, 200, 40));
    stack({w, carried});
    controller.updateFamilyFor(w);
    EXPECT_EQ(w->parent(), nullptr);
}

}
