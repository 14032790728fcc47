/*
 * Checks how NibLoader turns a JSON interface description, read from the resources folder or
 * passed as a string, into live views. A successful load returns the top-level objects, which own
 * the view tree, and hands each named view to the owner as a raw pointer through setOutlet. The
 * pointers collected in Owner are therefore good only while the returned objects live. A failed
 * load returns nothing, leaves the owner untouched and explains itself in lastError(). View
 * classes must be registered by name before a file that uses them is loaded, which the fixture
 * does for the body view.
 */
#include "TextFixture.h"

#include "platform/NibLoader.h"
#include "platform/Resources.h"
#include "platform/ScrollView.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

using namespace platform;

namespace {

// Stands in for the note's body view, which the program registers itself.
class FakeContentView : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

// Records outlets without owning the views. Looking up an absent name with [] adds a null entry,
// so tests check the size or emptiness of the map before they look names up.
struct Owner : NibOwner {
    void setOutlet(const std::string& name, View* view) override { outlets[name] = view; }
    std::map<std::string, View*> outlets;
};

class NibLoaderTest : public TextTest {
protected:
    NibLoaderTest()
    {
        // Runs for each test, since the constructor does, and must come before any load that names
        // this class: a class name that is not registered makes the whole load fail.
        NibLoader::registerViewClass("ZubContentView", [](Rect f) { return std::make_unique<FakeContentView>(f); });
    }
    Owner owner;
};

TEST_F(NibLoaderTest, TheNoteInterfaceFileGivesABodyViewAndATextFieldDrawnOnlyThroughIt)
{
    auto objects = NibLoader::loadNibNamedOwner("ZubWindow", owner);
    ASSERT_TRUE(objects) << NibLoader::lastError();
    ASSERT_EQ(owner.outlets.size(), 2u);
    auto* content = dynamic_cast<FakeContentView*>(owner.outlets["zubContentView"]);
    auto* field = dynamic_cast<TextView*>(owner.outlets["field"]);
    ASSERT_TRUE(content);
    ASSERT_TRUE(field);
    EXPECT_EQ(content->frame(), makeRect(0, 0, 200, 40));
    EXPECT_TRUE(content->isFlipped());
    EXPECT_EQ(field->frame().size, (Size{200, 20}));
    EXPECT_EQ(field->minSize(), (Size{200, 20}));
    EXPECT_EQ(field->maxSize(), (Size{200, 1000}));
    EXPECT_TRUE(field->isVerticallyResizable());
    EXPECT_FALSE(field->isHorizontallyResizable());
    EXPECT_FALSE(field->drawsBackground());
    EXPECT_FALSE(field->isRichText());
    // The body view paints the text itself: the field must not also be one
    // of its drawn subviews.
    EXPECT_EQ(field->superview(), nullptr);
    EXPECT_TRUE(content->subviews().empty());
    // Both are top-level objects, now the owner's.
    ASSERT_EQ(objects->size(), 2u);
    // Matching addresses show that the outlets and the returned list refer to the same views, in
    // the order content then field.
    EXPECT_EQ((*objects)[0].get(), content);
    EXPECT_EQ((*objects)[1].get(), field);

    // The field starts 20 units high, which is also its minimum, so any height above 20 has to
    // come from the second line.
    field->setString("two\nlines");
    field->sizeToFit();
    EXPECT_GT(field->frame().size.height, 20);
}

TEST_F(NibLoaderTest, BuildsNestedViewsWithTheirProperties)
{
    const char* file = R"({
      "format": "zub-interface", "version": 1,
      "objects": [
        {"class": "ZubContentView", "outlet": "content", "frame": [0, 0, 200, 150],
         "subviews": [
           {"class": "Button", "outlet": "button", "frame": [75, 128, 50, 20], "bordered": false},
           {"class": "ScrollView", "outlet": "scroll", "frame": [10, 10, 180, 110], "hidden": true,
            "hasVerticalScroller": true,
            "documentView": {"class": "TextView", "outlet": "about", "frame": [0, 0, 180, 110],
                             "string": "one\ntwo", "maxSize": [180, 500], "minSize": [10, 10],
                             "font": {"family": "DejaVu Sans", "size": 20, "bold": true}}}
         ]}
      ]})";
    auto objects = NibLoader::loadNibFromStringOwner(file, owner);
    ASSERT_TRUE(objects) << NibLoader::lastError();
    // Only the outermost view is returned on its own; the button, the scroll view and the text
    // view hang below it.
    ASSERT_EQ(objects->size(), 1u);
    View* content = owner.outlets["content"];
    // The button and the scroll view. The text view is not counted here, as it is reached through
    // documentView().
    ASSERT_EQ(content->subviews().size(), 2u);
    auto* scroll = dynamic_cast<ScrollView*>(owner.outlets["scroll"]);
    auto* about = dynamic_cast<TextView*>(owner.outlets["about"]);
    ASSERT_TRUE(scroll && about && owner.outlets["button"]);
    EXPECT_TRUE(scroll->isHidden());
    EXPECT_TRUE(scroll->hasVerticalScroller());
    EXPECT_EQ(scroll->documentView(), about);
    EXPECT_EQ(about->string(), "one\ntwo");
    // The text went in after the sizes: two 20-unit lines fit above the
    // minimum of 10 rather than the frame's 110.
    EXPECT_LT(about->frame().size.height, 110);
    EXPECT_GT(about->frame().size.height, 40);
}

