// The four system sounds as the generator writes them.

#include "platform/Backend.h"
#include "platform/desktop/DesktopBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> bytesOf(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

std::uint16_t le16(const std::vector<unsigned char>& b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }

fs::path generate(const char* name)
{
    const fs::path dir = fs::temp_directory_path() / (std::string("zub-sounds-") + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    const std::string cmd = std::string(ZUB_MAKE_SOUNDS) + " " + dir.string();
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return dir;
}

TEST(SoundFiles, FourShortQuietMonoWavsWrittenTheSameEveryTime)
{
    const fs::path first = generate("a"), second = generate("b");
    for (int n : {7, 8, 12, 15}) {
        const std::string name = "sound-" + std::to_string(n) + ".wav";
        const auto bytes = bytesOf(first / name);
        ASSERT_GT(bytes.size(), 44u) << name;
        EXPECT_EQ(bytes, bytesOf(second / name)) << name << ": deterministic";
        EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0) << name;
        EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0) << name;
        EXPECT_EQ(le16(bytes, 20), 1) << name << ": PCM";
        EXPECT_EQ(le16(bytes, 22), 1) << name << ": mono";
        EXPECT_EQ(le32(bytes, 24), 44100u) << name;
        EXPECT_EQ(le16(bytes, 34), 16) << name;
        const std::uint32_t dataBytes = le32(bytes, 40);
        EXPECT_EQ(dataBytes + 44, bytes.size()) << name;
        EXPECT_LT(dataBytes / 2.0 / 44100, 0.3) << name << ": short";
        int peak = 0;
        for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
            peak = std::max(peak, std::abs(int(std::int16_t(le16(bytes, i)))));
        EXPECT_GT(peak, 3000) << name << ": audible";
        EXPECT_LT(peak, 16384) << name << ": quiet, below half of full scale";
        // Starts and ends in silence: no click.
        EXPECT_EQ(le16(bytes, 44), 0) << name;
        EXPECT_EQ(le16(bytes, bytes.size() - 2), 0) << name;
    }
    fs::remove_all(first);
    fs::remove_all(second);
}

}

namespace {

// The sounds through a real sound server, one after another with room
// between them; tests/e2e/sounds.sh starts the server and records what
// arrives. Each call must come back at once: the gravity tick plays them.
TEST(SoundServer, TheFourSoundsPlayOneAfterAnotherWithoutHoldingTheCaller)
{
    if (!std::getenv("ZUB_TEST_SOUND_SERVER"))
        GTEST_SKIP() << "needs a sound server of the test's own (tests/e2e/sounds.sh)";
    int argc = 0;
    std::unique_ptr<platform::Backend> backend = platform::createDesktopBackend(argc, nullptr);
    constexpr auto gap = std::chrono::milliseconds(700);
    for (int n : {7, 8, 12, 15}) {
        const auto start = std::chrono::steady_clock::now();
        backend->playSystemSound(n);
        const auto took = std::chrono::steady_clock::now() - start;
        // The first call also connects to the server.
        EXPECT_LT(took, std::chrono::milliseconds(n == 7 ? 300 : 50)) << "sound " << n;
        std::this_thread::sleep_for(gap);
    }
}

// As many sounds as the landing of 30 notes starts within a tick: each used
// to wait about a millisecond for the server, together far longer than the
// tick's 20 ms.
TEST(SoundServer, AHundredSoundsInARowHoldTheCallerForLessThanATick)
{
    if (!std::getenv("ZUB_TEST_SOUND_SERVER"))
        GTEST_SKIP() << "needs a sound server of the test's own (tests/e2e/sounds.sh)";
    int argc = 0;
    std::unique_ptr<platform::Backend> backend = platform::createDesktopBackend(argc, nullptr);
    // Connected first, as a running program is.
    backend->playSystemSound(8);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i)
        backend->playSystemSound(8);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

}
