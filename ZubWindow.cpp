#include "ZubWindow.h"

#include "AppController.h"
#include "NSWindow+Transforms.h"
#include "ZubContentView.h"

#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/SystemServices.h"
#include "platform/UserDefaults.h"
#include "platform/WindowServer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// One motion step stands for this much time, however late the timer fires.
constexpr double stepTime = 0.02;
constexpr float gravityPerStep = 1000;
constexpr float reboundFactor = -0.5f;
constexpr float settleBound = 500;
constexpr double bounceTiltFactor = 0.0001;
constexpr double toppleAngle = 0.5;
// Deeper than the 3-unit tolerance of the family update, so a toppling window
// loses the support it tipped off.
constexpr float toppleDrop = 5;

const platform::LogCategory logInterface("interface");

// The body's views as resources/ZubWindow.ui-json describes them, for when
// that file is missing or broken: without them a body would count as a head
// and its note would be gone at the next save.
constexpr const char* builtInBodyInterface = R"({
  "format": "zub-interface",
  "version": 1,
  "objects": [
    {"class": "ZubContentView", "outlet": "zubContentView", "frame": [0, 0, 200, 40]},
    {"class": "TextView", "outlet": "field", "frame": [14, 10, 200, 20],
     "minSize": [200, 20], "maxSize": [200, 1000],
     "horizontallyResizable": false, "verticallyResizable": true, "drawsBackground": false,
     "richText": false, "editable": false, "selectable": false,
     "textContainerWidth": 172, "font": {"family": "DejaVu Sans", "size": 13},
     "textColor": [0.1, 0.1, 0.12, 1]}
  ]
})";

constexpr int soundCreated = 12;
constexpr int soundLanded = 8;
constexpr int soundToppled = 7;
constexpr int soundGone = 15;

constexpr int tagSize = 32;

// The body's text view: as wide as the body, 20 to 1000 high; the body is
// 20 higher than its text.
constexpr platform::Size fieldMinSize{200, 20};
constexpr platform::Size fieldMaxSize{200, 1000};
constexpr platform::Point fieldOrigin{14, 10};
constexpr float textMargin = 20;

// A deleted body flies off sideways at this speed, away from the mouse.
constexpr float flyingSpeed = 9000;

void playSound(int number)
{
    if (platform::UserDefaults::standardUserDefaults().boolForKey("useSound"))
        platform::SystemSoundPlay(number);
}

// rand() spans 0 to 2^31 - 1 here; the division is in single precision.
float uniformRandom()
{
    return float(std::rand()) / 2147483648.0f;
}

}

ZubWindow::ZubWindow(platform::Rect contentRect)
    : platform::Window(contentRect)
{
    setBackgroundColor(platform::Color::clearColor());
    setOpaque(false);
    setStickyWhenExpose();
    playSound(soundCreated);
    m_property["color"] = platform::archivedDataWithRootObject(platform::Color::lightGrayColor());
}

ZubWindow::~ZubWindow() = default;

void ZubWindow::setupForBody()
{
    loadBodyInterface();
    if (!m_field || !m_zubContentView || contentView() != m_zubContentView)
        return;
    m_field->setDelegate(this);
    m_field->setMinSize(fieldMinSize);
    m_field->setMaxSize(fieldMaxSize);
    m_field->setHorizontallyResizable(false);
    m_field->setVerticallyResizable(true);
    m_field->sizeToFit();
    m_field->setDrawsBackground(false);
    updateContentBackground();
}

bool ZubWindow::isHead() const
{
    return !dynamic_cast<const ZubContentView*>(contentView());
}

platform::Color ZubWindow::color() const
{
    auto it = m_property.find("color");
    if (it != m_property.end()) {
        if (const platform::Data* data = it->second.asData()) {
            if (auto c = platform::unarchiveColorWithData(*data))
                return *c;
        }
    }
    return platform::Color::lightGrayColor();
}

void ZubWindow::setColor(platform::Color c)
{
    m_property["color"] = platform::archivedDataWithRootObject(c);
    updateContentBackground();
    display();
}

void ZubWindow::setProperty(const platform::Dictionary& record)
{
    // The record is merged, never replaced: the saved colour data go in as they are.
    auto content = record.find("content");
    if (content != record.end())
        setContent(content->second);
    auto color = record.find("color");
    if (color != record.end())
        m_property["color"] = color->second;
    updateContentBackground();
    display();
}

