/*
 * Checks the text view's sizing, editing keys, clipboard, mouse selection, drawing and rich text.
 * Most input goes in as events through the application, so focus and dispatch are tested along
 * with the editor, while setup such as the text or the selection is set by direct calls. Outcomes
 * are read from the string, the selected range, the frame, the delegate's counters or the drawn
 * pixels. Ranges are written as start and length in UTF-16 units, and several tests build on the
 * state left by their own earlier steps, so the order of steps matters.
 */
#include "TextFixture.h"

#include "platform/Graphics.h"
#include "platform/RichText/AttributedString.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

std::string lines(int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += (i ? "\nline " : "line ") + std::to_string(i);
    return s;
}

TEST_F(TextTest, SizeToFitGrowsAndShrinksWithTheTextBetweenMinimumAndMaximum)
{
    struct Row {
        const char* name;
        std::string text;
        float minHeight;   // inclusive
        float maxHeight;   // inclusive
    };
    // The rows run in order on one editor. The last one therefore starts from a frame 1000 high
    // and shows that fitting also shrinks, back to the minimum of 20.
    const Row rows[] = {
        {"empty", "", 20, 20},
        {"one short line", "Hello", 20, 20},
        {"two lines", "Hello\nworld", 21, 39},
        {"one line wrapped at the width", "a rather long note that cannot fit on one line of the editor", 21, 60},
        {"trailing newline opens a second line", "Hello\n", 21, 39},
        {"a text taller than the maximum", lines(200), 1000, 1000},
        {"back to one line", "x", 20, 20},
    };
    for (const Row& r : rows) {
        text->setString(r.text);
        text->sizeToFit();
        Rect f = text->frame();
        EXPECT_EQ(f.size.width, 172) << r.name;
        EXPECT_GE(f.size.height, r.minHeight) << r.name;
        EXPECT_LE(f.size.height, r.maxHeight) << r.name;
        // A height equal to its own rounding has no fraction, which the ranges above would let
        // through.
        EXPECT_EQ(f.size.height, std::round(f.size.height)) << r.name << ": whole units";
        EXPECT_EQ(f.origin, (Point{0, 0})) << r.name;
    }
}

TEST_F(TextTest, HeightFollowsTheNumberOfLinesExactly)
{
    // No sizeToFit here: the frame is read straight after setString, so setting the text must
    // refit the editor by itself.
    text->setString("one\ntwo");
    float two = text->frame().size.height;
    text->setString("one\ntwo\nthree");
    float three = text->frame().size.height;
    text->setString("one\ntwo\nthree\nfour");
    float four = text->frame().size.height;
    // Two lines must be taller than the minimum of 20; otherwise the clamp, not the text, would
    // set this height and the comparisons below would mean nothing.
    EXPECT_GT(two, 20);
    EXPECT_NEAR(four - three, three - two, 1) << "every line adds the same height";
    // Two lines make up the whole height, with no extra margin: at 15 a line the heights would be
    // 30, 45 and 60, and 45 - 30 equals 30 / 2. The tolerance of 1 leaves room for rounding to
    // whole units.
    EXPECT_NEAR(three - two, two / 2, 1);
}

TEST_F(TextTest, ResizingFlagsDecideWhichAxesFit)
{
    // A view of its own, outside any window, since the fixture's editor has a fixed width. Minimum
    // and maximum differ on both axes, so a clamp can be told from a flag that holds the size.
    TextView view(makeRect(0, 0, 50, 20));
    view.setMinSize({30, 20});
    view.setMaxSize({300, 40});
    view.setHorizontallyResizable(true);
    view.setVerticallyResizable(false);
    view.setString("a fairly wide single line");
    view.sizeToFit();
    // Strictly between 50 and 300: the width grew from its start and was set by the text, not cut
    // off at the maximum.
    EXPECT_GT(view.frame().size.width, 50);
    EXPECT_LT(view.frame().size.width, 300);
    EXPECT_EQ(view.frame().size.height, 20) << "height stays when not vertically resizable";

    view.setString("x");
    view.sizeToFit();
    EXPECT_EQ(view.frame().size.width, 30) << "never narrower than the minimum";

    // The width is still 30 from the step before, so the long line would widen the view if the
    // flag were ignored.
    view.setHorizontallyResizable(false);
    view.setString("a very very very very very very very very very very very wide line");
    view.sizeToFit();
    EXPECT_EQ(view.frame().size.width, 30) << "width stays when not horizontally resizable";
}

