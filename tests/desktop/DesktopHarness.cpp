// The contract suite's view of the desktop backend: the X server's own answers.

#include "DesktopTestSupport.h"

#include "../contract/ContractHarness.h"

#include "platform/Coordinates.h"
#include "platform/Window.h"
#include "platform/desktop/DesktopBackend.h"

#include <algorithm>
#include <map>

namespace contract {

namespace {

// Contract tests name a window by number. idOf turns that number into an X window id, and the
// answers then come from the server instead of the backend's own records. A number with no known
// id counts as hidden, unfocused, untitled and without a place on screen.
class DesktopHarness final : public ContractHarness {
public:
    std::unique_ptr<platform::Backend> makeBackend() override
    {
        // Ids left from an earlier backend would otherwise answer for a number whose window has no
        // X id yet in the new one.
        m_ids.clear();
        int argc = 0;
        return platform::createDesktopBackend(argc, nullptr);
    }

    void settle(platform::Application& app) override { desktoptest::settle(app); }

    bool isVisible(int n) override { return idOf(n) && desktoptest::truth().isViewable(idOf(n)); }

    platform::Rect onScreenRect(int n) override
    {
        // Both sides are needed: the server for the position, the application for the image offset
        // and scale. A closed window therefore gives an empty rectangle, although its id is still
        // remembered.
        auto g = idOf(n) ? desktoptest::truth().geometry(idOf(n)) : std::nullopt;
        platform::Window* w = platform::Application::shared().windowWithNumber(n);
        if (!g || !w)
            return {};
        // The X window also holds the margins of a turned image. Back from
        // the server's pixels to points through the monitor's scale.
        const auto& native = desktoptest::nativeOf(*w);
        // With an offset of 10 pixels and the X window at x 110, the frame starts at pixel 100. A
        // width of 344 pixels at scale 2 is 172 points.
        const QPoint offset = native.imageOffset();
        const QSizeF frameSize = QSizeF(native.untransformedSize()) / native.backingScaleFactor();
        const auto& screens = desktoptest::backendOf(platform::Application::shared()).screenList();
        const QPointF topLeft = screens.pointsFromPixels(QPointF(g->x - offset.x(), g->y - offset.y()));
        return platform::systemRectFromX(screens.mainPlacement(), float(topLeft.x()), float(topLeft.y()),
            float(frameSize.width()), float(frameSize.height()));
    }

    float placementTolerance() override
    {
        // Half a pixel of the finest monitor, and float noise.
        const auto& screens = desktoptest::backendOf(platform::Application::shared()).screenList();
        return float(0.5 / screens.finestScale()) + 1e-3f;
    }

    std::vector<int> stackingFrontToBack(const std::vector<int>& numbers) override
    {
        std::vector<int> out;
        const auto children = desktoptest::truth().rootChildrenBottomToTop();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            for (int n : numbers) {
                // An unknown number has id 0, which matches no child of the root, so it drops out,
                // as do windows that are not viewable.
                if (idOf(n) == *it && desktoptest::truth().isViewable(*it))
                    out.push_back(n);
            }
        }
        return out;
    }

    std::string title(int n) override { return idOf(n) ? desktoptest::truth().name(idOf(n)) : std::string(); }

    bool isSticky(int n) override
    {
        if (!idOf(n))
            return false;
        const auto state = desktoptest::truth().atomListProperty(idOf(n), "_NET_WM_STATE");
        auto has = [&](const char* a) { return std::find(state.begin(), state.end(), a) != state.end(); };
        // 0xFFFFFFFF is the window manager convention for being on all desktops.
        return has("_NET_WM_STATE_STICKY") && has("_NET_WM_STATE_SKIP_TASKBAR") && has("_NET_WM_STATE_SKIP_PAGER")
            && desktoptest::truth().cardinalProperty(idOf(n), "_NET_WM_DESKTOP") == 0xFFFFFFFFu;
    }

    bool hasKeyboardFocus(int n) override { return idOf(n) && desktoptest::truth().inputFocus() == idOf(n); }

private:
    // Remembered, so that a closed window, which the application no longer
    // knows, can still be looked up on the server.
    std::uint32_t idOf(int n)
    {
        // A nonzero id refreshes the map on each lookup; id 0 leaves the earlier entry in place.
        if (platform::Window* w = platform::Application::shared().windowWithNumber(n))
            if (std::uint32_t id = desktoptest::nativeOf(*w).nativeId())
                m_ids[n] = id;
        auto it = m_ids.find(n);
        return it == m_ids.end() ? 0 : it->second;
    }

    std::map<int, std::uint32_t> m_ids;
};

}

ContractHarness& harness()
{
    static DesktopHarness h;
    return h;
}

}
