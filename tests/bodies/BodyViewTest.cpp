/*
 * Drives mouse presses on the stacked note windows through a backend whose clock the tests advance
 * themselves, then checks what the controller remembers and where the windows end up. A press can
 * finish as a click, a drag, a deletion or the start of editing, and the outcome depends on the
 * controller's remembered click date and window, which carries over from one press to the next.
 * Tests that press repeatedly therefore clear that memory or let the clock run on between presses.
 * The remaining tests compare drawn pixels with the balloon image and follow the colour menu to
 * the body it belongs to.
 */
#include "BodiesFixture.h"

#include "platform/Graphics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using platform::EventType;
using platform::makeRect;

using BodyView = BodiesFixture;

// The remembered date is the moment of the release. The clock stands 0.001 s past it when clickAt
// returns, hence the subtraction. No pending chain means that a press without movement neither
// re-links the stack nor starts a fall.
TEST_F(BodyView, ACleanClickIsRememberedAndMovesNothing)
{
    launch();
    ZubWindow* b = restingBody();
    platform::Rect before = b->frame();
    clickAt({700, 20});
    EXPECT_EQ(controller.clickedWindow(), b);
    ASSERT_TRUE(controller.clickedDate());
    EXPECT_DOUBLE_EQ(*controller.clickedDate(), backend().now() - 0.001);
    EXPECT_EQ(pendingChains(), 0u);
    EXPECT_EQ(b->frame(), before);
    EXPECT_FALSE(controller.inputWindow()->isVisible());
}

// The limit is exclusive and runs from the first release to the second press: 0.69 s still opens
// the editor, 0.7 s does not. A press that comes too late, or lands on another body, is tracked
// normally and becomes the new remembered click.
TEST_F(BodyView, ASecondPressSoonEnoughOnTheSameBodyEditsItWithoutTracking)
{
    struct Row {
        const char* name;
        double interval;  // from the first click's release to the second press
        bool sameBody;
        bool edits;
    };
    const Row rows[] = {
        {"0.3 s", 0.3, true, true},
        {"0.69 s", 0.69, true, true},
        {"0.7 s", 0.7, true, false},
        {"1 s", 1.0, true, false},
        {"another body, 0.3 s", 0.3, false, false},
    };
    launch();
    ZubWindow* a = restingBody();
    ZubWindow* other = looseBody(makeRect(1000, 0, 200, 40));
    for (const Row& row : rows) {
        // Without this reset the row's first click could itself count as the second click on the
        // window remembered from the row before.
        controller.setClickedDateAndWindow(std::nullopt, nullptr);
        clickAt({660, 20});
        ASSERT_EQ(controller.clickedWindow(), a) << row.name;
        platform::Date released = *controller.clickedDate();
        platform::Date at = released + row.interval;
        // The boundary row must measure at least 0.7 on the clock's own doubles.
        while (at - released < row.interval)
            at = std::nextafter(at, std::numeric_limits<double>::infinity());

        platform::Event press;
        press.type = EventType::LeftMouseDown;
        // 660 and 780 both lie on the first body, 120 units apart, so the distance between the two
        // clicks plays no part. 1050 falls on the other body, which spans 1000 to 1200.
        press.locationOnScreen = row.sameBody ? platform::Point{780, 20} : platform::Point{1050, 20};
        backend().postEvent(press, at);
        // The mouse helper takes a delay from the present clock, while `at` is an absolute date,
        // so the current time is subtracted. The release comes 0.05 s after the press, and the run
        // below stops 0.01 s after that.
        mouse(EventType::LeftMouseUp, press.locationOnScreen, at + 0.05 - backend().now());
        backend().runFor(at + 0.06 - backend().now());

        ZubWindow* pressed = row.sameBody ? a : other;
        // The editor has to be open before the third argument of the row is confirmed by the
        // target: a quick pair on one body makes that body the target, the other rows leave none.
        EXPECT_EQ(controller.inputWindow()->isVisible(), row.edits) << row.name;
        EXPECT_EQ(controller.inputTarget(), row.edits ? pressed : nullptr) << row.name;
        if (row.edits) {
            // Cleared; no tracking, so the release was not taken as a click.
            EXPECT_FALSE(controller.clickedDate()) << row.name;
        } else {
            // Here the second press has replaced the first as the remembered click, dated by its
            // own release.
            EXPECT_EQ(controller.clickedWindow(), pressed) << row.name;
            EXPECT_DOUBLE_EQ(*controller.clickedDate(), at + 0.05) << row.name;
        }
        // Closes the editor in the rows that opened it. The two seconds added afterwards exceed
        // the 0.7 s limit, so the next row starts with no click still fresh.
        controller.textDidEndEditing();
        backend().runUntilIdle();
        backend().advanceClock(2);
    }
}

