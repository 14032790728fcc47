// The colour table read from its resource, and the colour menu built from it.

#include "../core/CoreFixture.h"

#include "BalloonUtil.h"

#include "platform/Resources.h"
#include "platform/RichText/RtfReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace {

using platform::Color;

// Runs each test against a resources folder of its own holding only the
// colour table written by the test (or none).
class ColorTable : public CoreFixture {
protected:
    // The initializer runs before the body, so m_previous holds the real folder before the setting
    // is redirected.
    ColorTable()
        : m_previous(platform::resourcesDirectory())
    {
        // The glass is loaded once per process: from the real resources.
        BalloonUtil::initialize();
        std::filesystem::create_directories(m_dir / "resources");
        platform::setResourcesDirectory(m_dir / "resources");
    }
    // The setting outlives the fixture, so it is put back for the tests that run afterwards in the
    // same process.
    ~ColorTable() override { platform::setResourcesDirectory(m_previous); }

    void writeTable(const std::string& rtf)
    {
        // The temporary stream closes at the end of this statement, so the whole table is on disk
        // before a test loads it. A second call replaces the earlier contents.
        std::ofstream(m_dir / "resources" / "colorTable.rtf", std::ios::binary) << rtf;
    }

    std::filesystem::path m_previous;
};

const Color red{1, 0, 0, 1};
// Written as n / 255 so that the values can equal the RTF table's 8-bit components exactly.
const Color lightBlue{128 / 255.0f, 192 / 255.0f, 1, 1};
const Color navy{0, 0, 128 / 255.0f, 1};

TEST_F(ColorTable, EmptyLinesAreSkippedAndEachLineIsItsOwnEntry)
{
    // The leading semicolon in the colour table is entry 0, the default colour, so \cf1 is red and
    // \cf2 light blue. The doubled \par makes the empty line that must give no entry.
    writeTable(R"({\rtf1{\colortbl;\red255\green0\blue0;\red128\green192\blue255;})"
               R"(\cf1 Red\par\par\cf2 Sky blue\par})");
    controller.loadColorTable();
    const auto& table = controller.colorTable();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].name, "Red");
    EXPECT_EQ(table[0].color, red);
    EXPECT_EQ(table[1].name, "Sky blue");
    EXPECT_EQ(table[1].color, lightBlue);

    platform::Menu* menu = controller.colorMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->numberOfItems(), 2);
    for (int i = 0; i < 2; ++i) {
        const platform::MenuItem& item = *menu->items()[std::size_t(i)];
        // The tag carries the table index, offset by 1000. The tests below pick items by it, so
        // 1001 is the second entry.
        EXPECT_EQ(item.tag(), 1000 + i);
        EXPECT_EQ(item.title(), table[std::size_t(i)].name);
        EXPECT_FALSE(item.isChecked());
        ASSERT_TRUE(item.image());
        EXPECT_EQ(item.image()->pixelsWide(), 12);
        EXPECT_EQ(item.image()->pixelsHigh(), 12);
        // The swatch shows the entry's colour in its middle.
        EXPECT_EQ(item.image()->colorAtXY(6, 6), table[std::size_t(i)].color);
    }
}

TEST_F(ColorTable, EachLineTakesTheColourOfItsOwnFirstCharacter)
{
    writeTable(R"({\rtf1{\colortbl;\red128\green192\blue255;\red0\green0\blue128;})"
               R"(\cf1 Light blue\par\cf2 Blue\par})");
    controller.loadColorTable();
    ASSERT_EQ(controller.colorTable().size(), 2u);
    EXPECT_EQ(controller.colorTable()[1].name, "Blue");
    EXPECT_EQ(controller.colorTable()[1].color, navy);
}

TEST_F(ColorTable, NamesKeepTheirSpacesAndTheLastLineNeedsNoBreak)
{
    // RTF takes one space after a control word as its delimiter. Of the two spaces after \cf1 one
    // is therefore left in the name, and the one after \par disappears.
    writeTable(R"({\rtf1{\colortbl;\red255\green0\blue0;}\cf1  Red  \par Red again})");
    controller.loadColorTable();
    ASSERT_EQ(controller.colorTable().size(), 2u);
    EXPECT_EQ(controller.colorTable()[0].name, " Red  ");
    EXPECT_EQ(controller.colorTable()[1].name, "Red again");
}

