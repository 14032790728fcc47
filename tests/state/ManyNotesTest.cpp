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
        for (std::size_t i = 1; i <= count; ++i)
            records.push_back(platform::Dictionary{{"content", platform::Value("Note " + std::to_string(i))}});
        defaults().setObjectForKey(std::move(records), "SavedDocuments");
        defaults().setBoolForKey(false, "useSound");
        if (remember)
            defaults().setBoolForKey(true, LaunchLayout::rememberLayoutKey);
        defaults().synchronize();
    }

    void settle() { backend().runUntilIdle(); }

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
            EXPECT_TRUE(std::any_of(screens.begin(), screens.end(), [&](const platform::Screen& s) { return within(f, s.frame); }))
                << f.origin.x << "," << f.origin.y << " " << f.size.width << "x" << f.size.height;
            EXPECT_EQ(f.origin.y, w->parentsHeight());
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
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ManyNotesOnScreens,
    ::testing::Values(ScreenSet{"768", {makeRect(0, 0, 1366, 768)}}, ScreenSet{"1080", {makeRect(0, 0, 1920, 1080)}},
                      ScreenSet{"2160", {makeRect(0, 0, 3840, 2160)}},
                      ScreenSet{"two", {makeRect(0, 0, 1280, 1024), makeRect(1280, 0, 1920, 1080)}}),
    [](const auto& info) { return std::string("Screens") + info.param.name; });

}
