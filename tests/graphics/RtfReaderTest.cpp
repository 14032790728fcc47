// The RTF reader: escapes, attributes, destinations, RTFD attachments and
// input that is not well formed.

#include "platform/Image.h"
#include "platform/RichText/RtfReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using platform::AttributedString;
using platform::Color;
using platform::RtfReader;

// Feeds RTF source to the reader and compares the plain text, character attributes and attachments
// that come back. Cases about text alone go through textOf, which turns a missing result into a
// fixed marker, so that a refused input shows up as a readable mismatch in its table row.
// Attribute cases look characters up by index or walk the runs. Folder cases use a fixture that
// makes a temporary RTFD folder, and write TXT.rtf and its pictures there before calling the
// reader.
std::string textOf(const std::string& rtf)
{
    auto result = RtfReader::attributedStringWithRTF(rtf);
    return result ? result->string() : "<none>";
}

TEST(RtfReader, EscapesAndBreaks)
{
    struct Row {
        const char* name;
        const char* rtf;
        // Expected UTF-8. Some literals are split in two because a C++ hex escape takes in every
        // hex digit that follows, so a 5 or a b would become part of it.
        const char* text;
    };
    const Row rows[] = {
        {"plain", R"({\rtf1 Hello})", "Hello"},
        {"space after a word is its delimiter", R"({\rtf1\b  two})", " two"},
        {"par and line", R"({\rtf1 a\par b\line c})", "a\nb\nc"},
        {"backslash newline is a paragraph", "{\\rtf1 a\\\nb}", "a\nb"},
        {"raw line ends are not text", "{\\rtf1 a\r\nb}", "ab"},
        {"tab", R"({\rtf1 a\tab b})", "a\tb"},
        {"literal braces and backslash", R"({\rtf1 \{x\}\\})", "{x}\\"},
        {"hex escape in cp1252", R"({\rtf1 caf\'e9 \'80})", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"upper-case hex", R"({\rtf1 \'C9})", "\xC3\x89"},
        {"unicode skips one fallback", R"({\rtf1 \u8364?5})", "\xE2\x82\xAC" "5"},
        {"fallback can be a hex escape", R"({\rtf1 \u233\'e9!})", "\xC3\xA9!"},
        {"uc0 skips nothing", R"({\rtf1\uc0 \u8364?})", "\xE2\x82\xAC?"},
        {"uc2 skips two", R"({\rtf1\uc2 \u8364ab c})", "\xE2\x82\xAC c"},
        {"a control word counts as one fallback", R"({\rtf1 \u8364\par x})", "\xE2\x82\xAC" "x"},
        {"negative unicode", R"({\rtf1 \u-3913?})", "\xEF\x82\xB7"},
        {"surrogate pair", R"({\rtf1 \u-10179?\u-8704?})", "\xF0\x9F\x98\x80"},
        {"uc is scoped to its group", R"({\rtf1 {\uc0 \u65?}\u66?})", "A?B"},
        {"typographic words", R"({\rtf1 \ldblquote a\rdblquote \emdash  b\bullet})", "\xE2\x80\x9C" "a\xE2\x80\x9D\xE2\x80\x94 b\xE2\x80\xA2"},
        {"non-breaking space", R"({\rtf1 a\~b})", "a\xC2\xA0" "b"},
        {"unknown starred destination", R"({\rtf1 a{\*\zubnote hidden {nested} text}b})", "ab"},
        {"known non-text destinations", R"({\rtf1{\info{\title T}}{\stylesheet{\s0 Normal;}}x})", "x"},
        {"font and colour tables are not text", R"({\rtf1{\fonttbl\f0\fswiss Helvetica;}{\colortbl;\red1\green2\blue3;}x})", "x"},
        {"unknown words are ignored", R"({\rtf1\zubfrobnicate42 x\expndtw-20 y})", "xy"},
        {"text after a picture group is kept", R"({\rtf1 a{\pict\pngblip 89504e47}b})", "ab"},
        {"binary data is skipped by its count", "{\\rtf1 a{\\pict\\bin4 }{\\}}b}", "ab"},
        {"binary count past the end", R"({\rtf1 a\bin999 bc})", "a"},
    };
    // In the row with \bin4 the four bytes }{\} are data, so the brace after them closes the
    // picture and b is text. With \bin999 the count runs past the end and the rest is dropped.
    for (const Row& row : rows)
        EXPECT_EQ(textOf(row.rtf), row.text) << row.name;
}

TEST(RtfReader, NotRtfGivesNone)
{
    EXPECT_FALSE(RtfReader::attributedStringWithRTF("").has_value());
    EXPECT_FALSE(RtfReader::attributedStringWithRTF("Hello").has_value());
    EXPECT_FALSE(RtfReader::attributedStringWithRTF("{\\rt").has_value());
    // White space may come before the signature, and a document without text is still a result,
    // unlike the inputs above.
    EXPECT_TRUE(RtfReader::attributedStringWithRTF("  \n{\\rtf1}").has_value());
}