void ZubWindow::setContent(const platform::Value& content)
{
    const std::string* text = content.asString();
    if (!text || !m_field)
        return;
    m_property["content"] = *text;
    m_field->setString(*text);
    placeField();

    platform::Rect f = frame();
    float newHeight = m_field->frame().size.height + textMargin;
    float growth = newHeight - f.size.height;
    // The bottom edge stays: a body grows and shrinks at its top.
    setFrameDisplay({f.origin, {f.size.width, newHeight}}, true);
    placeField();
    display();

    if (AppController* delegate = AppController::shared()) {
        if (growth > 0)
            delegate->moveUpHeight(m_childZubWindow, growth);
        // Also after shrinking: the windows above come down onto the body.
        delegate->fall(m_childZubWindow);
        if (growth > 0)
            delegate->keepStackOnScreen(this);
    }
    updateContentBackground();
    display();
}

void ZubWindow::placeField()
{
    // Twice: fitting may rewrap the text once the view stands in its place.
    m_field->sizeToFit();
    m_field->setFrameOrigin(fieldOrigin);
    m_field->sizeToFit();
    m_field->setFrameOrigin(fieldOrigin);
}

void ZubWindow::deleteWindow()
{
    AppController* delegate = AppController::shared();
    if (delegate)
        delegate->textDidEndEditing();
    if (m_childZubWindow)
        m_childZubWindow->setParent(m_parentZubWindow);
    if (m_parentZubWindow)
        m_parentZubWindow->setChild(m_childZubWindow);

    platform::Point mouse = platform::Application::shared().mouseLocation();
    platform::Rect f = frame();
    m_horizontalVelocity = mouse.x < f.origin.x + f.size.width / 2 ? flyingSpeed : -flyingSpeed;

    if (m_childZubWindow && delegate) {
        delegate->updateFamilyFor(m_childZubWindow);
        delegate->fall(m_childZubWindow);
    }
    m_childZubWindow = nullptr;
    m_parentZubWindow = nullptr;
    if (delegate)
        delegate->fall(this);
}

void ZubWindow::doubleClick()
{
    // The head has no text: opening the editor over it would resize it.
    if (!m_field)
        return;
    m_field->setHidden(true);
    if (AppController* delegate = AppController::shared())
        delegate->startInputtingSender(m_field->string(), this);
}

void ZubWindow::setHideText(bool hide)
{
    m_hideText = hide;
    display();
}

bool ZubWindow::canBecomeKeyWindow()
{
    // The window system asks often; each time is a chance to set a tag that
    // the window server refused earlier.
    setStickyWhenExpose();
    return false;
}

void ZubWindow::resignKeyWindow()
{
    // Never key, so there is nothing to give up; the base handling stays out.
}

void ZubWindow::setStickyWhenExpose()
{
    namespace ws = platform::windowserver;
    ws::ConnectionID connection = ws::defaultConnection();
    std::uint32_t tags[2] = {0, 0};
    if (ws::getWindowTags(connection, windowNumber(), tags, tagSize) != ws::noError)
        return;
    tags[0] |= ws::stickyTag;
    ws::setWindowTags(connection, windowNumber(), tags, tagSize);
}

bool ZubWindow::isChildMember(const ZubWindow* w) const
{
    if (m_childZubWindow == w)
        return true;
    if (!m_childZubWindow)
        return false;
    return m_childZubWindow->isChildMember(w);
}

ZubWindow* ZubWindow::lastChild()
{
    return m_childZubWindow ? m_childZubWindow->lastChild() : this;
}

ZubWindow* ZubWindow::lastParent()
{
    return m_parentZubWindow ? m_parentZubWindow->lastParent() : this;
}

float ZubWindow::parentsHeight() const
{
    if (!m_parentZubWindow)
        return 0;
    return m_parentZubWindow->frame().size.height + m_parentZubWindow->parentsHeight();
}

void ZubWindow::orderFrontChildren()
{
    // The same order as raising each from here up, reached from the top
    // down: each window goes right below the one above it, which the window
    // server need not restack when it is there already (as at nearly every
    // click). Raised one by one, a tall stack cost a restack per window.
    std::vector<ZubWindow*> stack;
    for (ZubWindow* w = this; w; w = w->m_childZubWindow)
        stack.push_back(w);
    stack.back()->orderFront();
    for (std::size_t i = stack.size() - 1; i-- > 0;)
        stack[i]->orderWindowRelativeTo(platform::WindowOrderingMode::Below, stack[i + 1]->windowNumber());
}

void ZubWindow::moveXAndY(float dx, float dy)
{
    platform::Point o = frame().origin;
    setFrameOrigin({o.x + dx, o.y + dy});
    if (m_childZubWindow)
        m_childZubWindow->moveXAndY(dx, dy);
}

void ZubWindow::setMoving(bool isMoving)
{
    if (isMoving) {
        if (AppController* delegate = AppController::shared())
            delegate->windowStartedMoving();
    }
    m_isMoving = isMoving;
    if (m_childZubWindow)
        m_childZubWindow->setMoving(isMoving);
}

