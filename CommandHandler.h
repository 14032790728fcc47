#pragma once

#include "platform/CommandProtocol.h"

class AppController;

// What the commands of a later launch (`zub --new-note`, `zub --quit`, or a
// plain second start) do in the running program.
class CommandHandler {
public:
    static platform::CommandReply perform(AppController&, const platform::CommandRequest&);
};
