#pragma once

// What a second launch of the program says to the one already running, over
// its command socket, and what that one answers. Pure text handling: no
// socket, no window.
//
// A request is one line, the command and, for a note with a text, the
// text's length in bytes, followed by exactly that many bytes of UTF-8:
//
//     activate\n
//     quit\n
//     new-note\n             (the editor opens on the new note)
//     new-note 5\nHello      (the note takes the text "Hello")
//
// The answer is one line: "ok\n", or "error " and a message.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct CommandRequest {
    enum class Kind { Activate, NewNote, Quit };
    Kind kind = Kind::Activate;
    // A new note's text; none opens the editor on it instead.
    std::optional<std::string> text;

    bool operator==(const CommandRequest&) const = default;
};

struct CommandReply {
    bool ok = true;
    // Why a command failed; one line.
    std::string message;

    bool operator==(const CommandReply&) const = default;
};

class CommandProtocol {
public:
    // A whole request, text included, is never longer than this; a longer
    // one is refused before it is read to its end.
    static constexpr std::size_t maxRequestSize = 64 * 1024;
    // The longest note text a request can carry.
    static std::size_t maxTextSize();

    static std::string serializeRequest(const CommandRequest&);
    static std::string serializeReply(const CommandReply&);

    // What the bytes read so far amount to. `complete` tells that no more
    // will come (the peer closed its side), so a short request is malformed.
    struct Parsed {
        enum class Status { NeedMore, Complete, Malformed };
        Status status = Status::NeedMore;
        CommandRequest request;
        // Why it is malformed.
        std::string error;
    };
    static Parsed parseRequest(std::string_view bytes, bool complete);

    // None when the bytes are not one whole answer.
    static std::optional<CommandReply> parseReply(std::string_view bytes);
};

}
