// Many notes: the launch shares them into stacks that fit the screens, the
// head hops beside a full stack, too-tall drops and grown notes go beside,
// and "Remember Layout" brings the stacks back where they stood.

#include "LaunchFixture.h"

#include "LaunchLayout.h"
#include "MainMenu.h"

#include "platform/Value.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using platform::makeRect;
using platform::Rect;

bool within(const Rect& inner, const Rect& outer)
{
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY()
        && inner.maxY() <= outer.maxY();
}

class ManyNotes : public LaunchFixture {
protected:
    void saveNotes(std::size_t count, bool remember = false)
    {
        platform::List records;
        for (std::size_t i = 1; i <= count; ++i) {
            platform::Dictionary record;
            record["content"] = "Note " + std::to_string(i);
            records.emplace_back(std::move(record));
        }
        defaults().setObjectForKey(std::move(records), "SavedDocuments");
        defaults().setBoolForKey(false, "useSound");
        if (remember)
            defaults().setBoolForKey(true, LaunchLayout::rememberLayoutKey);
        defaults().synchronize();
    }

    void settle() { backend().runUntilIdle(); }

    void mouse(platform::EventType type, platform::Point at, double delay)
    {
        platform::Event e;
        e.type = type;
        e.locationOnScreen = at;
        backend().postEvent(e, backend().now() + delay);
    }
    void clickAt(platform::Point at)
    {
        mouse(platform::EventType::LeftMouseDown, at, 0);
        mouse(platform::EventType::LeftMouseUp, at, 0.05);
        backend().runFor(0.051);
    }
    void dragFromTo(platform::Point from, platform::Point to)
    {
        mouse(platform::EventType::LeftMouseDown, from, 0);
        mouse(platform::EventType::LeftMouseDragged, {(from.x + to.x) / 2, (from.y + to.y) / 2}, 0.05);
        mouse(platform::EventType::LeftMouseDragged, to, 0.1);
        mouse(platform::EventType::LeftMouseUp, to, 0.15);
        backend().runFor(0.151);
    }
    static platform::Point centreOf(const ZubWindow* w) { return {w->frame().midX(), w->frame().midY()}; }

    // Launches on one 1920 x 1080 screen with that many saved notes, at rest.
    void launchWith(std::size_t count)
    {
        quit();
        saveNotes(count);
        useScreens({makeRect(0, 0, 1920, 1080)});
        relaunch();
        settle();
    }

    // Every chain, bottom to top, ordered by the list index of its lowest
    // body (the head's own first).
    std::vector<std::vector<ZubWindow*>> stacks() const
    {
        std::map<std::size_t, std::vector<ZubWindow*>> byFirst;
        std::map<const ZubWindow*, std::size_t> index;
        for (std::size_t i = 0; i < windowCount(); ++i)
            index[body(i)] = i;
        for (std::size_t i = 0; i < windowCount(); ++i) {
            ZubWindow* w = body(i);
            if (w->parent())
                continue;
            std::vector<ZubWindow*> chain;
            std::size_t first = SIZE_MAX;
            for (ZubWindow* c = w; c; c = c->child()) {
                chain.push_back(c);
                if (!c->isHead())
                    first = std::min(first, index[c]);
            }
            byFirst[first] = chain;
        }
        std::vector<std::vector<ZubWindow*>> result;
        for (auto& [first, chain] : byFirst)
            result.push_back(chain);
        return result;
    }

    // At rest, wholly on one screen, standing on its chain.
    void expectAllAtRestOnScreens()
    {
        std::vector<platform::Screen> screens = m_app->screens();
        for (std::size_t i = 0; i < windowCount(); ++i) {
            ZubWindow* w = body(i);
            SCOPED_TRACE("window " + w->title());
            EXPECT_FALSE(w->isMoving());
            Rect f = w->frame();
            auto on = std::find_if(screens.begin(), screens.end(), [&](const platform::Screen& s) { return within(f, s.frame); });
            ASSERT_NE(on, screens.end()) << f.origin.x << "," << f.origin.y << " " << f.size.width << "x" << f.size.height;
            EXPECT_EQ(f.origin.y, on->frame.minY() + w->parentsHeight());
        }
    }

