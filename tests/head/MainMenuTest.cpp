// The application menu: its items, the settings it switches, the web site,
// quitting, and where it lives with and without a tray.

#include "../state/LaunchFixture.h"

#include "HeadView.h"
#include "MainMenu.h"

#include "platform/LoginItem.h"
#include "platform/Workspace.h"

#include <fstream>
#include <sstream>

namespace {

// Choices are made by calling perform() on an item found by its tag. The two accessors dereference
// what they find, so a test has to launch() before it uses them.
class ZubMenu : public LaunchFixture {
protected:
    MainMenu& mainMenu() { return *controller->mainMenu(); }
    platform::MenuItem& item(MainMenu::Tag tag) { return *mainMenu().menu().itemWithTag(tag); }
    // Whether a setting reached the file, not only the defaults in memory.
    bool savedBool(const char* key)
    {
        platform::UserDefaults reread(defaultsFile());
        return reread.boolForKey(key);
    }
    std::int64_t savedInteger(const char* key)
    {
        platform::UserDefaults reread(defaultsFile());
        return reread.integerForKey(key);
    }
};

TEST_F(ZubMenu, HoldsItsItemsInOrder)
{
    launch();
    std::vector<std::string> titles;
    for (const auto& i : mainMenu().menu().items()) {
        // Separators are left out, so this fixes the order of the ten titles but not how they are
        // grouped.
        if (!i->isSeparator())
            titles.push_back(i->title());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"New Note", "Bring Back Flung Note", "Sounds", "Random Colours",
                                                "Remember Layout", "Keep Notes on Top", "Start at Login",
                                                "Visit Web Site", "About Zub", "Quit Zub"}));
}

TEST_F(ZubMenu, SoundsAndRandomColoursSwitchTheirDefaultsAndShowThem)
{
    launch();
    EXPECT_TRUE(item(MainMenu::SoundsTag).isChecked());
    item(MainMenu::SoundsTag).perform();
    // One choice has to show in three places: the defaults in memory, the file read afresh and the
    // item's check mark.
    EXPECT_FALSE(defaults().boolForKey("useSound"));
    EXPECT_FALSE(savedBool("useSound"));
    EXPECT_FALSE(item(MainMenu::SoundsTag).isChecked());
    item(MainMenu::SoundsTag).perform();
    EXPECT_TRUE(savedBool("useSound"));

    // The check mark is the reverse of the stored number: colorSetting 0 means random and is
    // checked, 1 is unchecked.
    EXPECT_TRUE(item(MainMenu::RandomColorsTag).isChecked());
    item(MainMenu::RandomColorsTag).perform();
    EXPECT_EQ(savedInteger("colorSetting"), 1);
    EXPECT_FALSE(item(MainMenu::RandomColorsTag).isChecked());
    item(MainMenu::RandomColorsTag).perform();
    EXPECT_EQ(savedInteger("colorSetting"), 0);

    // Any value but 0 means the last chosen colour; switching goes back to random.
    defaults().setIntegerForKey(7, "colorSetting");
    EXPECT_FALSE(item(MainMenu::RandomColorsTag).isChecked());
    // From 7 the switch must land on 0. Flipping by 1 - value would give -6, so the item has to
    // test for zero instead of swapping two numbers.
    item(MainMenu::RandomColorsTag).perform();
    EXPECT_EQ(defaults().integerForKey("colorSetting"), 0);
}

