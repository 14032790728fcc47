#pragma once

#include "ZubWindow.h"

#include "platform/Event.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/View.h"

#include <cstdint>

// The content view of every body: paints the balloon and, over it, the
// body's text, and turns presses into the body gestures (drag with the stack
// above, click, double click to edit, Shift-click to delete). The press
// tracking is shared with the head view.
class ZubContentView : public platform::View, public NoteContentView {
public:
    explicit ZubContentView(platform::Rect frame = {});
    ~ZubContentView() override;

    bool isFlipped() const override { return true; }
    void updateBgImage() override;
    void drawRect(platform::Rect dirty) override;
    void mouseDown(const platform::Event&) override;
    platform::Menu* menuForEvent(const platform::Event&) override;

    const platform::Image& bgImage() const { return m_bgImage; }

    // Follows the mouse with `tracked` and every window above it until the
    // button goes up (or the tracking times out), then re-links and drops the
    // window. Answers true when the press was a click rather than a drag.
    // The press and grab points are those of the press itself: on a busy
    // desktop the pointer may have moved on by the time it is handled.
    static bool trackPressAndClassifyRelease(ZubWindow& tracked, const platform::Event& press);

    // True when Shift is the only modifier held; Caps Lock does not count.
    static bool isShiftOnly(std::uint32_t modifiers);

private:
    ZubWindow* zubWindow() const;
    bool isDoubleClickOn(const ZubWindow& window) const;
    static void dragUntilRelease(ZubWindow& tracked, platform::Point grab);
    static bool classifyRelease(ZubWindow& tracked, platform::Point pressPoint);

    platform::Image m_bgImage;
};
