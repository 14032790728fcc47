#pragma once

#include "Image.h"
#include "View.h"

#include <functional>
#include <string>

namespace platform {

// How a button shows a press.
enum class ButtonType {
    // Lit (here: darkened) only while the button is held down.
    MomentaryLight,
};

// A push button showing an image (centred, unscaled) and, bordered, a light
// bezel. Its action runs when the button is released over itself.
class Button : public View {
public:
    explicit Button(Rect frame = {});

    void setImage(Image);
    const Image& image() const { return m_image; }
    void setBordered(bool);
    bool isBordered() const { return m_bordered; }
    void setButtonType(ButtonType t) { m_type = t; }
    ButtonType buttonType() const { return m_type; }
    // Target and action in one; the button passes itself as the sender.
    void setAction(std::function<void(Button&)> a) { m_action = std::move(a); }

    bool isHighlighted() const { return m_highlighted; }
    void highlight(bool);
    // Runs the action as a click would.
    void performClick();

    void mouseDown(const Event&) override;
    void drawRect(Rect dirty) override;

private:
    bool containsWindowPoint(Point) const;
    // The image as a press shows it, made once per image.
    const Image& pressedImage();

    Image m_image;
    Image m_pressedImage;
    std::function<void(Button&)> m_action;
    ButtonType m_type = ButtonType::MomentaryLight;
    bool m_bordered = true;
    bool m_highlighted = false;
};

}
