/*
 * Reads one JSON object from text into a Dictionary by recursive descent, in a single pass with
 * one cursor. Each reading step starts at the cursor and, on success, leaves it just after what it
 * took. A syntax error ends the whole read with a message. A value that is well placed but cannot
 * be held is left out instead, and the source text of the top-level member it belongs to is kept
 * beside the values. Nested readers report such losses upwards through a shared flag.
 */
#include "JsonReader.h"
#include "internal/Utf8.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace platform {

namespace {

using internal::appendUtf8;

// The one key of the object that stands for a data value on disk.
constexpr std::string_view dataKey = "data";
// A character's position in this string is its six-bit value.
constexpr const char* base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char32_t replacementCharacter = 0xFFFD;

// Strict decoding: the length must be a multiple of four and nothing but more '=' may follow a
// '='. "TWE=" yields 18 bits, of which two bytes, 4D and 61, are kept and the last two bits
// dropped. Empty text gives empty data.
std::optional<Data> decodeBase64(const std::string& text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    Data out;
    std::uint32_t chunk = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (char ch : text) {
        if (ch == '=') {
            ++padding;
            continue;
        }
        const char* at = std::strchr(base64Alphabet, ch);
        // strchr also finds the terminator, so a zero byte in the text has to be refused
        // separately.
        if (!at || ch == '\0' || padding > 0)
            return std::nullopt;
        // Old bits run off the top of the unsigned chunk harmlessly, since no more than the lowest
        // 12 are still wanted.
        chunk = (chunk << 6) | std::uint32_t(at - base64Alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(std::uint8_t(chunk >> bits));
        }
    }
    // "A===" has a fitting length but too few characters for even one byte.
    if (padding > 2)
        return std::nullopt;
    return out;
}

// The length of the well-formed UTF-8 sequence at `s`, 0 when there is none.
std::size_t utf8SequenceLength(std::string_view s)
{
    auto byte = [&](std::size_t k) { return std::uint8_t(s[k]); };
    auto continuation = [&](std::size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
    std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        // No overlong forms, no surrogates.
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        // F0 followed by less than 90 would be overlong, and F4 followed by 90 or more would lie
        // above U+10FFFF.
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

// Good for one read of one text: the cursor, counters and first error are not reset. It holds a
// view, so the text must outlive it.
class Parser {
public:
    explicit Parser(std::string_view text)
        : m_text(text)
    {
    }

    JsonReadResult readObject()
    {
        JsonReadResult result;
        // Some editors start a UTF-8 file with a byte order mark.
        if (m_text.starts_with("\xEF\xBB\xBF"))
            m_at = 3;
        skipSpace();
        if (!peek('{')) {
            result.error = "the text is not a JSON object";
            return result;
        }
        ++m_at;
        Dictionary values;
        // `unrepresentable` is filled while reading, so after an error it may already hold
        // members; `values` is handed over only once the whole text has been accepted.
        if (!readMembers(values, result.unrepresentable)) {
            result.error = m_error;
            return result;
        }
        skipSpace();
        // Anything but blanks after the closing brace fails the read, a second object included.
        if (m_at != m_text.size()) {
            result.error = "text after the object at byte " + std::to_string(m_at);
            return result;
        }
        result.values = std::move(values);
        result.replacedCharacters = m_replaced;
        return result;
    }

private:
    // Unrepresentable means the text was passed over and reading can go on after it: a number out
    // of range or nesting that is too deep. Error means reading stops.
    enum class Got { Value, Unrepresentable, Error };

    // The top-level object's members, after its '{'.
    bool readMembers(Dictionary& values, std::map<std::string, std::string>& unrepresentable)
    {
        skipSpace();
        if (peek('}')) {
            ++m_at;
            return true;
        }
        for (;;) {
            std::string key;
            if (!readKeyAndColon(key))
                return false;
            skipSpace();
            // Taken after the blanks, so that the kept source text starts at the value itself.
            std::size_t start = m_at;
            // Cleared here and not in the nested readers, so that a loss at whatever depth is
            // still seen when the member is complete.
            m_partial = false;
            Value value;
            // The top-level object is level 1, so its members' values are at level 2.
            Got got = readValue(value, 2);
            if (got == Got::Error)
                return false;
            // The last of duplicate keys wins in both maps. In {"a":1,"a":1e999} the second drops
            // the 1 and leaves "a" with the text 1e999 alone.
            if (got == Got::Value)
                values[key] = std::move(value);
            else
                values.erase(key);
            // A value that lost a part goes into both maps: "a":[1,1e999] is held as [1], with the
            // text [1,1e999] kept as well.
            if (got == Got::Unrepresentable || m_partial)
                unrepresentable[key] = std::string(m_text.substr(start, m_at - start));
            else
                unrepresentable.erase(key);
            // After a comma the loop demands another key, so a trailing comma before the brace is
            // an error.
            if (!endOfMember('}'))
                return false;
            if (m_done)
                return true;
        }
    }

    Got readValue(Value& out, int depth)
    {
        skipSpace();
        if (m_at >= m_text.size())
            return fail("the text ends where a value should be");
        char c = m_text[m_at];
        if (c == '{' || c == '[') {
            // Checked before recursing, which bounds the stack however deep the text nests. The
            // cursor is still on the bracket, where skipNested has to start.
            if (depth > JsonReader::maxDepth)
                return skipNested();
            ++m_at;
            return c == '{' ? readObjectValue(out, depth) : readList(out, depth);
        }
        if (c == '"') {
            std::string s;
            if (!readString(s))
                return Got::Error;
            out = std::move(s);
            return Got::Value;
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return readNumber(out);
        // readWord compares the letters alone; in "truex" the x is turned down afterwards by
        // endOfMember.
        if (readWord("true"))
            out = true;
        else if (readWord("false"))
            out = false;
        else if (readWord("null"))
            out = Value();
        else
            return fail("no JSON value at byte " + std::to_string(m_at));
        return Got::Value;
    }

    // Reads on from just after the '{'. Values that cannot be held are dropped and flagged in
    // m_partial, as only top-level members keep their source text.
    Got readObjectValue(Value& out, int depth)
    {
        Dictionary dict;
        skipSpace();
        if (peek('}')) {
            ++m_at;
            out = std::move(dict);
            return Got::Value;
        }
        for (;;) {
            std::string key;
            if (!readKeyAndColon(key))
                return Got::Error;
            Value value;
            Got got = readValue(value, depth + 1);
            if (got == Got::Error)
                return Got::Error;
            if (got == Got::Value)
                dict[key] = std::move(value);
            else
                m_partial = true;
            if (!endOfMember('}'))
                return Got::Error;
            if (m_done)
                break;
        }
        // {"data":"TWE="} becomes a two-byte data value. If the text is not base64 the object
        // stays a dictionary, so nothing is lost. The top-level object is read elsewhere and is
        // not converted.
        if (dict.size() == 1 && dict.begin()->first == dataKey) {
            if (const std::string* text = dict.begin()->second.asString()) {
                if (std::optional<Data> data = decodeBase64(*text)) {
                    out = std::move(*data);
                    return Got::Value;
                }
            }
        }
        out = std::move(dict);
        return Got::Value;
    }

    Got readList(Value& out, int depth)
    {
        List list;
        skipSpace();
        if (peek(']')) {
            ++m_at;
            out = std::move(list);
            return Got::Value;
        }
        for (;;) {
            Value value;
            Got got = readValue(value, depth + 1);
            if (got == Got::Error)
                return Got::Error;
            // A dropped element leaves no gap: [1,1e999,3] is held as [1,3], with m_partial set.
            if (got == Got::Value)
                list.push_back(std::move(value));
            else
                m_partial = true;
            if (!endOfMember(']'))
                return Got::Error;
            if (m_done)
                break;
        }
        out = std::move(list);
        return Got::Value;
    }

    // Passes over a list or object too deep to hold, with a counter instead
    // of a stack; its strings are passed over whole, so brackets in them do
    // not count.
    Got skipNested()
    {
        // The cursor stands on the opening bracket, so the first turn makes this 1 and the
        // decrement below cannot go under zero. For [[1],[2]] it runs 1, 2, 1, 2, 1, 0.
        std::size_t open = 0;
        std::string ignored;
        while (m_at < m_text.size()) {
            char c = m_text[m_at];
            if (c == '"') {
                // The text is thrown away, but malformed bytes in it still count in m_replaced.
                if (!readString(ignored))
                    return Got::Error;
                continue;
            }
            ++m_at;
            if (c == '[' || c == '{') {
                ++open;
            } else if (c == ']' || c == '}') {
                if (--open == 0)
                    return Got::Unrepresentable;
            }
        }
        return fail("the text ends inside a list or object");
    }

    // Scans the number's extent by hand first, then converts exactly that stretch. Whole numbers
    // become integers; a point or exponent makes a double, so 1.0 is not an integer.
    Got readNumber(Value& out)
    {
        std::size_t start = m_at;
        bool whole = true;
        if (peek('-'))
            ++m_at;
        if (!digits())
            return fail("a number without digits at byte " + std::to_string(start));
        if (peek('.')) {
            ++m_at;
            whole = false;
            if (!digits())
                return fail("a number without digits after its point at byte " + std::to_string(start));
        }
        if (peek('e') || peek('E')) {
            ++m_at;
            whole = false;
            if (peek('+') || peek('-'))
                ++m_at;
            if (!digits())
                return fail("a number without digits in its exponent at byte " + std::to_string(start));
        }
        const char* first = m_text.data() + start;
        const char* last = m_text.data() + m_at;
        if (whole) {
            std::int64_t i;
            // A whole number beyond 64 bits fails here and is read as a double below:
            // 9223372036854775808 comes out as about 9.22e18.
            if (auto r = std::from_chars(first, last, i); r.ec == std::errc() && r.ptr == last) {
                out = i;
                return Got::Value;
            }
        }
        double d;
        auto r = std::from_chars(first, last, d);
        // 1e999 is correct JSON that a double cannot hold, so the value is left out and the read
        // goes on.
        if (r.ec == std::errc::result_out_of_range)
            return Got::Unrepresentable;
        if (r.ec != std::errc() || r.ptr != last)
            return fail("an unreadable number at byte " + std::to_string(start));
        out = d;
        return Got::Value;
    }

    // Passes over a run of digits and is false when there is none, which is how "-", "1." and "1e"
    // are caught.
    bool digits()
    {
        std::size_t start = m_at;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
            ++m_at;
        return m_at > start;
    }

    // The cursor must be on the opening quote. Text is appended to `out` without clearing it, so
    // callers that want the string alone pass an empty one.
    bool readString(std::string& out)
    {
        std::size_t start = m_at;
        ++m_at; // the opening quote
        while (m_at < m_text.size()) {
            char c = m_text[m_at];
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c == '\\') {
                if (!readEscape(out))
                    return false;
                continue;
            }
            std::size_t length = utf8SequenceLength(m_text.substr(m_at));
            // One bad byte is replaced at a time and reading resumes at the next: a cut-off E2 82
            // before the closing quote becomes two replacement characters.
            if (length == 0) {
                appendUtf8(out, replacementCharacter);
                ++m_replaced;
                ++m_at;
                continue;
            }
            out.append(m_text.substr(m_at, length));
            m_at += length;
        }
        fail("a string that never ends, from byte " + std::to_string(start));
        return false;
    }

    bool readEscape(std::string& out)
    {
        ++m_at; // the backslash
        if (m_at >= m_text.size()) {
            fail("the text ends inside an escape");
            return false;
        }
        char c = m_text[m_at++];
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default:
            // The cursor is already past the escape's letter, so two back is its backslash.
            fail("an unknown escape at byte " + std::to_string(m_at - 2));
            return false;
        }
        char32_t unit;
        if (!readHex(unit))
            return false;
        // A first surrogate counts only together with a second one, so the next escape is looked
        // at before deciding.
        if (unit >= 0xD800 && unit <= 0xDBFF && m_text.substr(m_at, 2) == "\\u") {
            std::size_t back = m_at;
            m_at += 2;
            char32_t low;
            if (!readHex(low))
                return false;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                return true;
            }
            // Not the second half of a pair: that escape is read on its own.
            m_at = back;
        }
        // Half a pair has no UTF-8 form, so it is replaced and counted like a malformed byte.
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, replacementCharacter);
            ++m_replaced;
            return true;
        }
        appendUtf8(out, unit);
        return true;
    }

    bool readHex(char32_t& out)
    {
        // Checked once for all four digits, so the loop can index without looking at the end.
        if (m_at + 4 > m_text.size()) {
            fail("the text ends inside a \\u escape");
            return false;
        }
        out = 0;
        for (int k = 0; k < 4; ++k) {
            char h = m_text[m_at++];
            int v = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            if (v < 0) {
                fail("a \\u escape that is not hexadecimal at byte " + std::to_string(m_at - 1));
                return false;
            }
            out = out * 16 + char32_t(v);
        }
        return true;
    }

    // Leaves the cursor after the ':'; blanks are allowed on both sides of the key, and those
    // before the value are left to readValue.
    bool readKeyAndColon(std::string& key)
    {
        skipSpace();
        if (!peek('"')) {
            fail("an object key that is not a string at byte " + std::to_string(m_at));
            return false;
        }
        if (!readString(key))
            return false;
        skipSpace();
        if (!peek(':')) {
            fail("no ':' after an object key at byte " + std::to_string(m_at));
            return false;
        }
        ++m_at;
        return true;
    }

    // After a member or element: a ',' goes on, the closing bracket ends
    // (m_done says which).
    bool endOfMember(char closing)
    {
        skipSpace();
        // Nested lists and objects set the same flag, so callers must look at it straight after
        // this call, before reading another value.
        m_done = false;
        if (peek(',')) {
            ++m_at;
            return true;
        }
        if (peek(closing)) {
            ++m_at;
            m_done = true;
            return true;
        }
        fail(std::string("neither ',' nor '") + closing + "' at byte " + std::to_string(m_at));
        return false;
    }

    bool readWord(std::string_view word)
    {
        // Near the end substr gives a shorter piece, which cannot equal the word, so no bounds
        // check is needed.
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    void skipSpace()
    {
        // These four are the blanks JSON allows; isspace would let others through.
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }

    bool peek(char c) const { return m_at < m_text.size() && m_text[m_at] == c; }

    // Keeps the first message, which is the one nearest the cause. It returns Got::Error so that
    // readers of values can return it directly; the bool functions return false themselves.
    Got fail(std::string message)
    {
        if (m_error.empty())
            m_error = std::move(message);
        return Got::Error;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    // Counts malformed bytes and lone surrogates that were replaced, in keys as well as in values.
    int m_replaced = 0;
    // Something inside the top-level member being read was left out.
    bool m_partial = false;
    bool m_done = false;
    std::string m_error;
};

}

// A new Parser per call means no state passes from one text to the next, and the result holds
// copies, so the text may go away afterwards.
JsonReadResult JsonReader::readObject(std::string_view text)
{
    return Parser(text).readObject();
}

}
