/*
 * Exercises editing a note's text in the one input window that is laid over the body being edited.
 * Opening a body hides its own text, selects a copy in the editor and makes the body the input
 * target. Ending the editing hands the text back and saves, while Escape drops it. The tests
 * follow the keys, the loss of the keyboard and nested endings through that cycle, and check that
 * the target, the visible window and the hidden text change together. The rest deals with size:
 * how body and editor grow, stay on a screen and scroll.
 */
#include "BodiesFixture.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using platform::makeRect;

// Adds what the size tests need: the editor's frame, typing a line with its break, and a check
// that the caret is in view.
class TextInput : public BodiesFixture {
public:
    platform::Rect inputFrame() const { return controller.inputWindow()->frame(); }
    void typeLine(const std::string& line)
    {
        type(line);
        // Shift keeps Return from ending the editing, so it adds a line break instead.
        key(platform::Key::Return, {}, platform::shiftKey);
    }
    // The caret lies wholly inside the input window.
    bool caretShows() const
    {
        platform::TextView* text = controller.text();
        // The end of the selection is where the caret stands when nothing is selected.
        platform::Rect caret = text->caretRectForLocation(text->selectedRange().end());
        platform::Point top = text->convertPointToWindow(caret.origin);
        platform::Point bottom = text->convertPointToWindow({caret.minX(), caret.maxY()});
        float height = inputFrame().size.height;
        // Text view and window may count y in opposite directions, so either converted corner can
        // be the lower one. Taking the minimum and maximum makes the check hold both ways.
        return std::min(top.y, bottom.y) >= 0 && std::max(top.y, bottom.y) <= height;
    }
};

// A resting body moved to (100, 300), out of every other window's way.
ZubWindow* placed(ZubWindow* b)
{
    b->setFrameOrigin({100, 300});
    return b;
}

TEST_F(TextInput, OpeningABodyLaysTheEditorOverItWithTheWholeTextSelected)
{
    launch();
    ZubWindow* b = placed(restingBody());
    b->setContent(platform::Value("Milk"));
    backend().runUntilIdle();
    ASSERT_EQ(b->frame(), makeRect(100, 300, 200, 40));

    b->doubleClick();
    TextInputWindow* input = controller.inputWindow();
    // The editor sits 10 in from the body's left, top and bottom edges: 100 + 10, 300 + 10 and 40
    // - 20. Its width is 28 less than the body's 200.
    EXPECT_EQ(input->frame(), makeRect(110, 310, 172, 20));
    EXPECT_TRUE(input->isVisible());
    EXPECT_TRUE(input->isKeyWindow());
    EXPECT_EQ(input->firstResponder(), controller.text());
    EXPECT_EQ(controller.text()->string(), "Milk");
    EXPECT_EQ(controller.text()->selectedRange(), (platform::TextRange{0, 4}));
    EXPECT_TRUE(b->hideText());
    EXPECT_EQ(controller.inputTarget(), b);
    // Note windows never take the keyboard, the input window does.
    EXPECT_FALSE(b->isKeyWindow());

    // Typing replaces the selection; a second line grows the window downwards.
    type("Buy oat milk, bread, eggs and two apples");
    platform::Rect grown = input->frame();
    EXPECT_GT(grown.size.height, 20);
    EXPECT_LT(grown.size.height, 60);
    EXPECT_EQ(grown.size.width, 172);
    EXPECT_EQ(grown.origin.x, 110);
    // The top edge stays at 310 + 20 = 330 while the height grows, so the bottom edge is what
    // moves.
    EXPECT_FLOAT_EQ(grown.origin.y + grown.size.height, 330);
    EXPECT_EQ(controller.text()->frame().origin, (platform::Point{0, 0}));
}

TEST_F(TextInput, TheEditorStopsGrowingAtAThousandUnits)
{
    // A screen tall enough for all of it below the body's top.
    backend().setScreens({makeRect(0, 0, 1440, 2000)});
    launch();
    ZubWindow* b = restingBody();
    // The editor's top is then at 1330. Growing by 1000 takes its bottom to 330, still on the
    // screen, so the limit of 1000 is what stops it here and not the screen's edge.
    b->setFrameOrigin({100, 1300});
    b->doubleClick();
    std::string tall;
    for (int i = 0; i < 120; ++i)
        tall += "line\n";
    controller.text()->insertText(tall);
    EXPECT_EQ(controller.inputWindow()->frame().size.height, 1000);
    EXPECT_FLOAT_EQ(controller.inputWindow()->frame().maxY(), 1330);

    // And the body takes the text only as far as its field may grow: 1020 high.
    key(platform::Key::Return);
    // The field's 1000 plus a margin of 10 above and below. The body keeps its bottom edge and
    // grows upwards, unlike the editor.
    EXPECT_EQ(b->frame().size.height, 1020);
    EXPECT_EQ(b->frame().origin.y, 1300);
}