    // Nothing in front of the head covers any of it.
    void expectHeadInSight()
    {
        Rect face = head()->frame();
        std::vector<platform::Screen> screens = m_app->screens();
        EXPECT_TRUE(std::any_of(screens.begin(), screens.end(), [&](const platform::Screen& s) { return within(face, s.frame); }));
        for (int number : backend().windowNumbersFrontToBack()) {
            if (number == head()->windowNumber())
                break;
            const auto* state = backend().nativeState(number);
            EXPECT_TRUE(platform::intersection(state->frame, face).isEmpty()) << "covered by " << state->title;
        }
        EXPECT_EQ(backend().windowNumberAt({face.midX(), face.midY()}), head()->windowNumber());
    }
};

struct ScreenSet {
    const char* name;
    std::vector<Rect> frames;
};

class ManyNotesOnScreens : public ManyNotes, public ::testing::WithParamInterface<ScreenSet> { };

TEST_P(ManyNotesOnScreens, LaunchSharesTheNotesIntoStacksThatFit)
{
    const ScreenSet& set = GetParam();
    const Rect& main = set.frames.front();
    for (std::size_t count : {1u, 20u, 25u, 60u, 1000u}) {
        SCOPED_TRACE(std::to_string(count) + " notes");
        quit();
        saveNotes(count);
        useScreens(set.frames);
        relaunch();
        settle();
        ASSERT_EQ(windowCount(), count + 1);
        expectAllAtRestOnScreens();
        expectHeadInSight();

        auto all = stacks();
        // The head on the first stack, centred on the main screen.
        ASSERT_TRUE(all.front().back()->isHead());
        EXPECT_EQ(head()->frame().midX(), main.midX());
        // List order bottom to top, stack after stack; the stacks side by
        // side while they fit, no stack reaching into the head's column.
        std::size_t next = 1;
        for (const auto& chain : all) {
            for (ZubWindow* w : chain) {
                if (w->isHead())
                    continue;
                EXPECT_EQ(w, body(next)) << "stack order";
                ++next;
                if (chain != all.front()) {
                    EXPECT_TRUE(w->frame().maxX() <= head()->frame().minX() || w->frame().minX() >= head()->frame().maxX());
                }
            }
        }
        bool fitsUnderTheHead = 150 + 40 * float(count) <= main.size.height - 27;
        if (fitsUnderTheHead) {
            // As it always was: one stack, every body under the head.
            EXPECT_EQ(all.size(), 1u);
        } else {
            EXPECT_GT(all.size(), 1u);
            // The next stack stands right of the head's.
            EXPECT_GE(all[1].front()->frame().minX(), head()->frame().maxX());
        }

        // Activation puts the head behind every body; it stays in sight.
        controller->applicationDidBecomeActive();
        expectHeadInSight();

        // A save and a launch give the same stacks.
        std::vector<std::vector<Rect>> before;
        for (const auto& chain : all) {
            before.emplace_back();
            for (ZubWindow* w : chain)
                before.back().push_back(w->frame());
        }
        relaunch();
        settle();
        std::vector<std::vector<Rect>> after;
        for (const auto& chain : stacks()) {
            after.emplace_back();
            for (ZubWindow* w : chain)
                after.back().push_back(w->frame());
        }
        EXPECT_EQ(after, before);

        // Two more notes from the head: it stays in sight, the stacks on the screens.
        controller->add();
        controller->add();
        settle();
        expectAllAtRestOnScreens();
        expectHeadInSight();
        controller->applicationDidBecomeActive();
        expectHeadInSight();
    }
}