TEST_F(ZubMenu, NewNoteAboutAndQuit)
{
    launch();
    item(MainMenu::NewNoteTag).perform();
    // The count takes in the head, so one new note makes two windows.
    EXPECT_EQ(windowCount(), 2u);
    // As after a click on the head, the editor opens on the new note.
    backend().runFor(0.5);
    EXPECT_EQ(controller->inputTarget(), body(1));
    EXPECT_TRUE(controller->inputWindow()->isKeyWindow());
    // Closes the editor before the content is set directly, so that the text saved at quitting is
    // the one given by setContent.
    controller->textDidEndEditing();

    auto* face = dynamic_cast<HeadView*>(head()->contentView());
    item(MainMenu::AboutTag).perform();
    EXPECT_TRUE(face->isAboutViewShown());
    // Choosing About a second time leaves the text shown; unlike the button on the head, the item
    // does not toggle.
    item(MainMenu::AboutTag).perform();
    EXPECT_TRUE(face->isAboutViewShown());

    // Quitting saves on the way out.
    body(1)->setContent(platform::Value("last words"));
    item(MainMenu::QuitTag).perform();
    // Read straight after the choice, without running the loop, so the save must have happened
    // inside perform(). Two windows leave one record, because the head is not a saved document.
    platform::UserDefaults reread(defaultsFile());
    const platform::Value* docs = reread.objectForKey("SavedDocuments");
    ASSERT_TRUE(docs && docs->asList());
    ASSERT_EQ(docs->asList()->size(), 1u);
    EXPECT_EQ(docs->asList()->front().asDictionary()->at("content"), platform::Value("last words"));
}

TEST_F(ZubMenu, GoesIntoTheTrayOnlyWhereThereIsOne)
{
    launch();
    EXPECT_FALSE(mainMenu().isInTray());
    EXPECT_EQ(backend().statusItem, nullptr);
    quit();

    // Changed between two launches, so the same test sees the menu without a tray and then with
    // one.
    backend().systemTrayAvailable = true;
    launch();
    EXPECT_TRUE(mainMenu().isInTray());
    ASSERT_NE(backend().statusItem, nullptr);
    // The addresses are compared: the tray shows the menu object itself, so check marks need no
    // second copy kept in step.
    EXPECT_EQ(backend().statusItem->menu(), &mainMenu().menu());
    EXPECT_EQ(backend().statusItem->image().size(), (platform::Size{64, 64}));
    // The face shows in the middle of the icon, in the head's colour.
    platform::Color red = backend().statusItem->image().colorAtXY(6, 32);
    // The pixel lies near the left edge, halfway up the 64-pixel icon. Comparing red with blue by
    // a margin of 0.3 tests the hue without fixing an exact shade.
    EXPECT_GT(red.alpha, 0.5f);
    EXPECT_GT(red.red, red.blue + 0.3f);
    // A colour choice goes to the menu's delegate, which a right-click on the head would otherwise
    // have set.
    controller->colorMenu()->setDelegate(head());
    // Red serves as the mark for "nothing found": an entry is taken only if its blue exceeds its
    // red by more than 0.3, which pure red cannot do.
    platform::Color picked = platform::Color::redColor();
    for (const auto& entry : controller->colorTable()) {
        if (entry.color.blue > entry.color.red + 0.3f) {
            picked = entry.color;
            // The entry's address less that of the first gives its index, and the menu items stand
            // in the same order as the table. This works only while the loop variable is a
            // reference into the table; a copy would have an unrelated address.
            controller->colorMenu()->items()[std::size_t(&entry - &controller->colorTable()[0])]->perform();
            break;
        }
    }
    ASSERT_NE(picked, platform::Color::redColor()) << "the colour table has no blue";
    // The same pixel is read again from the status item, which shows that the icon was redrawn
    // when the head changed colour.
    platform::Color recoloured = backend().statusItem->image().colorAtXY(6, 32);
    EXPECT_GT(recoloured.blue, recoloured.red);
    quit();
    EXPECT_EQ(backend().statusItem, nullptr);
}

struct AddressRow {
    const char* name;
    const char* address;
    bool opened;
};

class WebSiteAddress : public ZubMenu, public ::testing::WithParamInterface<AddressRow> { };

