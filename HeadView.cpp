#include "HeadView.h"

#include "AppController.h"
#include "BalloonUtil.h"
#include "MainMenu.h"
#include "ZubContentView.h"

#include "platform/AffineTransform.h"
#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/Graphics.h"
#include "platform/Resources.h"
#include "platform/RichText/RtfReader.h"
#include "platform/RunLoop.h"
#include "platform/ScrollView.h"
#include "platform/TextView.h"

#include <algorithm>
#include <numbers>

namespace {

// The about button sits centred near the bottom edge of the face, the about
// view over the rest of it.
constexpr float aboutButtonWidth = 50;
constexpr float aboutButtonTop = 128;
constexpr platform::Size aboutButtonSize{aboutButtonWidth, 20};
constexpr platform::Rect aboutViewFrame{{10, 10}, {180, 110}};
constexpr platform::Rect aboutTextFrame{{0, 0}, {180, 110}};

// Eyebrows: 4 degrees more per window, flat between 12 and 13 windows, never
// steeper than 30 degrees down at the outer ends.
constexpr int eyebrowDegreesPerWindow = 4;
constexpr int eyebrowDegreesOffset = 50;
constexpr float eyebrowMaximumDegrees = 30;
// Each eyebrow turns about its inner end, either side of the face's middle.
constexpr platform::Point rightEyebrowPivot{110, 40};
constexpr float leftEyebrowPivotX = 90;
constexpr platform::Rect eyebrowRegion{{0, 0}, {100, 30}};

float radians(float degrees)
{
    return degrees * std::numbers::pi_v<float> / 180;
}

// Where no tray icon holds the application menu, the about button opens it
// on a right-click, so the menu and Quit stay within reach. Where the tray
// shows it, the button is a plain one: the click goes on to the face.
class AboutButton : public platform::Button {
public:
    using platform::Button::Button;

    platform::Menu* menuForEvent(const platform::Event&) override
    {
        AppController* controller = AppController::shared();
        MainMenu* menu = controller ? controller->mainMenu() : nullptr;
        return menu && !menu->isInTray() ? &menu->menu() : nullptr;
    }
};

}

HeadView::HeadView(platform::Rect frame)
    : platform::View(frame)
    , m_headImage(platform::Image::imageNamed("head"))
    , m_mayuImage(platform::Image::imageNamed("mayu"))
    , m_bttn1(platform::Image::imageNamed("bttn1"))
    , m_bttn2(platform::Image::imageNamed("bttn2"))
{
    auto button = std::make_unique<AboutButton>(platform::Rect{
        {(frame.size.width - aboutButtonWidth) * 0.5f, aboutButtonTop}, aboutButtonSize});
    button->setBordered(false);
    button->setButtonType(platform::ButtonType::MomentaryLight);
    button->setImage(m_bttn1);
    button->setAction([this](platform::Button& sender) { this->button(sender); });
    m_aboutButton = button.get();
    addSubview(std::move(button));

    auto text = std::make_unique<platform::TextView>(aboutTextFrame);
    m_aboutText = text.get();
    auto scroll = std::make_unique<platform::ScrollView>(aboutViewFrame);
    scroll->setDocumentView(std::move(text));
    scroll->setHasVerticalScroller(true);
    m_aboutView = scroll.get();
    loadAboutDocument();
    addSubview(std::move(scroll));
    m_aboutView->setHidden(true);
}

HeadView::~HeadView() = default;

void HeadView::loadAboutDocument()
{
    std::optional<std::filesystem::path> path = platform::pathForResourceOfType("about", "rtfd");
    if (!path) {
        platform::warnMissingResource("about", "rtfd");
        return;
    }
    if (std::optional<platform::AttributedString> about = platform::RtfReader::attributedStringWithRTFDAtPath(*path))
        m_aboutText->insertText(*about);
    m_aboutText->scrollRangeToVisible({0, 0});
}

void HeadView::button(platform::Button& sender)
{
    if (m_aboutView->isHidden()) {
        m_aboutView->setHidden(false);
        sender.setImage(m_bttn2);
    } else {
        m_aboutView->setHidden(true);
        sender.setImage(m_bttn1);
    }
}

void HeadView::showAboutView()
{
    if (!isAboutViewShown())
        button(*m_aboutButton);
}