TEST_F(TextTest, FieldEditorEndsEditingOnReturnEnterAndTabInsteadOfTyping)
{
    for (Key key : {Key::Return, Key::Enter, Key::Tab}) {
        text->setString("note");
        int before = delegate.endings;
        // The event carries the character a keyboard would send with the key, so the unchanged
        // string below proves that it was not typed as well.
        app.sendEvent(keyEvent(key, key == Key::Tab ? "\t" : "\r"));
        EXPECT_EQ(delegate.endings, before + 1) << int(key);
        EXPECT_EQ(text->string(), "note") << int(key);
    }
    press(Key::Tab, shiftKey);
    // Three endings from the loop and one from Shift+Tab make 4.
    EXPECT_EQ(delegate.endings, 4) << "back-tab ends it too";

    // With the field editor role off, the same keys type. These presses carry no characters, so
    // the newline and the tab come from the key codes, and they land after the "a" because
    // setString leaves the caret at the end.
    text->setFieldEditor(false);
    text->setString("a");
    press(Key::Return);
    press(Key::Tab);
    EXPECT_EQ(text->string(), "a\n\t");
    EXPECT_EQ(delegate.endings, 4);
}

TEST_F(TextTest, EveryTypedCharacterAndCaretMoveTellsTheDelegate)
{
    text->setString("");
    // Reset after setString, so that only the typing below is counted.
    delegate.selectionChanges = 0;
    type("abc");
    EXPECT_EQ(delegate.selectionChanges, 3);
    EXPECT_EQ(text->string(), "abc");
    EXPECT_EQ(text->selectedRange(), (TextRange{3, 0}));

    press(Key::Left);
    EXPECT_EQ(delegate.selectionChanges, 4);
    // The caret goes from 3 to 2 with Left and to 0 with Home. Home is one notification although
    // it may cross several characters, and the next Left at 0 has nowhere to go.
    press(Key::Home);
    EXPECT_EQ(delegate.selectionChanges, 5);
    press(Key::Left);
    EXPECT_EQ(delegate.selectionChanges, 5) << "nothing moved, nothing to tell";
    // The caret stays at 0 while "a" goes away, so the notification cannot depend on the range
    // alone having changed.
    press(Key::Delete);
    EXPECT_EQ(delegate.selectionChanges, 6) << "a forward delete changes the text under the caret";
    EXPECT_EQ(text->string(), "bc");
}

TEST_F(TextTest, TypingGrowsTheEditorDownwardsBeforeTheDelegateHears)
{
    // Records the height inside the callback. Reading the frame after the key press could not tell
    // whether the editor grew before or after the delegate was told.
    struct Fitting : TextViewDelegate {
        TextView* view = nullptr;
        std::vector<float> heights;
        void textViewDidChangeSelection() override { heights.push_back(view->frame().size.height); }
    } fitting;
    fitting.view = text;
    text->setDelegate(&fitting);
    text->setString("first");
    press(Key::End);
    // As a field editor it would end editing on a plain Return instead of opening the second line.
    text->setFieldEditor(false);
    press(Key::Return);
    type("s");
    ASSERT_GE(fitting.heights.size(), 2u);
    // The last entry comes from typing "s" on the second line, so it must exceed the one-line
    // minimum of 20.
    EXPECT_GT(fitting.heights.back(), 20) << "the delegate sees the grown editor";
}

TEST_F(TextTest, SelectAllThenTypingReplacesTheWholeText)
{
    text->setString("old text");
    text->selectAll();
    EXPECT_EQ(text->selectedRange(), (TextRange{0, 8}));
    type("n");
    EXPECT_EQ(text->string(), "n");
    EXPECT_EQ(text->selectedRange(), (TextRange{1, 0}));

    text->setString("again");
    // Arrives as the letter with the Ctrl flag; the event further down carries the control
    // character instead. Both forms must work as the shortcut.
    command('a');
    EXPECT_EQ(text->selectedRange(), (TextRange{0, 5}));
    app.sendEvent(keyEvent(Key::None, "\x01", controlKey));
    EXPECT_EQ(text->selectedRange(), (TextRange{0, 5})) << "Ctrl+A as a control character";
    // Replacing the selection leaves just "X", which also shows that the control character was not
    // inserted.
    type("X");
    EXPECT_EQ(text->string(), "X");
}

