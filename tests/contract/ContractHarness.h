#pragma once

// What the backend contract suite needs from a backend: a way to make one,
// a way to let it settle, and the truth as the window system sees it, read
// without going through platform::Window. One harness per backend.

#include "platform/Application.h"
#include "platform/Backend.h"
#include "platform/Geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace contract {

class ContractHarness {
public:
    virtual ~ContractHarness() = default;

    virtual std::unique_ptr<platform::Backend> makeBackend() = 0;
    // Lets everything asked of the window system so far take effect.
    virtual void settle(platform::Application&) = 0;

    virtual bool isVisible(int windowNumber) = 0;
    // Where the window's untransformed image is, in system coordinates.
    virtual platform::Rect onScreenRect(int windowNumber) = 0;
    // How far onScreenRect may lie from the frame: a window lands on whole
    // device pixels, half a pixel from the frame at most (0 where points are
    // pixels).
    virtual float placementTolerance() { return 0; }
    // The given windows that are shown, frontmost first.
    virtual std::vector<int> stackingFrontToBack(const std::vector<int>& windowNumbers) = 0;
    virtual std::string title(int windowNumber) = 0;
    virtual bool isSticky(int windowNumber) = 0;
    // Whether the window has the keyboard focus.
    virtual bool hasKeyboardFocus(int windowNumber) = 0;
};

// Each harness source defines this.
ContractHarness& harness();

}
