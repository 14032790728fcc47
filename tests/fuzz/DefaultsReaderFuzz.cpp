// The defaults file's reader on arbitrary bytes: it never crashes or runs out
// of stack, every text it answers is UTF-8 (the writer could not write it
// otherwise), no list or object it answers is nested deeper than its limit,
// and what it leaves out is always kept as text of the file.

#include "platform/JsonReader.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using platform::JsonReader;
using platform::Value;

bool isUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = std::uint8_t(s[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > s.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((std::uint8_t(s[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

// Checks one value at `depth`; answers false on a fault. The depth is
// bounded by the reader's limit, so this recursion is too.
bool sound(const Value& v, int depth)
{
    if (depth > JsonReader::maxDepth)
        return false;
    if (const std::string* s = v.asString())
        return isUtf8(*s);
    if (const platform::List* list = v.asList()) {
        for (const Value& e : *list) {
            if (!sound(e, depth + 1))
                return false;
        }
    }
    if (const platform::Dictionary* dict = v.asDictionary()) {
        for (const auto& [key, e] : *dict) {
            if (!isUtf8(key) || !sound(e, depth + 1))
                return false;
        }
    }
    return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const platform::JsonReadResult result = JsonReader::readObject(text);
    if (!result.values) {
        if (result.error.empty())
            std::abort();
        return 0;
    }
    if (!sound(Value(*result.values), 1))
        std::abort();
    for (const auto& [key, kept] : result.unrepresentable) {
        if (kept.empty() || text.find(kept) == std::string_view::npos)
            std::abort();
    }
    return 0;
}
