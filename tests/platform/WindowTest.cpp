/*
 * Checks windows and their view trees on a headless window server, with no real screen. A test
 * makes a window, changes it, then compares up to three accounts that have to agree: the window's
 * own answers, the application's lists, and the native state the backend holds under the window's
 * number. Input posted to the backend and redraws asked for with setNeedsDisplay are queued, so
 * those tests call backend.runFor before they look at the result. The small Window and View
 * subclasses count or record their callbacks, which lets a test check how often and in what order
 * they came.
 */
#include "PlatformFixture.h"

#include "platform/Graphics.h"
#include "platform/Image.h"
#include "platform/Menu.h"
#include "platform/View.h"

#include <vector>

using namespace platform;

namespace {

class WindowTest : public PlatformTest { };

// A plain Window refuses key status, so tests about key handling need this subclass, which accepts
// it. The two counters show that each callback came exactly once, which isKeyWindow alone could
// not tell.
class KeyWindow : public Window {
public:
    using Window::Window;
    bool canBecomeKeyWindow() override { return true; }
    void becomeKeyWindow() override { ++became; }
    void resignKeyWindow() override { ++resigned; }
    int became = 0;
    int resigned = 0;
};

TEST_F(WindowTest, NewWindowIsHiddenBorderlessTransparentAndPlacedExactly)
{
    // The position is off the usual screen area and has a fraction, so any clamping or rounding
    // would show. Halves are exact in a float, which is why plain equality works here and for the
    // quarters in the next test.
    auto w = makeWindow(makeRect(-150.5f, 2000, 200, 50));
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(native(*w).visible);
    EXPECT_EQ(w->frame(), makeRect(-150.5f, 2000, 200, 50));
    EXPECT_EQ(native(*w).frame, w->frame());
    EXPECT_EQ(w->backgroundColor(), Color::clearColor());
    EXPECT_FALSE(w->isOpaque());
    EXPECT_FALSE(w->canBecomeKeyWindow());
    EXPECT_EQ(app.windowWithNumber(w->windowNumber()), w.get());
}

TEST_F(WindowTest, FramesGoWhereTheyAreSetOnAndOffEveryScreen)
{
    struct Row {
        const char* name;
        Rect frame;
    };
    const Row rows[] = {
        {"inside", makeRect(100, 200, 200, 50)},
        {"above the main screen", makeRect(620, 900, 200, 150)},
        {"partly off the left", makeRect(-100, 10, 200, 50)},
        {"wholly off below", makeRect(300, -500, 200, 50)},
        {"fractional", makeRect(10.25f, 20.75f, 33.5f, 12)},
    };
    auto w = makeWindow(makeRect(0, 0, 10, 10));
    // Shown before the loop, so that every move below is made on a visible window. The same window
    // serves all rows, each starting from where the last one left it.
    w->orderFront();
    for (const Row& r : rows) {
        w->setFrameDisplay(r.frame, false);
        EXPECT_EQ(w->frame(), r.frame) << r.name;
        EXPECT_EQ(native(*w).frame, r.frame) << r.name;
        // Moves by the origin alone, one right and one down, so the second check cannot pass on
        // the value left by setFrameDisplay: (100, 200) becomes (101, 199).
        w->setFrameOrigin({r.frame.origin.x + 1, r.frame.origin.y - 1});
        EXPECT_EQ(native(*w).frame.origin, (Point{r.frame.origin.x + 1, r.frame.origin.y - 1})) << r.name;
    }
}

TEST_F(WindowTest, OrderingRestacksLikeTheWindowServer)
{
    auto a = makeWindow(makeRect(0, 0, 10, 10));
    auto b = makeWindow(makeRect(0, 0, 10, 10));
    auto c = makeWindow(makeRect(0, 0, 10, 10));
    int na = a->windowNumber(), nb = b->windowNumber(), nc = c->windowNumber();
    a->orderFront();
    b->orderFront();
    c->orderFront();
    EXPECT_EQ(backend.windowNumbersFrontToBack(), (std::vector<int>{nc, nb, na}));

    // a is already shown, so this has to move it and not list it twice: c, b, a turns into a, c,
    // b.
    a->orderFront();
    EXPECT_EQ(backend.windowNumbersFrontToBack(), (std::vector<int>{na, nc, nb}));

    // From here the second argument is the number of the window to stand next to. c goes from in
    // front of b to directly behind it, while a stays in front.
    c->orderWindowRelativeTo(WindowOrderingMode::Below, nb);
    EXPECT_EQ(backend.windowNumbersFrontToBack(), (std::vector<int>{na, nb, nc}));

    a->orderWindowRelativeTo(WindowOrderingMode::Below, nc);
    EXPECT_EQ(backend.windowNumbersFrontToBack(), (std::vector<int>{nb, nc, na}));

    // c was between b and a; going directly above b brings it to the front, giving c, b, a.
    c->orderWindowRelativeTo(WindowOrderingMode::Above, nb);
    EXPECT_EQ(backend.windowNumbersFrontToBack(), (std::vector<int>{nc, nb, na}));

    b->orderOut();
    EXPECT_EQ(backend.windowNumbersFrontToBack(), (std::vector<int>{nc, na}));
    EXPECT_FALSE(b->isVisible());

    // A hidden window ordered below another is shown directly below it.
    b->orderWindowRelativeTo(WindowOrderingMode::Below, nc);
    EXPECT_EQ(backend.windowNumbersFrontToBack(), (std::vector<int>{nc, nb, na}));
    EXPECT_TRUE(b->isVisible());

    std::vector<int> ours;
    // The application keeps its own order, apart from the backend's. Comparing them after all the
    // moves catches a step that updated just one of the two.
    for (Window* w : app.orderedWindows())
        ours.push_back(w->windowNumber());
    EXPECT_EQ(ours, backend.windowNumbersFrontToBack()) << "our own bookkeeping agrees with the server";
}

TEST_F(WindowTest, OrderingBelowNothingGoesBehindEveryWindow)
{
    auto a = makeWindow(makeRect(0, 0, 10, 10));
    auto b = makeWindow(makeRect(0, 0, 10, 10));
    a->orderFront();
    b->orderFront();
    // Number 0 names no window, which makes Below mean behind all the others. b is in front at
    // this point, so the call has to change the order to pass.
    b->orderWindowRelativeTo(WindowOrderingMode::Below, 0);
    EXPECT_EQ(backend.windowNumbersFrontToBack(), (std::vector<int>{a->windowNumber(), b->windowNumber()}));
    b->orderWindowRelativeTo(WindowOrderingMode::Out, 0);
    EXPECT_EQ(backend.windowNumbersFrontToBack(), (std::vector<int>{a->windowNumber()}));
}

TEST_F(WindowTest, BorderlessWindowRefusesKeyAndAKeyWindowResignsForTheNext)
{
    auto plain = makeWindow(makeRect(0, 0, 10, 10));
    // Being refused key status must not stop the other half of the call: the window is still
    // shown.
    plain->makeKeyAndOrderFront();
    EXPECT_TRUE(plain->isVisible());
    EXPECT_FALSE(plain->isKeyWindow());
    EXPECT_FALSE(native(*plain).key);

    // Both windows are locals of the test body, so they are destroyed before the fixture and the
    // application it holds.
    KeyWindow first(makeRect(0, 0, 10, 10));
    KeyWindow second(makeRect(0, 0, 10, 10));
    first.makeKeyAndOrderFront();
    EXPECT_TRUE(first.isKeyWindow());
    EXPECT_EQ(app.keyWindow(), &first);
    EXPECT_EQ(first.became, 1);
    second.makeKeyAndOrderFront();
    EXPECT_FALSE(first.isKeyWindow());
    EXPECT_EQ(first.resigned, 1);
    EXPECT_TRUE(second.isKeyWindow());
    EXPECT_TRUE(native(second).key);
    EXPECT_FALSE(native(first).key);

    // Stands for the window server taking key status away with no other window to receive it. The
    // application must then have no key window at all and not fall back to the first one.
    second.nativeDidResignKey();
    EXPECT_EQ(second.resigned, 1);
    EXPECT_EQ(app.keyWindow(), nullptr);
}

TEST_F(WindowTest, ScreenIsTheOneHoldingTheLargestPart)
{
    // The second screen covers x 1440 to 2720 and y -300 to 724, so it starts lower than the main
    // one and leaves empty space below the main screen.
    backend.setScreens({makeRect(0, 0, 1440, 900), makeRect(1440, -300, 1280, 1024)});
    struct Row {
        const char* name;
        Rect frame;
        int screen; // 0: none
    };
    // The rows turn on the overlapping area. A window at x 1400 and 200 wide has 40 on the main
    // screen and 160 on the second; at x 1300 it has 140 and 60. Sharing just an edge, as at y
    // 900, is an overlap of zero and counts as no screen.
    const Row rows[] = {
        {"on the main screen", makeRect(100, 100, 200, 50), 1},
        {"on the second", makeRect(2000, 0, 200, 50), 2},
        {"mostly on the second", makeRect(1400, 0, 200, 50), 2},
        {"mostly on the main", makeRect(1300, 0, 200, 50), 1},
        {"above the main screen", makeRect(620, 900, 200, 150), 0},
        {"touching the top edge only", makeRect(0, 900, 10, 10), 0},
        {"in the gap below the main screen", makeRect(100, -200, 200, 50), 0},
        {"far off", makeRect(-5000, -5000, 10, 10), 0},
    };
    auto w = makeWindow(makeRect(0, 0, 10, 10));
    for (const Row& r : rows) {
        w->setFrameDisplay(r.frame, false);
        // The result is empty when no screen holds any part of the window. Screen numbers start at
        // 1, which leaves 0 free to mean none in the table.
        auto s = w->screen();
        EXPECT_EQ(s ? s->number : 0, r.screen) << r.name;
    }
}

TEST_F(WindowTest, CenterPutsTheWindowInTheMiddleOfTheMainScreenHorizontally)
{
    backend.setScreens({makeRect(0, 0, 1440, 900), makeRect(-1280, 0, 1280, 1024)});
    // Starts off both screens, so the position must come from the main screen and not from where
    // the window was.
    auto w = makeWindow(makeRect(5000, 5000, 200, 150));
    w->center();
    // (1440 - 200) / 2 is 620. Vertically the test asks only for a range: higher than the exact
    // middle at 375, with the top edge still below 900.
    EXPECT_FLOAT_EQ(w->frame().origin.x, 620);
    EXPECT_GT(w->frame().origin.y, (900 - 150) / 2.0f);
    EXPECT_LT(w->frame().maxY(), 900);
}

TEST_F(WindowTest, CloseHidesUnregistersAndClosesTheNativeWindowOnce)
{
    KeyWindow w(makeRect(0, 0, 10, 10));
    // Read before the close, because the lookups below need the number once the window has left
    // the application.
    int n = w.windowNumber();
    w.makeKeyAndOrderFront();
    w.close();
    EXPECT_TRUE(w.isClosed());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(app.windowWithNumber(n), nullptr);
    EXPECT_EQ(app.keyWindow(), nullptr);
    // The backend keeps the record of a closed window, so its closed flag can still be read. The
    // assertion stops the test before the next line would follow a null pointer.
    ASSERT_NE(backend.nativeState(n), nullptr);
    EXPECT_TRUE(backend.nativeState(n)->closed);
    EXPECT_TRUE(backend.windowNumbersFrontToBack().empty());
    w.close();
    w.orderFront();
    EXPECT_FALSE(w.isVisible()) << "a closed window stays closed";
}

TEST_F(WindowTest, WindowNumbersAreNeverReused)
{
    // The window is a temporary and is destroyed at the end of this statement. The second one is
    // therefore made when the first number is no longer in use, the moment at which it could be
    // handed out again.
    int first = makeWindow(makeRect(0, 0, 1, 1))->windowNumber();
    int second = makeWindow(makeRect(0, 0, 1, 1))->windowNumber();
    EXPECT_NE(first, second);
    EXPECT_EQ(app.windowWithNumber(first), nullptr) << "a destroyed window leaves the application";
}

TEST_F(WindowTest, TitleShadowAndMouseInWindowCoordinates)
{
    auto w = makeWindow(makeRect(100, 200, 200, 50));
    w->setTitle("Zub note");
    w->setHasShadow(false);
    EXPECT_EQ(native(*w).title, "Zub note");
    EXPECT_FALSE(native(*w).hasShadow);
    // The mouse is set in screen coordinates and read back relative to the window's origin at
    // (100, 200): 150.5 - 100 and 210 - 200.
    backend.setMouseLocation({150.5f, 210});
    EXPECT_EQ(w->mouseLocationOutsideOfEventStream(), (Point{50.5f, 10}));
}

// Draws one small square, which shows where its origin lies, and records the input it gets. The
// flipped flag decides whether that origin is the top-left or the bottom-left corner.
class Painter : public View {
public:
    Painter(Rect frame, Color color, bool flipped)
        : View(frame), m_color(color), m_flipped(flipped) { }
    bool isFlipped() const override { return m_flipped; }
    // A 10 × 10 square at the view's own origin.
    void drawRect(Rect) override { GraphicsContext::currentContext()->fillRect(makeRect(0, 0, 10, 10), m_color); }
    void mouseDown(const Event& e) override { downs.push_back(e.locationInWindow); }
    // An empty menu is reported as none, so a right click brings up a menu only on views to which
    // the test has added an item. The view keeps ownership of the menu it returns.
    Menu* menuForEvent(const Event&) override { return menu.numberOfItems() ? &menu : nullptr; }
    void keyDown(const Event& e) override { keys += e.characters; }
    bool acceptsFirstResponder() const override { return true; }

