// Making balloons (`balloonWithSizeColor`) at the smallest and the tallest
// body size, and building the colour menu (`loadColorTable`: reading the RTF
// table and drawing one swatch per colour).

#include "AppController.h"
#include "BalloonUtil.h"

#include "platform/Resources.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void useBuildResources()
{
#ifdef ZUB_BENCH_RESOURCES_DIR
    if (!std::getenv("ZUB_RESOURCES_DIR"))
        platform::setResourcesDirectory(ZUB_BENCH_RESOURCES_DIR);
#endif
}

void BM_BalloonWithSizeColor(benchmark::State& state)
{
    useBuildResources();
    BalloonUtil::initialize();
    if (!BalloonUtil::balloonGlass().isValid()) {
        state.SkipWithError("balloonGlass.tif not found");
        return;
    }
    const platform::Size size{200, float(state.range(0))};
    const platform::Color color{86 / 255.0f, 172 / 255.0f, 232 / 255.0f, 1};
    for (auto _ : state) {
        platform::Image balloon = BalloonUtil::balloonWithSizeColor(size, color);
        benchmark::DoNotOptimize(balloon);
    }
}
BENCHMARK(BM_BalloonWithSizeColor)->Arg(40)->Arg(1020)->Unit(benchmark::kMicrosecond);

void BM_LoadColorTable(benchmark::State& state)
{
    useBuildResources();
    AppController controller;
    for (auto _ : state) {
        controller.loadColorTable();
        benchmark::DoNotOptimize(controller.colorMenu());
    }
    state.counters["colours"] = double(controller.colorTable().size());
}
BENCHMARK(BM_LoadColorTable)->Unit(benchmark::kMicrosecond);

}