TEST_F(TextInput, ReturnEnterAndTabEndTheEditingAndTheBodyTakesTheText)
{
    const platform::Key keys[] = {platform::Key::Return, platform::Key::Enter, platform::Key::Tab};
    launch();
    ZubWindow* b = restingBody();
    for (platform::Key k : keys) {
        b->doubleClick();
        // A different text for each key, so a value left from the round before cannot satisfy the
        // checks.
        std::string text = "Note " + std::to_string(int(k));
        type(text);
        key(k);
        EXPECT_FALSE(controller.inputWindow()->isVisible()) << int(k);
        EXPECT_EQ(controller.inputTarget(), nullptr) << int(k);
        EXPECT_FALSE(b->hideText()) << int(k);
        EXPECT_EQ(b->field()->string(), text) << int(k);
        EXPECT_EQ(savedContent(0), text) << int(k);
    }
}

TEST_F(TextInput, LosingTheKeyboardToAnotherProgramEndsTheEditing)
{
    launch();
    ZubWindow* b = restingBody();
    b->doubleClick();
    type("Call Anna");
    // Tells the window directly that it has lost the keyboard, with no key pressed. The text must
    // be applied and saved just as Return would do.
    controller.inputWindow()->nativeDidResignKey();
    EXPECT_FALSE(controller.inputWindow()->isVisible());
    EXPECT_EQ(b->field()->string(), "Call Anna");
    EXPECT_EQ(savedContent(0), "Call Anna");
    EXPECT_EQ(controller.inputTarget(), nullptr);
}

// Hiding the key window makes it give up the keyboard, and that ends the editing a second time
// from within the first. The inner call must find nothing left to apply.
TEST_F(TextInput, EndingTheEditingAppliesTheTextOnceThoughHidingTheWindowReentersIt)
{
    launch();
    ZubWindow* b = restingBody();
    b->doubleClick();
    type("Once");
    // The count after the ending means one application only if no timer was running before and the
    // window really holds the keyboard to lose.
    ASSERT_EQ(m_app->mainRunLoop().timerCount(), 0u);
    ASSERT_TRUE(controller.inputWindow()->isKeyWindow());

    controller.textDidEndEditing();
    // Each application of the text lets the windows above fall: one chain.
    EXPECT_EQ(m_app->mainRunLoop().timerCount(), 1u);
    EXPECT_FALSE(controller.inputWindow()->isKeyWindow());
    EXPECT_EQ(b->field()->string(), "Once");
    EXPECT_EQ(controller.inputTarget(), nullptr);
}

TEST_F(TextInput, EndingWhileIdleOnlySaves)
{
    launch();
    restingBody();
    // Removed first, so finding the key afterwards proves that this call has saved. The timer
    // count of zero shows that no text was applied to a body.
    defaults().removeObjectForKey("SavedDocuments");
    controller.textDidEndEditing();
    EXPECT_FALSE(controller.inputWindow()->isVisible());
    EXPECT_TRUE(defaults().objectForKey("SavedDocuments"));
    EXPECT_EQ(m_app->mainRunLoop().timerCount(), 0u);
}

TEST_F(TextInput, OpeningAnotherBodyWhileEditingMovesTheTargetWithoutApplyingTheText)
{
    launch();
    ZubWindow* first = restingBody();
    ZubWindow* second = restingBody();
    first->doubleClick();
    type("never applied");
    // Opening the second body loads its own empty text into the shared editor. What was typed for
    // the first body is dropped, neither applied to it nor carried over to the second.
    second->doubleClick();
    EXPECT_EQ(controller.inputTarget(), second);
    EXPECT_EQ(first->field()->string(), "");
    EXPECT_EQ(controller.text()->string(), "");
    type("second");
    key(platform::Key::Return);
    EXPECT_EQ(second->field()->string(), "second");
    EXPECT_EQ(first->field()->string(), "");
}

