#pragma once

#include "Color.h"
#include "Event.h"
#include "Geometry.h"
#include "View.h"

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

class AttributedString;
class Menu;
class TextView;
class Timer;

// A stretch of a text view's text, counted in UTF-16 code units as the text
// system counts them (a character outside the Basic Multilingual Plane takes
// two).
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    std::size_t end() const { return location + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// What a text view tells the object that cares about its editing.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    // A field editor was left with Return, Enter or Tab.
    virtual void textDidEndEditing() { }
    // A field editor was left with Escape: what was typed is to be dropped.
    virtual void textDidCancelEditing() { }
    // The selection or the caret moved; also after every edit, so a delegate
    // that fits a window to the text hears of each typed character.
    virtual void textViewDidChangeSelection() { }
};

// A view that lays out a text at a fixed width, sizes itself to it between a
// minimum and a maximum size, draws it, and edits it from the keyboard when it
// is its window's first responder. Plain text by default; rich text comes in
// through setAttributedString/insertText.
//
// The text view is flipped: its text starts at the top-left corner. Strings
// are UTF-8 at the interface.
class TextView : public View {
public:
    // The frame's size becomes the minimum size; the view grows downwards
    // without limit until told otherwise.
    explicit TextView(Rect frame = {});
    ~TextView() override;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return m_editable || m_selectable; }

    // Replaces the whole text with plain text; the caret goes to its end.
    void setString(const std::string&);
    std::string string() const;
    // The text with its attributes; its `string()` is the plain text.
    const AttributedString& textStorage() const;
    // Replaces the whole text, keeping each run's attributes.
    void setAttributedString(const AttributedString&);
    // Puts text in place of the selection, as typing does (plain text takes
    // the typing attributes, rich text keeps its own).
    void insertText(const std::string&);
    void insertText(const AttributedString&);

    // The font and colour of plain text. The platform's default is a 13-unit
    // sans serif in black.
    void setFont(const std::string& family, float pixelSize, bool bold = false);
    void setTextColor(Color);
    Color textColor() const { return m_textColor; }
    void setBackgroundColor(Color);
    Color backgroundColor() const { return m_backgroundColor; }
    void setDrawsBackground(bool);
    bool drawsBackground() const { return m_drawsBackground; }

    void setEditable(bool e) { m_editable = e; }
    bool isEditable() const { return m_editable; }
    void setSelectable(bool s) { m_selectable = s; }
    bool isSelectable() const { return m_selectable; }
    // A plain-text view drops the attributes of text pasted or inserted.
    void setRichText(bool r) { m_richText = r; }
    bool isRichText() const { return m_richText; }
    // A field editor ends the editing on Return, Enter and Tab instead of
    // entering them, and cancels it on Escape, telling its delegate; Return
    // or Enter with Shift, Ctrl or Alt still breaks the line.
    void setFieldEditor(bool f) { m_fieldEditor = f; }
    bool isFieldEditor() const { return m_fieldEditor; }

    void setDelegate(TextViewDelegate* d) { m_delegate = d; }
    TextViewDelegate* delegate() const { return m_delegate; }

    // Sizing: sizeToFit makes the view as large as its laid-out text, within
    // the minimum and maximum sizes, on the axes that may resize. The text
    // view also refits itself after each change of its text.
    void setMinSize(Size s) { m_minSize = s; }
    Size minSize() const { return m_minSize; }
    void setMaxSize(Size s) { m_maxSize = s; }
    Size maxSize() const { return m_maxSize; }
    void setHorizontallyResizable(bool r) { m_horizontallyResizable = r; }
    bool isHorizontallyResizable() const { return m_horizontallyResizable; }
    void setVerticallyResizable(bool r) { m_verticallyResizable = r; }
    bool isVerticallyResizable() const { return m_verticallyResizable; }
    void sizeToFit();
    void setFrame(Rect) override;

    // The text is laid out in a container this wide (0: as wide as the view),
    // less `lineFragmentPadding` on either side.
    void setTextContainerWidth(float w);
    float textContainerWidth() const { return m_containerWidth; }
    void setLineFragmentPadding(float p);
    float lineFragmentPadding() const { return m_padding; }
    // The height the laid-out text takes, unrounded.
    float usedHeight() const;

    TextRange selectedRange() const { return m_selection; }
    // Clamped to the text; tells the delegate when it changes.
    void setSelectedRange(TextRange);
    void selectAll();
    // Scrolls the enclosing scroll view, if any, so the range shows.
    void scrollRangeToVisible(TextRange);
    // Where the caret stands before the character at `location`, in this
    // view's coordinates: one unit wide, a line high.
    Rect caretRectForLocation(std::size_t location) const;
    // The text position nearest to a point in this view's coordinates.
    std::size_t characterIndexForPoint(Point) const;

    // Clipboard and editing commands (also reached by Ctrl+C, Ctrl+X, Ctrl+V
    // and Ctrl+A, and from the context menu).
    void copy();
    void cut();
    void paste();
    // Removes the selected text without touching the clipboard.
    void deleteSelection();

    // The edits made since the text was last set as a whole (setString,
    // setAttributedString), undone and redone in steps (Ctrl+Z, Ctrl+Shift+Z
    // or Ctrl+Y): typing one word is one step, every paste, cut and deletion
    // of a selection is one of its own.
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;

    // What an input method is composing at the caret and has not committed
    // yet (UTF-8); empty when nothing is.
    std::string markedText() const;

    // The context menu's items, by tag.
    enum ContextMenuTag { UndoTag = 1, RedoTag, CutTag, CopyTag, PasteTag, DeleteTag, SelectAllTag };

    void keyDown(const Event&) override;
    void mouseDown(const Event&) override;
    // The middle button pastes the X PRIMARY selection at the pointer.
    void otherMouseDown(const Event&) override;
    // Undo, Redo, Cut, Copy, Paste, Delete and Select All, each enabled as it
    // applies now.
    Menu* menuForEvent(const Event&) override;
    // Starts and stops the caret's blinking.
    void keyFocusChanged() override;
    // Draws the background (unless switched off) and the text; the selection
    // and the caret too while this view is its window's first responder. The
    // whole text always: callers may draw it into another view's drawing
    // under their own transform.
    void drawRect(Rect dirty) override;

