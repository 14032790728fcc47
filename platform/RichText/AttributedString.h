#pragma once

// Text with character attributes, as the RTF reader produces it and the text
// views show it. Indices are byte offsets into the UTF-8 string.

#include "platform/Color.h"
#include "platform/Image.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct TextAttributes {
    // None: the text view's default colour.
    std::optional<Color> foregroundColor;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // In points.
    float fontSize = 12;
    // Empty: the default family.
    std::string fontFamily;

    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

// A picture standing in the text as one object replacement character (U+FFFC).
struct TextAttachment {
    std::string fileName;
    Image image;
};

class AttributedString {
public:
    struct Run {
        std::size_t start = 0;
        std::size_t length = 0;
        TextAttributes attributes;
        // Set on the one-character run of an attachment.
        std::shared_ptr<const TextAttachment> attachment;
    };

    static constexpr std::string_view attachmentCharacter = "\xEF\xBF\xBC";

    AttributedString() = default;
    AttributedString(std::string text, TextAttributes attributes = {});

    const std::string& string() const { return m_string; }
    std::size_t length() const { return m_string.size(); }
    const std::vector<Run>& runs() const { return m_runs; }

    // Attributes of the character at a byte index; defaults past the end.
    TextAttributes attributesAtIndex(std::size_t index) const;
    std::optional<Color> foregroundColorAtIndex(std::size_t index) const;

    // Joins onto the last run when the attributes are the same.
    void appendString(std::string_view text, const TextAttributes& attributes);
    void appendAttachment(std::shared_ptr<const TextAttachment>, const TextAttributes& attributes);

private:
    std::string m_string;
    std::vector<Run> m_runs;
};

}
