#pragma once

#include <cstdint>

namespace platform {

// Plays one of the system's short sounds (7, 8, 12, 15) without waiting for
// it; silent where no audio device exists or the number is unknown.
void SystemSoundPlay(int number);

// The modifier keys held now: cmdKey, shiftKey, alphaLock (Caps Lock on),
// optionKey, controlKey from Event.h.
std::uint32_t GetCurrentKeyModifiers();

}
