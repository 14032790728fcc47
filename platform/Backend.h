#pragma once

// The contract between the platform layer and a backend (desktop: Qt on X11;
// headless: an in-process window server for tests). The core never sees it.

#include "AffineTransform.h"
#include "Geometry.h"
#include "RunLoop.h"
#include "Screen.h"
#include "WindowLevel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Image;
class Menu;
class StatusItem;
class Window;
struct Notice;

// The backend's side of one Window. Every call is cheap and never waits for
// the display server: windows move 50 times a second.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    // The window's frame in system coordinates (see Coordinates.h).
    virtual void setFrame(const Rect&) = 0;
    // Maps the window (if hidden) and raises it above every other window.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    // Puts the window directly below or above `other`, mapping it if hidden.
    virtual void orderRelativeTo(bool above, NativeWindow& other) = 0;
    // Puts a shown window directly below another program's window; a hidden
    // one stays hidden.
    virtual void orderBelowForeign(ForeignWindowID) = 0;
    virtual void setTitle(const std::string&) = 0;
    // The window's image, as large as its frame, with alpha. Fully
    // transparent pixels let clicks through to what lies below.
    virtual void setImage(const Image&) = 0;
    // Server space (top-left of the main screen, y down) to window
    // top-left-origin coordinates. The window's image is shown through it,
    // never clipped at the frame. It is sent again after every frame change,
    // already moved with the window (s ↦ T(s − Δ) for a move by Δ in server
    // space), so the native side never has to follow moves itself.
    virtual void setTransform(const AffineTransform&) = 0;
    // Shown on every workspace, out of taskbar and pager.
    virtual void setSticky(bool) = 0;
    virtual void setHasShadow(bool) = 0;
    // Device pixels per point on the screen the window is on: its image is
    // drawn at this scale. The window's owner is told to display again when
    // it changes.
    virtual float backingScaleFactor() const = 0;
    // Only called for windows whose canBecomeKeyWindow() is true.
    virtual void makeKey() = 0;
    // Where text typed into the window goes now: the caret's rectangle in
    // window coordinates (y upwards), so an input method can put its
    // candidate list beside it.
    virtual void setTextInputRect(const Rect&) = 0;
    virtual void close() = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual EventLoopImplementation& eventLoop() = 0;
    virtual std::unique_ptr<NativeWindow> createNativeWindow(Window& owner) = 0;

    virtual std::vector<Screen> screens() = 0;
    virtual Point mouseLocation() = 0;
    virtual std::uint32_t currentKeyModifiers() = 0;
    virtual void playSystemSound(int number) = 0;

    // Shows `menu` at `location` (system coordinates) without blocking; the
    // chosen item's action runs later from the event loop.
    virtual void popUpMenu(Menu& menu, Point location) = 0;

    // The desktop's clipboard, for the text editor's copy and paste.
    virtual std::string clipboardString() = 0;
    virtual void setClipboardString(const std::string&) = 0;
    // X's PRIMARY selection: whatever text was selected last, anywhere; the
    // middle button pastes it.
    virtual std::string primarySelectionString() = 0;
    virtual void setPrimarySelectionString(const std::string&) = 0;
    // One on-and-off cycle of a text caret, in seconds, as the desktop sets
    // it; 0 when the caret does not blink.
    virtual double caretFlashTime() = 0;

    // The system tray, where the application menu lives on Linux. The item
    // is shown or updated by `showStatusItem` (answering whether it is in a
    // tray now) and taken out by `removeStatusItem`. Backends without a tray
    // keep these defaults.
    virtual bool isSystemTrayAvailable() { return false; }
    virtual bool showStatusItem(StatusItem&) { return false; }
    virtual void removeStatusItem(StatusItem&) { }

    // Hands an address already checked to be http or https to the desktop's
    // URL handler (never a shell); answers whether the handler took it.
    virtual bool openURL(const std::string& url) { (void)url; return false; }

    // Tells the user something that needs them (saving fails, or works
    // again): a desktop notification where a notification service runs,
    // otherwise a small window of the backend's own. A later notice takes
    // the place of the one before.
    virtual void showNotice(const Notice&) = 0;
};

}
