/*
 * Translates the calls on one window into changes of its entry in the backend's map, found by
 * window number. Plain properties are stored directly, while stacking and key status go through
 * the backend because they affect other windows too. The entry outlasts the window object, so a
 * test can still read it after closing.
 */
#include "HeadlessNativeWindow.h"

#include "HeadlessBackend.h"

namespace platform::headless {

HeadlessNativeWindow::HeadlessNativeWindow(HeadlessBackend& backend, int windowNumber)
    : m_backend(backend)
    , m_number(windowNumber)
{
    // Starts from a blank state, so nothing recorded earlier under this number shows through.
    m_backend.state(m_number) = {};
}

HeadlessNativeWindow::~HeadlessNativeWindow()
{
    // A window destroyed without close() disappears from the screen all the same.
    close();
}

void HeadlessNativeWindow::setFrame(const Rect& frame)
{
    auto& s = m_backend.state(m_number);
    s.frame = frame;
    if (m_backend.recordFrameHistory)
        s.frameHistory.push_back(frame);
}

void HeadlessNativeWindow::orderFront()
{
    m_backend.raise(m_number);
}

void HeadlessNativeWindow::orderOut()
{
    m_backend.removeFromStack(m_number);
}

void HeadlessNativeWindow::orderRelativeTo(bool above, NativeWindow& other)
{
    // The cast holds only for a window made by a headless backend, and the number is looked up in
    // this one's stack.
    m_backend.placeNextTo(m_number, above, static_cast<HeadlessNativeWindow&>(other).m_number);
}

void HeadlessNativeWindow::orderBelowForeign(ForeignWindowID foreign)
{
    // placeNextTo shows whatever it places, so a hidden window must be held back here. A shown one
    // goes to the top if the foreign window is not in the stack.
    if (m_backend.state(m_number).visible)
        m_backend.placeNextTo(m_number, false, int(foreign));
}

void HeadlessNativeWindow::setTitle(const std::string& title)
{
    m_backend.state(m_number).title = title;
}

void HeadlessNativeWindow::setImage(const Image& image)
{
    auto& s = m_backend.state(m_number);
    s.image = image;
    ++s.imageUpdates;
}

void HeadlessNativeWindow::setTransform(const AffineTransform& transform)
{
    m_backend.state(m_number).transform = transform;
}

float HeadlessNativeWindow::backingScaleFactor() const
{
    return m_backend.backingScale;
}

void HeadlessNativeWindow::setSticky(bool sticky)
{
    m_backend.state(m_number).sticky = sticky;
}

void HeadlessNativeWindow::setHasShadow(bool shadow)
{
    m_backend.state(m_number).hasShadow = shadow;
}

void HeadlessNativeWindow::makeKey()
{
    m_backend.makeKey(m_number);
}

void HeadlessNativeWindow::setTextInputRect(const Rect& r)
{
    m_backend.state(m_number).textInputRect = r;
}

void HeadlessNativeWindow::close()
{
    auto& s = m_backend.state(m_number);
    // Makes a second close harmless, as when the destructor runs after an explicit close().
    if (s.closed)
        return;
    m_backend.removeFromStack(m_number);
    s.closed = true;
    s.key = false;
}

}