TEST_F(ManyNotes, TheHeadHopsBesideItsFullStackTakingTheNewNote)
{
    enum Way { Click, Menu, CommandLine };
    const std::pair<const char*, Way> rows[] = {
        {"a click on the head", Click}, {"New Note from the menu", Menu}, {"the command line", CommandLine}};
    auto make = [this](Way way) {
        if (way == Click)
            clickAt(centreOf(head()));
        else if (way == Menu)
            controller->mainMenu()->menu().itemWithTag(MainMenu::NewNoteTag)->perform();
        else
            controller->addNote(std::string("from outside"));
    };
    for (const auto& [name, way] : rows) {
        SCOPED_TRACE(name);
        // 22 notes and the head: 1030 of 1080; one more still fits.
        launchWith(22);
        make(way);
        settle();
        ZubWindow* last = body(windowCount() - 1);
        ASSERT_EQ(head()->parent(), last);
        EXPECT_EQ(head()->frame().maxY(), 1070);

        // The next one would lift the head out of sight.
        make(way);
        settle();
        ZubWindow* made = body(windowCount() - 1);
        EXPECT_EQ(last->child(), nullptr);
        EXPECT_EQ(made->parent(), nullptr);
        EXPECT_EQ(head()->parent(), made);
        // On the bottom, in the first column right of the full stack.
        EXPECT_EQ(made->frame().origin, (platform::Point{1080, 0}));
        EXPECT_EQ(head()->frame().origin, (platform::Point{1080, 40}));
        expectAllAtRestOnScreens();
        expectHeadInSight();
    }
}

TEST_F(ManyNotes, ADropThatWouldStandAboveTheTopSlidesOffToTheSideWithRoom)
{
    // 22 notes and the head at 860, 18 notes at 1080.
    launchWith(40);
    ZubWindow* second = body(23);
    ASSERT_EQ(second->frame().origin, (platform::Point{1080, 0}));
    ZubWindow* secondTop = second->lastChild();
    // The 13th note carries ten more and the head (550): onto the second
    // stack (720) it would reach 1270.
    ZubWindow* grabbed = body(13);
    dragFromTo(centreOf(grabbed), {centreOf(grabbed).x + 220, centreOf(grabbed).y + 280});
    settle();
    EXPECT_EQ(secondTop->child(), nullptr);
    EXPECT_EQ(grabbed->parent(), nullptr);
    // The first column beside the second stack with room: its right.
    EXPECT_EQ(grabbed->frame().origin, (platform::Point{1300, 0}));
    EXPECT_EQ(grabbed->lastChild(), head());
    EXPECT_EQ(body(12)->child(), nullptr);
    expectAllAtRestOnScreens();
    expectHeadInSight();
}

TEST_F(ManyNotes, ANoteGrownTallerThanItsStackAllowsSendsWhatNoLongerFitsBeside)
{
    launchWith(22);
    ZubWindow* bottom = body(1);
    bottom->setContent(platform::Value("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"));
    float growth = bottom->frame().size.height - 40;
    ASSERT_GT(growth, 50);
    settle();
    // Whatever would now reach above 1080 stands in the next column, in
    // its order, and the rest stays.
    std::size_t firstMoved = 0;
    for (std::size_t i = 2; i <= 22 && !firstMoved; ++i) {
        if (growth + 40 * float(i) > 1080)
            firstMoved = i;
    }
    if (!firstMoved)
        firstMoved = 23;
    ZubWindow* moved = firstMoved == 23 ? head() : body(firstMoved);
    EXPECT_EQ(moved->parent(), nullptr);
    EXPECT_EQ(moved->frame().origin, (platform::Point{1080, 0}));
    EXPECT_EQ(moved->lastChild(), head());
    EXPECT_EQ(body(firstMoved - 1)->child(), nullptr);
    EXPECT_EQ(body(firstMoved - 1)->frame().origin.x, 860);
    expectAllAtRestOnScreens();
    expectHeadInSight();
}

