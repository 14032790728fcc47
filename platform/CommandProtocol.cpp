/*
 * Writes and reads the messages of the command socket. A request is a command line, and for a new
 * note with text, the line carries the text's length in bytes and the text follows it: "new-note
 * 5\nhello". parseRequest looks at all bytes received so far and answers complete, malformed or
 * not finished yet, so a reader can call it again as its buffer grows. A reply is a single line,
 * "ok" or "error " with a message, which parseReply accepts only whole.
 */
#include "CommandProtocol.h"

#include <charconv>

namespace platform {

namespace {

constexpr std::string_view activateWord = "activate";
constexpr std::string_view quitWord = "quit";
constexpr std::string_view newNoteWord = "new-note";
constexpr std::string_view okLine = "ok";
constexpr std::string_view errorPrefix = "error ";

// The longest command line there is, "new-note 65536", with room to spare; a
// peer that sends more without a line break is not speaking this protocol.
constexpr std::size_t maxCommandLine = 32;
// What an unknown command is quoted with in the error, at most.
constexpr std::size_t maxQuotedWord = 24;

using Parsed = CommandProtocol::Parsed;

Parsed malformed(std::string why)
{
    Parsed p;
    p.status = Parsed::Status::Malformed;
    p.error = std::move(why);
    return p;
}

// A short request is an error only when the peer has finished sending; until then the default
// Parsed says that more may come.
Parsed needMore(bool complete, const char* whatIsShort)
{
    return complete ? malformed(whatIsShort) : Parsed{};
}

Parsed parsed(CommandRequest request)
{
    Parsed p;
    p.status = Parsed::Status::Complete;
    p.request = std::move(request);
    return p;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. A
// NUL is refused too: a note's text is a C string in places.
bool isNoteText(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        char32_t point;
        char32_t least;
        // The lead byte gives the length, its share of the code point's bits, and the smallest
        // code point that needs this length. A stray continuation byte matches no case and is
        // refused.
        if ((c & 0xE0) == 0xC0) {
            length = 2, point = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, point = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, point = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // Checked first, so the loop below never reads past the end of a sequence cut short.
        if (i + length > s.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        // E2 82 AC gives 0x20AC, which is at least 0x800 and passes. C0 80 gives 0, below 0x80,
        // and is refused as overlong.
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Printable ASCII only, so that whatever a peer sent stays one harmless line.
std::string printable(std::string_view s, std::size_t limit)
{
    std::string out;
    // Works byte by byte, so a character of three UTF-8 bytes becomes three question marks. The
    // dots come on top of the limit.
    for (char c : s.substr(0, limit))
        out += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (s.size() > limit)
        out += "...";
    return out;
}

std::string tooLarge()
{
    return "request larger than " + std::to_string(CommandProtocol::maxRequestSize) + " bytes";
}

Parsed parseNewNote(std::string_view argument, bool hasArgument, std::string_view rest, std::size_t lineSize,
                    bool complete)
{
    // No argument means a note without a given text, which stays distinct from "new-note 0", whose
    // text is present but empty.
    if (!hasArgument) {
        if (!rest.empty())
            return malformed("unexpected bytes after the command");
        return parsed({CommandRequest::Kind::NewNote, std::nullopt});
    }
    std::size_t length = 0;
    const char* end = argument.data() + argument.size();
    auto [stop, error] = std::from_chars(argument.data(), end, length);
    // One way to write each length, so that a request reads back as written.
    const bool leadingZero = argument.size() > 1 && argument.front() == '0';
    // from_chars accepts no sign or leading space for an unsigned number and reports overflow;
    // stop != end catches trailing characters. So "+5", "5x" and "05" all fail.
    if (argument.empty() || leadingZero || error != std::errc() || stop != end)
        return malformed("the text length is not a number");
    // Refused from the line alone, without waiting for the text. Subtracting avoids the overflow
    // that adding to a huge length could cause, and it cannot wrap, because parseRequest lets
    // through only short lines.
    if (length > CommandProtocol::maxRequestSize - lineSize)
        return malformed(tooLarge());
    if (rest.size() < length)
        return needMore(complete, "the text ends early");
    if (rest.size() > length)
        return malformed("unexpected bytes after the text");
    // Checked only when all the text is there, since a character split between two reads would
    // look broken.
    if (!isNoteText(rest))
        return malformed("the text is not UTF-8");
    return parsed({CommandRequest::Kind::NewNote, std::string(rest)});
}

}

// The line takes 8 + 1 + 5 + 1 = 15 bytes, and the line and the text share the one limit.
std::size_t CommandProtocol::maxTextSize()
{
    // The line of the longest text has five digits: "new-note 65521\n".
    return maxRequestSize - (newNoteWord.size() + 1 + 5 + 1);
}

// Neither the size nor the encoding of the text is checked here: parseRequest refuses a text
// longer than maxTextSize or not in UTF-8, so callers must see to both.
std::string CommandProtocol::serializeRequest(const CommandRequest& request)
{
    switch (request.kind) {
    case CommandRequest::Kind::Activate:
        return std::string(activateWord) + "\n";
    case CommandRequest::Kind::Quit:
        return std::string(quitWord) + "\n";
    case CommandRequest::Kind::NewNote:
        if (!request.text)
            return std::string(newNoteWord) + "\n";
        // The length counts bytes, not characters, and lets the text hold line breaks of its own.
        return std::string(newNoteWord) + " " + std::to_string(request.text->size()) + "\n" + *request.text;
    }
    return {};
}

std::string CommandProtocol::serializeReply(const CommandReply& reply)
{
    if (reply.ok)
        return std::string(okLine) + "\n";
    // A line break inside the message would make parseReply refuse the answer; here it becomes a
    // question mark.
    std::string message = printable(reply.message, maxRequestSize);
    if (message.empty())
        message = "failed";
    return std::string(errorPrefix) + message + "\n";
}

// `bytes` must start at the request's first byte on each call, and `complete` says that no more
// will follow. The result holds its own copy of the text, so the buffer may be reused.
CommandProtocol::Parsed CommandProtocol::parseRequest(std::string_view bytes, bool complete)
{
    if (bytes.size() > maxRequestSize)
        return malformed(tooLarge());
    const std::size_t lineEnd = bytes.find('\n');
    if (lineEnd == std::string_view::npos) {
        // Without a line break by now, waiting for more is pointless.
        if (bytes.size() > maxCommandLine)
            return malformed("no command line");
        return needMore(complete, bytes.empty() ? "empty request" : "the command line ends early");
    }
    if (lineEnd > maxCommandLine)
        return malformed("no command line");
    const std::string_view line = bytes.substr(0, lineEnd);
    const std::string_view rest = bytes.substr(lineEnd + 1);
    const std::size_t space = line.find(' ');
    const bool hasArgument = space != std::string_view::npos;
    // Without a space this takes the whole line, as npos reaches to its end.
    const std::string_view word = line.substr(0, space);
    const std::string_view argument = hasArgument ? line.substr(space + 1) : std::string_view();

    if (word == newNoteWord)
        return parseNewNote(argument, hasArgument, rest, lineEnd + 1, complete);
    CommandRequest::Kind kind;
    if (word == activateWord)
        kind = CommandRequest::Kind::Activate;
    else if (word == quitWord)
        kind = CommandRequest::Kind::Quit;
    else
        return malformed("unknown command \"" + printable(word, maxQuotedWord) + "\"");
    // Even a single space after the word counts as an argument, so "quit " is refused.
    if (hasArgument)
        return malformed("\"" + std::string(word) + "\" takes no argument");
    if (!rest.empty())
        return malformed("unexpected bytes after the command");
    return parsed({kind, std::nullopt});
}

std::optional<CommandReply> CommandProtocol::parseReply(std::string_view bytes)
{
    // The closing line break proves that the answer arrived whole; a connection lost halfway
    // leaves none.
    if (bytes.empty() || bytes.back() != '\n')
        return std::nullopt;
    const std::string_view line = bytes.substr(0, bytes.size() - 1);
    if (line.find('\n') != std::string_view::npos)
        return std::nullopt;
    if (line == okLine)
        return CommandReply{true, {}};
    if (line.starts_with(errorPrefix))
        return CommandReply{false, std::string(line.substr(errorPrefix.size()))};
    return std::nullopt;
}

}
