/*
 * Plays numbered WAV resources through libcanberra on a worker thread. play() looks up the file,
 * queues number and path under the mutex and wakes run(), which opens the context on the first
 * sound and starts each one with the mutex released. A failure to open, or an error that means no
 * device, sets m_disabled for good: play() then returns early and the worker drops what is queued.
 */
#include "SoundPlayer.h"

#include "platform/Log.h"
#include "platform/Resources.h"

#include <canberra.h>

#include <cstdlib>
#include <filesystem>

namespace platform::desktop {

namespace {

const LogCategory logSound("sound");

// Where no sound server and no sound card exist, opening ALSA would only
// print its complaints on stderr before failing.
bool anyAudioOutput()
{
    namespace fs = std::filesystem;
    // Passing an error code keeps exists() from throwing; a path that can't be examined counts as
    // absent.
    std::error_code ec;
    if (std::getenv("PULSE_SERVER"))
        return true;
    if (fs::exists("/dev/snd", ec))
        return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        const fs::path dir = runtime;
        if (fs::exists(dir / "pulse" / "native", ec) || fs::exists(dir / "pipewire-0", ec))
            return true;
    }
    return false;
}

// Failures after which no later call can do better.
bool meansNoDevice(int error)
{
    return error == CA_ERROR_NODRIVER || error == CA_ERROR_NOTAVAILABLE || error == CA_ERROR_DISCONNECTED
        || error == CA_ERROR_NOTSUPPORTED || error == CA_ERROR_ACCESS;
}

}

SoundPlayer::~SoundPlayer()
{
    if (m_thread.joinable()) {
        {
            // The flag is set under the mutex so that the worker can't miss it between testing its
            // condition and falling asleep.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        // The context is destroyed only after the join, because the worker may still be inside a
        // libcanberra call with it.
        m_thread.join();
    }
    if (m_context)
        ca_context_destroy(m_context);
}

bool SoundPlayer::open()
{
    if (m_context)
        return true;
    if (m_disabled)
        return false;
    if (!anyAudioOutput() || ca_context_create(&m_context) != CA_SUCCESS) {
        // Null is what marks the context as not open, both for the next open() and for the
        // destructor, so each failure path restores it.
        m_context = nullptr;
        m_disabled = true;
        return false;
    }
    ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Zub", CA_PROP_APPLICATION_ID, "zub", nullptr);
    if (ca_context_open(m_context) != CA_SUCCESS) {
        ca_context_destroy(m_context);
        m_context = nullptr;
        m_disabled = true;
        return false;
    }
    return true;
}

// Remembers misses too: a number without a file keeps an empty path, so the search and the warning
// happen once for each number.
const std::string& SoundPlayer::pathFor(int number)
{
    auto [it, inserted] = m_paths.try_emplace(number);
    if (inserted) {
        if (auto path = pathForResourceOfType("sound-" + std::to_string(number), "wav"))
            it->second = path->string();
        else
            warnMissingResource("sound-" + std::to_string(number), "wav");
    }
    return it->second;
}

// m_paths and m_thread are used here outside the mutex, so calls must all come from one thread.
// That thread starts with the first sound that has a file.
void SoundPlayer::play(int number)
{
    if (m_disabled)
        return;
    const std::string& path = pathFor(number);
    if (path.empty())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_queue.emplace_back(number, path);
    }
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    // If the worker isn't waiting yet, this wake-up reaches nobody, but its condition finds the
    // queue filled before it sleeps.
    m_wake.notify_one();
}

void SoundPlayer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        // Sounds still waiting when the program ends are not worth the wait.
        if (m_stopping)
            return;
        // The entry is moved out before unlocking, so play() can go on adding to the queue while
        // the sound server is slow to answer.
        auto [number, path] = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        if (open())
            start(number, path);
        lock.lock();
        // A play() that passed its check just before m_disabled was set may still add a sound
        // afterwards; it wakes the worker, open() refuses, and the queue is cleared again.
        if (m_disabled)
            m_queue.clear();
    }
}

void SoundPlayer::start(int number, const std::string& path)
{
    ca_proplist* props = nullptr;
    if (ca_proplist_create(&props) != CA_SUCCESS)
        return;
    ca_proplist_sets(props, CA_PROP_MEDIA_FILENAME, path.c_str());
    ca_proplist_sets(props, CA_PROP_MEDIA_ROLE, "event");
    // Returns once the sound is started, not when it has ended. There is no callback, so only
    // errors in starting are seen here.
    const int result = ca_context_play_full(m_context, std::uint32_t(number), props, nullptr, nullptr);
    ca_proplist_destroy(props);
    if (result != CA_SUCCESS && logSound.enabled())
        logDebug(logSound, "sound " + std::to_string(number) + ": " + ca_strerror(result));
    // Other errors concern this sound alone and leave the context open for the next one.
    if (meansNoDevice(result)) {
        ca_context_destroy(m_context);
        m_context = nullptr;
        m_disabled = true;
    }
}

}
