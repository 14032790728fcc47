/*
 * Declares the window handle that the headless backend gives out; it holds just a reference to the
 * backend and a number, and what it is told is kept in the backend.
 */
#pragma once

#include "platform/Backend.h"

namespace platform::headless {

class HeadlessBackend;

// Records every call in the backend's state for the window, as the window
// server would show it.
class HeadlessNativeWindow final : public NativeWindow {
public:
    HeadlessNativeWindow(HeadlessBackend&, int windowNumber);
    ~HeadlessNativeWindow() override;

    void setFrame(const Rect&) override;
    void orderFront() override;
    void orderOut() override;
    void orderRelativeTo(bool above, NativeWindow& other) override;
    // Does nothing while this window is hidden.
    void orderBelowForeign(ForeignWindowID) override;
    void setTitle(const std::string&) override;
    void setImage(const Image&) override;
    void setTransform(const AffineTransform&) override;
    void setSticky(bool) override;
    void setHasShadow(bool) override;
    float backingScaleFactor() const override;
    void makeKey() override;
    void setTextInputRect(const Rect&) override;
    void close() override;

    int windowNumber() const { return m_number; }

private:
    // Not owned, and must outlive the window, since even the destructor writes through it.
    HeadlessBackend& m_backend;
    int m_number;
};

}
