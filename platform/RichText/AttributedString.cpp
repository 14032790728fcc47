/*
 * Builds a string and its attribute runs side by side. Each append either lengthens the last run
 * or starts one at the old end of the string, so the runs stay sorted and without gaps, which the
 * binary search by index relies on.
 */
#include "AttributedString.h"

#include <algorithm>

namespace platform {

AttributedString::AttributedString(std::string text, TextAttributes attributes)
{
    appendString(text, attributes);
}

TextAttributes AttributedString::attributesAtIndex(std::size_t index) const
{
    // Runs are sorted and contiguous: the last one starting at or before index.
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), index, [](std::size_t i, const Run& run) { return i < run.start; });
    if (it == m_runs.begin())
        return {};
    --it;
    return index < it->start + it->length ? it->attributes : TextAttributes{};
}

std::optional<Color> AttributedString::foregroundColorAtIndex(std::size_t index) const
{
    return attributesAtIndex(index).foregroundColor;
}

void AttributedString::appendString(std::string_view text, const TextAttributes& attributes)
{
    if (text.empty())
        return;
    // An attachment's run is never lengthened, even by text with equal attributes, so it keeps
    // covering just its one placeholder.
    if (!m_runs.empty() && !m_runs.back().attachment && m_runs.back().attributes == attributes) {
        m_runs.back().length += text.size();
    } else {
        m_runs.push_back({m_string.size(), text.size(), attributes, nullptr});
    }
    m_string.append(text);
}

void AttributedString::appendAttachment(std::shared_ptr<const TextAttachment> attachment, const TextAttributes& attributes)
{
    // The start is the string's size before the placeholder is added.
    m_runs.push_back({m_string.size(), attachmentCharacter.size(), attributes, std::move(attachment)});
    m_string.append(attachmentCharacter);
}

}
