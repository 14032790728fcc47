#pragma once

#include "HeadlessEventLoop.h"

#include "platform/AffineTransform.h"
#include "platform/Backend.h"
#include "platform/Event.h"
#include "platform/Image.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform::headless {

// An in-process window server for tests: its screens, mouse, modifier keys,
// clock and input events are whatever the test sets. It answers moves and
// orders the way the desktop does, so the code above cannot tell them apart.
class HeadlessBackend final : public platform::Backend {
public:
    // One 1440 × 900 main screen at (0, 0), the mouse at (720, 450), the clock at 1000.
    HeadlessBackend();
    ~HeadlessBackend() override;

    // System coordinates; element 0 is the main screen. Screen numbers follow the order.
    void setScreens(std::vector<platform::Rect> frames);
    // The same while the program runs: monitors come and go, and the
    // application hears of it as from a desktop.
    void changeScreens(std::vector<platform::Rect> frames);

    // Another program's windows, as a window manager keeps them: a foreign
    // window is a frame of its own in the stack, above everything when it is
    // added or activated. Activating it tells the application that another
    // program is active; a press in one of our windows after that activates
    // us again, as on the desktop. Clicks on a foreign window go nowhere.
    int addForeignWindow(platform::Rect frame);
    void activateForeignWindow(int number);
    bool isForeignActive() const { return m_foreignActive; }
    void setMouseLocation(platform::Point);
    void setKeyModifiers(std::uint32_t);
    platform::Date now() const;
    // Moves the clock only; fires and delivers nothing.
    void advanceClock(double seconds);

    // Queues an input event for delivery at clock time `at` (default: now).
    // On delivery an event goes where the desktop would send it when its
    // windowNumber is 0: a press to the frontmost shown window under
    // locationOnScreen, drags and releases to the window that took the last
    // press, key events to the key window. Of a mouse event's two locations
    // the one left at (0, 0) follows from the other and the window's frame
    // (locationInWindow is always recomputed when locationOnScreen is set),
    // and the mouse moves to locationOnScreen. A timestamp of 0 becomes the
    // delivery time.
    void postEvent(platform::Event, platform::Date at = -1);
    std::size_t pendingEventCount() const { return m_loop.pendingEventCount(); }

    // Every SystemSoundPlay number, in order.
    std::vector<int> playedSounds;
    // Off by default: benchmarks move windows millions of times.
    bool recordFrameHistory = false;

    struct NativeState {
        platform::Rect frame;
        // Every frame the window was given while recordFrameHistory was on,
        // in order: how a move was made.
        std::vector<platform::Rect> frameHistory;
        bool visible = false;
        std::string title;
        // In window-server space, as the window is shown now.
        platform::AffineTransform transform;
        bool sticky = false;
        bool hasShadow = true;
        bool key = false;
        bool closed = false;
        platform::Image image;
        int imageUpdates = 0;
        // The last caret rectangle told, in window coordinates.
        platform::Rect textInputRect;
        bool foreign = false;
    };
    // Null for numbers that never had a window; closed windows stay listed.
    const NativeState* nativeState(int windowNumber) const;
    // Shown windows, frontmost first.
    std::vector<int> windowNumbersFrontToBack() const { return m_stack; }
    // The frontmost shown window whose frame holds the point; 0 when none.
    int windowNumberAt(platform::Point) const;

    platform::Menu* lastPoppedUpMenu() const { return m_lastMenu; }
    platform::Point lastPopUpLocation() const { return m_lastMenuLocation; }
    int popUpCount() const { return m_popUpCount; }

    std::string clipboard;
    std::string primarySelection;
    // Carets stand still unless a test sets a time (Qt's default is 1 s):
    // a blinking caret would keep every run of the loop from going idle.
    double cursorFlashTime = 0;
    // Device pixels per point of every screen: windows draw their images at it.
    float backingScale = 1;

    // The system tray: absent unless a test puts one there; the item shown in
    // it and how often it was shown or updated.
    bool systemTrayAvailable = false;
    platform::StatusItem* statusItem = nullptr;
    int statusItemUpdates = 0;
    // Every address handed to the desktop's URL handler, in order.
    std::vector<std::string> openedURLs;
    std::vector<platform::Notice> notices;

    // Runs the main run loop in the default mode for `seconds` of fake time:
    // repeatedly advances the clock to the next due timer or queued event (not
    // past the end), fires or delivers it, until the end.
    void runFor(double seconds);
    // Runs until no timer or event is pending or `limitSeconds` passed; returns the fake time spent.
    double runUntilIdle(double limitSeconds = 600);

    // platform::Backend
    platform::EventLoopImplementation& eventLoop() override { return m_loop; }
    std::unique_ptr<platform::NativeWindow> createNativeWindow(platform::Window& owner) override;
    std::vector<platform::Screen> screens() override { return m_screens; }
    platform::Point mouseLocation() override { return m_mouse; }
    std::uint32_t currentKeyModifiers() override { return m_modifiers; }
    void playSystemSound(int number) override { playedSounds.push_back(number); }
    void popUpMenu(platform::Menu& menu, platform::Point location) override;
    std::string clipboardString() override { return clipboard; }
    void setClipboardString(const std::string& s) override { clipboard = s; }
    std::string primarySelectionString() override { return primarySelection; }
    void setPrimarySelectionString(const std::string& s) override { primarySelection = s; }
    double caretFlashTime() override { return cursorFlashTime; }
    bool isSystemTrayAvailable() override { return systemTrayAvailable; }
    bool showStatusItem(platform::StatusItem& item) override
    {
        if (!systemTrayAvailable)
            return false;
        statusItem = &item;
        ++statusItemUpdates;
        return true;
    }
    void removeStatusItem(platform::StatusItem& item) override
    {
        if (statusItem == &item)
            statusItem = nullptr;
    }
    bool openURL(const std::string& url) override
    {
        openedURLs.push_back(url);
        return true;
    }
    void showNotice(const platform::Notice& notice) override { notices.push_back(notice); }

private:
    friend class HeadlessNativeWindow;
    NativeState& state(int windowNumber) { return m_windows[windowNumber]; }
    void raise(int windowNumber);
    void placeNextTo(int windowNumber, bool above, int otherNumber);
    void removeFromStack(int windowNumber);
    void makeKey(int windowNumber);
    void deliver(platform::Event);
    void routeMouseEvent(platform::Event&);

    HeadlessEventLoop m_loop;
    std::vector<platform::Screen> m_screens;
    platform::Point m_mouse;
    std::uint32_t m_modifiers = 0;
    std::map<int, NativeState> m_windows;
    std::vector<int> m_stack;
    int m_grabWindow = 0;
    int m_lastForeignNumber = 1000000;
    bool m_foreignActive = false;
    platform::Menu* m_lastMenu = nullptr;
    platform::Point m_lastMenuLocation;
    int m_popUpCount = 0;
};

}