TEST_F(TextTest, CopyCutAndPasteGoThroughTheDesktopClipboard)
{
    text->setString("hello world");
    // Start 6, length 5: the word "world".
    text->setSelectedRange({6, 5});
    command('c');
    EXPECT_EQ(backend.clipboard, "world");
    EXPECT_EQ(text->string(), "hello world");

    command('x');
    EXPECT_EQ(text->string(), "hello ");
    EXPECT_EQ(backend.clipboard, "world");

    // An empty range at 0 makes the paste insert rather than replace. The caret ends behind the 5
    // pasted units.
    text->setSelectedRange({0, 0});
    command('v');
    EXPECT_EQ(text->string(), "worldhello ");
    EXPECT_EQ(text->selectedRange(), (TextRange{5, 0}));

    backend.clipboard = "two\r\nlines";
    text->setString("");
    command('v');
    EXPECT_EQ(text->string(), "two\nlines") << "Windows line ends arrive as newlines";

    // A caret without a selection. The marker text set next would be overwritten if copying an
    // empty selection wrote to the clipboard.
    text->setSelectedRange({0, 0});
    backend.clipboard = "kept";
    command('c');
    EXPECT_EQ(backend.clipboard, "kept") << "copying nothing leaves the clipboard alone";
}

TEST_F(TextTest, EditingKeys)
{
    struct Row {
        const char* name;
        std::string before;
        TextRange selection;
        Key key;
        std::uint32_t modifiers;
        std::string after;
        TextRange selectionAfter;
    };
    // Each row gives text, selection, key and modifiers, then the expected text and selection. The
    // emoji takes two UTF-16 units, so the caret after it is at 3, and one backspace must remove
    // both units. Ctrl+Backspace from 9 removes "big" (6 to 9) and leaves two spaces, while
    // Ctrl+Delete from 6 removes "big " up to the next word and leaves one.
    const Row rows[] = {
        {"backspace at the end", "abc", {3, 0}, Key::Backspace, 0, "ab", {2, 0}},
        {"backspace removes the selection", "abcd", {1, 2}, Key::Backspace, 0, "ad", {1, 0}},
        {"backspace at the start", "abc", {0, 0}, Key::Backspace, 0, "abc", {0, 0}},
        {"backspace removes a whole emoji", "a\xF0\x9F\x98\x80", {3, 0}, Key::Backspace, 0, "a", {1, 0}},
        {"delete forward", "abc", {1, 0}, Key::Delete, 0, "ac", {1, 0}},
        {"delete at the end", "abc", {3, 0}, Key::Delete, 0, "abc", {3, 0}},
        {"left collapses a selection to its start", "abcd", {1, 2}, Key::Left, 0, "abcd", {1, 0}},
        {"right collapses a selection to its end", "abcd", {1, 2}, Key::Right, 0, "abcd", {3, 0}},
        {"shift-left extends to the left", "abcd", {2, 0}, Key::Left, shiftKey, "abcd", {1, 1}},
        {"shift-end selects to the line end", "abcd", {1, 0}, Key::End, shiftKey, "abcd", {1, 3}},
        {"home", "abcd", {3, 0}, Key::Home, 0, "abcd", {0, 0}},
        {"up on the first line goes to the start", "abcd", {2, 0}, Key::Up, 0, "abcd", {0, 0}},
        {"down on the last line goes to the end", "ab\ncd", {4, 0}, Key::Down, 0, "ab\ncd", {5, 0}},
        {"down from the first line", "ab\ncd", {1, 0}, Key::Down, 0, "ab\ncd", {4, 0}},
        {"escape leaves the text alone", "abc", {1, 0}, Key::Escape, 0, "abc", {1, 0}},
        // Word and line keys as in Qt's text fields.
        {"ctrl-right goes to the next word's start", "hello big world", {1, 0}, Key::Right, controlKey, "hello big world", {6, 0}},
        {"ctrl-left goes to the word's start", "hello big world", {8, 0}, Key::Left, controlKey, "hello big world", {6, 0}},
        {"ctrl-left from a word's start goes to the one before", "hello big world", {6, 0}, Key::Left, controlKey, "hello big world", {0, 0}},
        {"ctrl-shift-right selects a word", "hello big world", {6, 0}, Key::Right, controlKey | shiftKey, "hello big world", {6, 4}},
        {"ctrl-shift-left selects back to the word's start", "hello big world", {15, 0}, Key::Left, controlKey | shiftKey, "hello big world", {10, 5}},
        {"ctrl-backspace deletes to the word's start", "hello big world", {9, 0}, Key::Backspace, controlKey, "hello  world", {6, 0}},
        {"ctrl-backspace takes the selection only", "hello big world", {6, 3}, Key::Backspace, controlKey, "hello  world", {6, 0}},
        {"ctrl-delete deletes to the next word", "hello big world", {6, 0}, Key::Delete, controlKey, "hello world", {6, 0}},
        {"shift-home selects to the line start", "ab\ncdef", {5, 0}, Key::Home, shiftKey, "ab\ncdef", {3, 2}},
        {"shift-end selects to the line end", "ab\ncdef", {4, 0}, Key::End, shiftKey, "ab\ncdef", {4, 3}},
        {"ctrl-home goes to the text's start", "ab\ncd\nef", {7, 0}, Key::Home, controlKey, "ab\ncd\nef", {0, 0}},
        {"ctrl-end goes to the text's end", "ab\ncd\nef", {1, 0}, Key::End, controlKey, "ab\ncd\nef", {8, 0}},
        {"ctrl-shift-end selects to the text's end", "ab\ncd", {1, 0}, Key::End, controlKey | shiftKey, "ab\ncd", {1, 4}},
        // A field editor breaks the line for Return with a modifier.
        {"shift-return breaks the line", "ab", {1, 0}, Key::Return, shiftKey, "a\nb", {2, 0}},
        {"ctrl-return breaks the line", "ab", {1, 0}, Key::Return, controlKey, "a\nb", {2, 0}},
        {"alt-return breaks the line", "ab", {2, 0}, Key::Return, optionKey, "ab\n", {3, 0}},
        {"shift-enter breaks the line", "ab", {0, 2}, Key::Enter, shiftKey, "\n", {1, 0}},
    };
    for (const Row& r : rows) {
        text->setString(r.before);
        // Set after the string, since setString moves the caret itself.
        text->setSelectedRange(r.selection);
        int endings = delegate.endings;
        press(r.key, r.modifiers);
        EXPECT_EQ(text->string(), r.after) << r.name;
        EXPECT_EQ(text->selectedRange(), r.selectionAfter) << r.name;
        // Compared with the count taken before the key, because a plain Return would end editing
        // here and only the modifier makes it a line break.
        EXPECT_EQ(delegate.endings, endings) << r.name << ": the editing goes on";
    }
}