class RememberLayout : public ManyNotes {
protected:
    // Moves a window, with what it carries, to a place and lets it fall
    // there, as a drag does.
    void moveTo(ZubWindow* w, platform::Point to)
    {
        w->moveXAndY(to.x - w->frame().origin.x, to.y - w->frame().origin.y);
        controller->updateFamilyFor(w);
        controller->fall(w);
        settle();
    }
    std::vector<std::vector<std::string>> chainTitles() const
    {
        std::vector<std::vector<std::string>> titles;
        for (const auto& chain : stacks()) {
            titles.emplace_back();
            for (ZubWindow* w : chain)
                titles.back().push_back(w->title());
        }
        return titles;
    }
    std::vector<Rect> frames() const
    {
        std::vector<Rect> all;
        for (std::size_t i = 0; i < windowCount(); ++i)
            all.push_back(body(i)->frame());
        return all;
    }
    // Three stacks over two screens: 1 alone in the middle of the main
    // screen, 2 and 3 at its left, 4, 5, 6 and the head on the second screen.
    void buildThreeStacks()
    {
        quit();
        saveNotes(6, true);
        useScreens({makeRect(0, 0, 1920, 1080), makeRect(1920, 0, 1280, 1024)});
        relaunch();
        settle();
        moveTo(body(4), {2100, 600});
        moveTo(body(2), {300, 600});
        ASSERT_EQ(chainTitles(), (std::vector<std::vector<std::string>>{{"3"}, {"4", "5"}, {"6", "7", "8", "Head"}}));
    }
};

TEST_F(RememberLayout, StacksFallBackIntoTheirPlacesAfterARestart)
{
    buildThreeStacks();
    std::vector<Rect> before = frames();
    relaunch();
    // They come in from above the screens.
    EXPECT_GE(body(1)->frame().minY(), 1080);
    EXPECT_GE(head()->frame().minY(), 1024);
    settle();
    EXPECT_EQ(chainTitles(), (std::vector<std::vector<std::string>>{{"3"}, {"4", "5"}, {"6", "7", "8", "Head"}}));
    EXPECT_EQ(frames(), before);
    EXPECT_EQ(defaults().objectForKey("SavedDocuments.unreadable"), nullptr);

    // The place is a key of its own beside the note's, and the head's too.
    platform::List saved = savedDocuments();
    const platform::Dictionary* record = saved.at(3).asDictionary();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->count("content"), 1u);
    EXPECT_EQ(record->count("color"), 1u);
    ASSERT_EQ(record->count(LaunchLayout::placeKey), 1u);
    EXPECT_TRUE(LaunchLayout::placeFromValue(record->at(LaunchLayout::placeKey)));
    ASSERT_TRUE(defaults().objectForKey(LaunchLayout::headPlaceKey));
}

TEST_F(RememberLayout, StacksOfAMonitorNoLongerThereGoToTheNearestScreen)
{
    buildThreeStacks();
    // Two stacks on the second screen: 6 and 7, then 8 and the head.
    moveTo(body(6), {2700, 600});
    quit();
    useScreens({makeRect(0, 0, 1920, 1080)});
    relaunch();
    settle();
    EXPECT_EQ(chainTitles(), (std::vector<std::vector<std::string>>{{"3"}, {"4", "5"}, {"6", "7"}, {"8", "Head"}}));
    // Against the right edge of the main screen, the next one beside it
    // rather than over it, and the stacks that were there kept.
    EXPECT_EQ(body(4)->frame().origin, (platform::Point{1720, 0}));
    EXPECT_EQ(body(6)->frame().origin, (platform::Point{1500, 0}));
    EXPECT_EQ(body(2)->frame().origin, (platform::Point{300, 0}));
    EXPECT_EQ(body(1)->frame().origin, (platform::Point{860, 0}));
    expectAllAtRestOnScreens();
    expectHeadInSight();
}

