#pragma once

// Looks at X events before Qt does.
//
// Our windows move fifty times a second, and each move makes the server send
// a ConfigureNotify event. Qt answers each one with a blocking round trip, and
// merely receiving them wakes the program once per window and tick. We place
// those windows ourselves and know where they are, so once a window is mapped
// (Qt needs MapNotify for a window it paints; one that draws itself is mapped
// by the backend, past Qt, with none selected) the backend stops the server
// from sending structure events for it at all; those that still arrive are
// dropped here before Qt sees them. Before Qt unmaps a window, the backend
// selects them again (Qt needs UnmapNotify).
//
// Our windows draw themselves onto the X window, past Qt, which never learns
// their sizes: each Expose event goes to the window first, which may draw the
// area itself and keep the event from Qt. A window whose background shows
// its image selects no exposures while mapped.
//
// It also reports when the window manager activates another window
// (_NET_ACTIVE_WINDOW on the root changes): our windows never take the focus,
// so Qt cannot tell when the user turned to another program.
//
// It hears when a compositing manager starts or stops (XFixes reports the
// owner of its selection), since our windows are shaped and painted for one
// or the other.
//
// And it hears of every pointer motion (XInput raw events, which Qt ignores),
// so the pointer's place is asked of the server only after it moved.

#include "platform/internal/BackendOnly.h"
#include <QAbstractNativeEventFilter>

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace platform::desktop {

class X11EventFilter final : public QAbstractNativeEventFilter {
public:
    // `exposed` hears of every Expose event of the window (x, y, width,
    // height) and says whether it drew the area (Qt then does not hear of it).
    using Exposed = std::function<bool(int, int, int, int)>;
    void addWindow(std::uint32_t window, Exposed exposed) { m_windows[window] = {std::move(exposed), {}}; }
    // A window the window manager places (the text editor's) keeps its
    // structure events: Qt hears of them as usual, and `placed` after each
    // MapNotify or ConfigureNotify, to see where the manager put it.
    void watchPlacement(std::uint32_t window, std::function<void()> placed);
    void removeWindow(std::uint32_t window) { m_windows.erase(window); }
    bool isOurWindow(std::uint32_t window) const { return m_windows.count(window) != 0; }
    std::size_t droppedCount() const { return m_dropped; }

    void watchActiveWindow(std::uint32_t root, std::uint32_t activeWindowAtom, std::function<void()> changed);

    // `xfixesFirstEvent` from X11Connection::watchCompositorSelection; hears
    // whether the selection has an owner now.
    void watchCompositor(std::uint8_t xfixesFirstEvent, std::uint32_t selection, std::function<void(bool)> changed);

    // `xinputOpcode` from X11Connection::selectRawPointerMotion.
    void watchPointerMotion(std::uint8_t xinputOpcode, std::function<void()> moved);

    // Where the latest pointer events (presses, releases, motion) happened
    // on the root, in X pixels, newest last: Qt hands on their places
    // rounded to whole logical units, a pixel and a half apart at scale 1.5.
    // The device events of XInput 2 count once watchPointerMotion is set.
    struct PointerPixel {
        double x = 0, y = 0;
    };
    static constexpr std::size_t recentPointerCount = 8;
    const std::array<PointerPixel, recentPointerCount>& recentPointerPixels() const { return m_recentPointer; }
    std::size_t recentPointerPixelCount() const { return m_recentPointerCount; }
    // The latest X server time any event carried (input, property changes),
    // 0 before the first: what Qt too calls "now" when it asks a window
    // manager for something.
    std::uint32_t latestServerTime() const { return m_latestTime; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Watched {
        Exposed exposed;
        std::function<void()> placed;
    };
    std::unordered_map<std::uint32_t, Watched> m_windows;
    std::size_t m_dropped = 0;
    std::uint32_t m_root = 0;
    std::uint32_t m_activeWindowAtom = 0;
    std::function<void()> m_activeWindowChanged;
    std::uint8_t m_xfixesFirstEvent = 0;
    std::uint32_t m_compositorSelection = 0;
    std::function<void(bool)> m_compositorChanged;
    std::uint8_t m_xinputOpcode = 0;
    std::function<void()> m_pointerMoved;
    void notePointer(double x, double y);
    std::array<PointerPixel, recentPointerCount> m_recentPointer{};
    std::size_t m_recentPointerCount = 0;
    std::uint32_t m_latestTime = 0;
    void noteTime(std::uint32_t time);
};

}