TEST_F(ColorTable, MissingOrUnreadableTablesGiveTheBuiltInOne)
{
    // Three ways to end up without entries: no file, a file that is not RTF, and RTF that holds
    // only empty lines.
    for (const char* contents : {static_cast<const char*>(nullptr), "not rtf at all", R"({\rtf1 \par\par})"}) {
        SCOPED_TRACE(contents ? contents : "missing");
        // Clears what the previous round wrote; removing a file that is not there is no error.
        std::filesystem::remove(m_dir / "resources" / "colorTable.rtf");
        if (contents)
            writeTable(contents);
        controller.loadColorTable();
        ASSERT_GE(controller.colorTable().size(), 8u);
        // The same controller loads again each round, so this also shows that the menu is rebuilt
        // and does not pile up items.
        EXPECT_EQ(controller.colorMenu()->numberOfItems(), int(controller.colorTable().size()));
        for (const auto& entry : controller.colorTable()) {
            EXPECT_FALSE(entry.name.empty());
            EXPECT_EQ(entry.color.alpha, 1);
        }
    }
}

TEST_F(ColorTable, ALineWithoutItsOwnColourStillGetsAColour)
{
    writeTable(R"({\rtf1{\colortbl;\red255\green0\blue0;}Plain\par\cf1 Red\par})");
    controller.loadColorTable();
    ASSERT_EQ(controller.colorTable().size(), 2u);
    EXPECT_EQ(controller.colorTable()[0].name, "Plain");
    // Only opacity is required here; which colour such a line gets is left open.
    EXPECT_EQ(controller.colorTable()[0].color.alpha, 1);
    EXPECT_EQ(controller.colorTable()[1].color, red);
}

TEST_F(ColorTable, ChoosingAnItemRecoloursTheMenusWindowAndRemembersTheIndex)
{
    writeTable(R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue128;}\cf1 Red\par\cf2 Navy\par})");
    controller.loadColorTable();
    ZubWindow* body = addWindow(platform::makeRect(100, 100, 200, 40));
    platform::Menu* menu = controller.colorMenu();
    // The delegate is the window that a choice recolours, so it has to be set before an item is
    // performed.
    menu->setDelegate(body);
    menu->itemWithTag(1001)->perform();
    EXPECT_EQ(body->color(), navy);
    // The index is the tag less its offset: 1001 - 1000 = 1.
    EXPECT_EQ(defaults().integerForKey("LastColorIndex"), 1);

    // With no window to recolour the choice is still remembered.
    menu->setDelegate(nullptr);
    menu->itemWithTag(1000)->perform();
    EXPECT_EQ(defaults().integerForKey("LastColorIndex"), 0);
    EXPECT_EQ(body->color(), navy);
}

TEST_F(ColorTable, TheMenuChecksTheColourOfTheWindowItOpensOn)
{
    writeTable(R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue128;}\cf1 Red\par\cf2 Navy\par})");
    controller.loadColorTable();
    ZubWindow* navyBody = addWindow(platform::makeRect(100, 100, 200, 40));
    navyBody->setColor(navy);
    ZubWindow* greyBody = addWindow(platform::makeRect(400, 100, 200, 40));
    // Asking for a window's menu also makes that window the delegate of the one shared menu. The
    // delegate check below must therefore come before the call for the grey window.
    auto checked = [&](ZubWindow* w) {
        std::vector<int> tags;
        for (const auto& item : controller.colorMenuFor(w)->items())
            if (item->isChecked())
                tags.push_back(item->tag());
        return tags;
    };
    EXPECT_EQ(checked(navyBody), (std::vector<int>{1001}));
    EXPECT_EQ(controller.colorMenu()->delegate(), navyBody);
    EXPECT_EQ(checked(greyBody), (std::vector<int>{})) << "a colour not in the table";
    // A colour read back from the saved archive is still the table's.
    navyBody->setColor({0, 0, 128.2f / 255, 1});
    // 128.2 / 255 differs from 128 / 255 by about 0.0008, well under one 8-bit step of 0.0039, so
    // matching has to allow a small difference.
    EXPECT_EQ(checked(navyBody), (std::vector<int>{1001}));
    // The choice turns the window red, and opening the menu again must move the check mark, not
    // add a second one.
    controller.colorMenuFor(navyBody)->itemWithTag(1000)->perform();
    EXPECT_EQ(checked(navyBody), (std::vector<int>{1000}));
}

TEST_F(ColorTable, TagNineteenNinetyNineIsIgnored)
{
    writeTable(R"({\rtf1{\colortbl;\red255\green0\blue0;}\cf1 Red\par})");
    controller.loadColorTable();
    ZubWindow* body = addWindow(platform::makeRect(100, 100, 200, 40));
    Color before = body->color();
    // A value that no entry of this one-line table could produce, so any write to the key shows.
    defaults().setIntegerForKey(7, "LastColorIndex");
    platform::MenuItem& item = *controller.colorMenu()->items().front();
    controller.colorMenu()->setDelegate(body);
    item.setTag(1999);
    // Called directly with the retagged item. Read as an ordinary tag, 1999 would mean index 999,
    // far outside the table.
    controller.menuSelected(item);
    EXPECT_EQ(body->color(), before);
    EXPECT_EQ(defaults().integerForKey("LastColorIndex"), 7);
}

