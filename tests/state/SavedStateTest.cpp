// Saving the bodies and the head's colour, and bringing them back at launch.

#include "LaunchFixture.h"

#include "platform/Color.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Value.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

using platform::Data;
using platform::Dictionary;
using platform::List;
using platform::Value;

// Two failures end in the same empty result: a value that is not Data, such as the text "red", and
// Data whose bytes do not unarchive, such as {1, 2, 3}.
std::optional<platform::Color> colorOf(const Value& v)
{
    const Data* data = v.asData();
    return data ? platform::unarchiveColorWithData(*data) : std::nullopt;
}

// The result points into the record passed in, so it is good only as long as that record lives
// unchanged. It is null both for a value that is no dictionary and for a key that is absent, so
// tests that doubt the key assert on the pointer before they dereference it.
const Value* keyOf(const Value& record, const char* key)
{
    const Dictionary* d = record.asDictionary();
    if (!d)
        return nullptr;
    auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

std::string textOf(const ZubWindow* w)
{
    auto it = w->property().find("content");
    return it != w->property().end() && it->second.asString() ? *it->second.asString() : std::string("<none>");
}

class SavedState : public LaunchFixture {
protected:
    // Reads what was written to the defaults, not what the head on screen shows. The result is
    // empty when the key is absent as well as when its bytes do not read as a colour.
    std::optional<platform::Color> savedHeadColor()
    {
        std::optional<Data> data = defaults().dataForKey("headColor");
        return data ? platform::unarchiveColorWithData(*data) : std::nullopt;
    }
};

TEST_F(SavedState, NeverSetTextIsSavedWithColorAloneAndComesBackInThatColor)
{
    launch();
    controller->add();
    // Taken as a value before the save, so the comparison after relaunch() does not lean on the
    // window of the first launch.
    platform::Color chosen = body(1)->color();
    controller->saveDocs();

    List docs = savedDocuments();
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_TRUE(docs[0].asDictionary());
    // One key means that no "content" was written at all. Writing an empty string instead would
    // turn a text never set into a cleared one at the next launch.
    EXPECT_EQ(docs[0].asDictionary()->size(), 1u);
    // An optional compared with a plain colour is unequal when empty, so a colour that does not
    // read back fails here too.
    EXPECT_EQ(colorOf(*keyOf(docs[0], "color")), chosen);

    relaunch();
    ASSERT_EQ(windowCount(), 2u);
    EXPECT_EQ(body(1)->color(), chosen);
    EXPECT_EQ(body(1)->property().count("content"), 0u);
}

TEST_F(SavedState, ClearedTextIsSavedAsTheEmptyString)
{
    launch();
    ZubWindow* b = addBody("soon gone");
    b->setContent(Value(""));
    controller->saveDocs();

    List docs = savedDocuments();
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_TRUE(keyOf(docs[0], "content"));
    EXPECT_EQ(*keyOf(docs[0], "content"), Value(""));

    relaunch();
    EXPECT_EQ(textOf(body(1)), "");
}

TEST_F(SavedState, HeadColorIsWrittenAtEverySaveAndFollowsTheColourMenu)
{
    launch();
    controller->saveDocs();
    // Nothing has chosen a colour yet: the save has to write the red the head starts with, not
    // wait for a change.
    EXPECT_EQ(savedHeadColor(), platform::Color::redColor());

    // Calling back() on an empty table is undefined, hence the assertion first. The test also
    // counts on the menu's last item standing for the table's last colour.
    ASSERT_FALSE(controller->colorTable().empty());
    platform::Menu* menu = controller->colorMenu();
    // The pick has to land on the head, so the head becomes the menu's delegate before the item is
    // performed.
    menu->setDelegate(head());
    platform::MenuItem* last = menu->items().back().get();
    platform::Color picked = controller->colorTable().back().color;
    last->perform();
    controller->saveDocs();
    EXPECT_EQ(savedHeadColor(), picked);

    relaunch();
    EXPECT_EQ(head()->color(), picked);
}

TEST_F(SavedState, QuittingWritesEverythingAlsoWhenNothingChanged)
{
    launch();
    // No saveDocs() comes before this, so whatever is found in the file afterwards was put there
    // by quitting.
    quit();
    // Read back from the file, as the next process will.
    openDefaults();
    // An empty list and an absent key are different results: with no bodies the key must still be
    // there, holding a list of no records.
    ASSERT_TRUE(defaults().objectForKey("SavedDocuments"));
    EXPECT_EQ(*defaults().objectForKey("SavedDocuments"), Value(List{}));
    EXPECT_EQ(savedHeadColor(), platform::Color::redColor());
}

TEST_F(SavedState, RestackedBodiesAreSavedAndRestoredInCreationOrderUnderTheHead)
{
    launch();
    ZubWindow* p = addBody("P");
    ZubWindow* q = addBody("Q");
    ZubWindow* r = addBody("R");
    backend().runUntilIdle();
    // The user's stack, bottom to top: R, P, Q, then the head.
    ZubWindow* order[] = {r, p, q, head()};
    float y = 0;
    // Links each window to the one below as parent and the one above as child, with null at both
    // ends, and puts it on top of the heights summed so far. R lands at 0, P at R's height, Q at
    // the heights of R and P together, and the head above all three.
    for (int i = 0; i < 4; ++i) {
        order[i]->setParent(i > 0 ? order[i - 1] : nullptr);
        order[i]->setChild(i < 3 ? order[i + 1] : nullptr);
        order[i]->setFrameOrigin({order[i]->frame().origin.x, y});
        y += order[i]->frame().size.height;
    }
    controller->saveDocs();
    List docs = savedDocuments();
    ASSERT_EQ(docs.size(), 3u);
    // The stack reads R, P, Q from the bottom, but the records must follow the order in which the
    // bodies were added.
    EXPECT_EQ(*keyOf(docs[0], "content"), Value("P"));
    EXPECT_EQ(*keyOf(docs[1], "content"), Value("Q"));
    EXPECT_EQ(*keyOf(docs[2], "content"), Value("R"));

    relaunch();
    ASSERT_EQ(windowCount(), 4u);
    EXPECT_EQ(textOf(body(1)), "P");
    EXPECT_EQ(textOf(body(2)), "Q");
    EXPECT_EQ(textOf(body(3)), "R");
    // The links are complete as soon as the launch returns. The stack is rebuilt from the order of
    // the records, so R, which was at the bottom before the save, is now directly under the head.
    EXPECT_EQ(body(1)->parent(), nullptr);
    EXPECT_EQ(body(1)->child(), body(2));
    EXPECT_EQ(body(2)->child(), body(3));
    EXPECT_EQ(body(3)->child(), head());
    EXPECT_EQ(head()->parent(), body(3));

    // Positions are compared only once pending work has run. Each window must then start exactly
    // where the one below it ends, with the lowest at 0.
    backend().runUntilIdle();
    EXPECT_EQ(body(1)->frame().origin.y, 0);
    EXPECT_EQ(body(2)->frame().origin.y, body(1)->frame().maxY());
    EXPECT_EQ(body(3)->frame().origin.y, body(2)->frame().maxY());
    EXPECT_EQ(head()->frame().origin.y, body(3)->frame().maxY());
}

// The launch draws the restored windows once, after the last change: what
// each shows right away is what it would show drawn again now (its own text,
// colour and grown height; the head's eyebrows for all the bodies).
TEST_F(SavedState, RestoredWindowsShowTheirFinalPicturesBeforeAnythingMoves)
{
    launch();
    addBody("short");
    addBody("a text long enough to wrap onto a second and a third line of the note")->setColor(platform::Color::colorWithCalibratedRGBA(0.2f, 0.4f, 0.9f, 1));
    addBody("");
    controller->saveDocs();

    relaunch();
    ASSERT_EQ(windowCount(), 4u);
    // Starts at 0 to take in the head as well as the three bodies.
    for (std::size_t i = 0; i < windowCount(); ++i) {
        // The picture has to be taken before display() below, which draws the window again.
        // Comparing the two as PNG bytes then shows whether the redraw changed anything.
        const platform::Image shown = backend().nativeState(body(i)->windowNumber())->image;
        ASSERT_TRUE(shown.isValid()) << "window " << i;
        body(i)->display();
        EXPECT_EQ(shown.PNGRepresentation(), backend().nativeState(body(i)->windowNumber())->image.PNGRepresentation())
            << "window " << i;
    }
}

// The same computation as a new body's random colour.
int randomIndex(int r, int count)
{
    // Scales r from 0 up to 2^31 to an index below count: with count 10, r = 1073741824 gives 0.5
    // * 10 = 5.
    int index = int(float(r) * (1.0f / 2147483648.0f) * float(count));
    // The largest r, 2147483647, rounds up to 2^31 as a float, so the product is count itself,
    // which is no index. It becomes 0: with count 10, 10 turns into 0.
    return index >= count ? 0 : index;
}

TEST_F(SavedState, RestoringWithRandomColoursLeavesTheSecondDrawnIndex)
{
    launch();
    int count = int(controller->colorTable().size());
    // With a single colour every draw gives index 0, and the search for a seed with two different
    // draws would never end.
    ASSERT_GT(count, 1);
    quit();

    // A seed whose first two draws differ, so "the second" is visible.
    unsigned seed = 1;
    int second = 0;
    // Seeds the generator anew for each candidate, so a and b are the first two draws that this
    // seed gives.
    for (;; ++seed) {
        std::srand(seed);
        int a = randomIndex(std::rand(), count);
        int b = randomIndex(std::rand(), count);
        if (a != b) {
            second = b;
            break;
        }
    }
    // The first saved record has no colour and this second one has its own. The index expected
    // below is that of the second draw, so a record that brings a colour must still use up a draw.
    Dictionary withColor{{"content", Value("two")}, {"color", platform::archivedDataWithRootObject(platform::Color::blackColor())}};
    defaults().setObjectForKey(List{Dictionary{{"content", Value("one")}}, withColor}, "SavedDocuments");
    defaults().setIntegerForKey(0, "colorSetting");
    defaults().synchronize();

    // The search above has already drawn from the generator, so it is set back to the start of the
    // sequence. A further rand() during the launch, ahead of the bodies' draws, would shift the
    // result.
    std::srand(seed);
    relaunch();
    EXPECT_EQ(defaults().integerForKey("LastColorIndex"), second);
    // The record's own colour still replaces the drawn one.
    EXPECT_EQ(body(2)->color(), platform::Color::blackColor());
}

// Saved values that cannot all be restored: what can be is, and the rest is
// kept aside where no later save overwrites it.
struct UnreadableRow {
    // Becomes the suffix of the generated test's name, so it must be unique among the rows and
    // hold only letters, digits and underscores.
    const char* name;
    // A Value and not a List, because some rows save something that is not a list at all.
    Value saved;
    std::vector<std::string> texts;   // of the restored bodies, "<none>" for no text
    List aside;                       // expected under "SavedDocuments.unreadable"
};

Data goodColor()
{
    return platform::archivedDataWithRootObject(platform::Color::colorWithCalibratedRGBA(0.2f, 0.4f, 0.6f, 1));
}

// Passes the components on as given, without a range check, so that rows can hold NaN, infinity,
// values outside 0 to 1 and translucent colours.
Dictionary recordInColor(float r, float g, float b, float a, const char* text)
{
    return {{"color", platform::archivedDataWithRootObject(platform::Color::colorWithCalibratedRGBA(r, g, b, a))},
            {"content", Value(text)}};
}

std::vector<UnreadableRow> unreadableRows()
{
    Dictionary badColor{{"color", Data{1, 2, 3}}, {"content", Value("keep me")}};
    Dictionary colorNotData{{"color", Value("red")}, {"content", Value("also kept")}};
    Dictionary textNotString{{"color", goodColor()}, {"content", Value(7)}};
    Dictionary unknownKey{{"content", Value("x")}, {"position", Value(3)}};
    Dictionary fine{{"color", goodColor()}, {"content", Value("fine")}};
    // A record goes aside whole, not just its faulty field, even when a body is made from the rest
    // of it. For "ColourThatDoesNotRead" the text "keep me" is restored and the full record is
    // kept as well. A saved value that is no list yields no bodies and becomes the only element
    // set aside.
    return {
        {"NotAList", Value("hello"), {}, {Value("hello")}},
        {"ADictionaryInsteadOfAList", Value(fine), {}, {Value(fine)}},
        {"ElementsThatAreNotRecords", Value(List{Value(42), Value("x"), Value(fine)}), {"fine"}, {Value(42), Value("x")}},
        {"ColourThatDoesNotRead", Value(List{badColor, fine}), {"keep me", "fine"}, {Value(badColor)}},
        {"ColourThatIsNotData", Value(List{colorNotData}), {"also kept"}, {Value(colorNotData)}},
        {"TextThatIsNotAString", Value(List{textNotString}), {"<none>"}, {Value(textNotString)}},
        {"KeyOfAnotherVersion", Value(List{unknownKey}), {"x"}, {Value(unknownKey)}},
        {"AllReadable", Value(List{fine}), {"fine"}, {}},
        {"ColoursNoNoteMayHave",
         Value(List{recordInColor(NAN, 0, 0, 1, "nan"), recordInColor(0, INFINITY, 0, 1, "inf"), recordInColor(0, 0, 1.5f, 1, "over"),
                    recordInColor(-0.1f, 0, 0, 1, "under"), recordInColor(1, 0, 0, 0, "clear"), recordInColor(1, 0, 0, 0.5f, "half")}),
         {"nan", "inf", "over", "under", "clear", "half"},
         // NaN never equals itself: its record is kept anew at every launch
         // unless it is compared by its bytes, which Data values are.
         {recordInColor(NAN, 0, 0, 1, "nan"), recordInColor(0, INFINITY, 0, 1, "inf"), recordInColor(0, 0, 1.5f, 1, "over"),
          recordInColor(-0.1f, 0, 0, 1, "under"), recordInColor(1, 0, 0, 0, "clear"), recordInColor(1, 0, 0, 0.5f, "half")}},
    };
}

class UnreadableSavedDocuments : public LaunchFixture, public ::testing::WithParamInterface<UnreadableRow> { };

TEST_P(UnreadableSavedDocuments, RestoresWhatItCanAndKeepsTheRestAside)
{
    const UnreadableRow& row = GetParam();
    defaults().setObjectForKey(row.saved, "SavedDocuments");
    defaults().synchronize();

    // Twice: the second launch meets only what the first one saved, and must
    // neither lose nor repeat what was kept aside.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        relaunch();
        // The extra one is the head, which is there even when no record could be restored.
        ASSERT_EQ(windowCount(), row.texts.size() + 1);
        for (std::size_t i = 0; i < row.texts.size(); ++i)
            EXPECT_EQ(textOf(body(i + 1)), row.texts[i]);
        // When everything was readable the key must be absent, not hold an empty list. In the
        // other rows a missing key is compared as an empty Value, so it shows up as a failed
        // expectation and not as a null dereference.
        const Value* aside = defaults().objectForKey("SavedDocuments.unreadable");
        if (row.aside.empty())
            EXPECT_EQ(aside, nullptr);
        else
            EXPECT_EQ(aside ? *aside : Value(), Value(row.aside));
    }
    // Every restored body can be drawn in a colour that reads back, and is
    // opaque, so that it can be clicked.
    for (std::size_t i = 1; i < windowCount(); ++i) {
        auto it = body(i)->property().find("color");
        ASSERT_NE(it, body(i)->property().end());
        ASSERT_TRUE(colorOf(it->second));
        // This holds for the records saved with alpha 0 and 0.5 too: their bodies come back
        // opaque, while the original records stay aside.
        EXPECT_EQ(colorOf(it->second)->alpha, 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, UnreadableSavedDocuments, ::testing::ValuesIn(unreadableRows()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SavedState, UnreadableHeadColourGivesARedHeadAndIsKeptAside)
{
    defaults().setObjectForKey(Data{9, 9, 9}, "headColor");
    defaults().synchronize();
    relaunch();
    EXPECT_EQ(head()->color(), platform::Color::redColor());
    controller->saveDocs();
    // The save has replaced the unreadable bytes by red, so this launch meets a good colour. The
    // list set aside must still hold its one entry, neither lost nor doubled.
    relaunch();
    EXPECT_EQ(savedHeadColor(), platform::Color::redColor());
    ASSERT_TRUE(defaults().objectForKey("headColor.unreadable"));
    EXPECT_EQ(*defaults().objectForKey("headColor.unreadable"), Value(List{Data{9, 9, 9}}));
}

}

namespace {

// The program's resources with the body's interface file missing, or
// replaced by `broken` when that is given.
class ResourcesWithoutBodyInterface {
public:
    ResourcesWithoutBodyInterface(const std::filesystem::path& folder, std::optional<std::string> broken)
    {
        namespace fs = std::filesystem;
        // Read before the switch at the end of the constructor, after which the call would no
        // longer name the real folder. The links take their targets from this path as it stands,
        // so it needs to be absolute: a relative target is resolved from the link's own folder.
        const fs::path real = platform::resourcesDirectory();
        // The folder should not hold links from an earlier run, since create_symlink throws when
        // the name is taken.
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(real)) {
            if (entry.path().filename() != "ZubWindow.ui-json")
                fs::create_symlink(entry.path(), folder / entry.path().filename());
        }
        if (broken)
            std::ofstream(folder / "ZubWindow.ui-json") << *broken;
        // Switched only when the links and any replacement file are in place, so a load never
        // meets a half-filled folder.
        platform::setResourcesDirectory(folder);
    }
    // Undoes the switch, so that the next object's constructor finds the real resources as its
    // source again.
    ~ResourcesWithoutBodyInterface() { platform::setResourcesDirectory({}); }
};

TEST_F(SavedState, AMissingOrBrokenInterfaceFileCostsNoNote)
{
    launch();
    addBody("milk");
    addBody("two\nlines");
    // Measured while the real interface file is in use; the rows below must reach the same height
    // without it.
    const float heightFromTheFile = body(2)->frame().size.height;
    controller->saveDocs();
    const List saved = savedDocuments();
    quit();

    struct Row {
        const char* name;
        std::optional<std::string> file;
    };
    // Three ways to fail: no file, JSON cut off before its closing brace, and a well-formed file
    // that describes the content view but no text field.
    const Row rows[] = {
        {"missing", std::nullopt},
        {"not JSON", std::string("{\"format\": 1")},
        {"without the text field", std::string(R"({"format": "zub-interface", "version": 1, "objects": [)"
                                               R"({"class": "ZubContentView", "outlet": "zubContentView", "frame": [0, 0, 200, 40]}]})")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<std::string>& broken = row.file;
        std::vector<std::string> warnings;
        // Each kind of failure is told once a process; here each is a launch.
        static const platform::LogCategory logInterface("interface");
        platform::resetWarningsOnce(logInterface);
        platform::setLogSinkForTesting([&](platform::LogLevel, std::string_view, std::string_view message) {
            warnings.emplace_back(message);
        });
        ResourcesWithoutBodyInterface resources(m_dir / row.name, broken);
        relaunch();
        // The sink holds a reference to warnings, which ends with this pass. It is removed ahead
        // of the assertions because a failing ASSERT leaves the function at once.
        platform::setLogSinkForTesting({});
        ASSERT_EQ(windowCount(), 3u);
        EXPECT_FALSE(body(1)->isHead());
        EXPECT_EQ(textOf(body(2)), "two\nlines");
        EXPECT_EQ(body(2)->frame().size.height, heightFromTheFile) << "the built-in views are the file's";
        // Saving after the fallback must give the very records from before, so a launch without
        // the file neither drops nor alters a note.
        controller->saveDocs();
        EXPECT_EQ(savedDocuments(), saved);
        const bool saysWhat = std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
            return w.find("ZubWindow") != std::string::npos;
        });
        EXPECT_TRUE(saysWhat) << "stderr says what is missing";
        // Quits while the altered folder is still set; resources goes out of scope only at the end
        // of the pass.
        quit();
    }
}

}
