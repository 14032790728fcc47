#pragma once

#include "platform/Window.h"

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
};
