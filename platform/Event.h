#pragma once

#include "Geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class EventType {
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    RightMouseDragged = 7,
    KeyDown = 10,
    KeyUp = 11,
    FlagsChanged = 12,
    // An input method committed text (`characters`); not a key press.
    TextInput = 13,
    // An input method's text not yet committed (`characters`, empty when it
    // is gone), shown at the caret until it commits or withdraws it.
    MarkedText = 14,
    ScrollWheel = 22,
    // The middle button (`buttonNumber` 2) and any further ones.
    OtherMouseDown = 25,
    OtherMouseUp = 26,
};

using EventMask = std::uint64_t;
inline constexpr EventMask AnyEventMask = ~EventMask(0);
inline constexpr EventMask eventMaskFromType(EventType t) { return EventMask(1) << int(t); }

// Modifier bits of `Event::modifierFlags` and of GetCurrentKeyModifiers().
inline constexpr std::uint32_t cmdKey = 0x100;
inline constexpr std::uint32_t shiftKey = 0x200;
inline constexpr std::uint32_t alphaLock = 0x400;
inline constexpr std::uint32_t optionKey = 0x800;
inline constexpr std::uint32_t controlKey = 0x1000;

// `Event::keyCode` of key events: the keys the text editor acts on by
// themselves. Keys that only produce text (letters, digits, space...) send
// None with their text in `characters`.
enum class Key : int {
    None = 0,
    Return,    // the main Return key
    Enter,     // the keypad's Enter
    Tab,       // also Shift+Tab (back-tab)
    Backspace,
    Delete,    // forward delete
    Escape,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
};

// How an input method wants a stretch of its uncommitted text shown, in
// UTF-16 units from the start of that text.
struct MarkedTextSegment {
    enum class Style { Underline, Highlight };
    std::size_t location = 0;
    std::size_t length = 0;
    Style style = Style::Underline;
    friend bool operator==(const MarkedTextSegment&, const MarkedTextSegment&) = default;
};

struct Event {
    EventType type = EventType::MouseMoved;
    // The window the event belongs to (0: none) and where it happened.
    int windowNumber = 0;
    Point locationInWindow;   // window coordinates, y upwards
    Point locationOnScreen;   // system coordinates
    double timestamp = 0;     // run-loop clock
    std::uint32_t modifierFlags = 0;
    int clickCount = 1;
    std::string characters;   // key events: the text the key produced
    int keyCode = 0;          // key events: a Key value
    // ScrollWheel: the distance in lines, positive when the wheel turns away
    // from the user (content moves down, towards its start).
    float deltaX = 0;
    float deltaY = 0;
    // OtherMouseDown/Up: 2 is the middle button.
    int buttonNumber = 0;
    // MarkedText: how to show it and where its caret stands (UTF-16 units).
    std::vector<MarkedTextSegment> markedSegments;
    std::size_t markedCaret = 0;
};

}
