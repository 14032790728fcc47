/*
 * Checks that the system sound and modifier key functions work through the running application's
 * backend, and that they stay harmless when no application exists.
 */
#include "PlatformFixture.h"

#include "platform/Event.h"
#include "platform/SystemServices.h"

using namespace platform;

namespace {

class SystemServicesTest : public PlatformTest { };

TEST_F(SystemServicesTest, SoundsAndModifierKeysGoThroughTheBackend)
{
    SystemSoundPlay(7);
    SystemSoundPlay(15);
    EXPECT_EQ(backend.playedSounds, (std::vector<int>{7, 15}));
    EXPECT_EQ(GetCurrentKeyModifiers(), 0u);
    backend.setKeyModifiers(shiftKey | alphaLock);
    // Written as a number to pin the bit values of the two constants, not just their names.
    EXPECT_EQ(GetCurrentKeyModifiers(), 0x600u);
}

// Uses no fixture, because PlatformTest would create the application whose absence is tested here.
TEST(SystemServicesWithoutApplicationTest, AnswerNothingAndDoNothing)
{
    ASSERT_FALSE(Application::exists());
    SystemSoundPlay(7);
    EXPECT_EQ(GetCurrentKeyModifiers(), 0u);
}

}