TEST_F(TextTest, TextComesFromKeysAndInputMethodsButNotFromControlCharacters)
{
    text->setString("");
    type("é");
    Event committed;
    // Input methods deliver committed text as a whole, so both characters come in one event,
    // unlike the one event per character that type sends.
    committed.type = EventType::TextInput;
    committed.windowNumber = window->windowNumber();
    committed.characters = "日本";
    app.sendEvent(committed);
    app.sendEvent(keyEvent(Key::None, "\x07"));
    app.sendEvent(keyEvent(Key::None, "q", controlKey));
    app.sendEvent(keyEvent(Key::None, "@", optionKey));
    EXPECT_EQ(text->string(), "é日本@") << "Alt (AltGr) still types, Ctrl never does";
    // é, 日, 本 and @ are one UTF-16 unit each, so the caret is at 4, although the UTF-8 string is 9
    // bytes long.
    EXPECT_EQ(text->selectedRange(), (TextRange{4, 0})) << "UTF-16 units";

    text->setEditable(false);
    type("z");
    EXPECT_EQ(text->string(), "é日本@");
}

TEST_F(TextTest, KeysReachOnlyTheFirstResponder)
{
    text->setString("");
    // The window stays key, so only the missing first responder can keep the letter out.
    window->makeFirstResponder(nullptr);
    type("a");
    EXPECT_EQ(text->string(), "");
    window->makeFirstResponder(text);
    type("a");
    EXPECT_EQ(text->string(), "a");
}

