/*
 * Checks a scroll view with a tall document by sending wheel and press events through the
 * application and reading back the offset, the document's frame and the drawn image. Scrolling
 * moves the document's frame up by the offset, which stays between 0 and the height that does not
 * fit. Mouse points are in window coordinates with y upwards, while the head's content view counts
 * downwards. The last test uses a window of its own to check when a button acts.
 */
#include "TextFixture.h"

#include "platform/Button.h"
#include "platform/ScrollView.h"

using namespace platform;

namespace {

// The head's about view: a 180 × 110 scroll view at (10, 10) of a flipped
// 200 × 150 view, holding a text view far taller than itself.
class ScrollViewTest : public TextTest {
protected:
    class Face : public View {
    public:
        using View::View;
        bool isFlipped() const override { return true; }
    };

    ScrollViewTest()
        : head(makeRect(400, 400, 200, 150))
    {
        auto face = std::make_unique<Face>(makeRect(0, 0, 200, 150));
        auto scroll = std::make_unique<ScrollView>(makeRect(10, 10, 180, 110));
        auto about = std::make_unique<TextView>(makeRect(0, 0, 180, 110));
        // The plain pointers are taken before the views are moved into their parents; they stay
        // valid as long as the head window keeps its content view.
        aboutText = about.get();
        scrollView = scroll.get();
        scroll->setDocumentView(std::move(about));
        scroll->setHasVerticalScroller(true);
        std::string body;
        for (int i = 0; i < 40; ++i)
            body += "About line " + std::to_string(i) + "\n";
        aboutText->setString(body);
        aboutText->scrollRangeToVisible({0, 0});
        face->addSubview(std::move(scroll));
        head.setContentView(std::move(face));
        head.orderFront();
    }

    Event wheel(float deltaY, Point inWindow = {100, 80})
    {
        Event e;
        e.type = EventType::ScrollWheel;
        e.windowNumber = head.windowNumber();
        e.locationInWindow = inWindow;
        e.deltaY = deltaY;
        return e;
    }

