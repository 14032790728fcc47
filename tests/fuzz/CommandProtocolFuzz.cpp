// The command socket's request parser on arbitrary bytes: it never crashes,
// a whole request reads back exactly as it was written, and a request it
// takes whole is never longer than the bound.

#include "platform/CommandProtocol.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using platform::CommandProtocol;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (bool complete : {false, true}) {
        const CommandProtocol::Parsed parsed = CommandProtocol::parseRequest(bytes, complete);
        if (parsed.status == CommandProtocol::Parsed::Status::Complete) {
            if (CommandProtocol::serializeRequest(parsed.request) != bytes || size > CommandProtocol::maxRequestSize)
                std::abort();
        }
        if (parsed.status == CommandProtocol::Parsed::Status::Malformed && parsed.error.empty())
            std::abort();
        if (complete && parsed.status == CommandProtocol::Parsed::Status::NeedMore)
            std::abort();
    }
    return 0;
}