TEST_F(TextTest, ClickPlacesTheCaretAndDragSelects)
{
    text->setString("hello world");
    window->makeFirstResponder(nullptr);
    // Window coordinates have y upwards; the 20-high editor's first line is
    // near the top.
    auto mouse = [&](EventType type, float x) {
        Event e;
        e.type = type;
        e.windowNumber = window->windowNumber();
        e.locationInWindow = {x, 12};
        // The window's origin is (100, 300), so window point (x, 12) is screen point (100 + x,
        // 312). The two must agree, whichever one the view reads.
        e.locationOnScreen = {100 + x, 312};
        return e;
    };
    // The release is queued before the press is sent, so it is already waiting while the press is
    // being handled.
    backend.postEvent(mouse(EventType::LeftMouseUp, 2));
    app.sendEvent(mouse(EventType::LeftMouseDown, 2));
    EXPECT_EQ(window->firstResponder(), text) << "a click takes the keyboard";
    EXPECT_EQ(text->selectedRange(), (TextRange{0, 0}));

    // The selection is checked as soon as sendEvent returns, so the queued drag and release must
    // be consumed while the press is handled. The release at 170 lies past the text, which selects
    // up to its end at 11.
    backend.postEvent(mouse(EventType::LeftMouseDragged, 60));
    backend.postEvent(mouse(EventType::LeftMouseUp, 170));
    app.sendEvent(mouse(EventType::LeftMouseDown, 2));
    EXPECT_EQ(text->selectedRange(), (TextRange{0, 11})) << "dragged past the end of the line";

    // At x = 50 the pointer is over "world", which starts at 6 and has 5 units.
    Event twice = mouse(EventType::LeftMouseDown, 50);
    twice.clickCount = 2;
    app.sendEvent(twice);
    EXPECT_EQ(text->selectedRange(), (TextRange{6, 5})) << "a double click selects the word";
}

TEST_F(TextTest, DrawsCaretAndSelectionOnlyWhileFirstResponder)
{
    text->setString("");
    Ink caret = inkOf(shownImage());
    ASSERT_FALSE(caret.empty()) << "the caret of an empty editor";
    // Edges are inclusive, so a difference of 1 allows a caret two pixels wide at most.
    EXPECT_LE(caret.right - caret.left, 1);
    EXPECT_LE(caret.left, 6);

    window->makeFirstResponder(nullptr);
    EXPECT_TRUE(inkOf(shownImage()).empty()) << "no caret without the keyboard";

    window->makeFirstResponder(text);
    text->setString("selected");
    text->selectAll();
    // The limit on red keeps white out, whose blue is just as high; only a tinted background
    // counts.
    auto bluePixels = [](const Image& image) {
        int count = 0;
        for (int y = 0; y < image.pixelsHigh(); ++y)
            for (int x = 0; x < image.pixelsWide(); ++x)
                if (Color c = image.colorAtXY(x, y); c.blue > 0.9f && c.red < 0.8f)
                    ++count;
        return count;
    };
    EXPECT_GT(bluePixels(shownImage()), 100) << "the selection shows blue behind the text";
    // The text stays selected in the view; just the highlight must go when the focus does.
    window->makeFirstResponder(nullptr);
    EXPECT_EQ(bluePixels(shownImage()), 0) << "unselected without the keyboard";
}

// A flipped view that shows another view's text at (10, 10), as a note's
// body view shows its field.
class HostView : public View {
public:
    // Keeps a reference only, so the text view must outlive this host.
    HostView(Rect frame, TextView& field)
        : View(frame), m_field(field) { }
    bool isFlipped() const override { return true; }
    void drawRect(Rect) override
    {
        GraphicsContext* context = GraphicsContext::currentContext();
        // Saved and restored around the translation, so the offset does not leak into whatever is
        // drawn next in the same context.
        context->saveGraphicsState();
        context->translate(10, 10);
        m_field.drawRect(m_field.bounds());
        context->restoreGraphicsState();
    }

private:
    TextView& m_field;
};

