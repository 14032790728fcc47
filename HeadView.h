#pragma once

#include "ZubWindow.h"

#include "platform/Event.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/View.h"

namespace platform {
class Button;
class ScrollView;
class TextView;
}

// The content view of the head: the balloon in the head's colour, the face,
// and two eyebrows whose slant follows the number of note windows. It carries
// the about button, which shows and hides a scrolling about text. A click on
// the face makes a new note and opens it for editing shortly after; a drag
// moves the head with whatever stands on it.
class HeadView : public platform::View, public NoteContentView {
public:
    explicit HeadView(platform::Rect frame);
    ~HeadView() override;

    // The new note's text opens this long after the click, once it has
    // dropped out from under the head.
    static constexpr double editDelay = 0.3;

    bool isFlipped() const override { return true; }
    void updateBgImage() override;
    void drawRect(platform::Rect dirty) override;
    void mouseDown(const platform::Event&) override;
    platform::Menu* menuForEvent(const platform::Event&) override;

    // The about button's action: flips the about view between shown and hidden.
    void button(platform::Button& sender);
    // Shows the about view (from the application menu); it stays shown.
    void showAboutView();
    bool isAboutViewShown() const;

    // Degrees of slant for a count of note windows, head included.
    static float eyebrowAngle(int numberOfBodies);
    // Paints both eyebrows at that slant into the current context, which must
    // be this view's flipped coordinates.
    void drawEyebrows(float degrees) const;
    // The face on its balloon, square, for the tray icon.
    platform::Image iconImage(float side) const;

    platform::Button* aboutButton() const { return m_aboutButton; }
    platform::ScrollView* aboutView() const { return m_aboutView; }
    platform::TextView* aboutTextView() const { return m_aboutText; }
    const platform::Image& bgImage() const { return m_bgImage; }

private:
    void loadAboutDocument();

    platform::ScrollView* m_aboutView = nullptr;
    platform::Image m_bgImage;
    platform::Image m_headImage;
    platform::Image m_mayuImage;
    platform::Image m_bttn1;
    platform::Image m_bttn2;
    // Children of this view, owned through the view tree.
    platform::Button* m_aboutButton = nullptr;
    platform::TextView* m_aboutText = nullptr;
};