TEST_P(WebSiteAddress, OnlyWebAddressesReachTheHandler)
{
    defaults().setObjectForKey(platform::Value(GetParam().address), "WebsiteURL");
    launch();
    item(MainMenu::WebsiteTag).perform();
    if (GetParam().opened)
        EXPECT_EQ(backend().openedURLs, std::vector<std::string>{GetParam().address});
    else
        EXPECT_TRUE(backend().openedURLs.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, WebSiteAddress,
                         ::testing::Values(AddressRow{"Https", "https://zub.example.org/notes?a=1#top", true},
                                           AddressRow{"Http", "http://example.com", true},
                                           AddressRow{"UpperCaseScheme", "HTTPS://example.com/", true},
                                           AddressRow{"File", "file:///etc/passwd", false},
                                           AddressRow{"Script", "javascript:alert(1)", false},
                                           AddressRow{"NoHost", "https:///path", false},
                                           AddressRow{"Empty", "", false},
                                           AddressRow{"SpaceInside", "https://example.com/ --new-window", false},
                                           AddressRow{"OptionLike", "-https://example.com", false},
                                           AddressRow{"NewLine", "https://example.com/\nrm", false},
                                           AddressRow{"Mail", "mailto:someone@example.com", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZubMenu, WithoutASettingTheProjectPageOpens)
{
    launch();
    item(MainMenu::WebsiteTag).perform();
    // The address itself is left open; what counts is that exactly one page opens and that it
    // passes the same kind of check as a set one.
    ASSERT_EQ(backend().openedURLs.size(), 1u);
    EXPECT_TRUE(platform::Workspace::isWebAddress(backend().openedURLs[0]));
}

// A file that cannot be opened gives an empty string, which then fails the caller's search for its
// text.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ZubMenu, StartAtLoginWritesAndRemovesTheAutostartEntry)
{
    launch();
    std::filesystem::path entry = m_dir / "config" / "autostart" / "zub.desktop";
    // The path must lie under the test's own directory, and this is looked at before the item
    // first writes anything.
    EXPECT_EQ(platform::LoginItem::entryPath(), entry);
    EXPECT_FALSE(item(MainMenu::StartAtLoginTag).isChecked());

    item(MainMenu::StartAtLoginTag).perform();
    ASSERT_TRUE(std::filesystem::exists(entry));
    EXPECT_TRUE(item(MainMenu::StartAtLoginTag).isChecked());
    std::string text = readFile(entry);
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    // The line break at the end of the search makes the program's path the whole value, with no
    // argument after it.
    EXPECT_NE(text.find("Exec=" + platform::LoginItem::currentProgram().string() + "\n"), std::string::npos) << text;

    item(MainMenu::StartAtLoginTag).perform();
    // Switching off deletes the entry; it does not leave a disabled one behind.
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(item(MainMenu::StartAtLoginTag).isChecked());
}

struct ExecRow {
    const char* name;
    const char* program;
    const char* exec;
};

class AutostartExec : public ZubMenu, public ::testing::WithParamInterface<ExecRow> { };

// Needs no launch: the program's path is handed to setEnabled in place of the running one. The
// line breaks on both sides of the search pin the whole Exec line, quotes included.
TEST_P(AutostartExec, NamesTheProgramAsOneArgument)
{
    ASSERT_TRUE(platform::LoginItem::setEnabled(true, GetParam().program));
    std::string text = readFile(platform::LoginItem::entryPath());
    EXPECT_NE(text.find(std::string("\nExec=") + GetParam().exec + "\n"), std::string::npos) << text;
}

// A percent sign is doubled, since a single one starts a field code in a desktop entry. Dollar and
// quote are escaped twice, once for the quoted argument and once for the entry's string value, so
// the file holds two backslashes before each, written as four in these literals.
INSTANTIATE_TEST_SUITE_P(Rows, AutostartExec,
                         ::testing::Values(ExecRow{"Plain", "/usr/bin/zub", "/usr/bin/zub"},
                                           ExecRow{"Space", "/opt/my apps/zub", "\"/opt/my apps/zub\""},
                                           ExecRow{"Percent", "/opt/100%/zub", "/opt/100%%/zub"},
                                           ExecRow{"Dollar", "/opt/$HOME/zub", "\"/opt/\\\\$HOME/zub\""},
                                           ExecRow{"Quote", "/opt/a\"b/zub", "\"/opt/a\\\\\"b/zub\""}),
                         [](const auto& info) { return std::string(info.param.name); });

}
