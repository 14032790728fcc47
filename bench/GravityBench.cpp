// One gravity tick (the controller's `moving`) over N falling windows on the
// headless window server. The windows fall from far up so that none comes to
// rest while it is measured.

#include "AppController.h"
#include "ZubWindow.h"

#include "platform/Application.h"
#include "platform/UserDefaults.h"
#include "platform/headless/HeadlessBackend.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// High enough that 50 units a step, accelerating, never reach the ground
// within a run: refilled whenever the lowest window gets close.
constexpr float startHeight = 1.0e7f;
constexpr float refillBelow = 1.0e5f;
constexpr std::int64_t drainEvery = 256;

void fallFromFarUp(ZubWindow& w, int i)
{
    w.setFrameOrigin({float((i * 37) % 1240), startHeight});
    w.setVelocity(0);
    w.setMoving(true);
}

void BM_GravityTick(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zub-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    platform::UserDefaults::setStandardUserDefaults(std::make_unique<platform::UserDefaults>(dir / "defaults.json"));
    {
        platform::Application app(std::make_unique<platform::headless::HeadlessBackend>());
        AppController controller;
        app.setDelegate(&controller);
        for (int i = 0; i < count; ++i) {
            ZubWindow* w = controller.appendWindow(std::make_unique<ZubWindow>(platform::makeRect(0, 0, 200, 40)));
            w->orderFront();
            fallFromFarUp(*w, i);
        }

        auto& backend = static_cast<platform::headless::HeadlessBackend&>(app.backend());
        std::int64_t ticks = 0;
        for (auto _ : state) {
            controller.moving();
            // Every tick arms the next one. Let the pending ones run out with
            // nothing moving, so that they end their chains instead of piling up.
            if (++ticks % drainEvery == 0 || controller.zubArray().front()->frame().origin.y < refillBelow) {
                state.PauseTiming();
                for (const auto& w : controller.zubArray())
                    w->setMoving(false);
                backend.runUntilIdle();
                for (int i = 0; i < count; ++i)
                    fallFromFarUp(*controller.zubArray()[std::size_t(i)], i);
                state.ResumeTiming();
            }
        }
        state.counters["windows"] = count;
        state.counters["perWindow"] = benchmark::Counter(double(state.iterations()) * count,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    std::filesystem::remove_all(dir);
}

}

BENCHMARK(BM_GravityTick)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