void ZubWindow::moving()
{
    m_isMoving = true;
    platform::Rect f = frame();
    float x = f.origin.x;
    float y = f.origin.y;
    float w = f.size.width;
    float h = f.size.height;

    float newY = float(double(y) - double(m_velocity) * stepTime);
    float newX = float(double(x) + double(m_horizontalVelocity) * stepTime);

    AppController* delegate = AppController::shared();
    float ground = delegate ? delegate->groundLevelFor(this) : 0;
    // Equal is not landed: a window exactly on its ground falls on.
    if (ground > newY) {
        land(x, w, h, ground, newX);
        newY = ground;
    }

    // Also after coming to rest: a resting window keeps 1000, so being set
    // falling again moves it at once.
    m_velocity = m_velocity + gravityPerStep;
    setFrameOrigin({newX, newY});

    if (m_horizontalVelocity != 0 && !screen()) {
        m_isMoving = false;
        m_horizontalVelocity = 0;
        m_deleteMe = true;
        if (delegate)
            delegate->windowMarkedForDeletion();
        playSound(soundGone);
    }
}

void ZubWindow::land(float x, float w, float h, float ground, float newX)
{
    playSound(soundLanded);
    m_velocity = reboundFactor * m_velocity;

    if (m_velocity >= settleBound || m_velocity <= -settleBound || m_horizontalVelocity != 0) {
        float u = uniformRandom();
        rotateAbout(double(m_velocity) * bounceTiltFactor * (double(u) - 0.5), {w / 2, h / 2});
        return;
    }

    m_isMoving = false;
    m_velocity = 0;
    if (!m_parentZubWindow) {
        reset();
        return;
    }
    platform::Rect p = m_parentZubWindow->frame();
    float m = p.origin.x + p.size.width / 2;
    if (x > m)
        topple(toppleAngle, w, ground, newX);
    else if (x + w < m)
        topple(-toppleAngle, w, ground, newX);
    else
        reset();
}

void ZubWindow::topple(double angle, float w, float ground, float newX)
{
    m_isMoving = true;
    reset();
    rotateAbout(angle, {w / 2, 0});
    setFrameOrigin({newX, ground - toppleDrop});
    if (AppController* delegate = AppController::shared()) {
        delegate->updateFamilyFor(this);
        delegate->fall(this);
    }
    playSound(soundToppled);
}

void ZubWindow::rotateAbout(double angle, platform::Point about)
{
    Transforms::rotateAbout(*this, angle, about);
}

void ZubWindow::reset()
{
    Transforms::reset(*this);
}

void ZubWindow::updateContentBackground()
{
    if (auto* view = dynamic_cast<NoteContentView*>(contentView()))
        view->updateBgImage();
}

void ZubWindow::loadBodyInterface()
{
    if (!platform::NibLoader::isViewClassRegistered("ZubContentView")) {
        platform::NibLoader::registerViewClass(
            "ZubContentView", [](platform::Rect frame) { return std::make_unique<ZubContentView>(frame); });
    }
    std::optional<platform::NibLoader::TopLevelObjects> objects = platform::NibLoader::loadNibNamedOwner("ZubWindow", *this);
    std::string missing = objects ? "it has no top-level \"zubContentView\" with a \"field\"" : platform::NibLoader::lastError();
    if (objects && takeBodyViews(*objects))
        return;
    platform::logWarningOnce(logInterface, "built-in ZubWindow",
                             "notes are built from the built-in copy of the interface file \"ZubWindow\" (" + missing + ")");
    objects = platform::NibLoader::loadNibFromStringOwner(builtInBodyInterface, *this);
    if (objects)
        takeBodyViews(*objects);
}

bool ZubWindow::takeBodyViews(platform::NibLoader::TopLevelObjects& objects)
{
    auto body = std::find_if(objects.begin(), objects.end(), [this](const auto& object) {
        return m_zubContentView && object.get() == m_zubContentView;
    });
    if (body == objects.end() || !m_field) {
        // The outlets point into views that go with `objects`.
        m_zubContentView = nullptr;
        m_field = nullptr;
        m_panel = nullptr;
        m_disclose = nullptr;
        return false;
    }
    setContentView(std::move(*body));
    for (auto& object : objects) {
        if (object)
            m_interfaceObjects.push_back(std::move(object));
    }
    return true;
}

void ZubWindow::setOutlet(const std::string& name, platform::View* view)
{
    if (name == "panel")
        m_panel = view;
    else if (name == "zubContentView")
        m_zubContentView = dynamic_cast<ZubContentView*>(view);
    else if (name == "disclose")
        m_disclose = view;
    else if (name == "field")
        m_field = dynamic_cast<platform::TextView*>(view);
}
