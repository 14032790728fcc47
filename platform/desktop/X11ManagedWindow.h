#pragma once

// What a window the window manager manages needs beyond the rest of ours:
// the text editor's window. Compositors give the keyboard only to windows
// they manage (KWin and weston never to an override-redirect one), so the
// editor is managed, and this side of it asks the manager to activate it,
// checks where the manager really put it, and tells when the keyboard never
// came.
//
// Some compositors (mutter) draw every override-redirect window above every
// managed one, whatever the X stacking says: our notes would hide the
// editor. So the editor's picture is shown a second time, in an unmanaged
// window of its own laid exactly over the managed one and above our notes.
// It never takes the keyboard; its mouse events are the editor's.

#include "platform/internal/BackendOnly.h"
#include "NoteWidget.h"

#include <QPoint>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::desktop {

class X11Backend;
class X11WindowInput;

class X11ManagedWindow {
public:
    // `hasKeyboard` says whether the window holds the keyboard focus now.
    X11ManagedWindow(X11Backend&, std::function<bool()> hasKeyboard, X11WindowInput&, NoteWidget::Painter);
    ~X11ManagedWindow();

    // The copy of the editor's picture above our notes: shown, moved and
    // repainted with the managed window.
    void showCopy(const QRect& geometry);
    void hideCopy();
    void moveCopy(const QRect& geometry);
    void repaintCopy();
    std::uint32_t copyId() const;

    // Before each mapping of the window.
    void prepareMapping(std::uint32_t window);
    // The window has been mapped or moved by someone: where it lies is
    // checked at the end of the turn (placementDue).
    void noteStructureEvent(std::uint32_t window);
    bool takePlacementDue();
    // Where to ask for the window's top-left so that it lands at `wanted`:
    // what the manager added to the last request is taken off.
    QPoint requestFor(QPoint wanted) const { return wanted - m_managerShift; }
    // Compares where the window lies with where it is wanted; answers
    // whether to ask again (a few times at most per mapping), when the
    // manager put it elsewhere.
    bool correctPlacement(std::uint32_t window, QPoint wanted);

    // Above every window of ours but the notice: those are unmanaged, and managers stack
    // their frames below them (openbox's frames take no restacking from us).
    // So ours go below the window's frame, in their order, and stay there
    // while it is shown (X11Backend::entryFrame).
    void raise(std::uint32_t window);

    // The window must take the keyboard: with a window manager, activation
    // is asked of it at the mapping, its user time the user's last press,
    // release or key; without one the window takes the focus itself.
    void takeKeyboard(std::uint32_t window, bool mapped);
    void withdrawn();

private:
    // At these X pixels exactly.
    void placeCopy(const QRect& geometry);
    void activate(std::uint32_t window);
    void checkKeyboard();

    X11Backend& m_backend;
    std::function<bool()> m_hasKeyboard;
    std::unique_ptr<NoteWidget> m_copy;
    QTimer m_keyboardCheck;
    QPoint m_managerShift;
    QPoint m_lastMiss;
    int m_corrections = 0;
    bool m_placementDue = false;
    bool m_activationDue = false;
    bool m_windowManager = false;
};

}
