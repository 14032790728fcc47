#pragma once

// The system sounds, played from our own WAV files through libcanberra.
//
// Starting a sound waits for the sound server (about a millisecond, more
// while it is busy), and a landing of many notes starts a hundred of them
// in one gravity tick: a thread of the player's own talks to the server, so
// that no tick waits for a sound.

#include "platform/internal/BackendOnly.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

struct ca_context;

namespace platform::desktop {

class SoundPlayer {
public:
    SoundPlayer() = default;
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Hands sound `number` to the player's thread and returns at once; does
    // nothing for numbers without a sound file and, for good, once the sound
    // system said there is no device.
    void play(int number);
    bool isDisabled() const { return m_disabled; }

private:
    // The player's thread alone touches the context.
    void run();
    bool open();
    void start(int number, const std::string& path);
    const std::string& pathFor(int number);

    ca_context* m_context = nullptr;
    std::atomic<bool> m_disabled = false;
    std::map<int, std::string> m_paths;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<int, std::string>> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

}
