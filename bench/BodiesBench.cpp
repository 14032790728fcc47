// Re-linking a dropped window (`updateFamilyFor`) among N windows standing in
// four stacks, and making bodies (`add`) one after another, on the headless
// window server.

#include "BenchSession.h"
#include "ZubWindow.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int stackCount = 4;
// Far enough apart that no window of one stack overlaps another stack.
constexpr float stackSpacing = 250;
constexpr float bodyHeight = 40;
constexpr int bodiesPerAddRun = 1000;
// Tall enough for the largest stack measured: a stack taller than its
// screen would have its top windows sent beside it.
constexpr float screenHeight = bodyHeight * (1000 / stackCount + 4);

// N windows in four stacks side by side; answers the bottom window of each.
std::vector<ZubWindow*> buildStacks(BenchSession& session, int count)
{
    session.backend().setScreens({platform::makeRect(0, 0, stackSpacing * stackCount, screenHeight)});
    AppController& controller = session.controller();
    std::vector<ZubWindow*> bottoms(stackCount, nullptr);
    std::vector<ZubWindow*> tops(stackCount, nullptr);
    for (int i = 0; i < count; ++i) {
        int s = i % stackCount;
        int level = i / stackCount;
        ZubWindow* w = controller.appendWindow(std::make_unique<ZubWindow>(
            platform::makeRect(float(s) * stackSpacing, float(level) * bodyHeight, 200, bodyHeight)));
        if (tops[s]) {
            tops[s]->setChild(w);
            w->setParent(tops[s]);
        } else {
            bottoms[s] = w;
        }
        tops[s] = w;
    }
    return bottoms;
}

// A window dropped with nothing on it: one walk over every window.
void BM_UpdateFamilyForStackTop(benchmark::State& state)
{
    BenchSession session("bodies");
    std::vector<ZubWindow*> bottoms = buildStacks(session, int(state.range(0)));
    ZubWindow* top = bottoms[1]->lastChild();
    for (auto _ : state)
        session.controller().updateFamilyFor(top);
    // Nothing moved, so it went back onto the same window.
    if (top->parent() == nullptr && state.range(0) > stackCount)
        state.SkipWithError("the top lost its support");
}
BENCHMARK(BM_UpdateFamilyForStackTop)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A whole stack dropped by its bottom window: every window above is re-linked too.
void BM_UpdateFamilyForWholeStack(benchmark::State& state)
{
    BenchSession session("bodies");
    std::vector<ZubWindow*> bottoms = buildStacks(session, int(state.range(0)));
    for (auto _ : state)
        session.controller().updateFamilyFor(bottoms[1]);
    state.counters["windows re-linked"] = double(state.range(0) / stackCount);
}
BENCHMARK(BM_UpdateFamilyForWholeStack)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A thousand new bodies under the head, one after another, as a menu item
// held down would make them (no tick runs in between).
void BM_AddThousandBodies(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<BenchSession>("bodies");
        platform::UserDefaults::standardUserDefaults().setBoolForKey(false, "useSound");
        session->controller().applicationDidFinishLaunching();
        state.ResumeTiming();
        for (int i = 0; i < bodiesPerAddRun; ++i)
            session->controller().add();
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * bodiesPerAddRun);
}
BENCHMARK(BM_AddThousandBodies)->Unit(benchmark::kMillisecond)->Iterations(3);

}