TEST(RtfReader, CharacterAttributesFollowGroups)
{
    // Sizes are in half points, so \fs24 is 12 and \fs36 is 18. The colour table opens with an
    // empty entry 0, which makes \cf1 the red. Closing the group around B undoes its settings for
    // c, and \plain clears font and colour for g.
    auto s = RtfReader::attributedStringWithRTF(
        R"({\rtf1{\fonttbl{\f0\fswiss Helvetica;}{\f1\fmodern Courier New;}})"
        R"({\colortbl;\red255\green0\blue0;\red0\green0\blue128;})"
        R"(\f0\fs24 a{\b\i\ul\cf1\fs36 B}c\f1\cf2 d\b e\b0 f\plain g})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->string(), "aBcdefg");
    // Finds the first match, so each letter looked up must occur only once in the text.
    auto at = [&](char c) { return s->attributesAtIndex(s->string().find(c)); };
    EXPECT_FALSE(at('a').bold);
    EXPECT_EQ(at('a').fontFamily, "Helvetica");
    EXPECT_EQ(at('a').fontSize, 12);
    EXPECT_FALSE(at('a').foregroundColor.has_value());
    EXPECT_TRUE(at('B').bold);
    EXPECT_TRUE(at('B').italic);
    EXPECT_TRUE(at('B').underline);
    EXPECT_EQ(at('B').fontSize, 18);
    EXPECT_EQ(at('B').foregroundColor, (Color{1, 0, 0, 1}));
    EXPECT_FALSE(at('c').bold);
    EXPECT_EQ(at('c').fontSize, 12);
    EXPECT_EQ(at('d').fontFamily, "Courier New");
    EXPECT_EQ(at('d').foregroundColor, (Color{0, 0, 128 / 255.0f, 1}));
    EXPECT_TRUE(at('e').bold);
    EXPECT_FALSE(at('f').bold);
    EXPECT_FALSE(at('g').foregroundColor.has_value());
    EXPECT_EQ(at('g').fontFamily, "");
    // Runs are merged where nothing changes, and cover the string.
    std::size_t covered = 0;
    for (const auto& run : s->runs()) {
        // Each run has to start where the last one ended, without gap or overlap.
        EXPECT_EQ(run.start, covered);
        covered += run.length;
    }
    EXPECT_EQ(covered, s->length());
}

TEST(RtfReader, ColourIndicesOutsideTheTableOrAutoGiveNoColour)
{
    // The table holds entries 0 and 1: 7 lies past its end, 0 is the empty entry and -1 lies below
    // it, so only d gets a colour.
    auto s = RtfReader::attributedStringWithRTF(R"({\rtf1{\colortbl;\red9\green9\blue9;}\cf7 a\cf0 b\cf-1 c\cf1 d})");
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->foregroundColorAtIndex(0).has_value());
    EXPECT_FALSE(s->foregroundColorAtIndex(1).has_value());
    EXPECT_FALSE(s->foregroundColorAtIndex(2).has_value());
    EXPECT_TRUE(s->foregroundColorAtIndex(3).has_value());
    EXPECT_FALSE(s->foregroundColorAtIndex(99).has_value());
}

