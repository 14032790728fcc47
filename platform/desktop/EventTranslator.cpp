/*
 * Stateless translation from Qt events and X modifier masks into the platform's event types,
 * flags, keys and marked-text segments. Each function works from its arguments alone, so they can
 * be called in any order. keyEvent() ties the key helpers together: it first asks isModifierKey(),
 * then takes flags from modifierFlagsFromQt() and a code from keyFromQt(), and whether that code
 * is Key::None decides if the event carries text. Input with no counterpart comes back as
 * std::nullopt, Key::None or no flag at all.
 */
#include "EventTranslator.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextCharFormat>

#include <algorithm>

#include <xcb/xproto.h>

namespace platform::desktop {

// Qt::KeyboardModifiers has no bit for Caps Lock, so the caller has to supply its state
// separately.
std::uint32_t modifierFlagsFromQt(Qt::KeyboardModifiers m, bool capsLock)
{
    std::uint32_t flags = 0;
    if (m & Qt::ShiftModifier)
        flags |= shiftKey;
    if (m & Qt::ControlModifier)
        flags |= controlKey;
    if (m & Qt::AltModifier)
        flags |= optionKey;
    if (m & Qt::MetaModifier)
        flags |= cmdKey;
    if (capsLock)
        flags |= alphaLock;
    return flags;
}

bool capsLockInXMask(std::uint32_t mask) { return mask & XCB_MOD_MASK_LOCK; }

std::uint32_t modifierFlagsFromX(std::uint16_t mask)
{
    std::uint32_t flags = 0;
    if (mask & XCB_MOD_MASK_SHIFT)
        flags |= shiftKey;
    if (mask & XCB_MOD_MASK_LOCK)
        flags |= alphaLock;
    if (mask & XCB_MOD_MASK_CONTROL)
        flags |= controlKey;
    // X names these bits only by number: by the usual modifier map Mod1 is Alt and Mod4 is Super.
    // Bits not tested here, such as Mod2, leave no flag.
    if (mask & XCB_MOD_MASK_1)
        flags |= optionKey;
    if (mask & XCB_MOD_MASK_4)
        flags |= cmdKey;
    return flags;
}

std::optional<EventType> mouseEventType(const QMouseEvent& e)
{
    switch (e.type()) {
    case QEvent::MouseButtonPress:
    // A double-click event stands for a press, so it maps to the same types as one; the click
    // count has to travel separately.
    case QEvent::MouseButtonDblClick:
        if (e.button() == Qt::LeftButton)
            return EventType::LeftMouseDown;
        if (e.button() == Qt::RightButton)
            return EventType::RightMouseDown;
        if (e.button() != Qt::NoButton)
            return EventType::OtherMouseDown;
        return std::nullopt;
    case QEvent::MouseButtonRelease:
        if (e.button() == Qt::LeftButton)
            return EventType::LeftMouseUp;
        if (e.button() == Qt::RightButton)
            return EventType::RightMouseUp;
        if (e.button() != Qt::NoButton)
            return EventType::OtherMouseUp;
        return std::nullopt;
    case QEvent::MouseMove:
        // A move is caused by no button, so button() would say NoButton here; buttons() holds
        // those still down. With left and right both held the left one wins, and a move with only
        // the middle button held is MouseMoved.
        if (e.buttons() & Qt::LeftButton)
            return EventType::LeftMouseDragged;
        if (e.buttons() & Qt::RightButton)
            return EventType::RightMouseDragged;
        return EventType::MouseMoved;
    default:
        return std::nullopt;
    }
}

int otherButtonNumber(Qt::MouseButton button)
{
    if (button == Qt::MiddleButton)
        return 2;
    // Counts the position of the highest set bit. Qt's back button is 0x08, four shifts until
    // zero, giving 4 - 1 = 3; forward is 0x10 and gives 4. The lower bound of 3 catches the values
    // below the middle button, so 2 is returned for the middle button alone.
    int number = 0;
    for (auto bits = unsigned(button); bits; bits >>= 1)
        ++number;
    // Qt's bits after the middle button (back, forward, ...) follow on from 3.
    return std::max(3, number - 1);
}

// Positions and lengths count QString's UTF-16 units, not characters or UTF-8 bytes. `caret` is
// written only when a Cursor attribute is present, so the caller must set a starting value.
std::vector<MarkedTextSegment> markedSegmentsFromQt(const QString& text,
                                                    const QList<QInputMethodEvent::Attribute>& attributes,
                                                    std::size_t& caret)
{
    std::vector<MarkedTextSegment> segments;
    bool formatted = false;
    const auto length = std::size_t(text.size());
    for (const QInputMethodEvent::Attribute& a : attributes) {
        if (a.type == QInputMethodEvent::Cursor) {
            caret = std::min(length, std::size_t(std::max(0, a.start)));
            continue;
        }
        if (a.type != QInputMethodEvent::TextFormat || a.length <= 0 || a.start < 0)
            continue;
        // Both ends are cut to the text, since the attributes come from the input method. For a
        // text of 3 units, start 1 and length 10 give end = min(3, 11) = 3, a segment of 2; a
        // start of 5 gives 3 to 3 and is skipped.
        const std::size_t start = std::min(length, std::size_t(a.start));
        const std::size_t end = std::min(length, start + std::size_t(a.length));
        if (end == start)
            continue;
        // Set even if the format turns out to have neither background nor underline: such a
        // stretch yields no segment, yet still prevents the underline over the whole text below.
        formatted = true;
        const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
        // The background is tested first, so a stretch with both looks becomes a Highlight. The
        // property can be set to an empty brush, hence the style check as well.
        if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
            segments.push_back({start, end - start, MarkedTextSegment::Style::Highlight});
        else if (format.underlineStyle() != QTextCharFormat::NoUnderline || format.fontUnderline())
            segments.push_back({start, end - start, MarkedTextSegment::Style::Underline});
    }
    if (!formatted && length > 0)
        segments.push_back({0, length, MarkedTextSegment::Style::Underline});
    return segments;
}

Key keyFromQt(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return: return Key::Return;
    case Qt::Key_Enter: return Key::Enter;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab. Both become Tab, and the Shift is still found in the
    // event's modifier flags.
    case Qt::Key_Backtab: return Key::Tab;
    case Qt::Key_Backspace: return Key::Backspace;
    case Qt::Key_Delete: return Key::Delete;
    case Qt::Key_Escape: return Key::Escape;
    case Qt::Key_Left: return Key::Left;
    case Qt::Key_Right: return Key::Right;
    case Qt::Key_Up: return Key::Up;
    case Qt::Key_Down: return Key::Down;
    case Qt::Key_Home: return Key::Home;
    case Qt::Key_End: return Key::End;
    case Qt::Key_PageUp: return Key::PageUp;
    case Qt::Key_PageDown: return Key::PageDown;
    // None does not mean the key is ignored: keyEvent() takes it as the sign that the key's text
    // should be passed on.
    default: return Key::None;
    }
}

