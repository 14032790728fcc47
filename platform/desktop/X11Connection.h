#pragma once

// The few X requests Qt has no call for: raw moves and restacking of our
// top-level windows, shapes, EWMH properties, the pointer's modifier state.
// None of them waits for the server except where a comment says so.

#include "platform/internal/BackendOnly.h"
#include "X11SharedImages.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace platform::desktop {

// One rectangle of a window shape, in window pixels.
struct ShapeRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ShapeRect&, const ShapeRect&) = default;
};

// XInput 2 events selected on a window for a device (or all of them): the
// mask's bits are numbered by event type.
struct PointerSelection {
    std::uint16_t device = 0;
    std::vector<std::uint32_t> mask;
    void remove(int eventType)
    {
        if (std::size_t(eventType / 32) < mask.size())
            mask[std::size_t(eventType / 32)] &= ~(1u << (eventType % 32));
    }
};

class X11Connection {
public:
    // The core events of the pointer crossing into or out of a window
    // (XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW). Nothing of
    // ours hears of them, and Qt answers every crossing with two round trips
    // to the server (it asks anew how the pointer's devices scroll): notes
    // falling past a still pointer cross it at nearly every tick.
    static constexpr std::uint32_t crossingEvents = 0x10 | 0x20;
    // Takes Qt's connection; throws std::runtime_error when Qt runs on
    // another platform (offscreen, for instance).
    X11Connection();

    xcb_connection_t* connection() const { return m_connection; }

    void moveWindow(std::uint32_t window, int x, int y);
    void setWindowGeometry(std::uint32_t window, int x, int y, int width, int height);
    void raiseWindow(std::uint32_t window);
    // Maps or unmaps a window past Qt, which keeps it hidden in its own eyes.
    void mapWindow(std::uint32_t window);
    void unmapWindow(std::uint32_t window);
    // Puts `window` directly above or below `sibling` (both children of the root).
    void restackWindow(std::uint32_t window, std::uint32_t sibling, bool above);

    // Which pixels the window shows (bounding) and which take the pointer
    // (input). `none` for the bounding shape removes it: the whole window shows.
    void setBoundingShape(std::uint32_t window, const std::vector<ShapeRect>&);
    void clearBoundingShape(std::uint32_t window);
    void setInputShape(std::uint32_t window, const std::vector<ShapeRect>&);

    // _NET_WM_STATE sticky / skip taskbar / skip pager and _NET_WM_DESKTOP
    // all, as properties. Our windows are unmanaged, so nobody else owns
    // them; pagers and compositors read them from there.
    void setSticky(std::uint32_t window, bool sticky);
    // Asks compositors (picom and its forerunners) not to draw a shadow.
    void setShadowHint(std::uint32_t window, bool shadow);

    // Waits for the server: whether a compositing manager owns _NET_WM_CM_S<screen>.
    bool compositorRunning();
    // The selection a compositing manager owns while it runs.
    std::uint32_t compositorSelection();
    // Waits for the server, once: asks XFixes to report every change of the
    // compositor selection's owner (a compositor started, stopped or killed).
    // XFixes' first event number (its events are numbered from there), or 0
    // when the server cannot.
    std::uint8_t watchCompositorSelection();
    // Waits for the server: the X modifier mask held now (Shift, Lock, Control,
    // Mod1...).
    std::uint16_t pointerModifierMask();
    // The pointer on the root window, in X pixels; false when not asked.
    bool pointerPosition(int& x, int& y);
    // Waits for the server, once: asks for XInput 2 raw motion on the root,
    // which reports every move of the pointer whichever window it is over
    // and whoever grabs it. The extension's major opcode (events carry it),
    // or 0 when the server cannot.
    std::uint8_t selectRawPointerMotion();

    void setInputFocus(std::uint32_t window);
    // Waits for the server: whether an EWMH window manager runs (the window
    // named by the root's _NET_SUPPORTING_WM_CHECK names itself too).
    bool windowManagerRunning();
    // Asks the window manager to activate a window of ours for the user's
    // input at X time `userTime` (the press or key that asked for it), as an
    // application does: source indication 1, as EWMH's _NET_ACTIVE_WINDOW
    // says. Focus-stealing prevention weighs that time.
    void requestActivation(std::uint32_t window, std::uint32_t userTime);
    // Waits for the server: finds where the window keeps its user time.
    void setUserTime(std::uint32_t window, std::uint32_t userTime);
    // The hints of a managed window that must look and stack like ours:
    // no decorations (Motif hints), out of taskbar and pager, above the
    // other managed windows. Written while it is withdrawn: managers read
    // them when they take the window on, and drop _NET_WM_STATE when it goes.
    void setEntryWindowHints(std::uint32_t window);
    // Waits for the server: the root's children, bottom to top.
    std::vector<std::uint32_t> rootChildren();
    // Waits for the server: where the window's top-left lies on the root.
    bool rootPosition(std::uint32_t window, int& x, int& y);
    std::uint32_t root() const { return m_root; }
    // Interned once, then remembered; waits for the server the first time.
    std::uint32_t atomNamed(const char* name) { return atom(name); }

    // Waits for the server: the window the window manager calls active.
    std::uint32_t activeWindow();
    // Waits for the server, once per level: the child of the root that holds
    // `window` (a reparenting window manager's frame; the window itself
    // where nothing reparents it). 0 when the window is gone.
    std::uint32_t topLevelAncestor(std::uint32_t window);
    // Waits for the server: the events this client selected on the window.
    std::uint32_t eventMask(std::uint32_t window);
    void setEventMask(std::uint32_t window, std::uint32_t mask);
    // Waits for the server: the XInput 2 events this client selected on the
    // window (none without XInput 2).
    PointerSelection pointerSelection(std::uint32_t window);
    void selectPointerEvents(std::uint32_t window, const PointerSelection&);

    // Clears the window to pixel value 0 (clear in a window with alpha,
    // black without) and keeps it so, without a pixmap.
    void setClearBackground(std::uint32_t window);
    // An image as the window's background, 32 bits a pixel (premultiplied
    // ARGB for a 32-bit window, the low 24 bits for a 24-bit one), shown at
    // once: the server then repaints whatever of the window gets exposed by
    // itself. `context` comes from createContext for that window.
    void setBackgroundImage(std::uint32_t window, std::uint32_t context, std::uint8_t depth, int width, int height,
        const unsigned char* bits, std::ptrdiff_t bytesPerLine);
    std::uint32_t createContext(std::uint32_t window);
    void freeContext(std::uint32_t context);
    // Waits for the server: the window's depth, 0 when unknown.
    std::uint8_t windowDepth(std::uint32_t window);

    void flush();

private:
    std::uint32_t atom(const char* name);
    // Rows [top, top + rows) of an image onto a drawable at the same rows,
    // split into requests the server takes.
    void putImage(std::uint32_t drawable, std::uint32_t context, std::uint8_t depth, int width, int top, int rows,
        const unsigned char* bits, std::ptrdiff_t bytesPerLine);
    void changeAtomListProperty(std::uint32_t window, std::uint32_t property, const std::vector<std::uint32_t>& atoms);

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    int m_screenNumber = 0;
    bool m_hasShape = false;
    std::unique_ptr<X11SharedImages> m_sharedImages;
    std::vector<std::pair<std::string, std::uint32_t>> m_atoms;
};

}
