#pragma once

// The system sounds, played from our own WAV files through libcanberra.

#include "platform/internal/BackendOnly.h"
#include <map>
#include <string>

struct ca_context;

namespace platform::desktop {

class SoundPlayer {
public:
    SoundPlayer() = default;
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Starts sound `number` and returns at once; does nothing for numbers
    // without a sound file and, for good, once the sound system said there is
    // no device.
    void play(int number);
    bool isDisabled() const { return m_disabled; }

private:
    bool open();
    const std::string& pathFor(int number);

    ca_context* m_context = nullptr;
    bool m_disabled = false;
    std::map<int, std::string> m_paths;
};

}