bool isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

Event keyEvent(const QKeyEvent& e, bool capsLock)
{
    Event out;
    out.type = e.type() == QEvent::KeyRelease ? EventType::KeyUp : EventType::KeyDown;
    // Press and release of a modifier both end here as FlagsChanged, replacing the KeyUp or
    // KeyDown just set; keyCode and characters keep the defaults of Event.
    if (isModifierKey(e.key())) {
        // A modifier alone types nothing: it changes the flags of what follows.
        out.type = EventType::FlagsChanged;
        out.modifierFlags = modifierFlagsFromQt(e.modifiers(), capsLock);
        return out;
    }
    out.modifierFlags = modifierFlagsFromQt(e.modifiers(), capsLock);
    const Key key = keyFromQt(e.key());
    out.keyCode = int(key);
    // Keys the editor acts on carry no text: Return's "\r" or Backspace's
    // "\b" would otherwise be typed into the note. Other keys pass their text
    // as Qt gives it, control characters included (Ctrl+A arrives as 0x01 or
    // as "a" depending on the layout); the editor filters them.
    if (key == Key::None) {
        out.characters = e.text().toStdString();
        // With Control or Meta held Qt may give no text for a letter, which would leave a shortcut
        // without its character. It is rebuilt from the key code: Key_C - Key_A is 2, so 'a' + 2
        // gives "c", in lower case even with Shift down.
        if (out.characters.empty() && (e.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && e.key() >= Qt::Key_A
            && e.key() <= Qt::Key_Z)
            out.characters = std::string(1, char('a' + (e.key() - Qt::Key_A)));
    }
    return out;
}

}