    Window head;
    ScrollView* scrollView = nullptr;
    TextView* aboutText = nullptr;
};

TEST_F(ScrollViewTest, TheDocumentWrapsShortOfTheScrollerAndGrowsWithItsText)
{
    EXPECT_EQ(scrollView->contentSize(), (Size{180 - ScrollView::scrollerWidth, 110}));
    EXPECT_EQ(aboutText->frame().size.width, 180 - ScrollView::scrollerWidth);
    EXPECT_GT(aboutText->frame().size.height, 400);
    EXPECT_EQ(scrollView->scrollOffset(), 0);
    EXPECT_EQ(scrollView->maximumScrollOffset(), aboutText->frame().size.height - 110);
}

TEST_F(ScrollViewTest, TheWheelScrollsWithinTheDocument)
{
    struct Row {
        const char* name;
        float deltaY;
        float expectedOffset; // negative: the maximum
    };
    // The rows run in order on one scroll view, each from the offset the last one left: 0, 3
    // lines, 2 lines, the end, 0. The end depends on the height of the text, so -1 stands for it.
    const Row rows[] = {
        {"up at the top stays", 1, 0},
        {"three lines down", -3, 3 * ScrollView::lineScroll},
        {"one back up", 1, 2 * ScrollView::lineScroll},
        {"far down stops at the end", -1000, -1},
        {"far up stops at the start", 1000, 0},
    };
    for (const Row& r : rows) {
        app.sendEvent(wheel(r.deltaY));
        float expected = r.expectedOffset < 0 ? scrollView->maximumScrollOffset() : r.expectedOffset;
        EXPECT_EQ(scrollView->scrollOffset(), expected) << r.name;
        EXPECT_EQ(aboutText->frame().origin.y, -expected) << r.name;
    }
    app.sendEvent(wheel(-3, {5, 80}));
    EXPECT_EQ(scrollView->scrollOffset(), 0) << "the wheel outside the scroll view does nothing";
}

TEST_F(ScrollViewTest, ScrollingARangeIntoViewMovesAsLittleAsNeeded)
{
    std::size_t end = aboutText->string().size();
    aboutText->scrollRangeToVisible({end, 0});
    EXPECT_EQ(scrollView->scrollOffset(), scrollView->maximumScrollOffset());
    // Three characters back is before the "39" of the last numbered line, one line above the empty
    // one at the end, so nothing has to move.
    aboutText->scrollRangeToVisible({end - 3, 0});
    EXPECT_EQ(scrollView->scrollOffset(), scrollView->maximumScrollOffset()) << "already visible";
    aboutText->scrollRangeToVisible({0, 0});
    EXPECT_EQ(scrollView->scrollOffset(), 0);
}

TEST_F(ScrollViewTest, ATrackPressPagesAndOnlyTheVisiblePartIsDrawn)
{
    Rect knob = scrollView->subviews().back()->frame();
    ASSERT_EQ(knob.size.width, ScrollView::scrollerWidth);
    Event press;
    press.type = EventType::LeftMouseDown;
    press.windowNumber = head.windowNumber();
    // Near the bottom of the scroller, below the knob; window y is upwards.
    press.locationInWindow = {10 + 180 - 5, 150 - 115};
    // The press is at (185, 35), which is 115 from the top and so 5 above the scroll view's lower
    // edge at 120. One press moves at most the 110 that shows.
    app.sendEvent(press);
    EXPECT_GT(scrollView->scrollOffset(), 50);
    EXPECT_LE(scrollView->scrollOffset(), 110);

    head.display();
    const Image& image = backend.nativeState(head.windowNumber())->image;
    // Above and below the scroll view nothing of the document shows.
    for (int x = 0; x < 200; x += 7) {
        // Rows 145 and 25 lie 5 and 125 from the top, just outside the scroll view's span of 10 to
        // 120.
        EXPECT_EQ(image.colorAtXY(x, 150 - 5).alpha, 0) << x;
        EXPECT_EQ(image.colorAtXY(x, 150 - 125).alpha, 0) << x;
    }
    EXPECT_FALSE(inkOf(image).empty());
}

TEST_F(TextTest, AButtonActsWhenReleasedOverItself)
{
    Window w(makeRect(0, 0, 100, 40));
    auto content = std::make_unique<View>(makeRect(0, 0, 100, 40));
    auto button = std::make_unique<Button>(makeRect(25, 10, 50, 20));
    Button* b = button.get();
    b->setBordered(false);
    b->setButtonType(ButtonType::MomentaryLight);
    int clicks = 0;
    b->setAction([&clicks](Button& sender) {
        ++clicks;
        EXPECT_FALSE(sender.isHighlighted()) << "lit only while held";
    });
    content->addSubview(std::move(button));
    w.setContentView(std::move(content));
    w.orderFront();

    auto mouse = [&](EventType type, Point p) {
        Event e;
        e.type = type;
        e.windowNumber = w.windowNumber();
        e.locationInWindow = p;
        e.locationOnScreen = p;
        return e;
    };
    // The release is queued first, so the press finds it while following the mouse, and the click
    // is counted by the time sendEvent returns.
    backend.postEvent(mouse(EventType::LeftMouseUp, {50, 20}));
    app.sendEvent(mouse(EventType::LeftMouseDown, {50, 20}));
    EXPECT_EQ(clicks, 1);

    backend.postEvent(mouse(EventType::LeftMouseDragged, {90, 20}));
    backend.postEvent(mouse(EventType::LeftMouseUp, {90, 20}));
    app.sendEvent(mouse(EventType::LeftMouseDown, {50, 20}));
    EXPECT_EQ(clicks, 1) << "released outside: no action";

    // No release is queued this time: the press at (10, 5) misses the button, which spans 25 to 75
    // across and 10 to 30 in height.
    app.sendEvent(mouse(EventType::LeftMouseDown, {10, 5}));
    EXPECT_EQ(clicks, 1) << "a press beside the button is not its";
}

}
