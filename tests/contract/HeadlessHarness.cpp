/*
 * Runs the contract suite on the in-memory headless backend, whose record of each window serves as
 * the truth. Queries look up that record through the shared Application's backend, so they need a
 * live Application built on what makeBackend returned. A number with no record reads as hidden,
 * untitled and without focus.
 */
#include "ContractHarness.h"

#include "platform/headless/HeadlessBackend.h"

#include <algorithm>

namespace contract {

namespace {

class HeadlessHarness final : public ContractHarness {
public:
    std::unique_ptr<platform::Backend> makeBackend() override
    {
        return std::make_unique<platform::headless::HeadlessBackend>();
    }

    void settle(platform::Application& app) override
    {
        // Runs the backend for no time at all, so settling doesn't move its clock on.
        backend().runFor(0);
        (void)app;
    }

    bool isVisible(int n) override { return state(n) && state(n)->visible; }
    platform::Rect onScreenRect(int n) override { return state(n) ? state(n)->frame : platform::Rect{}; }
    std::vector<int> stackingFrontToBack(const std::vector<int>& numbers) override
    {
        std::vector<int> out;
        // Walking the backend's list, not the caller's, is what gives front-to-back order.
        // Visibility isn't checked here, so hidden windows are left out only if that list omits
        // them.
        for (int n : backend().windowNumbersFrontToBack())
            if (std::find(numbers.begin(), numbers.end(), n) != numbers.end())
                out.push_back(n);
        return out;
    }
    std::string title(int n) override { return state(n) ? state(n)->title : std::string(); }
    bool isSticky(int n) override { return state(n) && state(n)->sticky; }
    bool hasKeyboardFocus(int n) override { return state(n) && state(n)->key; }

private:
    static platform::headless::HeadlessBackend& backend()
    {
        return static_cast<platform::headless::HeadlessBackend&>(platform::Application::shared().backend());
    }
    static const platform::headless::HeadlessBackend::NativeState* state(int n) { return backend().nativeState(n); }
};

}

ContractHarness& harness()
{
    static HeadlessHarness h;
    return h;
}

}
