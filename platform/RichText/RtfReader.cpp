/*
 * Turns RTF bytes into an attributed string in a single pass. Each byte goes to group handling, a
 * control sequence or plain text, and the top of a stack of group states says what it means and
 * how it is formatted. Characters gather in m_text while their attributes stay equal, then
 * flushText() moves them to the result. Fonts and colours are resolved as each character is read,
 * so their tables must come before the text that uses them.
 */
#include "RtfReader.h"
#include "../internal/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

namespace {

using internal::appendUtf8;

// Deeper nesting than this is read as if flat: no real document comes near,
// and it keeps hostile input from growing the state stack without bound.
constexpr std::size_t maxGroupDepth = 256;
constexpr int defaultHalfPoints = 24;

// Decides what plainByte() does with a group's bytes: put them out as text, drop them, or gather
// them into a table entry or a picture's file name.
enum class Destination {
    Text,
    Skip,
    FontTable,
    ColorTable,
    Picture,
};

// The font is a number to look up in m_fonts, with -1 for none, and the colour is an index into
// m_colors. Both are resolved only in currentAttributes().
struct CharacterState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = defaultHalfPoints;
    int font = -1;
    int color = 0;
};

// Copied when a group opens and dropped when it closes, so changes made inside a group end with
// it.
struct GroupState {
    CharacterState chars;
    Destination destination = Destination::Text;
    // How many fallback characters follow each \u.
    int unicodeSkip = 1;
};