TEST_F(ColorTable, RememberedIndexOutsideTheTableGivesNewBodiesEntryZero)
{
    writeTable(R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue128;}\cf1 Red\par\cf2 Navy\par})");
    defaults().setIntegerForKey(1, "colorSetting");
    defaults().setBoolForKey(false, "useSound");
    controller.applicationDidFinishLaunching();
    // 1 is a valid index, 57 lies past the end and -3 is negative. The value changes after launch,
    // so add() has to read it afresh for each new body.
    for (int remembered : {1, 57, -3}) {
        SCOPED_TRACE(remembered);
        defaults().setIntegerForKey(remembered, "LastColorIndex");
        controller.add();
        EXPECT_EQ(controller.zubArray().back()->color(), remembered == 1 ? navy : red);
    }
}

// Reads the shipped file straight through the RTF reader, without a controller, so the built-in
// table cannot hide a broken resource.
TEST(ShippedColorTable, EveryLineNamesItsOwnColour)
{
    const char* dir = std::getenv("ZUB_RESOURCES_DIR");
    if (!dir)
        GTEST_SKIP() << "ZUB_RESOURCES_DIR not set";
    auto text = platform::RtfReader::attributedStringWithRTFFile(std::filesystem::path(dir) / "colorTable.rtf");
    ASSERT_TRUE(text);
    int lines = 0;
    std::size_t start = 0;
    const std::string& s = text->string();
    while (start < s.size()) {
        // find answers npos, the largest size_t, when no break is left. The minimum then ends the
        // last line at the end of the text, and the step past it stops the loop.
        std::size_t end = std::min(s.find('\n', start), s.size());
        if (end > start) {
            ++lines;
            std::string name = s.substr(start, end - start);
            EXPECT_LE(name.size(), 10u) << name;
            // Looks at the line's first character, the one whose colour the loader uses for the
            // entry.
            EXPECT_TRUE(text->foregroundColorAtIndex(start).has_value()) << name;
        }
        start = end + 1;
    }
    EXPECT_GE(lines, 8);
    EXPECT_LE(lines, 12);
}

// WCAG's relative luminance and contrast ratio.
float relativeLuminance(Color c)
{
    auto linear = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * linear(c.red) + 0.7152f * linear(c.green) + 0.0722f * linear(c.blue);
}

float contrast(Color a, Color b)
{
    float la = relativeLuminance(a);
    float lb = relativeLuminance(b);
    // The lighter colour is always on top, so the order of the arguments does not matter. Black on
    // white gives 1.05 / 0.05 = 21, the largest ratio possible.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

TEST_F(ColorTable, EveryShippedColourLeavesTheNoteTextReadable)
{
    // The real interface and colour table; the built-in stand-in table too.
    platform::setResourcesDirectory(m_previous);
    ZubWindow* body = addWindow(platform::makeRect(100, 100, 200, 40));
    body->setupForBody();
    ASSERT_TRUE(body->field());
    const Color text = body->field()->textColor();
    controller.loadColorTable();
    // A copy, because the second load below replaces the controller's table.
    std::vector<ColorEntry> tables = controller.colorTable();
    ASSERT_GE(tables.size(), 8u);
    // This test writes no table into its own folder, so loading from there gives the built-in
    // colours.
    platform::setResourcesDirectory(m_dir / "resources");
    controller.loadColorTable();
    tables.insert(tables.end(), controller.colorTable().begin(), controller.colorTable().end());

    for (const ColorEntry& entry : tables) {
        // The balloon as drawn, behind the first line of text: the field
        // starts 14 in and 10 down, its text 5 further in.
        platform::Image balloon = BalloonUtil::balloonWithSizeColor({200, 40}, entry.color);
        // Starts above the greatest possible ratio, 21, so the first pixel measured replaces it.
        float worst = 100;
        // These rows count down from the top while colorAtXY counts up from the bottom. In a
        // balloon 41 high, row 12 is read at 41 - 1 - 12 = 28.
        for (int y = 12; y < 28; ++y) {
            for (int x = 19; x < 180; ++x)
                worst = std::min(worst, contrast(text, balloon.colorAtXY(x, balloon.pixelsHigh() - 1 - y)));
        }
        // 4.5 is WCAG's minimum contrast for text of normal size. The worst pixel has to reach it,
        // not the average.
        EXPECT_GE(worst, 4.5f) << entry.name;
    }
}

}