TEST_F(NibLoaderTest, RejectsMalformedFilesWithoutTouchingTheOwner)
{
    // The valid header without braces. Rows add the braces and one defect each, so a rejection can
    // be traced to that defect and not to the header.
    const std::string good = R"("format": "zub-interface", "version": 1)";
    struct Row {
        const char* name;
        std::string json;
    };
    const Row rows[] = {
        {"empty", ""},
        {"not JSON", "{"},
        {"not an object", "[]"},
        {"no format", R"({"version": 1, "objects": []})"},
        {"wrong format", R"({"format": "nib", "version": 1, "objects": []})"},
        {"wrong version", R"({"format": "zub-interface", "version": 2, "objects": []})"},
        {"objects not a list", "{" + good + R"(, "objects": {}})"},
        {"unknown top-level key", "{" + good + R"(, "objects": [], "owner": "x"})"},
        {"unknown class", "{" + good + R"(, "objects": [{"class": "NSView", "frame": [0,0,1,1]}]})"},
        {"no class", "{" + good + R"(, "objects": [{"frame": [0,0,1,1]}]})"},
        {"no frame", "{" + good + R"(, "objects": [{"class": "View"}]})"},
        {"short frame", "{" + good + R"(, "objects": [{"class": "View", "frame": [0,0,1]}]})"},
        {"frame of strings", "{" + good + R"(, "objects": [{"class": "View", "frame": ["0","0","1","1"]}]})"},
        {"misspelt property", "{" + good + R"(, "objects": [{"class": "TextView", "frame": [0,0,1,1], "verticalyResizable": true}]})"},
        {"text property on a plain view", "{" + good + R"(, "objects": [{"class": "View", "frame": [0,0,1,1], "string": "x"}]})"},
        {"wrong type", "{" + good + R"(, "objects": [{"class": "View", "frame": [0,0,1,1], "hidden": "yes"}]})"},
        {"bad font key", "{" + good + R"(, "objects": [{"class": "TextView", "frame": [0,0,1,1], "font": {"weight": 3}}]})"},
        {"outlet named twice", "{" + good + R"(, "objects": [{"class": "View", "frame": [0,0,1,1], "outlet": "a"},
                                                              {"class": "View", "frame": [0,0,1,1], "outlet": "a"}]})"},
        {"a bad view deep inside after a good outlet", "{" + good + R"(, "objects": [
            {"class": "View", "frame": [0,0,1,1], "outlet": "first"},
            {"class": "View", "frame": [0,0,1,1], "subviews": [{"class": "View", "frame": [0,0,1,1], "subviews": [{"class": "Nope", "frame": [0,0,1,1]}]}]}]})"},
        {"subviews not a list", "{" + good + R"(, "objects": [{"class": "View", "frame": [0,0,1,1], "subviews": {}}]})"},
    };
    for (const Row& r : rows) {
        // A new owner for each row, so an outlet set by one row cannot hide in, or be blamed on,
        // another. In the row with a good outlet ahead of a bad nested view the map must be empty
        // too, which means outlets may be handed over only once the entire file has been accepted.
        Owner fresh;
        auto objects = NibLoader::loadNibFromStringOwner(r.json, fresh);
        EXPECT_FALSE(objects) << r.name;
        EXPECT_TRUE(fresh.outlets.empty()) << r.name;
        EXPECT_FALSE(NibLoader::lastError().empty()) << r.name;
    }
    EXPECT_FALSE(NibLoader::loadNibNamedOwner("NoSuchInterface", owner));
    // The message has to name the interface that was asked for, so that the log tells which file
    // is missing.
    EXPECT_NE(NibLoader::lastError().find("NoSuchInterface"), std::string::npos);
}

