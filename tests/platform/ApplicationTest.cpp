/*
 * Drives an Application on a headless backend through launching, running and terminating, and
 * checks what it reports of screens, mouse and the shared instance. A delegate records its
 * callbacks in order and can run a block at launch, which is where timers get scheduled, as run()
 * returns only after terminate. The fixture keeps one application alive throughout, so the case
 * with none at all is a plain TEST.
 */
#include "PlatformFixture.h"

#include <string>
#include <vector>

using namespace platform;

namespace {

class Recorder : public ApplicationDelegate {
public:
    void applicationDidFinishLaunching() override
    {
        // Noted before onLaunch runs, so whatever the block sets off comes later in the list. The
        // block is optional, and calling an empty std::function would throw.
        calls.push_back("launched");
        if (onLaunch)
            onLaunch();
    }
    void applicationDidBecomeActive() override { calls.push_back("active"); }
    void applicationWillTerminate() override { calls.push_back("terminate"); }
    std::vector<std::string> calls;
    std::function<void()> onLaunch;
};

class ApplicationTest : public PlatformTest { };

TEST_F(ApplicationTest, RunLaunchesActivatesThenRunsTimersUntilTerminate)
{
    Recorder delegate;
    app.setDelegate(&delegate);
    int ticks = 0;
    delegate.onLaunch = [&] {
        Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(0.5, [&] {
            ++ticks;
            app.terminate();
            app.terminate();
        }, false);
        // Due 4.5 s after the terminate; had it fired, ticks would be 2.
        Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(5, [&] { ++ticks; }, false);
    };
    app.run();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"launched", "active", "terminate"}))
        << "the program starts active; terminating twice tells once";
    EXPECT_EQ(ticks, 1) << "nothing runs after terminate";
    EXPECT_FALSE(app.isRunning());
    // The clock started at 1000 and stopped with the first timer.
    EXPECT_DOUBLE_EQ(backend.now(), 1000.5);
    app.activated();
    EXPECT_EQ(delegate.calls.back(), "active");
}

TEST_F(ApplicationTest, ScreensAndMouseComeFromTheWindowSystemEachTime)
{
    EXPECT_EQ(app.screens().size(), 1u);
    EXPECT_EQ(app.screens()[0].frame, makeRect(0, 0, 1440, 900));
    EXPECT_EQ(app.mouseLocation(), (Point{720, 450}));
    backend.setScreens({makeRect(0, 0, 1280, 1024), makeRect(1280, 0, 1280, 1024)});
    // x = 1500 falls on the second screen, which spans 1280 to 2560.
    backend.setMouseLocation({1500, 10});
    ASSERT_EQ(app.screens().size(), 2u);
    EXPECT_EQ(app.screens()[1].frame, makeRect(1280, 0, 1280, 1024));
    EXPECT_EQ(app.mouseLocation(), (Point{1500, 10}));
    backend.setScreens({});
    EXPECT_TRUE(app.screens().empty());
}

TEST_F(ApplicationTest, SharedIsTheLiveApplicationAndDestroyingItClearsIt)
{
    EXPECT_EQ(&Application::shared(), &app);
    {
        Application inner(std::make_unique<headless::HeadlessBackend>());
        // The newer application takes over while it lives, and the outer one must be back once the
        // block ends.
        EXPECT_EQ(&Application::shared(), &inner);
        EXPECT_EQ(&RunLoop::main(), &inner.mainRunLoop());
    }
    EXPECT_EQ(&Application::shared(), &app);
}

TEST(ApplicationLifetimeTest, NoApplicationAfterTheLastOneIsDestroyed)
{
    { Application app(std::make_unique<headless::HeadlessBackend>()); EXPECT_TRUE(Application::exists()); }
    EXPECT_FALSE(Application::exists());
    EXPECT_THROW(Application::shared(), std::logic_error);
}

}
