// The platform work done at every gravity tick and at every save, on the
// headless window server.

#include "platform/Application.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "platform/WindowServer.h"
#include "platform/headless/HeadlessBackend.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// One step of 30 tilted windows falling by a unit: moves and the transform
// reads the motion step makes.
void BM_MoveThirtyTiltedWindows(benchmark::State& state)
{
    Application app(std::make_unique<headless::HeadlessBackend>());
    std::vector<std::unique_ptr<Window>> windows;
    for (int i = 0; i < 30; ++i) {
        auto w = std::make_unique<Window>(makeRect(40.0f * i, 600, 200, 40));
        w->orderFront();
        AffineTransform t;
        windowserver::getWindowTransform(windowserver::defaultConnection(), w->windowNumber(), &t);
        windowserver::setWindowTransform(windowserver::defaultConnection(), w->windowNumber(), t.rotated(0.1f));
        windows.push_back(std::move(w));
    }
    float y = 600;
    for (auto _ : state) {
        y = y > 0 ? y - 1 : 600;
        for (auto& w : windows) {
            w->setFrameOrigin({w->frame().origin.x, y});
            AffineTransform t;
            windowserver::getWindowTransform(windowserver::defaultConnection(), w->windowNumber(), &t);
            benchmark::DoNotOptimize(t);
        }
    }
}
BENCHMARK(BM_MoveThirtyTiltedWindows);

// Saving 100 notes: the JSON text, the fsyncs and the rename.
void BM_SynchronizeHundredNotes(benchmark::State& state)
{
    auto dir = std::filesystem::temp_directory_path() / ("zub-bench-" + std::to_string(::getpid()));
    UserDefaults defaults(dir / "defaults.json");
    List notes;
    for (int i = 0; i < 100; ++i)
        notes.push_back(Dictionary{{"color", Value(Data(40, std::uint8_t(i)))}, {"content", Value("Note number " + std::to_string(i))}});
    int round = 0;
    for (auto _ : state) {
        defaults.setObjectForKey(Value(notes), "SavedDocuments");
        defaults.setIntegerForKey(++round, "LastColorIndex");
        benchmark::DoNotOptimize(defaults.synchronize());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SynchronizeHundredNotes)->Unit(benchmark::kMicrosecond);

}
