#pragma once

// Paces what the windows send the X server to what it keeps up with. A
// thousand notes falling or turning at once ask it for seconds of work (each
// move or new shape clips, exposes and paints the windows around it, the
// root's background among them); sent in one go, the connection's buffer
// fills and the loop's thread waits for the server all that while. Sent in
// batches of a few milliseconds each, and only once the server has done all
// that came before, the loop keeps its pace and every window shows its
// latest place and picture as the server comes to it: where the server is
// behind, the states in between are skipped.

#include "platform/internal/BackendOnly.h"
#include "X11Connection.h"

#include <QTimer>

#include <chrono>

namespace platform::desktop {

class X11RenderPacer {
public:
    explicit X11RenderPacer(X11Connection&);

    // Starts a turn's batch: false while the server has not yet done the
    // one before, and then nothing may be drawn this turn.
    bool startBatch();
    // Whether this turn's batch has had its time.
    bool batchSpent() const;
    // Ends the batch, which handled windows or not; with `more` windows
    // waiting, the loop turns again soon.
    void endBatch(bool handledWindows, bool more);
    // At the end of every turn, before the flush: after a batch that handled
    // windows, unless it is still to answer the last one, the server is asked
    // to answer once it has done everything sent so far (the moves of a
    // thousand falling windows take it long too). A turn that drew and moved
    // nothing (a pointer's motion, a save) asks nothing.
    void endTurn();

private:
    bool serverCaughtUp();

    X11Connection& m_x11;
    // Its firing is a turn of the loop, whose end draws what waits.
    QTimer m_resume;
    std::chrono::steady_clock::time_point m_batchStart;
    // The request the server answers once it has done the last batch.
    unsigned int m_probe = 0;
    bool m_probing = false;
    bool m_handledWindows = false;
};

}
