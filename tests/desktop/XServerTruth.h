#pragma once

// What the X server itself says about windows, read over a connection of the
// test's own, so that nothing the backend believes can stand in for it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace desktoptest {

struct XRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    friend bool operator==(const XRect&, const XRect&) = default;
};

class XServerTruth {
public:
    XServerTruth();
    ~XServerTruth();
    XServerTruth(const XServerTruth&) = delete;
    XServerTruth& operator=(const XServerTruth&) = delete;

    bool isViewable(std::uint32_t window);
    // Root coordinates; none for a window that does not exist.
    std::optional<XRect> geometry(std::uint32_t window);
    // The root's children, bottom to top, as the server stacks them.
    std::vector<std::uint32_t> rootChildrenBottomToTop();
    // The child of the root that holds the window: a window manager's frame,
    // or the window itself.
    std::uint32_t topLevelOf(std::uint32_t window);
    std::string name(std::uint32_t window);
    std::vector<std::string> atomListProperty(std::uint32_t window, const char* property);
    std::optional<std::uint32_t> cardinalProperty(std::uint32_t window, const char* property);
    bool overrideRedirect(std::uint32_t window);
    std::uint32_t inputFocus();
    std::vector<XRect> inputShape(std::uint32_t window);
    std::vector<XRect> boundingShape(std::uint32_t window);
    // The colour on the screen at a root pixel, 0xRRGGBB.
    std::uint32_t screenPixel(int x, int y);
    // Moves the pointer to a root pixel and answers which cursor the server
    // shows there (XFixes' serial: the same cursor, the same number).
    std::uint32_t cursorSerialAt(int x, int y);

    // A plain window of another client, for taking the focus away.
    std::uint32_t createForeignWindow(int x, int y, int width, int height);
    void destroyWindow(std::uint32_t window);
    void focus(std::uint32_t window);
    // What a window manager does when it activates a window.
    void announceActiveWindow(std::uint32_t window);
    // Says on the root that a window manager runs (_NET_SUPPORTING_WM_CHECK)
    // when none does: one that never hands out the focus. Answers its check
    // window, for withdrawWindowManager.
    std::uint32_t announceWindowManager();
    void withdrawWindowManager(std::uint32_t check);
    void sync();

    std::uint32_t root() const { return m_root; }

private:
    std::uint32_t atom(const char* name);
    std::vector<XRect> shape(std::uint32_t window, int kind);

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_rootVisual = 0;
    int m_depth = 24;
    // Red, green and blue of a root pixel.
    std::array<std::uint32_t, 3> m_rootMasks = {0xFF0000, 0x00FF00, 0x0000FF};
};

}
