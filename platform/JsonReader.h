#pragma once

#include "Value.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Reads the defaults file's JSON into values, keeping what it can.
//
// The whole text must be one JSON object; anything else (a syntax error, a
// list at the top) is a file the reader cannot use. Inside that object, a
// value that has no Value to hold it (a number beyond a double's range,
// lists or objects nested deeper than maxDepth) is left out of the list or
// object that holds it, and the member of the top-level object it is part
// of is answered as well, under its key in `unrepresentable`, with its text
// exactly as in the file. Text that is not Unicode (a lone surrogate escape, bytes
// that are not UTF-8) becomes U+FFFD. Objects {"data": "<base64>"} are data
// values. The reader uses a bounded stack whatever the input.
struct JsonReadResult {
    // None when the text is not one JSON object.
    std::optional<Dictionary> values;
    // Members of the top-level object read only in part (or not at all), by
    // key: their text in the file.
    std::map<std::string, std::string> unrepresentable;
    // How many characters became U+FFFD.
    int replacedCharacters = 0;
    // What is wrong with the text, when `values` is none.
    std::string error;
};

class JsonReader {
public:
    static constexpr int maxDepth = 256;

    static JsonReadResult readObject(std::string_view text);
};

}