TEST_F(BodyView, OnlyShiftDeletesCapsLockNotCounting)
{
    struct Row {
        const char* name;
        std::uint32_t modifiers;
        bool deletes;
    };
    const Row rows[] = {
        {"Shift", platform::shiftKey, true},
        {"Shift with Caps Lock", platform::shiftKey | platform::alphaLock, true},
        {"Shift with Command", platform::shiftKey | platform::cmdKey, false},
        {"Shift with Option", platform::shiftKey | platform::optionKey, false},
        {"Shift with Control", platform::shiftKey | platform::controlKey, false},
        {"Caps Lock alone", platform::alphaLock, false},
        {"nothing", 0, false},
    };
    // Caps Lock is ignored, whereas Command, Option or Control held with Shift rules the deletion
    // out. Caps Lock does not stand in for Shift either.
    for (const Row& row : rows)
        EXPECT_EQ(ZubContentView::isShiftOnly(row.modifiers), row.deletes) << row.name;

    launch();
    ZubWindow* b = restingBody();
    // A Shift-press deletes also right after a click on the body.
    clickAt({700, 20});
    // This second click follows the first closely enough to open the editor. With Shift down the
    // deletion takes precedence, which the hidden input window below confirms.
    backend().setKeyModifiers(platform::shiftKey | platform::alphaLock);
    clickAt({700, 20});
    // 700 is left of the body's centre, and a deleted body flies away from the mouse, so the
    // velocity is positive.
    EXPECT_EQ(b->horizontalVelocity(), 9000);
    EXPECT_FALSE(controller.inputWindow()->isVisible());
    backend().setKeyModifiers(0);
    backend().runUntilIdle();
    // The remaining window is the head, which has come down to the bottom of the screen after
    // losing its support.
    EXPECT_EQ(controller.numberOfBodies(), 1);
    EXPECT_EQ(head()->frame().origin.y, 0);
}

// Up to 4 units sideways is still a click, 5 is a drag; vertically 3 passes and 30 does not.
// Within a click, each axis that moved adds its own family update: 4 right and 3 below gives 2, 4
// left gives 1. A drag has a single update however many axes moved, so 5 right and 3 below gives
// 1.
TEST_F(BodyView, TheReleaseIsClassifiedAxisByAxis)
{
    struct Row {
        const char* name;
        float dx, dy;
        std::size_t familyUpdates;
        bool click;
    };
    const Row rows[] = {
        {"same point", 0, 0, 0, true},
        {"4 right and 3 below", 4, -3, 2, true},
        {"4 left", -4, 0, 1, true},
        {"5 right", 5, 0, 1, false},
        {"5 right and 3 below", 5, -3, 1, false},
        {"purely vertical", 0, 30, 1, false},
        {"3 above only", 0, 3, 1, true},
    };
    launch();
    ZubWindow* b = restingBody();
    for (const Row& row : rows) {
        // The rows that are no click expect a null window, which would fail if the click of an
        // earlier row were still remembered.
        controller.setClickedDateAndWindow(std::nullopt, nullptr);
        // Earlier rows shift the body by a few units, so the press point is taken from its present
        // frame.
        platform::Point press{b->frame().midX(), b->frame().midY()};
        clickAt(press, 0.05, {press.x + row.dx, press.y + row.dy});
        // Has to be counted before the run below, which lets the started chains finish.
        EXPECT_EQ(pendingChains(), row.familyUpdates) << row.name;
        EXPECT_EQ(controller.clickedWindow(), row.click ? b : nullptr) << row.name;
        // Seconds apart, so no row makes a double click of the next.
        backend().runUntilIdle();
        backend().advanceClock(2);
    }
}