// The head ends the list of windows when there is no body to open. The request then has to leave
// the editor closed and the head unchanged, both before any body exists and after the newest one
// has been swept away.
TEST_F(TextInput, TheHeadIsNeverOpenedForEditing)
{
    launch();
    platform::Rect before = head()->frame();
    // No body yet: the last window is the head.
    controller.selectLastCreatedField();
    EXPECT_FALSE(controller.inputWindow()->isVisible());
    EXPECT_EQ(controller.inputTarget(), nullptr);
    EXPECT_FALSE(head()->hideText());
    EXPECT_EQ(head()->frame(), before);

    // The newest body flown off and swept away: again the head.
    ZubWindow* b = restingBody();
    backend().setMouseLocation({0, 0});
    b->deleteWindow();
    backend().runUntilIdle();
    ASSERT_EQ(controller.zubArray().size(), 1u);
    before = head()->frame();
    controller.selectLastCreatedField();
    EXPECT_FALSE(controller.inputWindow()->isVisible());
    EXPECT_EQ(head()->frame(), before);
}

TEST_F(TextInput, ATextThatGrowsOrShrinksTheBodyMovesTheWindowsAbove)
{
    launch();
    ZubWindow* b = restingBody();
    ASSERT_EQ(head()->frame().origin.y, 40);

    // Growth lifts the head at once, within the call, so it can be checked without running the
    // clock.
    b->setContent(platform::Value("A rather long note that needs a second line to fit"));
    float grown = b->frame().size.height;
    EXPECT_GT(grown, 40);
    EXPECT_EQ(b->frame().origin.y, 0);
    EXPECT_FLOAT_EQ(head()->frame().origin.y, grown);
    EXPECT_EQ(b->field()->frame().origin, (platform::Point{14, 10}));

    // Shrinking changes the body at once, but the head comes down by falling, so it reaches 40
    // only after the run.
    b->setContent(platform::Value("Short"));
    EXPECT_EQ(b->frame().size.height, 40);
    EXPECT_TRUE(head()->isMoving());
    backend().runUntilIdle();
    EXPECT_EQ(head()->frame().origin.y, 40);

    // The same text again: nothing lifts, the head is still told to fall.
    b->setContent(platform::Value("Short"));
    EXPECT_EQ(head()->frame().origin.y, 40);
    EXPECT_TRUE(head()->isMoving());

    // Not a string: nothing at all.
    b->setContent(platform::Value(42));
    EXPECT_EQ(b->property().at("content"), platform::Value("Short"));
}

TEST_F(TextInput, EscapeGivesTheBodyBackItsTextAndSavesNothing)
{
    launch();
    ZubWindow* b = placed(restingBody());
    b->setContent(platform::Value("Milk"));
    controller.saveDocs();
    b->doubleClick();
    type("Eggs");
    // The second line makes the editor taller than the body. The frame check after Escape shows
    // that this growth never reached the body.
    key(platform::Key::Return, {}, platform::shiftKey);
    type("and bread");
    // The earlier save left this key behind. Removing it before Escape lets its absence afterwards
    // prove that nothing was saved.
    defaults().removeObjectForKey("SavedDocuments");

    key(platform::Key::Escape);
    EXPECT_FALSE(controller.inputWindow()->isVisible());
    EXPECT_FALSE(controller.inputWindow()->isKeyWindow());
    EXPECT_EQ(controller.inputTarget(), nullptr);
    EXPECT_FALSE(b->hideText());
    EXPECT_EQ(b->field()->string(), "Milk");
    EXPECT_EQ(b->frame(), makeRect(100, 300, 200, 40)) << "the body keeps its size too";
    EXPECT_EQ(defaults().objectForKey("SavedDocuments"), nullptr) << "nothing was saved";

    // Opened again, the editor holds the body's text, not what was dropped,
    // and has nothing to undo.
    b->doubleClick();
    EXPECT_EQ(controller.text()->string(), "Milk");
    EXPECT_FALSE(controller.text()->canUndo());
    controller.textDidEndEditing();

    // A note just made from the head keeps its empty text.
    ZubWindow* fresh = newBody();
    backend().runUntilIdle();
    controller.selectLastCreatedField();
    ASSERT_EQ(controller.inputTarget(), fresh);
    type("typo");
    key(platform::Key::Escape);
    EXPECT_EQ(fresh->field()->string(), "");
}

