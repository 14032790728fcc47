#pragma once

// Qt's and X's input vocabulary in the platform's terms.

#include "platform/internal/BackendOnly.h"
#include "platform/Event.h"

#include <QEvent>
#include <Qt>

#include <cstdint>
#include <optional>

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

// The platform's event type for a Qt mouse event, or none for buttons we do
// not report (middle, extra buttons) and for moves with no button held.
std::optional<EventType> mouseEventType(const QMouseEvent&);

// KeyDown or KeyUp with the key's text and its Key code; FlagsChanged for
// Shift, Control, Alt, Super and Caps Lock themselves.
Event keyEvent(const QKeyEvent&, bool capsLock);
Key keyFromQt(int qtKey);
bool isModifierKey(int qtKey);

}
