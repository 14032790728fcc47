#pragma once

#include "platform/Event.h"
#include "platform/Window.h"

#include <vector>

// The small borderless window in which a body's text is edited. Unlike the
// note windows it takes the keyboard; losing it ends the editing.
class TextInputWindow : public platform::Window {
public:
    explicit TextInputWindow(platform::Rect contentRect);

    // Borderless windows refuse the keyboard unless they say otherwise.
    bool canBecomeKeyWindow() override { return true; }
    // Tells the delegate that editing is over, and nothing else: the
    // inherited handling stays out.
    void resignKeyWindow() override;

    // While held, typing (keys and input-method text) waits here instead of
    // reaching the editor; letting go hands it on in the order it came.
    void holdTyping();
    void releaseTyping();
    bool isHoldingTyping() const { return m_holding; }
    void sendEvent(const platform::Event&) override;

private:
    bool m_holding = false;
    std::vector<platform::Event> m_heldTyping;
};