TEST_F(TextInput, TheCaretBlinksOnlyWhileTheEditorIsOpen)
{
    backend().cursorFlashTime = 1.0;
    launch();
    ZubWindow* b = restingBody();
    // The three ways out of the editor, by Return, by Escape and by losing the keyboard. Each must
    // stop the caret's timer.
    const std::function<void()> endings[] = {
        [&] { key(platform::Key::Return); },
        [&] { key(platform::Key::Escape); },
        [&] { controller.inputWindow()->nativeDidResignKey(); },
    };
    for (const auto& end : endings) {
        b->doubleClick();
        type("x");
        EXPECT_EQ(pendingChains(), 1u) << "the caret's timer";
        end();
        // Lets falls started by the ending finish first, so a chain still pending afterwards would
        // have to be the caret's.
        backend().runUntilIdle();
        EXPECT_EQ(pendingChains(), 0u) << "nothing wakes once the editor is closed";
    }
}

// A long text goes into the editor a little after it opens, though the keyboard is taken at once.
// Keys pressed in between are held back and act on the full text in the order typed.
TEST_F(TextInput, KeysTypedAsALongTextOpensWaitForItAndNoneIsLost)
{
    launch();
    ZubWindow* b = restingBody();
    std::string longText;
    // Each line has 27 characters, so the loop stops after 11378 lines with 307206 bytes, just
    // over the 300 * 1024 asked for.
    while (longText.size() < 300 * 1024)
        longText += "a long line of a long note\n";
    struct Row {
        const char* name;
        std::function<void()> typing;
        std::string bodyText;
    };
    // The last row ends the editing while the editor has not yet received the text. The body must
    // keep its long text and not take the editor's unfinished content.
    const Row rows[] = {
        {"typing replaces the selected text", [&] { type("abc"); key(platform::Key::Return); }, "abc"},
        {"End first, then typing appends", [&] { key(platform::Key::End, {}, platform::controlKey); type("xy"); key(platform::Key::Return); },
         longText + "xy"},
        {"the editing ended elsewhere before the text went in", [&] { controller.textDidEndEditing(); }, longText},
    };
    for (const Row& r : rows) {
        b->setContent(platform::Value(longText));
        b->doubleClick();
        EXPECT_TRUE(controller.inputWindow()->isKeyWindow()) << r.name << ": the keyboard at once";
        r.typing();
        // Enough time for the text to go in and for the held keys to follow it, including the
        // Return that closes the editor.
        backend().runFor(0.2);
        EXPECT_FALSE(controller.inputWindow()->isVisible()) << r.name;
        EXPECT_EQ(b->field()->string(), r.bodyText) << r.name;
    }

    // Escape before the text went in leaves the body as it was.
    b->setContent(platform::Value(longText));
    b->doubleClick();
    type("gone");
    key(platform::Key::Escape);
    backend().runFor(0.2);
    EXPECT_FALSE(controller.inputWindow()->isVisible());
    EXPECT_EQ(b->field()->string(), longText);
}

// However the typing is divided into undo steps, two have to bring back the opening text and must
// not go past it. Loading the text is therefore no step that could be undone.
TEST_F(TextInput, UndoInTheEditorRestoresTheTextItOpenedWith)
{
    launch();
    ZubWindow* b = restingBody();
    b->setContent(platform::Value("Call Anna"));
    b->doubleClick();
    type("Call Bob");
    key(platform::Key::None, "z", platform::controlKey);
    key(platform::Key::None, "z", platform::controlKey);
    EXPECT_EQ(controller.text()->string(), "Call Anna");
    key(platform::Key::Return);
    EXPECT_EQ(savedContent(0), "Call Anna");
}

// Twelve lines typed into a body near the bottom of a screen, with the
// editor's frame on opening and after each line.
std::vector<platform::Rect> typeTwelveLines(TextInput& t, ZubWindow* b, platform::Point at)
{
    b->setFrameOrigin(at);
    b->doubleClick();
    // The opening frame comes first, then one per line, 13 in all, so front and back give the
    // sizes before and after the growth.
    std::vector<platform::Rect> frames{t.inputFrame()};
    for (int i = 0; i < 12; ++i) {
        t.typeLine("line " + std::to_string(i));
        frames.push_back(t.inputFrame());
    }
    return frames;
}