TEST_F(TextTest, DrawsItsWholeTextIntoAnotherViewAtAnOffset)
{
    // Declared before the window, so it is destroyed after the host view that refers to it. Its
    // own origin (14, 10) must not show in the result: the offset comes from the host's
    // translation.
    TextView field(makeRect(14, 10, 200, 20));
    field.setMaxSize({200, 1000});
    field.setDrawsBackground(false);
    field.setString("Milk\nEggs");
    Window host(makeRect(0, 0, 200, 60));
    host.setContentView(std::make_unique<HostView>(makeRect(0, 0, 200, 60), field));
    host.orderFront();
    host.display();
    // Read from this window's own state, since the fixture's shownImage draws and returns the
    // fixture's window.
    const Image& image = backend.nativeState(host.windowNumber())->image;
    Ink ink = inkOf(image);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.left, 10 + 5) << "offset plus the line padding";
    EXPECT_LE(ink.left, 10 + 5 + 2);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.top, 10 + 5);
    // The field is 20 high and starts at row 10, so ink below row 30 can only be the second line,
    // drawn past the height it was created with.
    EXPECT_GT(ink.bottom, 10 + 20) << "both lines show, also beyond the field's own 20 units";
    // Image y counts from the bottom: in a 60-high image, y = 57 is row 2 near the top and y = 2
    // is row 57 near the bottom.
    EXPECT_EQ(image.colorAtXY(2, 57).alpha, 0) << "no background drawn";
    EXPECT_EQ(image.colorAtXY(199, 2).alpha, 0);
}

TEST_F(TextTest, UnflippedCallersStillGetUprightTextFromTheTop)
{
    // Leaves isFlipped alone, so y grows upwards here and the text view has to turn its own
    // top-down layout round.
    class PlainHost : public View {
    public:
        PlainHost(Rect f, TextView& t) : View(f), m_t(t) { }
        void drawRect(Rect) override { m_t.drawRect(m_t.bounds()); }
        TextView& m_t;
    };
    TextView field(makeRect(0, 0, 100, 20));
    field.setDrawsBackground(false);
    field.setString("T");
    Window host(makeRect(0, 0, 100, 40));
    host.setContentView(std::make_unique<PlainHost>(makeRect(0, 0, 100, 40), field));
    host.orderFront();
    host.display();
    const Image& image = backend.nativeState(host.windowNumber())->image;
    Ink ink = inkOf(image);
    ASSERT_FALSE(ink.empty());
    // Unflipped, the field's bounds are the bottom 20 units of the host.
    EXPECT_GE(ink.top, 20);
    // The host is 40 high, so the bottom 20 units are rows 20 to 39 from the top. Ink starting by
    // row 24 hangs from the upper edge of that area instead of sitting at its foot.
    EXPECT_LE(ink.top, 24) << "the text hangs from the field's top edge";
    auto darkInRow = [&](int row) {
        int n = 0;
        for (int x = 0; x < image.pixelsWide(); ++x)
            if (Color c = image.colorAtXY(x, image.pixelsHigh() - 1 - row); c.alpha > 0.5f && c.red < 0.5f)
                ++n;
        return n;
    };
    // The top row of a T crosses the whole bar and the bottom row just the stem. Drawn upside
    // down, the counts would swap.
    EXPECT_GT(darkInRow(ink.top), darkInRow(ink.bottom) + 2) << "a T with its bar on top: upright";
}

TEST_F(TextTest, RichTextKeepsItsRunsAndPlainTextDropsThem)
{
    TextView view(makeRect(0, 0, 180, 110));
    AttributedString rich;
    TextAttributes red;
    red.foregroundColor = Color::redColor();
    red.bold = true;
    red.fontSize = 14;
    rich.appendString("Zub ", red);
    // Starts at index 4, after the four characters of the first run; index 5 below therefore tests
    // the second run and index 0 the first.
    rich.appendString("notes", TextAttributes{});
    view.insertText(rich);
    EXPECT_EQ(view.string(), "Zub notes");
    const AttributedString& storage = view.textStorage();
    EXPECT_EQ(storage.string(), "Zub notes");
    ASSERT_TRUE(storage.attributesAtIndex(0).foregroundColor.has_value());
    EXPECT_EQ(*storage.attributesAtIndex(0).foregroundColor, Color::redColor());
    EXPECT_TRUE(storage.attributesAtIndex(0).bold);
    EXPECT_FALSE(storage.attributesAtIndex(5).bold);

    view.setRichText(false);
    // Empties the view, so index 0 below belongs to the newly inserted text and not to the bold
    // run from before.
    view.setString("");
    view.insertText(rich);
    EXPECT_FALSE(view.textStorage().attributesAtIndex(0).bold);
    EXPECT_EQ(view.textStorage().string(), "Zub notes");
}

}
