// The editor with long texts on the headless window server: opening it on a
// note, one typed key up to the redrawn input window, and ending the editing.

#include "BenchSession.h"
#include "ZubWindow.h"

#include "platform/Event.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// A note of about `bytes` bytes: lines of words, as a long pasted text.
std::string noteText(std::size_t bytes)
{
    static const char* const words[] = {"milk", "bread", "call", "Anna", "about", "the", "plumber", "tomorrow", "at", "nine"};
    std::string text;
    text.reserve(bytes + 16);
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += words[i % std::size(words)];
        text += (i % 9 == 8) ? '\n' : ' ';
    }
    text.resize(bytes);
    return text;
}

// A launched program with one note to edit.
class EditorSession {
public:
    EditorSession()
    {
        controller().applicationDidFinishLaunching();
        controller().add();
        m_body = controller().zubArray().back().get();
    }

    AppController& controller() { return m_session.controller(); }
    ZubWindow* body() { return m_body; }

    // Opens the editor on the body, a long text included (it goes in after
    // the editor took the keyboard, a moment later).
    void open(const std::string& text)
    {
        controller().startInputtingSender(text, m_body);
        m_session.backend().runFor(0.1);
    }

    void typeKey(const char* characters)
    {
        platform::Event e;
        e.type = platform::EventType::KeyDown;
        e.windowNumber = controller().inputWindow()->windowNumber();
        e.characters = characters;
        m_session.app().sendEvent(e);
    }

private:
    BenchSession m_session{"editor"};
    ZubWindow* m_body = nullptr;
};

// Double-click to the editor drawn with the whole text selected (a long
// text includes the editor's 50 ms wait for the keyboard).
void BM_OpenEditor(benchmark::State& state)
{
    EditorSession session;
    const std::string text = noteText(std::size_t(state.range(0)));
    for (auto _ : state) {
        session.open(text);
        state.PauseTiming();
        session.controller().textDidCancelEditing();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenEditor)->Arg(1 << 10)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// One key typed in the middle of the text until the input window's new
// picture is handed to the window server.
void BM_KeyToFrame(benchmark::State& state)
{
    EditorSession session;
    const std::string text = noteText(std::size_t(state.range(0)));
    session.open(text);
    platform::TextView* editor = session.controller().text();
    editor->setSelectedRange({text.size() / 2, 0});
    int typed = 0;
    for (auto _ : state) {
        session.typeKey(++typed % 6 == 0 ? " " : "x");
    }
}
BENCHMARK(BM_KeyToFrame)->Arg(1 << 10)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// Return: the body takes the text, resizes and redraws, and everything is saved.
void BM_EndEditing(benchmark::State& state)
{
    EditorSession session;
    const std::string text = noteText(std::size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        session.open(text);
        session.controller().text()->setSelectedRange({text.size(), 0});
        session.typeKey("x");
        state.ResumeTiming();
        session.controller().textDidEndEditing();
    }
}
BENCHMARK(BM_EndEditing)->Arg(1 << 10)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}