    std::vector<Point> downs;
    std::string keys;
    Menu menu;

private:
    Color m_color;
    bool m_flipped;
};

TEST_F(WindowTest, DisplayRendersTheViewTreeWithFlippedAndUnflippedOrigins)
{
    auto w = makeWindow(makeRect(100, 100, 100, 60));
    auto content = std::make_unique<Painter>(Rect{}, Color::redColor(), true);
    // Inside the flipped content view, a non-flipped subview 20 from the top.
    content->addSubview(std::make_unique<Painter>(makeRect(50, 20, 30, 30), Color::blackColor(), false));
    w->setContentView(std::move(content));
    EXPECT_EQ(w->contentView()->frame(), makeRect(0, 0, 100, 60)) << "the content view fills the window";
    w->orderFront();
    const auto& image = native(*w).image;
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.size(), (Size{100, 60}));
    // Setting the content and then showing the window must together send one image, not one each.
    EXPECT_EQ(native(*w).imageUpdates, 1);
    // Flipped content: its square is at the top-left. colorAtXY counts from the bottom-left.
    EXPECT_EQ(image.colorAtXY(5, 55), Color::redColor());
    EXPECT_EQ(image.colorAtXY(5, 45).alpha, 0) << "outside the square the window is clear";
    // The subview spans y 20..50 from the top, so its bottom-left is 10 up from the bottom.
    EXPECT_EQ(image.colorAtXY(55, 15), Color::blackColor());
    // In the subview's own coordinates this is (5, 15): inside the view but above its square,
    // which ends at 10.
    EXPECT_EQ(image.colorAtXY(55, 25).alpha, 0);
}

