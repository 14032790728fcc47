#pragma once

// A launch that found the instance lock taken: it sends its one command to
// the holder over the command socket and waits for the answer. Blocking,
// with a deadline; it runs before the program has any window or loop.

#include "CommandProtocol.h"

#include <filesystem>
#include <string>

namespace platform {

class CommandClient {
public:
    struct Outcome {
        enum class Status {
            Answered,
            // Nothing listens at the path (yet, or any more).
            NotListening,
            Failed,
        };
        Status status = Status::Failed;
        CommandReply reply;
        // Why it failed, for a message.
        std::string error;
    };

    static Outcome send(const std::filesystem::path& socketPath, const CommandRequest&, double timeoutSeconds);
};

}