// Windows-1252 for the bytes 0x80-0x9F; the rest of the high half is Latin-1.
constexpr std::array<char32_t, 32> cp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// For example 0x93 picks entry 19 of the table, U+201C, while 0xE9 stands for itself.
char32_t fromCodePage(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return cp1252High[byte - 0x80];
    return byte;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Answers -1 for a character that is no hex digit, which is how hexByte() notices a broken escape.
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Destinations whose content is never text.
bool isSkippedDestination(std::string_view word)
{
    static constexpr std::string_view skipped[] = {
        "stylesheet", "info", "header", "footer", "headerl", "headerr", "headerf", "footerl", "footerr", "footerf",
        "footnote", "fldinst", "object", "objdata", "themedata", "colorschememapping", "listtable",
        "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "mmathPr", "latentstyles", "datastore",
        "pgdsctbl", "filetbl", "revtbl", "bkmkstart", "bkmkend", "nonshppict", "shp", "annotation", "atnid",
        "author", "operator", "title", "subject", "keywords", "comment", "doccomm", "expandedcolortbl",
    };
    for (auto s : skipped) {
        if (s == word)
            return true;
    }
    return false;
}

// -1 means the component was not given, which tells an empty entry from black.
struct Color8 {
    int red = -1, green = -1, blue = -1;
};

// Good for one run() only, since that moves the result out. The input is held as a view and must
// outlive the parser.
class Parser {
public:
    Parser(std::string_view in, std::filesystem::path attachmentDirectory)
        : m_in(in)
        , m_attachmentDirectory(std::move(attachmentDirectory))
    {
    }

    AttributedString run()
    {
        // The document's own state lies at the bottom and is never popped, so state() always has
        // an element to answer.
        m_stack.push_back({});
        while (m_pos < m_in.size()) {
            char c = m_in[m_pos++];
            switch (c) {
            case '{': openGroup(); break;
            case '}': closeGroup(); break;
            case '\\': controlSequence(); break;
            case '\r':
            case '\n': break;
            default: plainByte(static_cast<unsigned char>(c)); break;
            }
        }
        flushText();
        return std::move(m_out);
    }

private:
    GroupState& state() { return m_stack.back(); }

    void openGroup()
    {
        flushText();
        m_pendingSkip = 0;
        // At the limit only a counter grows, and the matching closing braces count it down before
        // a real state is popped. Formatting changed in such a group therefore stays in force
        // after it.
        if (m_stack.size() >= maxGroupDepth) {
            ++m_flatDepth;
            return;
        }
        m_stack.push_back(m_stack.back());
        m_groupStartsDestination = true;
    }

    void closeGroup()
    {
        flushText();
        m_pendingSkip = 0;
        if (m_flatDepth > 0) {
            --m_flatDepth;
            return;
        }
        // An unbalanced brace cannot close the document's own state.
        if (m_stack.size() <= 1)
            return;
        // Kept as a copy because the destination is needed after the pop.
        GroupState closing = m_stack.back();
        m_stack.pop_back();
        // Stores a last name that had no semicolon. After "{\f0 Helvetica;}" nothing is pending
        // and the call does nothing.
        if (closing.destination == Destination::FontTable)
            endFontName();
        // Groups nested in a picture inherit its destination, so only the outermost one ends the
        // picture. The state is already the surrounding group's by then.
        if (closing.destination == Destination::Picture && state().destination != Destination::Picture)
            endPicture();
    }

    // A backslash has been read.
    void controlSequence()
    {
        // True only for the first thing in a group; reading it clears it for whatever follows.
        bool firstInGroup = std::exchange(m_groupStartsDestination, false);
        if (m_pos >= m_in.size())
            return;
        char c = m_in[m_pos];
        if (!isLetter(c)) {
            ++m_pos;
            controlSymbol(c);
            return;
        }
        std::size_t start = m_pos;
        // A word is cut at 32 letters. The loop after it drops the rest, which would otherwise
        // show up as text.
        while (m_pos < m_in.size() && isLetter(m_in[m_pos]) && m_pos - start < 32)
            ++m_pos;
        std::string_view word = m_in.substr(start, m_pos - start);
        // Skip any overlong remainder of a word.
        while (m_pos < m_in.size() && isLetter(m_in[m_pos]))
            ++m_pos;
        bool hasParam = false;
        bool negative = false;
        long long param = 0;
        // A minus belongs to the number only when a digit follows. In "\b-x" it stays in the input
        // and is shown as text.
        if (m_pos < m_in.size() && m_in[m_pos] == '-' && m_pos + 1 < m_in.size() && isDigit(m_in[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_in.size() && isDigit(m_in[m_pos])) {
            hasParam = true;
            // Growth stops once the value has nine digits, so it is at most 999999999 and fits an
            // int. Further digits are read but ignored.
            if (param < 100000000)
                param = param * 10 + (m_in[m_pos] - '0');
            ++m_pos;
        }
        // One space ends the word and is part of it; a second space is text.
        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos;
        int value = int(negative ? -param : param);
        controlWord(word, hasParam, value, firstInGroup);
    }

    void controlSymbol(char c)
    {
        if (c == '*') {
            // An optional destination: skipped unless the word after it is ours.
            m_starPending = true;
            return;
        }
        // Comes before the fallback check because the two digits must be read even when the
        // character itself is skipped.
        if (c == '\'') {
            hexByte();
            return;
        }
        if (consumeFallback())
            return;
        switch (c) {
        case '\\':
        case '{':
        case '}': plainChar(char32_t(c)); break;
        case '~': plainChar(0x00A0); break;
        case '_': plainChar(0x2011); break;
        // A backslash at the end of a line is a paragraph break. With CR LF the CR makes it and
        // run() drops the LF, so there is just one.
        case '\n':
        case '\r': paragraph(); break;
        default: break;
        }
    }

    void hexByte()
    {
        // Both digits are checked before moving on. In "\'4g" the 4 is dropped and the g remains
        // as text.
        int hi = m_pos < m_in.size() ? hexValue(m_in[m_pos]) : -1;
        int lo = m_pos + 1 < m_in.size() ? hexValue(m_in[m_pos + 1]) : -1;
        if (hi < 0 || lo < 0) {
            // Broken escape: take what is there as no character.
            if (hi >= 0)
                ++m_pos;
            consumeFallback();
            return;
        }
        m_pos += 2;
        if (consumeFallback())
            return;
        // "\'e9" gives 14 * 16 + 9 = 233, which is U+00E9.
        plainChar(fromCodePage(static_cast<unsigned char>(hi * 16 + lo)));
    }

    // The order of the checks matters. Destination words come first, so they work even inside a
    // skipped group, and the known ones are tested before the star, so "\*\fonttbl" is still read.
    // Only words that get past every destination check reach characterWord().
    void controlWord(std::string_view word, bool hasParam, int value, bool firstInGroup)
    {
        bool star = std::exchange(m_starPending, false);
        GroupState& s = state();
        // Raw bytes follow, never text; the count is cut to what is left.
        if (word == "bin") {
            // Done ahead of all else, in skipped groups too, because a brace among the raw bytes
            // would otherwise open or close a group.
            std::size_t count = hasParam && value > 0 ? std::size_t(value) : 0;
            m_pos += std::min(count, m_in.size() - m_pos);
            return;
        }
        // Destinations change what the rest of the group means.
        if (word == "fonttbl") {
            s.destination = Destination::FontTable;
            return;
        }
        if (word == "colortbl") {
            s.destination = Destination::ColorTable;
            // A later colour table replaces an earlier one rather than adding to it.
            m_colors.clear();
            m_colorEntry = {};
            return;
        }
        if (word == "NeXTGraphic" && firstInGroup) {
            beginPicture();
            return;
        }
        // A star before any word not handled above lands here, and so does embedded picture data.
        // Groups nested inside inherit the skipping.
        if (word == "pict" || isSkippedDestination(word) || star) {
            s.destination = Destination::Skip;
            return;
        }
        if (s.destination == Destination::Skip)
            return;
        if (s.destination == Destination::ColorTable) {
            if (word == "red")
                m_colorEntry.red = value;
            else if (word == "green")
                m_colorEntry.green = value;
            else if (word == "blue")
                m_colorEntry.blue = value;
            return;
        }
        if (s.destination == Destination::FontTable) {
            // \f with a number starts a new entry here, while in text it selects a font. An entry
            // still open is stored first.
            if (word == "f" && hasParam) {
                endFontName();
                m_fontNumber = value;
                m_fontName.clear();
            }
            return;
        }
        if (s.destination == Destination::Picture)
            return;
        if (word == "uc") {
            // Kept in the group's state, so the former count returns when the group closes. A
            // negative count becomes 0.
            s.unicodeSkip = std::max(0, std::min(value, 16));
            return;
        }
        if (word == "u") {
            unicode(value);
            return;
        }
        // A word standing in the fallback counts as one character and has no effect.
        if (consumeFallback())
            return;
        characterWord(word, hasParam, value);
    }

    // Changes the top state, so a change holds for the characters that follow until the group
    // closes. "\b" and "\b1" switch on, "\b0" off. "\fs28" stores 28 half points, read later as 14
    // points; zero or less returns to the default. "\plain" resets font and colour too. Words not
    // listed do nothing.
    void characterWord(std::string_view word, bool hasParam, int value)
    {
        CharacterState& cs = state().chars;
        bool on = !hasParam || value != 0;
        if (word == "par" || word == "sect" || word == "page")
            paragraph();
        else if (word == "line")
            paragraph();
        else if (word == "tab")
            plainChar('\t');
        else if (word == "b")
            cs.bold = on;
        else if (word == "i")
            cs.italic = on;
        else if (word == "ul")
            cs.underline = on;
        else if (word == "ulnone")
            cs.underline = false;
        else if (word == "fs" && hasParam)
            cs.halfPoints = value > 0 ? std::min(value, 3276) : defaultHalfPoints;
        else if (word == "f" && hasParam)
            cs.font = value;
        else if (word == "cf" && hasParam)
            cs.color = value;
        else if (word == "plain")
            cs = {};
        else if (word == "emdash")
            plainChar(0x2014);
        else if (word == "endash")
            plainChar(0x2013);
        else if (word == "bullet")
            plainChar(0x2022);
        else if (word == "lquote")
            plainChar(0x2018);
        else if (word == "rquote")
            plainChar(0x2019);
        else if (word == "ldblquote")
            plainChar(0x201C);
        else if (word == "rdblquote")
            plainChar(0x201D);
    }

    void unicode(int value)
    {
        // A signed 16-bit number; anything else is no character we know.
        char32_t unit = (value < -32768 || value > 65535) ? char32_t(0xFFFD) : char32_t(value < 0 ? value + 65536 : value);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            m_highSurrogate = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF && m_highSurrogate) {
            plainChar(0x10000 + ((m_highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
            m_highSurrogate = 0;
        } else {
            m_highSurrogate = 0;
            plainChar(unit);
        }
        m_pendingSkip = state().unicodeSkip;
    }

    // A control word or symbol standing where \u's fallback was counted.
    // Answers whether it was skipped.
    bool consumeFallback()
    {
        if (m_pendingSkip <= 0)
            return false;
        // Each call uses up one place, so a caller must ask just once per character or word.
        --m_pendingSkip;
        return true;
    }

    void plainByte(unsigned char byte)
    {
        m_groupStartsDestination = false;
        if (consumeFallback())
            return;
        GroupState& s = state();
        switch (s.destination) {
        case Destination::Skip: return;
        case Destination::ColorTable:
            // The semicolon stores an entry, not the colour words.
            // "\colortbl;\red255\green0\blue0;" stores an empty entry 0 and red as entry 1, so
            // "\cf1" is red.
            if (byte == ';') {
                m_colors.push_back(m_colorEntry);
                m_colorEntry = {};
            }
            return;
        // Bytes before the first \f number belong to no entry and are dropped, as is the part of a
        // name beyond 128 bytes.
        case Destination::FontTable:
            if (byte == ';')
                endFontName();
            else if (m_fontNumber >= 0 && m_fontName.size() < 128)
                m_fontName += char(byte);
            return;
        case Destination::Picture:
            if (m_pictureName.size() < 1024)
                m_pictureName += char(byte);
            return;
        case Destination::Text: break;
        }
        // UTF-8 is not RTF, but a byte above 0x7F is read through the code page.
        if (byte < 0x80) {
            plainChar(byte);
            return;
        }
        // A UTF-8 pair such as C3 A9 therefore comes out as two characters, U+00C3 and U+00A9.
        plainChar(fromCodePage(byte));
    }

    // All text passes through here on its way to m_text, whether it came as a byte, an escape or a
    // word.
    void plainChar(char32_t cp)
    {
        m_groupStartsDestination = false;
        // Escapes such as \'hh do not pass plainByte(), so characters outside text destinations
        // must be dropped here as well.
        if (state().destination != Destination::Text)
            return;
        // The placeholder character that follows a picture in an RTFD document.
        if (m_skipPlaceholder) {
            // Cleared by the first character after the picture, whatever it is, so a real U+00AC
            // later in the text is kept.
            m_skipPlaceholder = false;
            if (cp == 0xAC || cp == 0xFFFC)
                return;
        }
        TextAttributes attributes = currentAttributes();
        // Must come before the saved attributes are replaced, or the waiting characters would take
        // on the new formatting.
        if (!m_text.empty() && attributes != m_textAttributes)
            flushText();
        m_textAttributes = attributes;
        appendUtf8(m_text, cp);
    }

    void paragraph()
    {
        plainChar('\n');
    }

    TextAttributes currentAttributes() const
    {
        const CharacterState& cs = m_stack.back().chars;
        TextAttributes a;
        a.bold = cs.bold;
        a.italic = cs.italic;
        a.underline = cs.underline;
        // Dividing by a float keeps half sizes: 25 half points are 12.5 points.
        a.fontSize = cs.halfPoints / 2.0f;
        // An index outside the table leaves the colour unset, so the view's default applies.
        if (cs.color >= 0 && std::size_t(cs.color) < m_colors.size()) {
            const Color8& c = m_colors[std::size_t(cs.color)];
            // An entry without components is "auto": no explicit colour.
            if (c.red >= 0 || c.green >= 0 || c.blue >= 0)
                a.foregroundColor = Color {component(c.red), component(c.green), component(c.blue), 1};
        }
        // The first entry with the number wins if a number is repeated. With no match the family
        // stays empty.
        for (const auto& [number, name] : m_fonts) {
            if (number == cs.font) {
                a.fontFamily = name;
                break;
            }
        }
        return a;
    }

    static float component(int v)
    {
        // A component missing from a partly given entry counts as 0, and values above 255 are cut
        // to 1.0.
        return v < 0 ? 0.0f : float(std::min(v, 255)) / 255.0f;
    }

    // Uses the attributes saved with the characters, not the current group's, so it gives the
    // right formatting even after a state was popped.
    void flushText()
    {
        if (m_text.empty())
            return;
        m_out.appendString(m_text, m_textAttributes);
        m_text.clear();
    }

    void endFontName()
    {
        // No entry is open, either because none was started or because a semicolon already stored
        // it.
        if (m_fontNumber < 0)
            return;
        std::string name = m_fontName;
        while (!name.empty() && name.front() == ' ')
            name.erase(name.begin());
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (m_fonts.size() < 1024)
            m_fonts.emplace_back(m_fontNumber, name);
        // Marks the entry as stored, so that the closing brace after a semicolon does not add it
        // twice.
        m_fontNumber = -1;
        m_fontName.clear();
    }

    // From here until the group closes, its plain bytes are gathered as the file name.
    void beginPicture()
    {
        flushText();
        state().destination = Destination::Picture;
        m_pictureName.clear();
    }

    // A document may name only files of its own folder: a plain name, no
    // path, and no link that leads out of the folder. Anything else would let
    // a document read any file it names.
    std::optional<std::filesystem::path> attachmentFile(const std::string& name) const
    {
        namespace fs = std::filesystem;
        // The length of 3 is given because the set contains a NUL, which would otherwise end the
        // literal early.
        if (m_attachmentDirectory.empty() || name.empty() || name == "." || name == ".."
            || name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
            return std::nullopt;
        std::error_code ec;
        // The folder's own links are resolved too, since the parent comparison below works only
        // between two canonical paths.
        const fs::path folder = fs::canonical(m_attachmentDirectory, ec);
        if (ec)
            return std::nullopt;
        const fs::path file = fs::canonical(folder / name, ec);
        // A link pointing outside has another parent once resolved and is refused; one to a
        // regular file in the same folder is accepted. A missing file already failed in
        // canonical().
        if (ec || file.parent_path() != folder || !fs::is_regular_file(file, ec))
            return std::nullopt;
        return file;
    }

    void endPicture()
    {
        std::string name = m_pictureName;
        while (!name.empty() && (name.back() == ' ' || name.back() == '\r' || name.back() == '\n'))
            name.pop_back();
        while (!name.empty() && name.front() == ' ')
            name.erase(name.begin());
        m_pictureName.clear();
        // Set before the file is looked at, so the placeholder disappears even when the picture
        // cannot be loaded.
        m_skipPlaceholder = true;
        std::optional<std::filesystem::path> file = attachmentFile(name);
        if (!file)
            return;
        Image image = Image::imageWithContentsOfFile(*file);
        if (!image.isValid())
            return;
        auto attachment = std::make_shared<TextAttachment>();
        attachment->fileName = name;
        attachment->image = std::move(image);
        flushText();
        // The picture's group is already popped, so these are the attributes of the text around
        // it.
        m_out.appendAttachment(std::move(attachment), currentAttributes());
    }

    std::string_view m_in;
    std::size_t m_pos = 0;
    std::filesystem::path m_attachmentDirectory;
    std::vector<GroupState> m_stack;
    // How many groups are open beyond the depth limit, without a state of their own.
    std::size_t m_flatDepth = 0;
    bool m_groupStartsDestination = false;
    bool m_starPending = false;
    int m_pendingSkip = 0;
    char32_t m_highSurrogate = 0;

    std::vector<Color8> m_colors;
    Color8 m_colorEntry;
    std::vector<std::pair<int, std::string>> m_fonts;
    int m_fontNumber = -1;
    std::string m_fontName;
    std::string m_pictureName;
    bool m_skipPlaceholder = false;

    std::string m_text;
    // Shared by all characters waiting in m_text.
    TextAttributes m_textAttributes;
    AttributedString m_out;
};

}

std::optional<AttributedString> RtfReader::attributedStringWithRTF(std::string_view rtf, const std::filesystem::path& attachmentDirectory)
{
    // Leading white space is allowed, but anything else before the brace, such as a byte order
    // mark, gives none.
    std::size_t start = rtf.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || rtf.substr(start, 5) != "{\\rtf")
        return std::nullopt;
    return Parser(rtf.substr(start), attachmentDirectory).run();
}

static std::optional<std::string> readWholeFile(const std::filesystem::path& path)
{
    std::error_code error;
    // Keeps out folders and other special files; the error code makes a missing path answer false
    // instead of throwing.
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::optional<AttributedString> RtfReader::attributedStringWithRTFFile(const std::filesystem::path& file)
{
    auto text = readWholeFile(file);
    if (!text)
        return std::nullopt;
    // No folder is passed on, so attachmentFile() refuses every name and pictures are left out.
    return attributedStringWithRTF(*text);
}

std::optional<AttributedString> RtfReader::attributedStringWithRTFDAtPath(const std::filesystem::path& folder)
{
    auto text = readWholeFile(folder / "TXT.rtf");
    if (!text)
        return std::nullopt;
    return attributedStringWithRTF(*text, folder);
}

}
