// The editor's history, its context menu, the X selections, input-method
// composition and the blinking caret.

#include "TextFixture.h"

#include "platform/Menu.h"

#include <algorithm>
#include <functional>
#include <vector>

using namespace platform;

namespace {

// The longest row of dark pixels side by side: an underline, not letters.
int longestDarkRun(const Image& image)
{
    // Works row by row and keeps the highest count: dark, dark, light, dark counts 1, 2, 0, 1 and
    // gives 2. An image with no dark pixel gives 0.
    int longest = 0;
    for (int y = 0; y < image.pixelsHigh(); ++y) {
        int run = 0;
        for (int x = 0; x < image.pixelsWide(); ++x) {
            Color c = image.colorAtXY(x, y);
            // Dark needs more than half opacity as well as a channel mean below 0.5, since a fully
            // transparent pixel with zero colour would otherwise count as black.
            run = (c.alpha > 0.5f && (c.red + c.green + c.blue) / 3 < 0.5f) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// Builds key, mouse and composition events for the fixture's window; they go through
// app.sendEvent, so the event path is tested along with the editor.
class Editing : public TextTest {
protected:
    void undoKey() { app.sendEvent(keyEvent(Key::None, "z", controlKey)); }
    void redoKey() { app.sendEvent(keyEvent(Key::None, "Z", controlKey | shiftKey)); }

    Event mouseAt(EventType type, Point inView, int clicks = 1) const
    {
        Event e;
        e.type = type;
        e.windowNumber = window->windowNumber();
        e.locationInWindow = text->convertPointToWindow(inView);
        // The screen point is the window's origin plus the window point: a window at (100, 50) and
        // a window point (20, 8) give (120, 58).
        e.locationOnScreen = {window->frame().origin.x + e.locationInWindow.x, window->frame().origin.y + e.locationInWindow.y};
        e.clickCount = clicks;
        return e;
    }

    // Each segment names a stretch of the composed characters and its style, and the caret counts
    // from the start of those characters, not of the text. Empty characters end the composition.
    Event marked(const std::string& characters, std::vector<MarkedTextSegment> segments, std::size_t caret) const
    {
        Event e;
        e.type = EventType::MarkedText;
        e.windowNumber = window->windowNumber();
        e.characters = characters;
        e.markedSegments = std::move(segments);
        e.markedCaret = caret;
        return e;
    }

    // The string after each undo, until nothing is left to undo.
    std::vector<std::string> undoAll()
    {
        std::vector<std::string> seen;
        // The loop ends only because each undo key uses up a step. The text before the first undo
        // is not in the list, and the last entry is the oldest state.
        while (text->canUndo()) {
            undoKey();
            seen.push_back(text->string());
        }
        return seen;
    }
};

TEST_F(Editing, TypingUndoesAWordAtATimeAndRedoesTheSame)
{
    text->setString("");
    EXPECT_FALSE(text->canUndo());
    type("buy milk, then");
    // A step closes after the space that ends a word, so the steps are "buy ", "milk, " and
    // "then", and undoing takes them off from the back.
    EXPECT_EQ(undoAll(), (std::vector<std::string>{"buy milk, ", "buy ", ""}));
    EXPECT_TRUE(text->canRedo());
    redoKey();
    EXPECT_EQ(text->string(), "buy ");
    app.sendEvent(keyEvent(Key::None, "y", controlKey));
    EXPECT_EQ(text->string(), "buy milk, ");
    EXPECT_EQ(text->selectedRange(), (TextRange{10, 0}));
    redoKey();
    EXPECT_EQ(text->string(), "buy milk, then");
    EXPECT_FALSE(text->canRedo());

    // A new edit after undoing drops what could have been redone.
    undoKey();
    type("x");
    EXPECT_FALSE(text->canRedo());
}

TEST_F(Editing, PasteCutDeletionsAndMovesEachEndAStep)
{
    struct Row {
        const char* name;
        std::function<void()> edits;
        std::vector<std::string> undone;   // the text after each undo
    };
    // The expected lists show where steps join. Left then Right puts the caret back at 2, yet "ab"
    // and "cd" stay two steps; a line break closes a step as a space does, so "ab\n" comes back
    // before the empty text.
    const Row rows[] = {
        {"a paste between typing", [&] { type("ab"); backend.clipboard = "XY"; command('v'); type("cd"); },
         {"abXY", "ab", ""}},
        {"backspaces merge with each other, not with the typing",
         [&] { type("abc"); press(Key::Backspace); press(Key::Backspace); }, {"abc", ""}},
        {"forward deletes merge too", [&] { type("abc"); press(Key::Home); press(Key::Delete); press(Key::Delete); },
         {"abc", ""}},
        {"a cut", [&] { type("abc"); text->setSelectedRange({0, 2}); command('x'); }, {"abc", ""}},
        {"a caret move ends the typing step", [&] { type("ab"); press(Key::Left); press(Key::Right); type("cd"); },
         {"ab", ""}},
        {"a line break is typing", [&] { type("ab"); press(Key::Return, shiftKey); type("cd"); }, {"ab\n", ""}},
        {"a word deleted at once", [&] { type("one two"); press(Key::Backspace, controlKey); }, {"one two", "one ", ""}},
    };
    for (const Row& r : rows) {
        // Setting the text also clears the history, so undoAll stops at this row's own edits and
        // the rows do not affect each other's undo steps.
        text->setString("");
        r.edits();
        EXPECT_EQ(undoAll(), r.undone) << r.name;
    }
}

TEST_F(Editing, UndoGivesBackTheSelectionTheEditReplaced)
{
    text->setString("Milk and bread");
    text->selectAll();
    // Four keys give one step: the first replaces the 14 selected characters and the rest join it,
    // so a single undo restores both the text and the selection.
    type("Eggs");
    undoKey();
    EXPECT_EQ(text->string(), "Milk and bread");
    EXPECT_EQ(text->selectedRange(), (TextRange{0, 14}));
    undoKey();
    EXPECT_EQ(text->string(), "Milk and bread") << "setting the text is not undone";

    // Setting a text starts a new history.
    type("z");
    text->setString("other");
    EXPECT_FALSE(text->canUndo());
    EXPECT_FALSE(text->canRedo());
}

TEST_F(Editing, ContextMenuOffersWhatAppliesNow)
{
    using Tag = TextView::ContextMenuTag;
    // Right-clicks and lists the enabled items of the menu that pops up, so each call sees the
    // state at that moment. The tags come out in the order of the list below, which the expected
    // vectors must follow.
    auto enabled = [&] {
        app.sendEvent(mouseAt(EventType::RightMouseDown, {20, 8}));
        Menu* menu = backend.lastPoppedUpMenu();
        std::vector<Tag> on;
        if (!menu)
            return on;
        for (Tag tag : {TextView::UndoTag, TextView::RedoTag, TextView::CutTag, TextView::CopyTag, TextView::PasteTag,
                        TextView::DeleteTag, TextView::SelectAllTag}) {
            MenuItem* item = menu->itemWithTag(tag);
            if (item && item->isEnabled())
                on.push_back(tag);
        }
        return on;
    };

    text->setString("");
    backend.clipboard.clear();
    EXPECT_EQ(enabled(), (std::vector<Tag>{})) << "an empty editor, an empty clipboard";
    Menu* menu = backend.lastPoppedUpMenu();
    ASSERT_TRUE(menu);
    std::vector<std::string> titles;
    for (const auto& item : menu->items())
        titles.push_back(item->isSeparator() ? "-" : item->title());
    EXPECT_EQ(titles, (std::vector<std::string>{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select All"}));

    type("note");
    EXPECT_EQ(enabled(), (std::vector<Tag>{TextView::UndoTag, TextView::SelectAllTag}));
    text->setSelectedRange({0, 2});
    backend.clipboard = "x";
    EXPECT_EQ(enabled(), (std::vector<Tag>{TextView::UndoTag, TextView::CutTag, TextView::CopyTag, TextView::PasteTag,
                                           TextView::DeleteTag, TextView::SelectAllTag}));
    EXPECT_EQ(text->selectedRange(), (TextRange{0, 2})) << "the right click keeps the selection";

    menu->itemWithTag(TextView::DeleteTag)->perform();
    EXPECT_EQ(text->string(), "te");
    EXPECT_EQ(backend.clipboard, "x") << "Delete leaves the clipboard alone";
    menu->itemWithTag(TextView::UndoTag)->perform();
    EXPECT_EQ(text->string(), "note");
    // Undoing the deletion makes Redo available, the typing step keeps Undo on, and the restored
    // selection {0, 2} keeps Cut, Copy and Delete on.
    EXPECT_EQ(enabled(), (std::vector<Tag>{TextView::UndoTag, TextView::RedoTag, TextView::CutTag, TextView::CopyTag,
                                           TextView::PasteTag, TextView::DeleteTag, TextView::SelectAllTag}));
    menu->itemWithTag(TextView::SelectAllTag)->perform();
    EXPECT_EQ(text->selectedRange(), (TextRange{0, 4}));
    EXPECT_EQ(enabled(), (std::vector<Tag>{TextView::UndoTag, TextView::RedoTag, TextView::CutTag, TextView::CopyTag,
                                           TextView::PasteTag, TextView::DeleteTag}))
        << "everything is selected already";

    // The whole text is still selected and the clipboard still holds "x", so it is the read-only
    // state that turns off Cut, Paste and Delete, and Undo and Redo with them.
    text->setEditable(false);
    EXPECT_EQ(enabled(), (std::vector<Tag>{TextView::CopyTag})) << "read-only text can only be copied";
}

TEST_F(Editing, SelectingOffersThePrimarySelectionAndTheMiddleButtonPastesIt)
{
    text->setString("hello big world");
    backend.primarySelection = "before";
    // A selection made by a call leaves the primary selection, the X text that the middle button
    // pastes, as it was; the mouse and key selections below replace it.
    text->selectAll();
    EXPECT_EQ(backend.primarySelection, "before") << "the editor selecting its text on opening takes nothing";

    Event twice = mouseAt(EventType::LeftMouseDown, {50, 8}, 2);
    app.sendEvent(twice);
    EXPECT_EQ(text->selectedRange(), (TextRange{6, 3}));
    EXPECT_EQ(backend.primarySelection, "big") << "a double click";

    app.sendEvent(mouseAt(EventType::LeftMouseDown, {50, 8}, 3));
    EXPECT_EQ(text->selectedRange(), (TextRange{0, 15})) << "a triple click takes the line";
    EXPECT_EQ(backend.primarySelection, "hello big world");

    text->setSelectedRange({0, 0});
    press(Key::Right, controlKey | shiftKey);
    EXPECT_EQ(backend.primarySelection, "hello ") << "Shift with the keys selects too";

    // The release is queued before the press is sent, so it is waiting when the press is tracked
    // as a drag. No dragged event is needed: the release point at x 170 sets the end of the
    // selection.
    backend.postEvent(mouseAt(EventType::LeftMouseUp, {170, 8}));
    app.sendEvent(mouseAt(EventType::LeftMouseDown, {2, 8}));
    EXPECT_EQ(backend.primarySelection, "hello big world") << "a drag";

    // The middle button pastes at the pointer, not at the caret, and
    // leaves the clipboard alone.
    backend.primarySelection = "X";
    backend.clipboard = "clip";
    // The caret at 15 and the click near x 2 lie at opposite ends, so an "X" at the front shows
    // that the pointer chose the place; the caret then follows the pasted character to 1.
    text->setSelectedRange({15, 0});
    Event middle = mouseAt(EventType::OtherMouseDown, {2, 8});
    middle.buttonNumber = 2;
    app.sendEvent(middle);
    EXPECT_EQ(text->string(), "Xhello big world");
    EXPECT_EQ(text->selectedRange(), (TextRange{1, 0}));
    EXPECT_EQ(backend.clipboard, "clip");
    undoKey();
    EXPECT_EQ(text->string(), "hello big world");

    Event other = middle;
    other.buttonNumber = 3;
    app.sendEvent(other);
    EXPECT_EQ(text->string(), "hello big world") << "other buttons paste nothing";
}

TEST_F(Editing, TripleClickTakesOneLineOfSeveral)
{
    text->setString("first line\nsecond line\nthird");
    app.sendEvent(mouseAt(EventType::LeftMouseDown, {30, 8}, 3));
    EXPECT_EQ(text->selectedRange(), (TextRange{0, 10})) << "without its line break";
}

TEST_F(Editing, ComposedTextShowsAtTheCaretUnderlinedUntilCommitted)
{
    text->setString("ab");
    text->setSelectedRange({1, 0});
    Rect before = text->caretRectForLocation(1);
    Ink plain = inkOf(shownImage());
    EXPECT_LT(longestDarkRun(shownImage()), 10) << "no line under plain text";

    app.sendEvent(marked("nihon", {{0, 5, MarkedTextSegment::Style::Underline}}, 5));
    EXPECT_EQ(text->string(), "ab") << "nothing is committed yet";
    EXPECT_EQ(text->markedText(), "nihon");
    // The location is still 1, because the composed text is not part of the string; the rectangle
    // moves right by the width of what is being composed.
    Rect composing = text->caretRectForLocation(1);
    EXPECT_GT(composing.minX(), before.minX() + 20) << "the caret stands after the composed text";
    Ink underlined = inkOf(shownImage());
    EXPECT_GT(underlined.right, plain.right + 20);
    EXPECT_GT(longestDarkRun(shownImage()), 25) << "the composed text is underlined";

    // The input method hears where the caret is, in window coordinates.
    Rect told = backend.nativeState(window->windowNumber())->textInputRect;
    EXPECT_EQ(told.origin.x, composing.origin.x);
    // The view counts y downwards and the window upwards, so the caret's top edge becomes the
    // rectangle's maxY: in a window 100 high, a top at 5 is told as 95.
    EXPECT_NEAR(told.maxY(), window->frame().size.height - composing.minY(), 0.5);

    app.sendEvent(marked("ni", {{0, 2, MarkedTextSegment::Style::Highlight}}, 1));
    EXPECT_LT(text->caretRectForLocation(1).minX(), composing.minX()) << "the caret inside the composed text";

    Event commit;
    commit.type = EventType::TextInput;
    commit.windowNumber = window->windowNumber();
    commit.characters = "日本";
    app.sendEvent(commit);
    // An empty composition follows the commit and closes it. Ranges count characters, not UTF-8
    // bytes: "日本" is six bytes, yet the caret moves from 1 to 3.
    app.sendEvent(marked("", {}, 0));
    EXPECT_EQ(text->string(), "a日本b");
    EXPECT_EQ(text->markedText(), "");
    EXPECT_EQ(text->selectedRange(), (TextRange{3, 0}));

    // Composing over a selection replaces it, as typing would.
    text->selectAll();
    app.sendEvent(marked("k", {}, 1));
    EXPECT_EQ(text->string(), "");
    app.sendEvent(marked("", {}, 0));
    EXPECT_EQ(text->string(), "");
    EXPECT_EQ(text->markedText(), "");
}

TEST_F(Editing, TheCaretBlinksAtTheDesktopsRateOnlyWhileItCanBeTypedInto)
{
    backend.cursorFlashTime = 1.0;
    text->setString("");
    // The flash time is set first and the editor then gives up and takes the focus again, so that
    // blinking starts afresh with a shown caret at the new rate.
    window->makeFirstResponder(nullptr);
    window->makeFirstResponder(text);
    ASSERT_EQ(app.mainRunLoop().timerCount(), 1u);
    EXPECT_FALSE(inkOf(shownImage()).empty());
    backend.runFor(0.5);
    EXPECT_TRUE(inkOf(shownImage()).empty()) << "off for half the flash time";
    backend.runFor(0.5);
    EXPECT_FALSE(inkOf(shownImage()).empty()) << "and on again";
    backend.runFor(0.5);
    type("a");
    EXPECT_FALSE(inkOf(shownImage()).empty()) << "typing shows the caret at once";

    text->selectAll();
    EXPECT_EQ(app.mainRunLoop().timerCount(), 0u) << "a selection has no caret";
    text->setSelectedRange({1, 0});
    EXPECT_EQ(app.mainRunLoop().timerCount(), 1u);
    window->orderOut();
    EXPECT_EQ(app.mainRunLoop().timerCount(), 0u) << "nothing wakes once the editor is gone";

    backend.cursorFlashTime = 0;
    window->makeKeyAndOrderFront();
    EXPECT_EQ(app.mainRunLoop().timerCount(), 0u) << "a desktop may switch blinking off";
    EXPECT_FALSE(inkOf(shownImage()).empty());
}

TEST_F(Editing, PageKeysMoveByWhatShows)
{
    std::string tall;
    for (int i = 0; i < 200; ++i)
        tall += "line " + std::to_string(i) + "\n";
    text->setString(tall);
    text->setSelectedRange({0, 0});
    // A caret lands on a whole line, so it can miss the page boundary by up to one line height,
    // which is the tolerance used below.
    float line = text->caretRectForLocation(0).size.height;
    press(Key::PageDown);
    float y = text->caretRectForLocation(text->selectedRange().location).minY();
    // The editor stops growing at 1000: a page is that high.
    EXPECT_NEAR(y, 1000, line + 1);
    press(Key::PageDown, shiftKey);
    EXPECT_NEAR(text->caretRectForLocation(text->selectedRange().end()).minY(), 2000, line + 1);
    EXPECT_GT(text->selectedRange().length, 0u);
    press(Key::PageUp);
    press(Key::PageUp);
    EXPECT_EQ(text->selectedRange(), (TextRange{0, 0}));
}

TEST_F(Editing, UpAndDownFollowWrappedLines)
{
    text->setString("a rather long note that cannot fit on one line of the editor");
    text->setSelectedRange({2, 0});
    float first = text->caretRectForLocation(2).minY();
    // The text holds no line break, so it is one paragraph; stepping by paragraphs rather than by
    // lines on screen would reach its end.
    press(Key::Down);
    std::size_t below = text->selectedRange().location;
    EXPECT_GT(text->caretRectForLocation(below).minY(), first) << "the next line on screen";
    EXPECT_LT(below, text->string().size()) << "not the end of the paragraph";
    press(Key::Up);
    EXPECT_EQ(text->selectedRange(), (TextRange{2, 0}));
}

}
