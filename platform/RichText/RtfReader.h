#pragma once

// Our own reader for the RTF the program ships: the colour table and the
// about document. It reads the plain text with per-run colour, bold, italic,
// underline, size and family, paragraphs and line breaks, \'hh and \u
// escapes; destinations it does not know are skipped. Malformed input yields
// what could be read and never makes it crash or loop: the work is one pass
// over the bytes, and nesting is bounded.

#include "AttributedString.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

class RtfReader {
public:
    // None unless the text starts with "{\rtf". `attachmentDirectory`, when
    // given, is where pictures named by \NeXTGraphic are found (an RTFD
    // folder); without it, or when a picture cannot be read, it is skipped.
    static std::optional<AttributedString> attributedStringWithRTF(
        std::string_view rtf, const std::filesystem::path& attachmentDirectory = {});

    // An RTFD document: a folder holding TXT.rtf and its attachments. None
    // when the folder or its TXT.rtf is missing or not RTF.
    static std::optional<AttributedString> attributedStringWithRTFDAtPath(const std::filesystem::path& folder);

    // A whole file as RTF; none when unreadable or not RTF.
    static std::optional<AttributedString> attributedStringWithRTFFile(const std::filesystem::path& file);
};

}