// Every way of drawing waits for the end of a hold, which then draws once
// what the window looks like by then; a hold nothing asked to draw in draws
// nothing.
TEST_F(WindowTest, DrawingHeldHappensOnceWhenTheHoldEnds)
{
    auto w = makeWindow(makeRect(0, 0, 20, 20));
    w->setContentView(std::make_unique<Painter>(Rect{}, Color::redColor(), false));
    // Taken before the window is first shown, so that even the first drawing has to wait.
    w->holdDisplay();
    w->orderFront();
    w->display();
    w->setFrameDisplay(makeRect(0, 0, 30, 20), true);
    w->contentView()->setNeedsDisplay();
    // Gives the redraw queued by setNeedsDisplay its turn, to show that the hold stops that path
    // as well as the direct calls.
    backend.runFor(0);
    EXPECT_EQ(native(*w).imageUpdates, 0);
    w->endDisplayHold();
    EXPECT_EQ(native(*w).imageUpdates, 1);
    EXPECT_EQ(native(*w).image.size(), (Size{30, 20}));
    EXPECT_EQ(native(*w).image.colorAtXY(5, 5), Color::redColor());
    // A redraw still queued from before the hold ended would run here and raise the count to 2.
    backend.runFor(0);
    EXPECT_EQ(native(*w).imageUpdates, 1) << "the hold's drawing is the one that was needed";

    w->holdDisplay();
    w->endDisplayHold();
    EXPECT_EQ(native(*w).imageUpdates, 1);
}

