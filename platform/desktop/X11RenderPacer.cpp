#include "X11RenderPacer.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>

namespace platform::desktop {

namespace {
// Drawing and sending one batch: well under a tick, so that a tick's own work
// and a batch together keep the loop's pauses short.
constexpr auto batchTime = std::chrono::milliseconds(10);
// How soon a turn with windows left to draw comes back to them: the server
// answers a done batch meanwhile.
constexpr int resumeMilliseconds = 2;
}

X11RenderPacer::X11RenderPacer(X11Connection& x11)
    : m_x11(x11)
{
    m_resume.setSingleShot(true);
    m_resume.setInterval(resumeMilliseconds);
}

bool X11RenderPacer::serverCaughtUp()
{
    if (!m_probing)
        return true;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Reads what the server sent without waiting for more.
    if (!xcb_poll_for_reply(m_x11.connection(), m_probe, &reply, &error))
        return false;
    std::free(reply);
    std::free(error);
    m_probing = false;
    return true;
}

bool X11RenderPacer::startBatch()
{
    m_batchStart = std::chrono::steady_clock::now();
    return serverCaughtUp();
}

bool X11RenderPacer::batchSpent() const { return std::chrono::steady_clock::now() - m_batchStart >= batchTime; }

void X11RenderPacer::endBatch(bool handledWindows, bool more)
{
    m_handledWindows = m_handledWindows || handledWindows;
    if (more)
        m_resume.start();
}

void X11RenderPacer::endTurn()
{
    if (m_probing || !m_handledWindows)
        return;
    m_handledWindows = false;
    // The smallest request with a reply; the server answers in order.
    m_probe = xcb_get_input_focus(m_x11.connection()).sequence;
    m_probing = true;
}

}
