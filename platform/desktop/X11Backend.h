#pragma once

// The desktop backend: Qt 6 Widgets on the X server (xcb platform).

#include "platform/internal/BackendOnly.h"
#include "X11EventFilter.h"
#include "DesktopNotice.h"
#include "DesktopStatusItem.h"
#include "PopUpMenu.h"
#include "QtEventLoop.h"
#include "SoundPlayer.h"
#include "TerminationWatcher.h"
#include "X11Connection.h"
#include "X11RenderPacer.h"
#include "X11Screens.h"

#include "platform/Backend.h"

#include <QApplication>
#include <QObject>

#include <memory>
#include <optional>
#include <vector>

namespace platform::desktop {

class NoteWidget;
class X11NativeWindow;

class X11Backend final : public Backend {
public:
    // Takes over the QApplication made for it; null when the process keeps
    // its own (tests make one for many backends).
    explicit X11Backend(std::unique_ptr<QApplication>);
    ~X11Backend() override;

    EventLoopImplementation& eventLoop() override { return m_eventLoop; }
    std::unique_ptr<NativeWindow> createNativeWindow(Window& owner) override;

    std::vector<Screen> screens() override { return m_screens.screens(); }
    // Every falling note asks for it at every tick, and each question is a
    // round trip to the X server: asked again only after the pointer moved
    // (or once per turn of the loop when the server reports no motion).
    Point mouseLocation() override;
    // A mouse event tells where the pointer is without asking.
    // The pointer's place in X pixels, from an event.
    void notePointerAt(QPointF pixel);
    // Where a pointer event that Qt gives at `logical` (Qt's global
    // coordinates, rounded to whole units) happened in X pixels: the latest
    // pointer event seen that rounds to it, else `logical` mapped back.
    QPointF pointerPixelFor(QPointF logical) const;
    std::uint32_t currentKeyModifiers() override;
    void playSystemSound(int number) override { m_sound.play(number); }
    void popUpMenu(Menu& menu, Point location) override;
    std::string clipboardString() override;
    std::string primarySelectionString() override;
    void setPrimarySelectionString(const std::string&) override;
    double caretFlashTime() override;
    void setClipboardString(const std::string&) override;
    bool openURL(const std::string& url) override;
    void showNotice(const Notice& notice) override;
    bool isSystemTrayAvailable() override { return DesktopStatusItem::isSystemTrayAvailable(); }
    bool showStatusItem(StatusItem& item) override { return m_statusItem.show(item); }
    void removeStatusItem(StatusItem& item) override { m_statusItem.remove(item); }

    X11Connection& x11() { return m_x11; }
    X11Screens& screenList() { return m_screens; }
    QtEventLoop& qtEventLoop() { return m_eventLoop; }
    X11EventFilter& eventFilter() { return m_eventFilter; }
    // Whether a compositing manager runs; XFixes reports each change at once.
    bool compositorRunning();
    // Caps Lock as last seen in an event or a query.
    bool capsLock() const { return m_capsLock; }
    void noteXModifierMask(std::uint32_t mask);

    // The user turned to us: a press in one of our windows while another
    // program was active activates the application, as a click does where
    // windows take the focus.
    void pressedInOurWindow();
    // The top-level X window (a manager's frame, or the window itself)
    // of the editor while it is shown, else 0: our other windows stand
    // below it.
    void setEntryFrame(std::uint32_t frame) { m_entryFrame = frame; }
    std::uint32_t entryFrame() const { return m_entryFrame; }
    // One of our windows was shown or restacked: our notice, while it shows,
    // goes to the top again at the end of the turn, above them all.
    void ourStackChanged() { m_noticeRaiseDue = true; }
    // The X time of the user's last press or key in one of our windows:
    // window managers weigh it before they give a window the focus.
    void noteUserTime(std::uint32_t time) { m_lastUserTime = time; }
    std::uint32_t lastUserTime() const { return m_lastUserTime; }

    // What Qt makes every note window of a kind (taking the keyboard or not)
    // with: asked of the server for the first one only.
    struct NoteWindowTraits {
        std::uint32_t eventMask = 0;
        PointerSelection pointerEvents;
        std::uint8_t depth = 0;
    };
    const NoteWindowTraits& noteWindowTraits(std::uint32_t window, bool keyCapable);

    // Widgets of closed windows wait here until the loop is outside every Qt
    // event handler, since a window may close inside its own mouse handler.
    void retire(std::unique_ptr<NoteWidget>);

    // Windows whose image or transform changed draw at the end of the turn,
    // as many as the X server keeps up with (X11RenderPacer); the others at
    // the next turns.
    void scheduleRender(X11NativeWindow&);
    void cancelRender(X11NativeWindow&);
    // Every native window, so that a change of the desktop reaches all.
    void addWindow(X11NativeWindow&);
    void removeWindow(X11NativeWindow&);

private:
    // Another program's window became active: ours go behind its frame.
    void activeWindowChanged();
    // Activates the application unless it is active already.
    void userTurnedToUs();
    void compositorChanged(bool running);
    void deleteRetiredWidgets();
    void renderPendingWindows();
    void raiseNotice();

    std::unique_ptr<QApplication> m_app;
    QtEventLoop m_eventLoop;
    X11Connection m_x11;
    X11RenderPacer m_pacer;
    X11Screens m_screens;
    SoundPlayer m_sound;
    PopUpMenu m_popUp;
    X11EventFilter m_eventFilter;
    DesktopStatusItem m_statusItem;
    TerminationWatcher m_termination;
    DesktopNotice m_notice;
    std::vector<std::unique_ptr<NoteWidget>> m_retired;
    std::vector<X11NativeWindow*> m_pendingRenders;
    // The windows of the turn's end being handled; one that goes meanwhile
    // leaves a null.
    std::vector<X11NativeWindow*> m_finishing;
    std::vector<X11NativeWindow*> m_windows;
    std::optional<NoteWindowTraits> m_noteWindowTraits[2];
    QObject m_context;
    double m_compositorCheckedAt = -1;
    bool m_compositor = false;
    bool m_compositorWatched = false;
    bool m_capsLock = false;
    bool m_mouseKnown = false;
    bool m_motionReported = false;
    double m_mouseAskedAt = 0;
    // In X coordinates: the screens may change while the pointer rests.
    // In X pixels.
    QPointF m_mouse;
    // A program starts active (Application::run reports it); another
    // program's window becoming active ends that, our next press begins it again.
    bool m_active = true;
    std::uint32_t m_lastUserTime = 0;
    std::uint32_t m_entryFrame = 0;
    bool m_noticeRaiseDue = false;
};

}