TEST_F(WindowTest, NeededDisplayHappensOnTheNextTurnOfTheLoop)
{
    auto w = makeWindow(makeRect(0, 0, 20, 20));
    w->setContentView(std::make_unique<Painter>(Rect{}, Color::redColor(), false));
    w->orderFront();
    // Showing the window has already drawn, so the test counts from here and not from zero.
    int before = native(*w).imageUpdates;
    w->contentView()->setNeedsDisplay();
    EXPECT_EQ(native(*w).imageUpdates, before);
    backend.runFor(0);
    EXPECT_EQ(native(*w).imageUpdates, before + 1);
    backend.runFor(1);
    EXPECT_EQ(native(*w).imageUpdates, before + 1) << "nothing redraws when nothing changed";
}

TEST_F(WindowTest, EventsReachTheViewUnderTheMouseAndTheFirstResponder)
{
    auto w = makeWindow(makeRect(100, 100, 100, 60));
    auto content = std::make_unique<Painter>(Rect{}, Color::redColor(), true);
    auto sub = std::make_unique<Painter>(makeRect(50, 20, 30, 30), Color::blackColor(), false);
    // The raw pointers are taken before the views are moved into the tree. The move passes on
    // ownership and leaves the objects where they are, so the pointers stay valid while the window
    // holds them.
    Painter* subView = sub.get();
    content->addSubview(std::move(sub));
    Painter* contentView = content.get();
    w->setContentView(std::move(content));
    subView->menu.addItem(std::make_unique<MenuItem>("Red", nullptr));
    w->orderFront();

    Event e;
    e.type = EventType::LeftMouseDown;
    e.locationOnScreen = {160, 125}; // window (60, 25): inside the subview
    backend.postEvent(e);
    e.locationOnScreen = {105, 155}; // window (5, 55): content only
    backend.postEvent(e);
    e.type = EventType::RightMouseDown;
    e.locationOnScreen = {160, 125};
    backend.postEvent(e);
    backend.runFor(0);
    // Views get the point in window coordinates, even a nested one: (60, 25), not (10, 15) from
    // the subview's own corner.
    EXPECT_EQ(subView->downs, std::vector<Point>{(Point{60, 25})});
    EXPECT_EQ(contentView->downs, std::vector<Point>{(Point{5, 55})});
    EXPECT_EQ(backend.lastPoppedUpMenu(), &subView->menu);
    EXPECT_EQ(backend.lastPopUpLocation(), (Point{160, 125}));

    EXPECT_TRUE(w->makeFirstResponder(subView));
    Event key;
    key.type = EventType::KeyDown;
    key.windowNumber = w->windowNumber();
    key.characters = "hi";
    // Goes straight to the application, addressed by window number, so the text is checked without
    // running the backend's loop.
    app.postEvent(key);
    EXPECT_EQ(subView->keys, "hi");
    subView->removeFromSuperview();
    EXPECT_EQ(w->firstResponder(), nullptr) << "a view leaving the window stops being first responder";
}

