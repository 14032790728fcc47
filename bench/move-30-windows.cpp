// Thirty windows on the desktop backend, each moved every 20 ms the way the
// gravity chain moves them (a one-shot run-loop timer re-armed by each tick),
// for a number of seconds on a real X server. Reports the program's CPU share
// (goal: under 5 % of one core, which rules out a blocking round trip to the
// server per move), the X server's CPU share when ZUB_XVFB_PID names it,
// the compositor's when ZUB_COMPOSITOR_PID names it, and the tick rate
// achieved (goal: 50 per second).
//
//   move-30-windows [SECONDS] [--tilted] [--still]   (run by bench/move-30-windows.sh)
//
// With --tilted every window is shown turned by 0.3 radians, as after a
// bounce: moving must not redraw the turned image. With --still the ticks run
// but move nothing: the cost of the timer alone.

#include "platform/Application.h"
#include "platform/Color.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/WindowServer.h"
#include "platform/desktop/DesktopBackend.h"

#include "ProcessCpu.h"

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr int windowCount = 30;
constexpr double tickInterval = 0.02;

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

using bench::otherProcessCpuSeconds;

// Times the main thread went to sleep and was woken again (preemptions by
// other programs are not counted).
long mainThreadWakeUps()
{
    std::ifstream status("/proc/thread-self/status");
    std::string line;
    long total = 0;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            total += std::atol(line.substr(line.find(':') + 1).c_str());
    return total;
}

class Mover {
public:
    Mover(double seconds, bool tilted, bool still)
        : m_seconds(seconds)
        , m_still(still)
    {
        const Rect main = Application::shared().screens().at(0).frame;
        for (int i = 0; i < windowCount; ++i) {
            auto w = std::make_unique<Window>(makeRect(40.f * float(i % 15), main.maxY() - 60.f - 300.f * float(i / 15), 200, 40));
            w->setBackgroundColor(Color::colorWithCalibratedRGBA(0.9f, 0.3f + 0.02f * float(i), 0.2f, 1));
            w->setTitle("mover " + std::to_string(i));
            w->orderFront();
            w->display();
            if (tilted) {
                AffineTransform t;
                windowserver::getWindowTransform(windowserver::defaultConnection(), w->windowNumber(), &t);
                windowserver::setWindowTransform(windowserver::defaultConnection(), w->windowNumber(), t.rotated(0.3f));
            }
            m_windows.push_back(std::move(w));
        }
    }

    void run()
    {
        RunLoop& loop = Application::shared().mainRunLoop();
        // Let the windows appear before measuring.
        loop.runModeUntil(RunLoopMode::Default, loop.now() + 0.5);
        const char* xvfb = std::getenv("ZUB_XVFB_PID");
        const char* compositor = std::getenv("ZUB_COMPOSITOR_PID");
        const double cpu0 = processCpuSeconds(), server0 = otherProcessCpuSeconds(xvfb);
        const double compositor0 = otherProcessCpuSeconds(compositor);
        const long wakeUps0 = mainThreadWakeUps();
        const Date start = loop.now();
        m_end = start + m_seconds;
        arm();
        loop.runModeUntil(RunLoopMode::Default, m_end + 0.1);
        const double wall = loop.now() - start;
        const double cpu = processCpuSeconds() - cpu0;
        std::printf("windows moved: %d every %.0f ms for %.1f s\n", windowCount, tickInterval * 1000, wall);
        std::printf("ticks: %d (%.1f per second; goal 50)\n", m_ticks, m_ticks / m_seconds);
        std::printf("program CPU: %.2f s = %.1f %% of one core (goal: under 5 %%)\n", cpu, 100 * cpu / wall);
        std::printf("main thread wake-ups: %.1f per tick\n", double(mainThreadWakeUps() - wakeUps0) / m_ticks);
        if (server0 >= 0) {
            const double server = otherProcessCpuSeconds(xvfb) - server0;
            std::printf("X server CPU: %.2f s = %.1f %% of one core (goal: at most 5 %%)\n", server, 100 * server / wall);
        }
        if (compositor0 >= 0) {
            const double used = otherProcessCpuSeconds(compositor) - compositor0;
            std::printf("compositor CPU: %.2f s = %.1f %% of one core (goal: at most 10 %%)\n", used, 100 * used / wall);
        }
    }

private:
    void arm()
    {
        Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(tickInterval, [this] { tick(); }, false);
    }

    void tick()
    {
        ++m_ticks;
        // Down and up again over a second: every window moves every tick.
        const float dy = (m_ticks / 25) % 2 ? 8.f : -8.f;
        for (auto& w : m_windows)
            if (!m_still)
                w->setFrameOrigin({w->frame().origin.x + 1, w->frame().origin.y + dy});
        if (Application::shared().mainRunLoop().now() < m_end)
            arm();
    }

    double m_seconds;
    bool m_still;
    Date m_end = 0;
    int m_ticks = 0;
    std::vector<std::unique_ptr<Window>> m_windows;
};

}

int main(int argc, char** argv)
{
    double seconds = 10;
    bool tilted = false, still = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tilted") == 0)
            tilted = true;
        else if (std::strcmp(argv[i], "--still") == 0)
            still = true;
        else
            seconds = std::atof(argv[i]);
    }
    Application app(createDesktopBackend(argc, argv));
    Mover mover(seconds, tilted, still);
    mover.run();
    return 0;
}