// Growth goes downwards until the bottom edge meets the screen's, and from then on upwards. A body
// at y 0 opens the editor at 10 to 30, which leaves 10 units of room below. The edges that count
// are those of the screen the body is on, which may lie below zero or above the main screen.
TEST_F(TextInput, TheEditorMovesUpToStayOnTheScreenOfItsBody)
{
    struct Row {
        const char* name;
        std::vector<platform::Rect> screens;
        platform::Point body;
        platform::Rect screen;   // the one the editor has to stay on
    };
    const Row rows[] = {
        {"the bottom of the main screen", {makeRect(0, 0, 1440, 900)}, {100, 0}, makeRect(0, 0, 1440, 900)},
        {"a second screen, lower and right of the main one",
         {makeRect(0, 0, 1440, 900), makeRect(1440, -500, 1280, 1024)}, {1600, -500}, makeRect(1440, -500, 1280, 1024)},
        {"a second screen above the main one", {makeRect(0, 0, 1440, 900), makeRect(0, 900, 1440, 900)}, {300, 910},
         makeRect(0, 900, 1440, 900)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        backend().setScreens(r.screens);
        // The rows share one launched program; only the first finds no head. Its screens are set
        // before the launch, the later ones while the program is running.
        if (!head())
            launch();
        ZubWindow* b = restingBody();
        std::vector<platform::Rect> frames = typeTwelveLines(*this, b, r.body);
        float firstTop = frames.front().maxY();
        EXPECT_FLOAT_EQ(firstTop, r.body.y + 30) << "opened over the body";
        for (const platform::Rect& f : frames) {
            EXPECT_GE(f.minY(), r.screen.minY()) << "its bottom on the screen";
            EXPECT_LE(f.maxY(), r.screen.maxY());
        }
        // From an opening height of 20 this asks for more than 120 after twelve lines.
        EXPECT_GT(frames.back().size.height, frames.front().size.height * 6) << "it grew, upwards";
        EXPECT_FLOAT_EQ(frames.back().minY(), r.screen.minY());
        EXPECT_TRUE(caretShows());
        key(platform::Key::Return);
        EXPECT_GT(b->frame().size.height, 12 * 14) << "the body still takes the whole text";
    }
}

TEST_F(TextInput, PastTheScreensTopTheEditorScrollsAndKeepsTheCaretInView)
{
    backend().setScreens({makeRect(0, 0, 1440, 600)});
    launch();
    ZubWindow* b = restingBody();
    b->setFrameOrigin({100, 300});
    b->doubleClick();
    std::string tall;
    for (int i = 0; i < 100; ++i)
        tall += "line " + std::to_string(i) + "\n";
    // Inserts the whole text in one go, replacing the selection. It leaves the caret at the end,
    // where the next typing continues.
    controller.text()->insertText(tall);
    type("end");
    platform::Rect f = inputFrame();
    // The editor gives up its place over the body and fills the screen's height from 0 to 600.
    // Further text is reached by scrolling.
    EXPECT_EQ(f, makeRect(110, 0, 172, 600)) << "as tall as the screen, no more";
    EXPECT_TRUE(caretShows()) << "typing at the end";

    key(platform::Key::Home, {}, platform::controlKey);
    EXPECT_TRUE(caretShows()) << "at the start";
    // The scroll position is the text view's own origin within the window, and 0 means that the
    // first line is at the top.
    EXPECT_EQ(controller.text()->frame().origin.y, 0);
    key(platform::Key::PageDown);
    key(platform::Key::PageDown);
    EXPECT_TRUE(caretShows()) << "two pages on";
    key(platform::Key::End, {}, platform::controlKey);
    EXPECT_TRUE(caretShows()) << "at the end again";

    // Shorter again, the editor comes back down to its place over the body.
    controller.text()->selectAll();
    type("short");
    // The same place and size as on opening. The move forced by the long text must not become the
    // editor's new starting point.
    EXPECT_EQ(inputFrame(), makeRect(110, 310, 172, 20));
}

TEST_F(TextInput, ATextLongerThanTheEditorsThousandUnitsScrollsInIt)
{
    backend().setScreens({makeRect(0, 0, 1440, 2000)});
    launch();
    ZubWindow* b = restingBody();
    // With its top at 1530 and a height of 1000 the editor ends at 530, clear of the screen's
    // bottom. Scrolling therefore starts because of the height limit alone.
    b->setFrameOrigin({100, 1500});
    b->doubleClick();
    std::string tall;
    for (int i = 0; i < 200; ++i)
        tall += "line " + std::to_string(i) + "\n";
    controller.text()->insertText(tall);
    EXPECT_EQ(inputFrame().size.height, 1000);
    EXPECT_TRUE(caretShows());
    // Scrolling down moves the text view's origin below zero. A value under -1000 means that the
    // text is more than twice as tall as the editor.
    EXPECT_LT(controller.text()->frame().origin.y, -1000) << "scrolled well past the first thousand units";
}

}