TEST_F(WindowTest, EventsArrivingDuringADragLoopWaitUntilItEnds)
{
    auto w = makeWindow(makeRect(100, 100, 100, 60));
    auto content = std::make_unique<Painter>(Rect{}, Color::redColor(), false);
    content->menu.addItem(std::make_unique<MenuItem>("Red", nullptr));
    w->setContentView(std::move(content));
    w->orderFront();
    Event e;
    e.type = EventType::RightMouseDown;
    e.locationOnScreen = {110, 110};
    // The press is due at 0.1 and the release at 0.2, so the press arrives while the call below is
    // still waiting.
    backend.postEvent(e, backend.now() + 0.1);
    e.type = EventType::LeftMouseUp;
    backend.postEvent(e, backend.now() + 0.2);

    // The mask lets through only the release. The right press does not match, so it must stay
    // queued, neither returned nor dropped. The last argument takes the release off the queue.
    auto up = app.nextEventMatchingMaskUntilDateInModeDequeue(eventMaskFromType(EventType::LeftMouseUp), distantFuture,
                                                             RunLoopMode::EventTracking, true);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->windowNumber, w->windowNumber()) << "a release goes to the window that took the press";
    EXPECT_EQ(backend.popUpCount(), 0) << "nothing else is dispatched while the loop waits";
    backend.runFor(0);
    EXPECT_EQ(backend.popUpCount(), 1) << "the queued press is handled once the loop is over";
}

