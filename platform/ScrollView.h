#pragma once

#include "Geometry.h"
#include "View.h"

#include <memory>

namespace platform {

class ClipView;
class Scroller;

// Shows part of a taller document view and scrolls it vertically: with the
// wheel anywhere over it, and with a scroller along its right edge whose knob
// can be dragged and whose track pages.
//
// The document view is kept as wide as the visible area, so a text view in it
// wraps its lines short of the scroller.
class ScrollView : public View {
public:
    static constexpr float scrollerWidth = 11;
    // How far one notch of the wheel or one line scrolls.
    static constexpr float lineScroll = 16;

    explicit ScrollView(Rect frame = {});
    ~ScrollView() override;

    bool isFlipped() const override { return true; }

    void setDocumentView(std::unique_ptr<View>);
    View* documentView() const;
    void setHasVerticalScroller(bool);
    bool hasVerticalScroller() const { return m_hasVerticalScroller; }

    // The size of the visible area: the frame less the scroller.
    Size contentSize() const;
    // The part of the document view on show, in its coordinates.
    Rect documentVisibleRect() const;
    // Puts the document's point y at the top of the visible area, kept
    // within the document.
    void scrollToY(float y);
    float scrollOffset() const { return m_offset; }
    float maximumScrollOffset() const;
    // Scrolls as little as needed for the rectangle (document coordinates)
    // to show, its top preferred when it is taller than the visible area.
    void scrollRectToVisible(Rect);

    void setFrame(Rect) override;
    void scrollWheel(const Event&) override;
    void drawRect(Rect dirty) override;

private:
    friend class Scroller;
    void tile();

    ClipView* m_clip = nullptr;
    Scroller* m_scroller = nullptr;
    float m_offset = 0;
    bool m_hasVerticalScroller = false;
};

// The visible area of a scroll view; its one subview is the document view.
class ClipView : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

// The vertical scroller of a scroll view: a track with a knob as long as the
// visible share of the document.
class Scroller : public View {
public:
    explicit Scroller(ScrollView& owner);
    bool isFlipped() const override { return true; }
    void drawRect(Rect dirty) override;
    void mouseDown(const Event&) override;
    // The knob in this view's coordinates; empty when everything shows.
    Rect knobRect() const;

private:
    void trackKnob(float grabOffset);

    ScrollView& m_owner;
};

}