// Tracking waits at most 30 s for the next event. When the wait runs out, the press ends as if
// released at the last known point, and here that makes it a clean click dated 30 s after the
// press.
TEST_F(BodyView, HoldingTheButtonStillEndsTheTrackingAfterThirtySeconds)
{
    launch();
    ZubWindow* b = restingBody();
    ZubWindow* faller = looseBody(makeRect(1000, 500, 200, 40));
    faller->setVelocity(0);
    controller.fall(faller);
    platform::Date pressed = backend().now();
    mouse(EventType::LeftMouseDown, {700, 20});
    backend().runFor(30.001);
    // Gravity paused for the whole press: a new window's first step does not move it.
    EXPECT_EQ(faller->frame().origin.y, 500);
    EXPECT_EQ(controller.clickedWindow(), b);
    EXPECT_DOUBLE_EQ(*controller.clickedDate(), pressed + 30);
    // Once tracking has ended, gravity resumes and the waiting window drops from 500 to the
    // bottom.
    backend().runUntilIdle();
    EXPECT_EQ(faller->frame().origin.y, 0);

    // An event just before the deadline opens one more wait of up to 30 s.
    backend().advanceClock(5);
    pressed = backend().now();
    mouse(EventType::LeftMouseDown, {700, 20});
    // The drag of 1 unit stays below the click limit, so the ending is again remembered as a
    // click. The new wait starts at 29.5 s and ends at 29.5 + 30 = 59.5 s; the run of 70 s covers
    // it.
    mouse(EventType::LeftMouseDragged, {701, 20}, 29.5);
    backend().runFor(70);
    EXPECT_DOUBLE_EQ(*controller.clickedDate(), pressed + 59.5);
}

// The body follows the pointer with its grip unchanged. Held 30 in from its left edge and dropped
// at x 230, it lands at 200; the pointer's rise from 20 to 100 takes it from 0 to 80 and the head
// from 40 to 120. The new parent is linked at the release, before the fall onto the target's top
// at 40.
TEST_F(BodyView, ADragCarriesTheStackAboveAndDropsItOntoAnotherStack)
{
    launch();
    ZubWindow* b = restingBody();
    ZubWindow* target = looseBody(makeRect(200, 0, 200, 40));
    ASSERT_EQ(b->child(), head());
    platform::Point grab{b->frame().origin.x + 30, 20};

    dragFromTo(grab, {230, 100});
    EXPECT_EQ(b->frame().origin, (platform::Point{200, 80}));
    EXPECT_EQ(head()->frame().origin, (platform::Point{200, 120}));
    EXPECT_EQ(b->parent(), target);
    EXPECT_FALSE(controller.clickedWindow());
    backend().runUntilIdle();
    EXPECT_EQ(b->frame().origin, (platform::Point{200, 40}));
    EXPECT_EQ(head()->frame().origin, (platform::Point{200, 80}));
    EXPECT_EQ(target->child(), b);
}

TEST_F(BodyView, EveryPressEndsTheEditingAndBringsTheWholeStackForward)
{
    launch();
    ZubWindow* edited = restingBody();
    ZubWindow* lower = restingBody();  // now between `edited` and the head
    ZubWindow* loose = looseBody(makeRect(900, 0, 200, 40));
    // Puts an unrelated window in front first, so the order checked below can come about only if
    // the press raises the whole stack.
    loose->orderFront();
    edited->doubleClick();
    type("Done");

    // The pressed body is the middle one of its stack. Its carried head and the supporting body
    // below it must both come forward, top of the stack foremost, and the text typed into the
    // other body must be applied on the way.
    clickAt(centreOf(lower));
    EXPECT_EQ(edited->field()->string(), "Done");
    EXPECT_FALSE(controller.inputWindow()->isVisible());
    std::vector<int> order = backend().windowNumbersFrontToBack();
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], head()->windowNumber());
    EXPECT_EQ(order[1], lower->windowNumber());
    EXPECT_EQ(order[2], edited->windowNumber());
}

TEST_F(BodyView, PaintsTheBalloonAndTheTextUnlessTheTextIsHidden)
{
    launch();
    ZubWindow* b = restingBody();
    b->setContent(platform::Value("WWWWWWWW"));
    auto* view = dynamic_cast<ZubContentView*>(b->contentView());
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->bgImage().isValid());
    // The balloon image is one row taller than the 40-unit body. The comparison below covers the
    // 40 rows that the window shows.
    EXPECT_EQ(view->bgImage().size(), (platform::Size{200, 41}));

    // Redraws the window before each count, so a change of the hidden flag shows up in the pixels.
    // Rows and columns of the window and the balloon image are compared one to one.
    auto differingPixels = [&] {
        b->display();
        const platform::Image& shown = backend().nativeState(b->windowNumber())->image;
        int differing = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                differing += !(shown.colorAtXY(x, y) == view->bgImage().colorAtXY(x, y));
        return differing;
    };
    // Asks for more than a handful of text pixels without depending on exact glyph shapes. With
    // the text hidden, the picture must equal the balloon to the pixel.
    EXPECT_GT(differingPixels(), 20);
    b->setHideText(true);
    EXPECT_EQ(differingPixels(), 0);
}