TEST(RtfReader, MalformedInputYieldsWhatCouldBeRead)
{
    struct Row {
        const char* name;
        // A std::string with its own length, since one row holds a nul byte that would end a C
        // string early.
        std::string rtf;
        std::string text;
    };
    const Row rows[] = {
        {"unclosed group", R"({\rtf1 abc{\b de)", "abcde"},
        {"extra closing braces", R"({\rtf1 a}}}b})", "ab"},
        {"truncated hex", R"({\rtf1 a\')", "a"},
        {"bad hex", R"({\rtf1 a\'zzb})", "azzb"},
        {"backslash at the end", "{\\rtf1 a\\", "a"},
        {"huge numbers", R"({\rtf1\fs99999999999999999999 a\u99999999999 b\uc999999999 c})", "a\xEF\xBF\xBD" "c"},
        {"stray nul bytes", std::string("{\\rtf1 a\0b}", 11), std::string("a\0b", 3)},
        {"colour table without semicolons", R"({\rtf1{\colortbl\red1\green1}x})", "x"},
        {"very long word", "{\\rtf1 \\" + std::string(10000, 'a') + " x}", "x"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(textOf(row.rtf), row.text) << row.name;
}

TEST(RtfReader, DeepNestingIsReadWithoutGrowingWithoutBound)
{
    std::string rtf = "{\\rtf1 ";
    // A reader that called itself for each group could run out of stack at this depth. The text
    // after the closing braces shows that reading carries on once they are all matched.
    rtf += std::string(200000, '{') + "deep" + std::string(200000, '}') + " end}";
    EXPECT_EQ(textOf(rtf), "deep end");
}

// Keeps doc.rtfd inside a parent folder of its own, named by process id so that parallel runs stay
// apart. Tests can thus put files outside the document that are still removed with the parent.
class Rtfd : public ::testing::Test {
protected:
    Rtfd()
        : m_dir(std::filesystem::temp_directory_path() / ("zub-rtfd-" + std::to_string(::getpid())) / "doc.rtfd")
    {
        std::filesystem::create_directories(m_dir);
    }
    ~Rtfd() override { std::filesystem::remove_all(m_dir.parent_path()); }
    void write(const std::string& name, const std::string& contents)
    {
        // Replaces any earlier content, so a test can write TXT.rtf again and again. The temporary
        // stream closes at the end of the statement, before the reader opens the file.
        std::ofstream(m_dir / name, std::ios::binary) << contents;
    }
    std::filesystem::path m_dir;
};

TEST_F(Rtfd, PicturesStandWhereTheyAreAndMissingOnesAreSkipped)
{
    platform::Image picture(platform::makeSize(3, 2));
    picture.setColorAtXY(Color::redColor(), 0, 0);
    ASSERT_TRUE(picture.writeToFile(m_dir / "pic.png"));
    // The \'ac after each picture group is its placeholder: it must not show up as text, even
    // where the picture is missing.
    write("TXT.rtf", "{\\rtf1\\ansi Look: {{\\NeXTGraphic pic.png \\width60 \\height40}\\'ac} and "
                     "{{\\NeXTGraphic gone.png \\width60 \\height40}\\'ac}done\\par}");
    auto s = RtfReader::attributedStringWithRTFDAtPath(m_dir);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->string(), std::string("Look: ") + std::string(AttributedString::attachmentCharacter) + " and done\n");
    int attachments = 0;
    for (const auto& run : s->runs()) {
        if (!run.attachment)
            continue;
        ++attachments;
        EXPECT_EQ(run.start, 6u);
        EXPECT_EQ(run.attachment->fileName, "pic.png");
        EXPECT_EQ(run.attachment->image.pixelsWide(), 3);
        EXPECT_EQ(run.attachment->image.colorAtXY(0, 0), Color::redColor());
    }
    EXPECT_EQ(attachments, 1);
}

// A document reads pictures of its own folder only: whatever else it names,
// even a picture that exists, stays out.
TEST_F(Rtfd, OnlyPlainNamesOfFilesInTheDocumentsFolderAreRead)
{
    platform::Image picture(platform::makeSize(3, 2));
    picture.setColorAtXY(Color::redColor(), 0, 0);
    const std::filesystem::path outside = m_dir.parent_path() / "outside.png";
    ASSERT_TRUE(picture.writeToFile(outside));
    // Two dots within a name are no step upwards, so this one must be read.
    ASSERT_TRUE(picture.writeToFile(m_dir / "a..b.png"));
    std::filesystem::create_directories(m_dir / "sub");
    ASSERT_TRUE(picture.writeToFile(m_dir / "sub" / "inner.png"));
    // The link has a plain name inside the folder, so only where it leads can rule it out.
    std::filesystem::create_symlink(outside, m_dir / "link.png");
    struct Row {
        const char* name;
        std::string picture;
        bool read;
    };
    const Row rows[] = {
        {"a plain name, dots inside", "a..b.png", true},
        {"an absolute name", outside.string(), false},
        {"up and out", "../outside.png", false},
        {"into a subfolder", "sub/inner.png", false},
        {"a backslash", "sub\\inner.png", false},
        {"a link leading out", "link.png", false},
        {"the folder itself", ".", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        write("TXT.rtf", "{\\rtf1\\ansi A{{\\NeXTGraphic " + row.picture + " \\width60 \\height40}\\'ac}B\\par}");
        auto s = RtfReader::attributedStringWithRTFDAtPath(m_dir);
        // A refused picture costs the document only that attachment; the text is still read.
        ASSERT_TRUE(s);
        int attachments = 0;
        for (const auto& run : s->runs())
            attachments += run.attachment != nullptr;
        EXPECT_EQ(attachments, row.read ? 1 : 0);
    }
}

TEST_F(Rtfd, AFolderWithoutTxtRtfGivesNone)
{
    EXPECT_FALSE(RtfReader::attributedStringWithRTFDAtPath(m_dir).has_value());
    EXPECT_FALSE(RtfReader::attributedStringWithRTFDAtPath(m_dir / "nonexistent").has_value());
    // Now the file exists but lacks the RTF signature, a third way to get no result.
    write("TXT.rtf", "plain text");
    EXPECT_FALSE(RtfReader::attributedStringWithRTFDAtPath(m_dir).has_value());
}

TEST(ShippedDocuments, AboutDocumentReadsWithItsHeadings)
{
    const char* dir = std::getenv("ZUB_RESOURCES_DIR");
    if (!dir)
        GTEST_SKIP() << "ZUB_RESOURCES_DIR not set";
    auto s = RtfReader::attributedStringWithRTFDAtPath(std::filesystem::path(dir) / "about.rtfd");
    ASSERT_TRUE(s);
    const std::string& text = s->string();
    for (const char* words : {"Zub", "0.1.0", "MIT", "Shift-click", "Double-click", "Right-click", "Drag", "tray"})
        EXPECT_NE(text.find(words), std::string::npos) << words;
    EXPECT_EQ(text.find("FIXME"), std::string::npos);
    EXPECT_TRUE(s->attributesAtIndex(text.find("Zub")).bold);
}

}