// Read once for a thousand bodies, but never stale: each load makes fresh
// views, and a file changed on disk is read again, also when it broke.
TEST_F(NibLoaderTest, AFileLoadedAgainMakesNewViewsFromWhatIsOnDiskNow)
{
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("zub-nib-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "Changing.ui-json";
    auto write = [&](const std::string& frame) {
        // The frame text goes in unchecked, which lets a caller write a broken file by leaving out
        // the closing bracket. The stream is a temporary, so the file is flushed and closed at the
        // end of this statement, before its time is touched.
        std::ofstream(file) << R"({"format": "zub-interface", "version": 1, "objects": [{"class": "View", "outlet": "v", "frame": )"
                            << frame << "}]}";
        // Rewritten within one tick of a coarse clock, the file must still count as changed.
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(1));
    };
    platform::setResourcesDirectory(folder);
    write("[0, 0, 10, 10]");
    auto first = NibLoader::loadNibNamedOwner("Changing", owner);
    ASSERT_TRUE(first) << NibLoader::lastError();
    View* firstView = owner.outlets["v"];
    auto second = NibLoader::loadNibNamedOwner("Changing", owner);
    ASSERT_TRUE(second);
    // The first result is still held, so its view has not been freed and its address cannot have
    // been used again. A different pointer therefore means a different view.
    EXPECT_NE(owner.outlets["v"], firstView);
    EXPECT_EQ(owner.outlets["v"]->frame(), makeRect(0, 0, 10, 10));

    write("[0, 0, 20, 10]");
    auto third = NibLoader::loadNibNamedOwner("Changing", owner);
    ASSERT_TRUE(third);
    EXPECT_EQ(owner.outlets["v"]->frame(), makeRect(0, 0, 20, 10));

    write("[0, 0, 20");
    // The shared owner still holds "v" from the earlier loads, so only a new one can show that the
    // failed load set nothing.
    Owner fresh;
    // The good content read before must not be served in place of the broken file.
    EXPECT_FALSE(NibLoader::loadNibNamedOwner("Changing", fresh));
    EXPECT_TRUE(fresh.outlets.empty());
    // Set back before the folder is deleted, so later loads do not look in a folder that is gone.
    platform::setResourcesDirectory({});
    fs::remove_all(folder);
}

TEST_F(NibLoaderTest, ProgramClassesAreRegisteredByName)
{
    EXPECT_TRUE(NibLoader::isViewClassRegistered("TextView"));
    // Checked before the registration below, to show that the name becomes usable through that
    // call alone.
    EXPECT_FALSE(NibLoader::isViewClassRegistered("HeadView"));
    int made = 0;
    NibLoader::registerViewClass("HeadView", [&made](Rect f) {
        ++made;
        return std::make_unique<View>(f);
    });
    auto objects = NibLoader::loadNibFromStringOwner(
        R"({"format": "zub-interface", "version": 1, "objects": [{"class": "HeadView", "frame": [0, 0, 200, 150]}]})", owner);
    ASSERT_TRUE(objects) << NibLoader::lastError();
    // One object in the file means one call of the factory: the loader makes no trial view while
    // checking the class.
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(owner.outlets.empty()) << "a view without an outlet fills none";
}

}