// The smallest box holding the pixels where two images differ, or where one
// is not clear when the other is null; rows counted from the top.
platform::Rect inkBox(const platform::Image& image, const platform::Image* under = nullptr)
{
    // The box starts inside out, so the first ink pixel sets all four sides. An image with no ink
    // leaves it that way and yields a negative size: 200 pixels wide gives -1 - 200 + 1 = -200.
    int left = image.pixelsWide(), top = image.pixelsHigh(), right = -1, bottom = -1;
    for (int y = 0; y < image.pixelsHigh(); ++y)
        for (int x = 0; x < image.pixelsWide(); ++x) {
            bool ink = under ? !(image.colorAtXY(x, y) == under->colorAtXY(x, y)) : image.colorAtXY(x, y).alpha > 0;
            if (!ink)
                continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    // Both end pixels belong to the box, hence the + 1: ink in column 7 alone gives a width of 1.
    return makeRect(float(left), float(top), float(right - left + 1), float(bottom - top + 1));
}

TEST_F(BodyView, TheTextShowsTenUnitsInFromTheTopLeftCorner)
{
    launch();
    ZubWindow* b = restingBody();
    b->setContent(platform::Value("Tea"));
    b->display();
    auto* view = dynamic_cast<ZubContentView*>(b->contentView());
    const platform::Rect onBody = inkBox(backend().nativeState(b->windowNumber())->image, &view->bgImage());

    // The field alone, drawn at the top-left corner of a clear image.
    platform::Size size = b->field()->frame().size;
    // The field is drawn a second time by itself, as a measure of where its ink starts within its
    // own bounds. Comparing the two ink boxes cancels the font's own margins and leaves the
    // field's offset on the body.
    platform::Image alone(size);
    alone.lockFocus();
    platform::GraphicsContext* context = platform::GraphicsContext::currentContext();
    // Moves the origin to the top edge and turns the y axis downwards, so y 3 in the field is
    // drawn 3 below the image's top.
    context->translate(0, size.height);
    context->scale(1, -1);
    context->setFlipped(true);
    b->field()->drawRect(b->field()->bounds());
    alone.unlockFocus();
    const platform::Rect own = inkBox(alone);

    // Guards against an empty drawing, whose box would have a negative width and make the offsets
    // below meaningless.
    ASSERT_GT(own.size.width, 5);
    EXPECT_EQ(onBody.origin.x - own.origin.x, 10);
    EXPECT_EQ(onBody.origin.y - own.origin.y, 10);
    // Equal sizes show that the body cuts off none of the text.
    EXPECT_EQ(onBody.size, own.size);
}

TEST_F(BodyView, TheContextMenuRecoloursTheBodyItWasOpenedOn)
{
    launch();
    ZubWindow* b = restingBody();
    ZubWindow* other = looseBody(makeRect(900, 0, 200, 40));
    ASSERT_GE(controller.colorTable().size(), 2u);
    // One menu serves all bodies, and its delegate names the body to recolour. Opening it on
    // another body first proves that the later opening takes the delegate over.
    mouse(EventType::RightMouseDown, centreOf(other));
    mouse(EventType::RightMouseDown, centreOf(b), 0.1);
    backend().runFor(0.2);
    platform::Menu* menu = backend().lastPoppedUpMenu();
    ASSERT_EQ(menu, controller.colorMenu());
    EXPECT_EQ(menu->delegate(), b);

    // Choosing an item colours the delegate and also stores the item's index. With colorSetting at
    // 1, the next new body takes its colour from that stored index.
    menu->items().at(1)->perform();
    EXPECT_EQ(b->color(), controller.colorTable()[1].color);
    EXPECT_EQ(defaults().integerForKey("LastColorIndex"), 1);
    defaults().setIntegerForKey(1, "colorSetting");
    EXPECT_EQ(newBody()->color(), controller.colorTable()[1].color);
}

}
