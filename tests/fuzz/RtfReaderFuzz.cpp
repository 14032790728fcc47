// Feeds arbitrary bytes to the RTF reader. It must neither crash nor hang,
// and what it answers must hang together: runs cover the text exactly.

#include "platform/RichText/RtfReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto result = platform::RtfReader::attributedStringWithRTF(input);
    if (!result)
        return 0;
    std::size_t covered = 0;
    for (const auto& run : result->runs()) {
        if (run.start != covered || run.length == 0)
            std::abort();
        covered += run.length;
    }
    if (covered != result->length())
        std::abort();
    // Every character has attributes; reading past the end is harmless.
    (void)result->attributesAtIndex(result->length() / 2);
    (void)result->attributesAtIndex(result->length() + 1);
    return 0;
}
