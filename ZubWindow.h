#pragma once

#include "platform/Color.h"
#include "platform/NibLoader.h"
#include "platform/TextView.h"
#include "platform/Value.h"
#include "platform/View.h"
#include "platform/Window.h"

#include <memory>
#include <vector>

// What the window asks of its content view, head or body alike: rebuild the
// background picture from the window's colour and size.
class NoteContentView {
public:
    virtual ~NoteContentView() = default;
    virtual void updateBgImage() = 0;
};

// The one window class of the head and of every body: a borderless,
// transparent window that carries its note record, its place in a stack and
// its own motion under gravity. It never takes the keyboard. A body is the
// delegate of its own text view, which is never edited in place.
class ZubWindow : public platform::Window, public platform::TextViewDelegate, public platform::NibOwner {
public:
    explicit ZubWindow(platform::Rect contentRect);
    ~ZubWindow() override;

    // Record and colour.
    void setupForBody();
    // The interface file "ZubWindow" fills these: panel, zubContentView,
    // disclose, field.
    void setOutlet(const std::string& name, platform::View* view) override;
    bool isHead() const;
    platform::Color color() const;
    void setColor(platform::Color);
    platform::Dictionary& property() { return m_property; }
    const platform::Dictionary& property() const { return m_property; }
    void setProperty(const platform::Dictionary& record);
    void setContent(const platform::Value& content);
    platform::TextView* field() const { return m_field; }
    bool hideText() const { return m_hideText; }
    void setHideText(bool);

    // Deletion and editing. `delete` is a C++ keyword, hence the longer name.
    void deleteWindow();
    void doubleClick();

    // Keyboard focus and workspaces.
    bool canBecomeKeyWindow() override;
    void resignKeyWindow() override;
    void setStickyWhenExpose();

    // The family chain: parent below, child above.
    ZubWindow* parent() const { return m_parentZubWindow; }
    ZubWindow* child() const { return m_childZubWindow; }
    void setParent(ZubWindow* w) { m_parentZubWindow = w; }
    void setChild(ZubWindow* w) { m_childZubWindow = w; }
    bool isChildMember(const ZubWindow* w) const;
    ZubWindow* lastChild();
    ZubWindow* lastParent();
    float parentsHeight() const;
    void orderFrontChildren();
    void moveXAndY(float dx, float dy);

    // Motion under gravity.
    void moving();
    bool isMoving() const { return m_isMoving; }
    void setMoving(bool);
    bool deleteMe() const { return m_deleteMe; }
    float velocity() const { return m_velocity; }
    void setVelocity(float v) { m_velocity = v; }
    float horizontalVelocity() const { return m_horizontalVelocity; }
    void setHorizontalVelocity(float v) { m_horizontalVelocity = v; }

    // Tilting the window's image (see NSWindow+Transforms.h).
    void rotateAbout(double angle, platform::Point about);
    void reset();

private:
    void updateContentBackground();
    void placeField();
    void loadBodyInterface();
    // Takes the body view and the text field from an interface file's
    // objects; false, with no outlet left set, when they are not there.
    bool takeBodyViews(platform::NibLoader::TopLevelObjects& objects);
    void land(float x, float w, float h, float ground, float newX);
    void topple(double angle, float w, float ground, float newX);

    // Outlets of the body's interface file; none for the head.
    platform::View* m_panel = nullptr;
    platform::View* m_zubContentView = nullptr;
    platform::View* m_disclose = nullptr;
    platform::TextView* m_field = nullptr;
    // What the interface file made and nothing else holds (the field).
    std::vector<std::unique_ptr<platform::View>> m_interfaceObjects;
    ZubWindow* m_parentZubWindow = nullptr;
    ZubWindow* m_childZubWindow = nullptr;
    platform::Dictionary m_property;
    float m_velocity = 0;
    bool m_isMoving = false;
    float m_horizontalVelocity = 0;
    bool m_deleteMe = false;
    bool m_hideText = false;
};
