#pragma once

#include "AffineTransform.h"
#include "Color.h"
#include "Event.h"
#include "Geometry.h"
#include "Screen.h"
#include "WindowLevel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class NativeWindow;
class View;

enum class WindowOrderingMode { Below = -1, Out = 0, Above = 1 };

// A borderless top-level window placed exactly at its frame (system
// coordinates), also partly or wholly off every screen. Its content view is
// drawn into the window's image, which the window server shows through the
// window's transform.
class Window {
public:
    // Every window is borderless, buffered and created at once: only its
    // content rectangle is the caller's to choose.
    explicit Window(Rect contentRect);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Borderless windows cannot take the keyboard unless a subclass says so.
    virtual bool canBecomeKeyWindow() { return false; }
    virtual void becomeKeyWindow();
    virtual void resignKeyWindow();
    bool isKeyWindow() const { return m_isKey; }

    Rect frame() const { return m_frame; }
    void setFrameOrigin(Point);
    void setFrameDisplay(Rect frame, bool display);
    // Horizontally centred on the main screen, somewhat above its middle.
    void center();

    void orderFront();
    void orderOut();
    void orderWindowRelativeTo(WindowOrderingMode, int otherWindowNumber);
    void makeKeyAndOrderFront();
    void close();
    bool isVisible() const { return m_visible; }
    bool isClosed() const { return m_closed; }

    int windowNumber() const { return m_number; }
    const std::string& title() const { return m_title; }
    void setTitle(const std::string&);

    // The screen holding the largest part of the window; none when no part of
    // it is on any screen.
    std::optional<Screen> screen() const;

    // Normal unless set: the window yields to another program's active window.
    void setLevel(WindowLevel l) { m_level = l; }
    WindowLevel level() const { return m_level; }

    void setHasShadow(bool);
    bool hasShadow() const { return m_hasShadow; }
    void setBackgroundColor(Color c) { m_backgroundColor = c; }
    Color backgroundColor() const { return m_backgroundColor; }
    void setOpaque(bool o) { m_opaque = o; }
    bool isOpaque() const { return m_opaque; }

    // Draws the content view now and hands the image to the window server.
    void display();
    // Marks the content for drawing at the next turn of the run loop.
    void setViewsNeedDisplay();
    // While held, display() (and each way of drawing that leads to it) only
    // marks the window, which is drawn once when the hold ends: for windows
    // changed many times before anything can show them.
    void holdDisplay() { m_displayHeld = true; }
    void endDisplayHold();
    bool viewsNeedDisplay() const { return m_needsDisplay; }

    // The mouse in this window's coordinates (origin bottom-left, y upwards).
    Point mouseLocationOutsideOfEventStream() const;

    View* contentView() const { return m_contentView.get(); }
    // The window owns its content view; the previous one is destroyed.
    void setContentView(std::unique_ptr<View>);
    // Hands the content view back without destroying it.
    std::unique_ptr<View> takeContentView();

    // Routes a mouse or key event to the view it belongs to.
    virtual void sendEvent(const Event&);

    // Where key events go; null: nowhere. A view that is destroyed or leaves
    // the window stops being it.
    View* firstResponder() const { return m_firstResponder; }
    // Answers false when the view is not in this window or refuses.
    bool makeFirstResponder(View*);

    // Backends report here that the desktop took the keyboard away from the
    // window (another program was activated, the user clicked elsewhere).
    void nativeDidResignKey();
    // The caret of the text being typed here, in window coordinates, for the
    // desktop's input methods.
    void setTextInputRect(Rect);

    // Window-server state, reached through WindowServer.h.
    AffineTransform serverTransform() const;
    void setServerTransform(const AffineTransform&);
    std::uint32_t tags(int word) const { return m_tags[word & 1]; }
    void setTags(const std::uint32_t tags[2]);

    NativeWindow& native() { return *m_native; }

private:
    friend class Application;
    friend class View;
    Point serverTopLeft() const;
    void pushTransformToNative();
    void resizeContentView();
    void resignKeyState();
    // A view leaving the window or dying stops getting events.
    void forgetView(View*);
    // The screens changed under the window: the same place on the desktop
    // now has other coordinates, moved by `systemShift` (system space) and
    // `serverShift` (window-server space).
    void keepPlaceAfterScreensMoved(Point systemShift, Point serverShift);
    // The application is going away before this window: drop the native side.
    void detachFromApplication();

    int m_number = 0;
    Rect m_frame;
    std::string m_title;
    std::unique_ptr<View> m_contentView;
    View* m_firstResponder = nullptr;
    // The view that took the last press: its drags and release go to it
    // wherever the mouse is, as the desktop grabs the pointer.
    View* m_mouseDownView = nullptr;
    std::unique_ptr<NativeWindow> m_native;
    // The transform as last set, and the window's top-left in window-server
    // space at that moment: moving the window moves its transform with it.
    AffineTransform m_transform;
    Point m_transformOrigin;
    std::uint32_t m_tags[2] = {0, 0};
    Color m_backgroundColor = Color::clearColor();
    WindowLevel m_level = WindowLevel::Normal;
    bool m_opaque = false;
    bool m_hasShadow = true;
    bool m_visible = false;
    bool m_isKey = false;
    bool m_closed = false;
    bool m_needsDisplay = false;
    bool m_displayHeld = false;
    bool m_displayDue = false;
};

}