private:
    struct Impl;
    enum class Move { Left, Right, WordLeft, WordRight, Up, Down, PageUp, PageDown, LineStart, LineEnd, DocumentStart, DocumentEnd };
    // How an edit joins the undo history: typing and single-character
    // deletions merge with the edit before them while it goes on.
    enum class EditKind { Typing, DeleteBackward, DeleteForward, Separate };

    bool isFirstResponder() const;
    bool handleCommandKey(const Event&);
    bool handleEditingKey(const Event&);
    void moveCaret(Move, bool extend);
    void replaceSelection(const std::string& utf8, EditKind);
    // Puts `text` in place of [from, to), records the step and leaves the
    // caret after the new text.
    void replaceRange(int from, int to, const std::u16string& text, EditKind);
    void deleteBackward();
    void deleteForward();
    void deleteWord(bool forward);
    void setMarkedText(const Event&);
    void clearMarkedText();
    // The selected text with plain line breaks, as the clipboard and PRIMARY take it.
    std::string selectedString() const;
    // The selection the user made goes to the X PRIMARY selection.
    void offerPrimarySelection();
    void restartCaretBlink();
    void blinkCaret();
    bool caretIsLive() const;
    void reportCaretRect();
    // The part of the view on show: the visible area of an enclosing scroll
    // view, else all of it.
    Rect visibleRect() const;
    // After any change of text: refit, redraw, keep the caret in view and tell
    // the delegate.
    void didChangeText();
    void changeSelection(TextRange range, bool notifyEvenIfSame);
    void trackSelection(std::size_t anchor);
    void relayout() const;
    float layoutWidth() const;

    std::unique_ptr<Impl> m_impl;
    std::unique_ptr<Menu> m_contextMenu;
    std::shared_ptr<Timer> m_blinkTimer;
    bool m_caretOn = true;
    TextRange m_selection;
    TextViewDelegate* m_delegate = nullptr;
    Size m_minSize;
    Size m_maxSize;
    Color m_textColor = Color::blackColor();
    Color m_backgroundColor = Color::whiteColor();
    float m_containerWidth = 0;
    float m_padding = 5;
    bool m_drawsBackground = true;
    bool m_editable = true;
    bool m_selectable = true;
    bool m_richText = true;
    bool m_fieldEditor = false;
    bool m_horizontallyResizable = false;
    bool m_verticallyResizable = true;
};

}
