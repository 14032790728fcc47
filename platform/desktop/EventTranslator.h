#pragma once

// Qt's and X's input vocabulary in the platform's terms.

#include "platform/internal/BackendOnly.h"
#include "platform/Event.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QList>
#include <QString>
#include <Qt>

#include <cstdint>
#include <optional>
#include <vector>

class QKeyEvent;
class QMouseEvent;

namespace platform::desktop {

// Shift → shiftKey, Control → controlKey, Alt → optionKey, Super/Meta →
// cmdKey (the key beside Alt that Linux desktops leave to the window manager
// comes closest to a command key without taking Control's shortcuts away).
std::uint32_t modifierFlagsFromQt(Qt::KeyboardModifiers, bool capsLock);
// The same from an X modifier mask; Lock (Caps Lock on) → alphaLock.
std::uint32_t modifierFlagsFromX(std::uint16_t mask);
bool capsLockInXMask(std::uint32_t mask);

// The platform's event type for a Qt mouse event; presses and releases of
// the middle and further buttons are OtherMouseDown/Up.
std::optional<EventType> mouseEventType(const QMouseEvent&);
// 2 for the middle button, 3 and up for further ones.
int otherButtonNumber(Qt::MouseButton);

// The looks an input method asks for its uncommitted text: a stretch with a
// background is the part being converted, an underlined stretch stays
// underlined; with no format at all the whole text is underlined. `caret`
// becomes the position of the input method's cursor, when it sends one.
std::vector<MarkedTextSegment> markedSegmentsFromQt(const QString& text, const QList<QInputMethodEvent::Attribute>&,
                                                    std::size_t& caret);

// KeyDown or KeyUp with the key's text and its Key code; FlagsChanged for
// Shift, Control, Alt, Super and Caps Lock themselves.
Event keyEvent(const QKeyEvent&, bool capsLock);
Key keyFromQt(int qtKey);
bool isModifierKey(int qtKey);

}
