/*
 * Checks the geometry and ownership of a view tree inside a headless window. The tests build
 * views, hand them over to a parent or a window, and keep raw pointers to examine them later.
 * Window coordinates start at the bottom left, and a flipped view counts y from its top instead,
 * so conversion has to take account of flipping at each level.
 */
#include "PlatformFixture.h"

#include "platform/View.h"

using namespace platform;

namespace {

// Lets a test choose the direction of y per view, which View leaves to an override.
class FlippableView : public View {
public:
    FlippableView(Rect frame, bool flipped)
        : View(frame), m_flipped(flipped) { }
    bool isFlipped() const override { return m_flipped; }

private:
    bool m_flipped;
};

class ViewTest : public PlatformTest { };

TEST_F(ViewTest, PointsConvertThroughFlippedAndUnflippedAncestors)
{
    // Window 200 × 100; content fills it; child at (20, 10, 100, 50) in the content view.
    struct Row {
        const char* name;
        bool contentFlipped;
        bool childFlipped;
        Point inWindow;
        Point inChild;
    };
    // For both flipped, window y 85 is 100 - 85 = 15 from the top of the content, and the child
    // begins at 10, which leaves 5. With neither flipped it is simply 15 - 10 = 5.
    const Row rows[] = {
        {"neither flipped", false, false, {25, 15}, {5, 5}},
        {"flipped content, plain child", true, false, {25, 45}, {5, 5}},   // child spans y 10..60 from the top
        {"plain content, flipped child", false, true, {25, 55}, {5, 5}},   // child's top is at window y 60
        {"both flipped", true, true, {25, 85}, {5, 5}},
    };
    for (const Row& r : rows) {
        auto w = makeWindow(makeRect(0, 0, 200, 100));
        // The empty frame does not matter, as the window sizes its content view to fill it.
        auto content = std::make_unique<FlippableView>(Rect{}, r.contentFlipped);
        auto child = std::make_unique<FlippableView>(makeRect(20, 10, 100, 50), r.childFlipped);
        // Taken before the move, which leaves the unique_ptr empty; the tree keeps the view alive.
        View* c = child.get();
        content->addSubview(std::move(child));
        w->setContentView(std::move(content));
        Point got = c->convertPointFromWindow(r.inWindow);
        EXPECT_FLOAT_EQ(got.x, r.inChild.x) << r.name;
        EXPECT_FLOAT_EQ(got.y, r.inChild.y) << r.name;
        // The way back must give the starting point, so both directions are checked with the same
        // row.
        Point back = c->convertPointToWindow(r.inChild);
        EXPECT_FLOAT_EQ(back.x, r.inWindow.x) << r.name;
        EXPECT_FLOAT_EQ(back.y, r.inWindow.y) << r.name;
        EXPECT_EQ(w->contentView()->hitTest(r.inWindow), c) << r.name;
        EXPECT_EQ(c->window(), w.get());
    }
}

TEST_F(ViewTest, HitTestPrefersTheFrontmostVisibleSubviewAndHonoursEdges)
{
    auto w = makeWindow(makeRect(0, 0, 100, 100));
    auto content = std::make_unique<View>();
    auto back = std::make_unique<View>(makeRect(0, 0, 50, 50));
    // Covers 25 to 75 both ways and overlaps the back view, which covers 0 to 50, in the square
    // from 25 to 50.
    auto front = std::make_unique<View>(makeRect(25, 25, 50, 50));
    View* b = back.get();
    View* f = front.get();
    content->addSubview(std::move(back));
    content->addSubview(std::move(front));
    w->setContentView(std::move(content));
    View* root = w->contentView();

    EXPECT_EQ(root->hitTest({30, 30}), f) << "overlap: the later subview is in front";
    EXPECT_EQ(root->hitTest({10, 10}), b);
    EXPECT_EQ(root->hitTest({0, 0}), b) << "left and bottom edges belong to the view";
    // The point is the front view's top right corner, just outside it, so the click falls through
    // to the root.
    EXPECT_EQ(root->hitTest({75, 75}), root) << "right and top edges do not";
    EXPECT_EQ(root->hitTest({100, 50}), nullptr) << "outside the content view";
    f->setHidden(true);
    EXPECT_EQ(root->hitTest({30, 30}), b) << "hidden views take no clicks";
}

TEST_F(ViewTest, RemovingAViewHandsItBackDetachedFromTheWindow)
{
    auto w = makeWindow(makeRect(0, 0, 100, 100));
    w->setContentView(std::make_unique<View>());
    w->contentView()->addSubview(std::make_unique<View>(makeRect(0, 0, 10, 10)));
    View* child = w->contentView()->subviews().front().get();
    // Ownership passes to the caller, which keeps child valid for the checks below. Dropping the
    // result would destroy the view.
    std::unique_ptr<View> taken = child->removeFromSuperview();
    ASSERT_EQ(taken.get(), child);
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_EQ(child->window(), nullptr);
    EXPECT_TRUE(w->contentView()->subviews().empty());
    // A view without a superview has nothing to hand back, so a second removal gives null.
    EXPECT_EQ(child->removeFromSuperview(), nullptr);

    std::unique_ptr<View> content = w->takeContentView();
    EXPECT_EQ(w->contentView(), nullptr);
    EXPECT_EQ(content->window(), nullptr);
}

}