bool HeadView::isAboutViewShown() const
{
    return !m_aboutView->isHidden();
}

void HeadView::updateBgImage()
{
    auto* owner = dynamic_cast<ZubWindow*>(window());
    platform::Color color = owner ? owner->color() : platform::Color::redColor();
    m_bgImage = BalloonUtil::balloonWithSizeColor(frame().size, color);
    setNeedsDisplay();
    if (AppController* controller = AppController::shared(); controller && owner && controller->head() == owner)
        controller->updateTrayIcon();
}

float HeadView::eyebrowAngle(int numberOfBodies)
{
    int degrees = eyebrowDegreesPerWindow * numberOfBodies - eyebrowDegreesOffset;
    return std::min(float(degrees), eyebrowMaximumDegrees);
}

void HeadView::drawRect(platform::Rect)
{
    AppController* controller = AppController::shared();
    float angle = eyebrowAngle(controller ? controller->numberOfBodies() : 1);
    platform::Point bottomLeft{0, frame().size.height};
    m_bgImage.compositeToPointOperation(bottomLeft, platform::CompositingOperation::SourceOver);
    m_headImage.compositeToPointOperation(bottomLeft, platform::CompositingOperation::SourceOver);
    drawEyebrows(angle);
}

void HeadView::drawEyebrows(float degrees) const
{
    platform::GraphicsContext* context = platform::GraphicsContext::currentContext();
    if (!context)
        return;
    // The steps compose as written: each acts in the coordinates the ones
    // before it made. The region's y axis runs down the view, so the
    // eyebrow shows mirrored top to bottom; the second one is the first
    // mirrored about the face's middle.
    context->saveGraphicsState();
    context->concat(platform::AffineTransform::identity()
                        .translated(rightEyebrowPivot.x, rightEyebrowPivot.y)
                        .rotated(radians(degrees)));
    m_mayuImage.drawAtPointFromRectOperationFraction({0, 0}, eyebrowRegion, platform::CompositingOperation::SourceOver, 1.0f);
    context->restoreGraphicsState();

    context->saveGraphicsState();
    context->concat(platform::AffineTransform::identity()
                        .scaled(-1, 1)
                        .translated(-leftEyebrowPivotX, rightEyebrowPivot.y)
                        .rotated(radians(degrees)));
    m_mayuImage.drawAtPointFromRectOperationFraction({0, 0}, eyebrowRegion, platform::CompositingOperation::SourceOver, 1.0f);
    context->restoreGraphicsState();
}

platform::Image HeadView::iconImage(float side) const
{
    platform::Size face = frame().size;
    platform::Image icon(platform::Size{side, side});
    if (face.width <= 0 || face.height <= 0)
        return icon;
    float scale = side / std::max(face.width, face.height);
    platform::Rect target{{(side - face.width * scale) / 2, (side - face.height * scale) / 2},
                          {face.width * scale, face.height * scale}};
    icon.lockFocus();
    m_bgImage.drawInRectFromRectOperationFraction(target, {}, platform::CompositingOperation::SourceOver, 1.0f);
    m_headImage.drawInRectFromRectOperationFraction(target, {}, platform::CompositingOperation::SourceOver, 1.0f);
    icon.unlockFocus();
    return icon;
}

void HeadView::mouseDown(const platform::Event& event)
{
    AppController* controller = AppController::shared();
    auto* head = dynamic_cast<ZubWindow*>(window());
    if (!controller || !head)
        return;
    controller->textDidEndEditing();
    // The head shares the bodies' drag and release rules. Its stack comes to
    // the front after the drag rather than before; re-linking and falling do
    // not reorder windows, so raising it once the classification is done
    // looks the same.
    bool click = ZubContentView::trackPressAndClassifyRelease(*head, event);
    head->orderFrontChildren();
    if (!click)
        return;
    controller->add();
    platform::Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
        editDelay, [] {
            if (AppController* c = AppController::shared())
                c->selectLastCreatedField();
        },
        false);
}

platform::Menu* HeadView::menuForEvent(const platform::Event&)
{
    AppController* controller = AppController::shared();
    return controller ? controller->colorMenuFor(static_cast<ZubWindow*>(window())) : nullptr;
}
