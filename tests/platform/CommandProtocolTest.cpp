// The words of the command socket, without any socket.

#include "platform/CommandProtocol.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

using Status = CommandProtocol::Parsed::Status;
using Kind = CommandRequest::Kind;

// Each row is tested both ways, so the writer and the parser cannot drift apart together without
// the fixed wire text showing it.
TEST(CommandProtocol, EveryRequestReadsBackAsItWasWritten)
{
    struct Row {
        const char* name;
        CommandRequest request;
        const char* wire;
    };
    // The length counts bytes, not characters: "Grüße" takes 7 because ü and ß need two each, the
    // line break 1 and "zwei" 4, which makes 12. Since the text is cut by that length, line breaks
    // and command words inside it mean nothing to the parser.
    const Row rows[] = {
        {"activate", {Kind::Activate, std::nullopt}, "activate\n"},
        {"quit", {Kind::Quit, std::nullopt}, "quit\n"},
        {"a note for the editor", {Kind::NewNote, std::nullopt}, "new-note\n"},
        {"a note with a text", {Kind::NewNote, "Milk"}, "new-note 4\nMilk"},
        {"an empty text is a text", {Kind::NewNote, ""}, "new-note 0\n"},
        {"lines and UTF-8 counted in bytes", {Kind::NewNote, "Grüße\nzwei"}, "new-note 12\nGrüße\nzwei"},
        {"a text that looks like a command", {Kind::NewNote, "quit\n"}, "new-note 5\nquit\n"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(CommandProtocol::serializeRequest(r.request), r.wire) << r.name;
        // The false says the peer has not closed. A whole request must be recognised as soon as
        // its last byte is there, without waiting for the end of the stream.
        const auto parsed = CommandProtocol::parseRequest(r.wire, false);
        EXPECT_EQ(parsed.status, Status::Complete) << r.name << ": " << parsed.error;
        EXPECT_EQ(parsed.request, r.request) << r.name;
    }
}

TEST(CommandProtocol, MalformedRequestsAreRefusedWithAReason)
{
    struct Row {
        const char* name;
        // A std::string because one row holds a NUL, at which a plain C string would end. Its
        // length of 14 is 11 bytes of command line and 3 of text.
        std::string wire;
        const char* reasonHas;
    };
    // The longest valid command line, "new-note" with a five-digit length, has 14 bytes. Forty
    // without a line break can no longer become one, so the answer is a refusal and not a wait for
    // more.
    const std::string noLineBreak(40, 'a');
    // The bound covers the whole request: a text of 65536 bytes and its 15-byte first line would
    // make 65551. The twenty-digit length does not fit 64 bits and is refused instead of wrapping
    // round. Among the bad texts, c0 af is a two-byte spelling of the slash, ed a0 80 encodes a
    // surrogate, and e2 82 lacks its third byte. A NUL is refused with the same reason, although
    // UTF-8 itself allows it.
    const Row rows[] = {
        {"unknown command", "open-door\n", "unknown command \"open-door\""},
        {"unknown command quoted harmlessly", std::string("ne\x1bw\n"), "unknown command \"ne?w\""},
        {"a command in capitals", "QUIT\n", "unknown command"},
        {"quit with an argument", "quit now\n", "takes no argument"},
        {"activate with bytes after it", "activate\nextra", "unexpected bytes"},
        {"a note for the editor with bytes after it", "new-note\nHello", "unexpected bytes"},
        {"length not a number", "new-note five\nHello", "not a number"},
        {"negative length", "new-note -5\nHello", "not a number"},
        {"signed length", "new-note +5\nHello", "not a number"},
        {"a length with a leading zero", "new-note 05\nHello", "not a number"},
        {"length missing after the space", "new-note \n", "not a number"},
        {"more bytes than the length", "new-note 2\nHello", "unexpected bytes after the text"},
        {"a length past the bound", "new-note 65536\n", "larger than 65536"},
        {"a huge length", "new-note 99999999999999999999\n", "not a number"},
        {"text not UTF-8", "new-note 2\n\xff\xfe", "not UTF-8"},
        {"overlong UTF-8 slash", "new-note 2\n\xc0\xaf", "not UTF-8"},
        {"a surrogate", "new-note 3\n\xed\xa0\x80", "not UTF-8"},
        {"a cut-off character", "new-note 2\n\xe2\x82", "not UTF-8"},
        {"a NUL in the text", std::string("new-note 3\na\0b", 14), "not UTF-8"},
        {"no line break in sight", noLineBreak, "no command line"},
        {"an overlong command line", noLineBreak + "\n", "no command line"},
    };
    for (const Row& r : rows) {
        const auto parsed = CommandProtocol::parseRequest(r.wire, false);
        EXPECT_EQ(parsed.status, Status::Malformed) << r.name;
        EXPECT_NE(parsed.error.find(r.reasonHas), std::string::npos) << r.name << ": " << parsed.error;
    }
}

TEST(CommandProtocol, AShortRequestWaitsForMoreUnlessThePeerHasClosed)
{
    struct Row {
        const char* name;
        const char* wire;
        const char* reasonWhenClosed;
    };
    const Row rows[] = {
        {"nothing yet", "", "empty request"},
        {"half a command", "new-no", "ends early"},
        {"a command without its line break", "quit", "ends early"},
        {"half the text", "new-note 5\nHel", "the text ends early"},
    };
    // The same bytes are parsed twice. With the peer still there, "Hel" of 5 bytes may yet be
    // completed; once it has closed, the missing two can never come.
    for (const Row& r : rows) {
        EXPECT_EQ(CommandProtocol::parseRequest(r.wire, false).status, Status::NeedMore) << r.name;
        const auto closed = CommandProtocol::parseRequest(r.wire, true);
        EXPECT_EQ(closed.status, Status::Malformed) << r.name;
        EXPECT_NE(closed.error.find(r.reasonWhenClosed), std::string::npos) << r.name << ": " << closed.error;
    }
}

TEST(CommandProtocol, TheLongestTextFillsTheBoundExactlyAndOneByteMoreIsRefused)
{
    const std::string longest(CommandProtocol::maxTextSize(), 'x');
    const std::string wire = CommandProtocol::serializeRequest({Kind::NewNote, longest});
    // The longest text and its command line together make up the bound, so maxTextSize has to
    // leave room for the line, digits and line break included.
    EXPECT_EQ(wire.size(), CommandProtocol::maxRequestSize);
    EXPECT_EQ(CommandProtocol::parseRequest(wire, true).status, Status::Complete);

    // The writer does not enforce the bound; refusing is the parser's task.
    const std::string tooLong = CommandProtocol::serializeRequest({Kind::NewNote, longest + "x"});
    // Refused from its first line, before the text is read.
    const auto early = CommandProtocol::parseRequest(tooLong.substr(0, tooLong.find('\n') + 1), false);
    // A permitted length with no text yet would give NeedMore here, so Malformed shows that the
    // length is judged before waiting for the text.
    EXPECT_EQ(early.status, Status::Malformed);
    EXPECT_NE(early.error.find("larger than"), std::string::npos) << early.error;
    // Bytes past the bound, however they came, are refused as such.
    EXPECT_EQ(CommandProtocol::parseRequest(std::string(CommandProtocol::maxRequestSize + 1, '\n'), false).status,
              Status::Malformed);
}

TEST(CommandProtocol, RepliesAreOneLine)
{
    EXPECT_EQ(CommandProtocol::serializeReply({true, ""}), "ok\n");
    EXPECT_EQ(CommandProtocol::serializeReply({false, "unknown command"}), "error unknown command\n");
    // A message can never break the line or end up empty.
    EXPECT_EQ(CommandProtocol::serializeReply({false, "two\nlines"}), "error two?lines\n");
    EXPECT_EQ(CommandProtocol::serializeReply({false, ""}), "error failed\n");

    struct Row {
        const char* name;
        const char* wire;
        std::optional<CommandReply> reply;
    };
    // A reply is exactly one line with its line break. "ok" without one may have been cut off, and
    // a second line makes the whole reply invalid; both give nullopt, which is distinct from a
    // reply that reports an error.
    const Row rows[] = {
        {"ok", "ok\n", CommandReply{true, ""}},
        {"an error", "error busy\n", CommandReply{false, "busy"}},
        {"without its line break", "ok", std::nullopt},
        {"two lines", "ok\nok\n", std::nullopt},
        {"nothing", "", std::nullopt},
        {"another word", "fine\n", std::nullopt},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CommandProtocol::parseReply(r.wire), r.reply) << r.name;
}

}
