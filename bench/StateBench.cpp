// Saved state on the headless window server: `saveDocs` after an edit, the
// launch that restores N saved notes, and a launch with 100 saved notes up to
// the first frame the window server shows.

#include "AppController.h"
#include "ZubWindow.h"

#include "platform/Application.h"
#include "platform/Resources.h"
#include "platform/UserDefaults.h"
#include "platform/headless/HeadlessBackend.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The first tick of the gravity chain moves every window: the first frame.
constexpr double firstFrameSeconds = 0.02;
constexpr int firstFrameNotes = 100;

std::string noteText(int i)
{
    return "Note number " + std::to_string(i) + ": buy milk, call home";
}

// A private defaults file, and an application launched over it.
class StateSession {
public:
    explicit StateSession(const std::string& tag)
    {
        m_dir = std::filesystem::temp_directory_path() / ("zub-state-bench-" + tag + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        if (!std::getenv("ZUB_RESOURCES_DIR"))
            platform::setResourcesDirectory(ZUB_BENCH_RESOURCES_DIR);
        openDefaults();
    }
    ~StateSession()
    {
        quit();
        std::filesystem::remove_all(m_dir);
    }

    void openDefaults()
    {
        platform::UserDefaults::setStandardUserDefaults(std::make_unique<platform::UserDefaults>(m_dir / "defaults.json"));
        platform::UserDefaults::standardUserDefaults().setBoolForKey(false, "useSound");
    }

    AppController& launch()
    {
        m_app = std::make_unique<platform::Application>(std::make_unique<platform::headless::HeadlessBackend>());
        m_controller = std::make_unique<AppController>();
        m_app->setDelegate(m_controller.get());
        m_controller->applicationDidFinishLaunching();
        return *m_controller;
    }

    // Gone without saving: the next launch reads what is on disk.
    void quit()
    {
        m_controller.reset();
        m_app.reset();
    }

    platform::headless::HeadlessBackend& backend()
    {
        return static_cast<platform::headless::HeadlessBackend&>(m_app->backend());
    }

    // N saved notes on disk, with texts and colours, as a session leaves them.
    void writeSavedNotes(int count)
    {
        AppController& c = launch();
        for (int i = 0; i < count; ++i) {
            c.add();
            c.zubArray().back()->setContent(platform::Value(noteText(i)));
        }
        c.saveDocs();
        quit();
    }

private:
    std::filesystem::path m_dir;
    std::unique_ptr<platform::Application> m_app;
    std::unique_ptr<AppController> m_controller;
};

// The end of an edit: one text changed, then everything written out.
void BM_SaveDocs(benchmark::State& state)
{
    StateSession session("save");
    AppController& c = session.launch();
    int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        c.add();
        c.zubArray().back()->setContent(platform::Value(noteText(i)));
    }
    ZubWindow* edited = c.zubArray().back().get();
    int edit = 0;
    for (auto _ : state) {
        edited->property()["content"] = platform::Value(noteText(++edit));
        c.saveDocs();
    }
    state.counters["notes"] = double(count);
    state.counters["per_note"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SaveDocs)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Reading the defaults file and launching: the head and one body per note.
void BM_RestoreAtLaunch(benchmark::State& state)
{
    StateSession session("restore");
    int count = int(state.range(0));
    session.writeSavedNotes(count);
    for (auto _ : state) {
        session.openDefaults();
        AppController& c = session.launch();
        benchmark::DoNotOptimize(c.numberOfBodies());
        state.PauseTiming();
        session.quit();
        state.ResumeTiming();
    }
    state.counters["notes"] = double(count);
    state.counters["per_note"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RestoreAtLaunch)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// From reading the defaults to the first frame in which the head and the
// restored notes fall into view.
void BM_StartToFirstFrame(benchmark::State& state)
{
    StateSession session("first-frame");
    session.writeSavedNotes(firstFrameNotes);
    for (auto _ : state) {
        session.openDefaults();
        session.launch();
        session.backend().runFor(firstFrameSeconds);
        state.PauseTiming();
        session.quit();
        state.ResumeTiming();
    }
    state.counters["notes"] = firstFrameNotes;
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond);

}