// Puts all kinds of events into one list, so a test can check their order across kinds as well as
// their contents.
class Tracker : public View {
public:
    bool acceptsFirstResponder() const override { return true; }
    void mouseDown(const Event& e) override { log.push_back(e); }
    void mouseUp(const Event& e) override { log.push_back(e); }
    void mouseDragged(const Event& e) override { log.push_back(e); }
    void keyDown(const Event& e) override { log.push_back(e); }
    std::vector<Event> log;
};

TEST_F(WindowTest, HeadlessServerSendsEventsWhereTheDesktopWould)
{
    // The windows overlap from (150, 150) to (300, 200). A point there tests which one is in
    // front, and a point outside it tests which one holds the point.
    KeyWindow back(makeRect(100, 100, 200, 100));
    KeyWindow front(makeRect(150, 150, 200, 100));
    back.setContentView(std::make_unique<Tracker>());
    front.setContentView(std::make_unique<Tracker>());
    auto& backLog = static_cast<Tracker*>(back.contentView())->log;
    auto& frontLog = static_cast<Tracker*>(front.contentView())->log;
    back.makeKeyAndOrderFront();
    back.makeFirstResponder(back.contentView());
    // Brings this window forward without making it key, so the frontmost window and the key window
    // differ and the test can tell mouse routing from key routing.
    front.orderFront();

    // With window left at 0, the screen point decides who gets the event. With a number, the event
    // goes to that window and the point is given in its coordinates.
    auto post = [&](EventType type, Point onScreen, Point inWindow = {}, int window = 0) {
        Event e;
        e.type = type;
        e.locationOnScreen = onScreen;
        e.locationInWindow = inWindow;
        e.windowNumber = window;
        backend.postEvent(e);
    };
    post(EventType::LeftMouseDown, {160, 160});   // both hold it: the front one takes it
    post(EventType::LeftMouseDragged, {110, 110}); // outside the front window: still its drag
    post(EventType::LeftMouseUp, {5, 5});
    post(EventType::LeftMouseDown, {120, 110});   // only the back window holds it
    post(EventType::LeftMouseDown, {}, {1, 2}, front.windowNumber());
    Event key;
    key.type = EventType::KeyDown;
    key.characters = "x";
    backend.postEvent(key);                        // to the key window, not the front one
    backend.runFor(0);

    ASSERT_EQ(frontLog.size(), 4u);
    EXPECT_EQ(frontLog[0].locationInWindow, (Point{10, 10}));
    // A drag keeps the window of its press even when the mouse leaves it, so the point can be
    // negative: 110 - 150.
    EXPECT_EQ(frontLog[1].locationInWindow, (Point{-40, -40}));
    EXPECT_EQ(frontLog[2].type, EventType::LeftMouseUp);
    EXPECT_EQ(frontLog[3].locationOnScreen, (Point{151, 152})) << "the screen point follows from the window point";
    ASSERT_EQ(backLog.size(), 2u);
    EXPECT_EQ(backLog[0].locationInWindow, (Point{20, 10}));
    EXPECT_EQ(backLog[1].characters, "x");
    // The mouse stays where the last mouse event put it, the front window's origin plus (1, 2);
    // the key event after it does not move it.
    EXPECT_EQ(backend.mouseLocation(), (Point{151, 152}));
    EXPECT_DOUBLE_EQ(backLog[1].timestamp, backend.now());
}

TEST_F(WindowTest, ZeroSizedWindowCanBeShownAndDrawn)
{
    auto w = makeWindow(makeRect(10, 10, 0, 0));
    w->setContentView(std::make_unique<View>());
    w->orderFront();
    w->display();
    EXPECT_TRUE(w->isVisible());
    // Growing from nothing must give an image of the new size, so the empty one drawn before may
    // not be kept.
    w->setFrameDisplay(makeRect(10, 10, 30, 20), true);
    EXPECT_EQ(native(*w).image.size(), (Size{30, 20}));
}

TEST_F(WindowTest, WindowOutlivingTheApplicationIsHarmless)
{
    // Made beside the fixture's own application. The window created next belongs to this one,
    // which is why resetting it closes the window.
    auto other = std::make_unique<Application>(std::make_unique<headless::HeadlessBackend>());
    auto w = std::make_unique<Window>(makeRect(0, 0, 10, 10));
    w->orderFront();
    other.reset();
    EXPECT_TRUE(w->isClosed());
    // The window's destructor runs here with its application already gone; getting past this line
    // is the check.
    w.reset();
    SUCCEED();
}

}