TEST_F(RememberLayout, ASavedStackTallerThanItsScreenNowAllowsKeepsWhatFitsAndTheRestStandsBeside)
{
    quit();
    saveNotes(30, true);
    platform::List records = savedDocuments();
    for (std::size_t i = 0; i < records.size(); ++i)
        (*records[i].asDictionary())[LaunchLayout::placeKey] = LaunchLayout::valueOfPlace({0, std::int64_t(i), 100, 0});
    defaults().setObjectForKey(records, "SavedDocuments");
    defaults().synchronize();
    useScreens({makeRect(0, 0, 1920, 1080)});
    relaunch();
    settle();
    auto all = stacks();
    ASSERT_EQ(all.size(), 3u);
    // 27 of the 30 fit on the screen; the other three stand beside, in order.
    EXPECT_EQ(all[0].size(), 27u);
    EXPECT_EQ(all[0].front()->frame().origin.x, 100);
    ASSERT_EQ(all[1].size(), 3u);
    EXPECT_EQ(all[1].front(), body(28));
    EXPECT_EQ(all[1].front()->frame().origin.x, 320);
    expectAllAtRestOnScreens();
    expectHeadInSight();
}

TEST_F(RememberLayout, RecordsWithoutAPlaceGoUnderTheHeadAsWithoutTheOption)
{
    struct Row {
        const char* name;
        std::size_t placed;  // how many of the five records keep a place
        std::vector<std::vector<std::string>> stacks;
    };
    const Row rows[] = {
        {"records from before the option", 0, {{"3", "4", "5", "6", "7", "Head"}}},
        {"some from before, some after", 2, {{"3", "4"}, {"5", "6", "7", "Head"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        quit();
        saveNotes(5, true);
        defaults().removeObjectForKey(LaunchLayout::headPlaceKey);
        platform::List records = savedDocuments();
        for (std::size_t i = 0; i < row.placed; ++i) {
            (*records[i].asDictionary())[LaunchLayout::placeKey] =
                LaunchLayout::valueOfPlace({7, std::int64_t(i), 200, 0});
        }
        defaults().setObjectForKey(records, "SavedDocuments");
        defaults().synchronize();
        useScreens({makeRect(0, 0, 1920, 1080)});
        relaunch();
        settle();
        EXPECT_EQ(chainTitles(), row.stacks);
        EXPECT_EQ(head()->frame().origin.x, 860);
        EXPECT_EQ(defaults().objectForKey("SavedDocuments.unreadable"), nullptr);
        expectAllAtRestOnScreens();
    }
}

TEST_F(RememberLayout, SwitchedOffTheLaunchIsAsAlwaysAndThePlacesAreForgotten)
{
    buildThreeStacks();
    MainMenu& menu = *controller->mainMenu();
    platform::MenuItem& item = *menu.menu().itemWithTag(MainMenu::RememberLayoutTag);
    EXPECT_TRUE(item.isChecked());
    item.perform();
    EXPECT_FALSE(menu.menu().itemWithTag(MainMenu::RememberLayoutTag)->isChecked());
    // Saved at once: no record keeps a place.
    platform::UserDefaults reread(defaultsFile());
    EXPECT_FALSE(reread.boolForKey(LaunchLayout::rememberLayoutKey));
    EXPECT_EQ(reread.objectForKey(LaunchLayout::headPlaceKey), nullptr);
    const platform::Value* docs = reread.objectForKey("SavedDocuments");
    ASSERT_TRUE(docs && docs->asList());
    for (const platform::Value& record : *docs->asList())
        EXPECT_EQ(record.asDictionary()->count(LaunchLayout::placeKey), 0u);

    relaunch();
    settle();
    EXPECT_EQ(chainTitles(), (std::vector<std::vector<std::string>>{{"3", "4", "5", "6", "7", "8", "Head"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ManyNotesOnScreens,
    ::testing::Values(ScreenSet{"768", {makeRect(0, 0, 1366, 768)}}, ScreenSet{"1080", {makeRect(0, 0, 1920, 1080)}},
                      ScreenSet{"2160", {makeRect(0, 0, 3840, 2160)}},
                      ScreenSet{"two", {makeRect(0, 0, 1280, 1024), makeRect(1280, 0, 1920, 1080)}},
                      // Top edges in line, as monitors usually are: the second one reaches lower.
                      ScreenSet{"twoUnaligned", {makeRect(0, 0, 1280, 1024), makeRect(1280, -56, 1920, 1080)}}),
    [](const auto& info) { return std::string("Screens") + info.param.name; });

}
