/*
 * A text view over a QTextDocument, with Qt's undo switched off in favour of a list of steps kept
 * here. Typing, pasting and deleting come down to replaceRange, which records the step, changes
 * the document and moves the caret; didChangeText then resizes, scrolls and tells the delegate.
 * The selection is held twice, as anchor and active in Impl and as an ordered range in
 * m_selection, and both have to change together. Layout is lazy, so code that measures calls
 * relayout first. Text an input method has not committed stays outside the document and lives in
 * one block's layout.
 */
#include "TextView.h"

#include "Application.h"
#include "Backend.h"
#include "Graphics.h"
#include "RichText/AttributedString.h"
#include "Menu.h"
#include "RunLoop.h"
#include "ScrollView.h"
#include "Window.h"
#include "internal/ImageAccess.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

constexpr const char* defaultFontFamily = "DejaVu Sans";
constexpr float defaultFontPixelSize = 13;
// Without a limit of its own a text view grows as far as its text needs.
constexpr float unlimitedLength = 1e7f;
// The selection shows in a light blue under unchanged text.
const QColor selectionColor(179, 215, 255);
// How long a drag that selects text waits for the button's release.
constexpr double selectionTrackingSeconds = 30;
// The middle mouse button, which pastes the PRIMARY selection.
constexpr int middleButton = 2;

// Fonts need a GUI application object. The desktop backend makes one before
// any view exists; anywhere else (headless tests, tools) text is laid out on
// Qt's off-screen platform, made here once and kept until the process ends.
void ensureGuiApplication()
{
    // Qt allows one application object in a process, so an existing one is used whatever its kind.
    if (QCoreApplication::instance())
        return;
    // Static, because QGuiApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 3;
    static char arg0[] = "zub";
    static char arg1[] = "-platform";
    static char arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    new QGuiApplication(argc, argv);
}

QColor toQColor(Color c)
{
    return QColor::fromRgbF(c.red, c.green, c.blue, c.alpha);
}

// The minimum wins when the limits cross: 50 between 100 and 80 gives 100, a case std::clamp
// leaves undefined.
float clampLength(float value, float minimum, float maximum)
{
    return std::max(minimum, std::min(maximum, value));
}

bool isCommandModifier(std::uint32_t flags)
{
    // Ctrl on a PC keyboard, the Super key where a desktop lets it through.
    return flags & (controlKey | cmdKey);
}

// The letter of a command key: Qt reports Ctrl+A as "a" or as the control
// character 0x01 depending on the keyboard layout.
char commandLetter(const std::string& characters)
{
    if (characters.empty())
        return 0;
    // Only the first byte counts: 0x01 becomes 'a' and 0x1a becomes 'z'. Capitals are folded down,
    // so Ctrl+Shift+Z arrives as 'z' and the caller tells redo from undo by the Shift flag.
    unsigned char c = static_cast<unsigned char>(characters[0]);
    if (c >= 1 && c <= 26)
        return static_cast<char>('a' + c - 1);
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    return static_cast<char>(c);
}

// Text a key produced, without the control characters some keys send along.
std::string printableText(const std::string& characters)
{
    std::string out;
    for (char ch : characters) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up pass, which keeps UTF-8 sequences whole. Tab and line feed are
        // dropped here; their keys are handled in handleEditingKey.
        if (c >= 0x20 && c != 0x7f)
            out.push_back(ch);
    }
    return out;
}

// Rich text as Qt's document holds it. A run's size is in points, which on
// this system are screen units.
QTextCharFormat charFormatFor(const TextAttributes& a, const QFont& base)
{
    QTextCharFormat format;
    QFont font = base;
    // The view's own family comes second, as the fallback when the run's family is not installed.
    if (!a.fontFamily.empty())
        font.setFamilies({QString::fromStdString(a.fontFamily), base.family()});
    // Qt takes only pixel sizes above zero, so 0.4, which rounds to 0, becomes 1. A run without a
    // size keeps the base font's.
    if (a.fontSize > 0)
        font.setPixelSize(std::max(1, int(std::lround(a.fontSize))));
    font.setBold(a.bold);
    font.setItalic(a.italic);
    font.setUnderline(a.underline);
    format.setFont(font);
    if (a.foregroundColor)
        format.setForeground(toQColor(*a.foregroundColor));
    return format;
}

// The way back from charFormatFor. What the format leaves to the view stays unset: no colour when
// the format has none, and no family when it is the base font's.
TextAttributes attributesFor(const QTextCharFormat& format, const QFont& base)
{
    TextAttributes a;
    QFont font = format.font();
    if (format.hasProperty(QTextFormat::ForegroundBrush)) {
        QColor c = format.foreground().color();
        a.foregroundColor = Color{float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF())};
    }
    a.bold = font.bold();
    a.italic = font.italic();
    a.underline = font.underline();
    // pixelSize is -1 for a font that was sized in points, and then the point size is taken.
    a.fontSize = float(font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF());
    if (font.family() != base.family())
        a.fontFamily = font.family().toStdString();
    return a;
}

// A CR LF pair and a lone CR each become one line feed, so "a\r\nb\rc" turns into "a\nb\nc". The
// second half of a pair is skipped, or it would count as another line.
std::string withUnixLineEnds(std::string s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

}

// The document with its history, selection and composition. Positions count UTF-16 units and run
// from 0 to characterCount() - 1, because Qt counts a closing paragraph separator that the caret
// cannot pass.
struct TextView::Impl {
    QTextDocument document;
    QFont font;
    // The selection's ends in the order they were made: Shift+arrow moves
    // `active` and keeps `anchor`.
    int anchor = 0;
    int active = 0;
    // The width the document was last laid out at; negative: not yet.
    mutable float laidOutWidth = -1;
    // The same text as AttributedString, made when asked for.
    mutable AttributedString storage;
    // Whatever changes the document's text or fonts has to set this, or textStorage goes on
    // answering the old contents.
    mutable bool storageStale = true;
    // Pictures of inserted rich text, by the resource name the document
    // shows them under.
    std::vector<std::shared_ptr<const TextAttachment>> attachments;

    // One undoable step: at `location`, `removed` gave way to `inserted`.
    struct Step {
        // Counted in the text as it was at the time of the edit, so steps can only be taken back
        // in reverse order.
        int location = 0;
        // Line breaks in here are the paragraph separators that selectedText gives; insertText
        // makes new blocks of them again.
        QString removed;
        QString inserted;
        // The selection before the edit, which undo restores. Redo needs no counterpart, since it
        // leaves the caret behind the inserted text.
        int anchorBefore = 0;
        int activeBefore = 0;
        EditKind kind = EditKind::Separate;
    };
    std::vector<Step> undoSteps;
    std::vector<Step> redoSteps;
    // Whether the next edit of the same kind may still join the last step.
    bool stepOpen = false;
    // Where Up and Down aim across lines of different lengths: the caret's
    // x when the vertical moving began; -1 when it has not.
    int verticalX = -1;

    // An input method's uncommitted text, shown inside the layout of the
    // block at `position` (a document position; -1: none).
    QString marked;
    int markedPosition = -1;
    // Counted from the start of `marked`, not from the start of the document.
    int markedCaret = 0;

    // For changes that are not recorded as steps: the positions in older steps would then point
    // into different text.
    void forgetHistory()
    {
        undoSteps.clear();
        redoSteps.clear();
        stepOpen = false;
    }
    // A position in the document as its block's layout counts it, the
    // uncommitted text included.
    int layoutPosition(int position, bool caret) const;

    void insertAttributed(QTextCursor& cursor, const AttributedString& text);
    AttributedString attributedContents() const;
};

// With "abc" uncommitted at position 5 and its caret at 2, position 4 stays 4 and 6 becomes 9.
// Position 5 itself becomes 7 for the caret and stays 5 otherwise.
int TextView::Impl::layoutPosition(int position, bool caret) const
{
    if (markedPosition < 0 || position < markedPosition)
        return position;
    if (position == markedPosition)
        return caret ? position + markedCaret : position;
    // The uncommitted text widens the layout of its own block only; later blocks start where the
    // document says.
    if (document.findBlock(position) != document.findBlock(markedPosition))
        return position;
    return position + int(marked.size());
}

// Runs go in one after another at the cursor, which moves on behind each insertion and so keeps
// them in order.
void TextView::Impl::insertAttributed(QTextCursor& cursor, const AttributedString& text)
{
    const std::string& all = text.string();
    for (const AttributedString::Run& run : text.runs()) {
        QTextCharFormat format = charFormatFor(run.attributes, font);
        if (run.attachment && run.attachment->image.isValid()) {
            // The name ends in the picture's index in `attachments`, from which attributedContents
            // finds the picture again. The index is therefore taken before the push, and entries
            // have to keep their places while the document shows them.
            QString name = QStringLiteral("zub-attachment:%1").arg(attachments.size());
            attachments.push_back(run.attachment);
            document.addResource(QTextDocument::ImageResource, QUrl(name), qImageForScale(run.attachment->image, Image::defaultScale()));
            QTextImageFormat image;
            image.setName(name);
            // In points, whichever representation is shown.
            image.setWidth(run.attachment->image.size().width);
            image.setHeight(run.attachment->image.size().height);
            cursor.insertImage(image);
            continue;
        }
        // A picture that cannot be shown is left out together with its run's text.
        if (run.attachment)
            continue;
        // Cut before the conversion, since a run's bounds count bytes of this string and not the
        // UTF-16 units of a QString.
        std::string piece = all.substr(run.start, run.length);
        cursor.insertText(QString::fromStdString(withUnixLineEnds(piece)), format);
    }
}

// Rebuilds the runs from the document block by block, one run for each stretch of equal format
// that Qt reports as a fragment.
AttributedString TextView::Impl::attributedContents() const
{
    AttributedString out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A line break lies between blocks and is in no fragment, so it is put back here: three
        // blocks give two breaks and none after the last.
        if (block != document.begin())
            out.appendString("\n", attributesFor(block.charFormat(), font));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat format = fragment.charFormat();
            TextAttributes attributes = attributesFor(format, font);
            if (format.isImageFormat()) {
                QString name = format.toImageFormat().name();
                bool ok = false;
                // For "zub-attachment:3" the part after the colon is 3. An image whose name does
                // not parse, or whose index is past the list, falls through and is appended as
                // text.
                std::size_t index = name.section(QLatin1Char(':'), 1).toULong(&ok);
                if (ok && index < attachments.size()) {
                    out.appendAttachment(attachments[index], attributes);
                    continue;
                }
            }
            out.appendString(fragment.text().toStdString(), attributes);
        }
    }
    return out;
}

TextView::TextView(Rect frame)
    : View(frame)
    , m_impl(std::make_unique<Impl>())
    , m_minSize(frame.size)
    , m_maxSize{unlimitedLength, unlimitedLength}
{
    ensureGuiApplication();
    // Space at the sides comes from m_padding alone, which the methods here add or subtract when
    // they pass between view and document coordinates.
    m_impl->document.setDocumentMargin(0);
    // Qt's history would record the same edits a second time; undo and redo walk the steps that
    // replaceRange keeps.
    m_impl->document.setUndoRedoEnabled(false);
    m_impl->font = QFont(defaultFontFamily);
    m_impl->font.setPixelSize(int(defaultFontPixelSize));
    m_impl->document.setDefaultFont(m_impl->font);
}

TextView::~TextView()
{
    // The run loop holds a reference of its own to the timer, whose action uses `this`. Dropping
    // our pointer alone would leave it firing into a destroyed view.
    if (m_blinkTimer)
        m_blinkTimer->invalidate();
}

// --- Text ---------------------------------------------------------------

void TextView::setString(const std::string& text)
{
    // Taken away while its position still names a block of the old text.
    clearMarkedText();
    m_impl->forgetHistory();
    m_impl->document.setPlainText(QString::fromStdString(text));
    m_impl->storageStale = true;
    // An empty document has a characterCount of 1, which makes its end 0.
    std::size_t end = m_impl->document.characterCount() - 1;
    m_impl->anchor = m_impl->active = int(end);
    m_selection = {end, 0};
    didChangeText();
}

std::string TextView::string() const
{
    // toPlainText would turn non-breaking spaces into ordinary ones. The raw text keeps them and
    // needs only its paragraph separators replaced.
    QString raw = m_impl->document.toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw.toStdString();
}

// The reference is to a cached copy. Its contents change with the first call after an edit, so a
// caller that needs the old text has to copy it.
const AttributedString& TextView::textStorage() const
{
    if (m_impl->storageStale) {
        m_impl->storage = m_impl->attributedContents();
        m_impl->storageStale = false;
    }
    return m_impl->storage;
}

void TextView::setAttributedString(const AttributedString& text)
{
    clearMarkedText();
    m_impl->forgetHistory();
    m_impl->document.clear();
    m_impl->document.setDefaultFont(m_impl->font);
    // Emptied along with the document, so that picture numbers start at 0 again and match the
    // names given out next.
    m_impl->attachments.clear();
    QTextCursor cursor(&m_impl->document);
    if (m_richText)
        m_impl->insertAttributed(cursor, text);
    else
        cursor.insertText(QString::fromStdString(withUnixLineEnds(text.string())));
    m_impl->storageStale = true;
    m_impl->anchor = m_impl->active = 0;
    m_selection = {};
    didChangeText();
}

void TextView::insertText(const std::string& text)
{
    // Going this way makes the insertion one undoable step, and one that does nothing when the
    // view is not editable.
    replaceSelection(text, EditKind::Separate);
}

void TextView::insertText(const AttributedString& text)
{
    if (!m_richText) {
        replaceSelection(text.string(), EditKind::Separate);
        return;
    }
    // Runs with attributes and pictures are not kept in the history.
    clearMarkedText();
    m_impl->forgetHistory();
    QTextCursor cursor(&m_impl->document);
    cursor.setPosition(int(m_selection.location));
    cursor.setPosition(int(m_selection.end()), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_impl->insertAttributed(cursor, text);
    m_impl->anchor = m_impl->active = cursor.position();
    m_selection = {std::size_t(cursor.position()), 0};
    m_impl->storageStale = true;
    didChangeText();
}

void TextView::setFont(const std::string& family, float pixelSize, bool bold)
{
    m_impl->font = QFont(QString::fromStdString(family));
    m_impl->font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    m_impl->font.setBold(bold);
    m_impl->document.setDefaultFont(m_impl->font);
    // A negative width equals no width that relayout can ask for, so the next call sets it anew.
    m_impl->laidOutWidth = -1;
    m_impl->storageStale = true;
    didChangeText();
}

void TextView::setTextColor(Color c)
{
    m_textColor = c;
    m_impl->storageStale = true;
    setNeedsDisplay();
}

void TextView::setBackgroundColor(Color c)
{
    m_backgroundColor = c;
    setNeedsDisplay();
}

void TextView::setDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    setNeedsDisplay();
}

// --- Layout and size ------------------------------------------------------

float TextView::layoutWidth() const
{
    // A container width that was set wins. A view that grows sideways is laid out at its greatest
    // width, so its lines wrap only there; otherwise the frame decides.
    if (m_containerWidth > 0)
        return m_containerWidth;
    if (m_horizontallyResizable)
        return m_maxSize.width;
    return frame().size.width;
}

void TextView::relayout() const
{
    // A frame 200 wide with a padding of 5 leaves 190 for the lines. It stays at 1 or more because
    // Qt reads a text width of -1 as no wrapping at all.
    float width = std::max(1.0f, layoutWidth() - 2 * m_padding);
    if (width != m_impl->laidOutWidth) {
        m_impl->document.setTextWidth(width);
        m_impl->laidOutWidth = width;
    }
}

float TextView::usedHeight() const
{
    relayout();
    return float(m_impl->document.documentLayout()->documentSize().height());
}

void TextView::sizeToFit()
{
    Size size = frame().size;
    if (m_horizontallyResizable) {
        relayout();
        // idealWidth is what the lines really use, not the width they were laid out at: 80.3 with
        // a padding of 5 on both sides gives 91, rounded up so that the text still fits.
        float natural = std::ceil(float(m_impl->document.idealWidth()) + 2 * m_padding);
        size.width = clampLength(natural, m_minSize.width, m_maxSize.width);
    }
    // The width chosen above does not alter this height, since a horizontally resizable view is
    // not laid out at its frame's width.
    if (m_verticallyResizable)
        size.height = clampLength(std::ceil(usedHeight()), m_minSize.height, m_maxSize.height);
    if (size != frame().size)
        setFrameSize(size);
}

void TextView::setFrame(Rect r)
{
    // Compared before View::setFrame replaces the old frame. A change of height alone keeps the
    // layout.
    bool widthChanged = r.size.width != frame().size.width;
    View::setFrame(r);
    if (widthChanged)
        m_impl->laidOutWidth = -1;
}

void TextView::setTextContainerWidth(float w)
{
    m_containerWidth = w;
    m_impl->laidOutWidth = -1;
    setNeedsDisplay();
}

void TextView::setLineFragmentPadding(float p)
{
    m_padding = p;
    m_impl->laidOutWidth = -1;
    setNeedsDisplay();
}

Rect TextView::caretRectForLocation(std::size_t location) const
{
    relayout();
    // A location past the end gives the caret at the end of the text.
    int pos = int(std::min<std::size_t>(location, m_impl->document.characterCount() - 1));
    QTextBlock block = m_impl->document.findBlock(pos);
    QTextLayout* layout = block.layout();
    QFontMetricsF metrics(m_impl->font);
    // A block without lines has nothing to measure, so the caret gets the height of the view's
    // font at the top left.
    if (!layout || layout->lineCount() == 0)
        return makeRect(m_padding, 0, 1, float(metrics.height()));
    // Lines count from the start of their block and include uncommitted text, which lets the caret
    // stand inside a composition.
    int inBlock = m_impl->layoutPosition(pos, true) - block.position();
    QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid())
        line = layout->lineAt(layout->lineCount() - 1);
    // A line's coordinates are relative to its block, and the layout's position places the block
    // in the document. The padding is added because drawRect shifts the text by it.
    QPointF origin = layout->position();
    float x = float(origin.x() + line.cursorToX(inBlock)) + m_padding;
    float y = float(origin.y() + line.y());
    return makeRect(std::floor(x), y, 1, float(line.height()));
}

std::size_t TextView::characterIndexForPoint(Point p) const
{
    relayout();
    // The padding comes off again, as the document knows nothing of it. FuzzyHit takes the nearest
    // character for a point beside the text.
    int hit = m_impl->document.documentLayout()->hitTest(QPointF(p.x - m_padding, p.y), Qt::FuzzyHit);
    int last = m_impl->document.characterCount() - 1;
    // A point that hits nothing counts as the start of the text when it lies at or above the top,
    // and as the end otherwise.
    if (hit < 0)
        return std::size_t(p.y <= 0 ? 0 : last);
    return std::size_t(std::clamp(hit, 0, last));
}

// --- Selection ------------------------------------------------------------

void TextView::setSelectedRange(TextRange range)
{
    // Both ends are cut to the text: {3, 10} in a text of five characters becomes {3, 2}.
    std::size_t length = m_impl->document.characterCount() - 1;
    std::size_t location = std::min(range.location, length);
    std::size_t end = std::min(range.end(), length);
    m_impl->anchor = int(location);
    m_impl->active = int(end);
    // A selection made this way ends the running step, so what is typed next is undone separately
    // from what was typed before.
    m_impl->stepOpen = false;
    m_impl->verticalX = -1;
    changeSelection({location, end - location}, false);
}

void TextView::selectAll()
{
    setSelectedRange({0, std::size_t(m_impl->document.characterCount() - 1)});
}

// Sets m_selection alone; callers bring anchor and active into line themselves. A range equal to
// the present one stops here unless notifyEvenIfSame is set, so a drag within one character does
// not call the delegate.
void TextView::changeSelection(TextRange range, bool notifyEvenIfSame)
{
    bool changed = range != m_selection;
    m_selection = range;
    if (!changed && !notifyEvenIfSame)
        return;
    setNeedsDisplay();
    restartCaretBlink();
    if (m_delegate)
        m_delegate->textViewDidChangeSelection();
}

void TextView::scrollRangeToVisible(TextRange range)
{
    // Passes over scroll views that show some other document with this view deeper inside it,
    // since the coordinates here would not be theirs.
    for (View* v = superview(); v; v = v->superview()) {
        auto* scrollView = dynamic_cast<ScrollView*>(v);
        if (!scrollView || scrollView->documentView() != this)
            continue;
        // The carets at both ends span the lines between them. Taking the lowest and highest edge
        // gives one rectangle for the range, and for an empty range just the caret's line.
        Rect first = caretRectForLocation(range.location);
        Rect last = caretRectForLocation(range.end());
        float top = std::min(first.minY(), last.minY());
        float bottom = std::max(first.maxY(), last.maxY());
        scrollView->scrollRectToVisible(makeRect(0, top, frame().size.width, bottom - top));
        return;
    }
}

// The scroll view's answer needs no conversion, because its document coordinates are this view's
// own.
Rect TextView::visibleRect() const
{
    for (View* v = superview(); v; v = v->superview()) {
        auto* scrollView = dynamic_cast<ScrollView*>(v);
        if (scrollView && scrollView->documentView() == this)
            return scrollView->documentVisibleRect();
    }
    return bounds();
}

bool TextView::isFirstResponder() const
{
    Window* w = window();
    return w && w->firstResponder() == this;
}

std::string TextView::selectedString() const
{
    QTextCursor cursor(&m_impl->document);
    cursor.setPosition(int(m_selection.location));
    cursor.setPosition(int(m_selection.end()), QTextCursor::KeepAnchor);
    QString part = cursor.selectedText();
    part.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return part.toStdString();
}

void TextView::offerPrimarySelection()
{
    // Nothing is offered for an empty selection, so a plain click does not wipe out what another
    // program has put there.
    if (m_selection.length == 0 || !Application::exists())
        return;
    Application::shared().backend().setPrimarySelectionString(selectedString());
}

// --- Editing --------------------------------------------------------------

namespace {

bool isWordCharacter(QChar c)
{
    // Combining marks belong to the word, or an accent that is its own code unit would seem to end
    // it.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.isMark();
}

// Typing goes on in the same step until a new word begins after a space or
// a punctuation mark, as in Qt's own text fields.
bool startsNewWord(const QString& typedSoFar, const QString& next)
{
    // After "hello " a "w" begins a new step, while a second space joins the old one: a word and
    // the spaces behind it are undone together.
    return !typedSoFar.isEmpty() && !next.isEmpty() && !isWordCharacter(typedSoFar.back()) && isWordCharacter(next.front());
}

}

// Records and makes an edit of the text between two document positions. It does not ask whether
// the view is editable; callers check that first. The caret ends up behind the new text.
void TextView::replaceRange(int from, int to, const std::u16string& utf16, EditKind kind)
{
    clearMarkedText();
    QString text = QString::fromStdU16String(utf16);
    QTextCursor cursor(&m_impl->document);
    // The first call sets both ends of the cursor and the second moves one of them, which leaves
    // the range selected. The insertion further down replaces that selection.
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    QString removed = cursor.selectedText();
    // An edit that changes nothing leaves no step and keeps what could be redone.
    if (removed.isEmpty() && text.isEmpty())
        return;

    auto& steps = m_impl->undoSteps;
    Impl::Step* last = steps.empty() ? nullptr : &steps.back();
    bool merged = false;
    if (last && m_impl->stepOpen && last->kind == kind) {
        // Typing joins when it goes on right behind the step's own text: a step at 4 holding "ab"
        // takes the next character at 6 and with nothing selected. A step that began by typing
        // over a selection can grow this way too, and one undo then brings the selection back.
        if (kind == EditKind::Typing && removed.isEmpty() && from == last->location + int(last->inserted.size())
            && !startsNewWord(last->inserted, text)) {
            last->inserted += text;
            merged = true;
        } else if (kind == EditKind::DeleteBackward && text.isEmpty() && to == last->location && last->inserted.isEmpty()) {
            // Backspace moves to the left: after the character at 5 went, the next deletion is 4
            // to 5. The step then starts at 4 and its removed text grows at the front.
            last->location = from;
            last->removed.prepend(removed);
            merged = true;
        } else if (kind == EditKind::DeleteForward && text.isEmpty() && from == last->location && last->inserted.isEmpty()) {
            // With Delete the caret stays put and the following characters come to it, so the
            // location holds and the removed text grows at the back.
            last->removed += removed;
            merged = true;
        }
    }
    // A step that took the edit in keeps the selection from before its first edit, so undo returns
    // to where the whole run began.
    if (!merged)
        steps.push_back({from, removed, text, m_impl->anchor, m_impl->active, kind});
    // What was undone before this edit can no longer be redone, as its positions belong to a text
    // that is now different.
    m_impl->redoSteps.clear();
    m_impl->stepOpen = kind != EditKind::Separate;
    m_impl->verticalX = -1;

    cursor.insertText(text);
    m_impl->anchor = m_impl->active = cursor.position();
    m_selection = {std::size_t(cursor.position()), 0};
    m_impl->storageStale = true;
    didChangeText();
}

void TextView::replaceSelection(const std::string& utf8, EditKind kind)
{
    if (!m_editable)
        return;
    // Unified before the step is recorded, because undo selects as many units as `inserted` holds
    // and that has to match what went into the document.
    QString text = QString::fromStdString(withUnixLineEnds(utf8));
    replaceRange(int(m_selection.location), int(m_selection.end()), text.toStdU16String(), kind);
}

bool TextView::canUndo() const { return m_editable && !m_impl->undoSteps.empty(); }

bool TextView::canRedo() const { return m_editable && !m_impl->redoSteps.empty(); }

// Takes the last step back: for "ab" replaced by "xyz" at 4 it selects 4 to 7, puts "ab" there and
// moves the step to the redo list.
void TextView::undo()
{
    if (!canUndo())
        return;
    clearMarkedText();
    Impl::Step step = std::move(m_impl->undoSteps.back());
    m_impl->undoSteps.pop_back();
    QTextCursor cursor(&m_impl->document);
    cursor.setPosition(step.location);
    cursor.setPosition(step.location + int(step.inserted.size()), QTextCursor::KeepAnchor);
    cursor.insertText(step.removed);
    m_impl->anchor = step.anchorBefore;
    m_impl->active = step.activeBefore;
    // Either end may be the lower one, while the range needs its start first: an anchor of 9 and
    // an active end of 4 give {4, 5}.
    m_selection = {std::size_t(std::min(step.anchorBefore, step.activeBefore)),
                   std::size_t(std::abs(step.activeBefore - step.anchorBefore))};
    m_impl->redoSteps.push_back(std::move(step));
    // Typing after an undo must begin a step of its own rather than join the one now on top of the
    // list.
    m_impl->stepOpen = false;
    m_impl->storageStale = true;
    didChangeText();
}

// The mirror of undo: selects as much as the step removed, inserts its new text and hands the step
// back to the undo list. For that "ab" and "xyz" at 4 it replaces 4 to 6.
void TextView::redo()
{
    if (!canRedo())
        return;
    clearMarkedText();
    Impl::Step step = std::move(m_impl->redoSteps.back());
    m_impl->redoSteps.pop_back();
    QTextCursor cursor(&m_impl->document);
    cursor.setPosition(step.location);
    cursor.setPosition(step.location + int(step.removed.size()), QTextCursor::KeepAnchor);
    cursor.insertText(step.inserted);
    m_impl->anchor = m_impl->active = cursor.position();
    m_selection = {std::size_t(cursor.position()), 0};
    m_impl->undoSteps.push_back(std::move(step));
    m_impl->stepOpen = false;
    m_impl->storageStale = true;
    didChangeText();
}

void TextView::deleteBackward()
{
    if (m_selection.length > 0) {
        deleteSelection();
        return;
    }
    if (!m_editable || m_selection.location == 0)
        return;
    QTextCursor cursor(&m_impl->document);
    cursor.setPosition(int(m_selection.location));
    // One character as the user sees it, though it may be two code units or
    // a letter with its accents.
    cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    replaceRange(cursor.selectionStart(), cursor.selectionEnd(), {}, EditKind::DeleteBackward);
}

void TextView::deleteForward()
{
    if (m_selection.length > 0) {
        deleteSelection();
        return;
    }
    // In a text of five characters the count is 6, so location 5 is the end and has nothing behind
    // it to delete.
    if (!m_editable || m_selection.location + 1 >= std::size_t(m_impl->document.characterCount()))
        return;
    QTextCursor cursor(&m_impl->document);
    cursor.setPosition(int(m_selection.location));
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    replaceRange(cursor.selectionStart(), cursor.selectionEnd(), {}, EditKind::DeleteForward);
}

void TextView::deleteWord(bool forward)
{
    if (m_selection.length > 0) {
        deleteSelection();
        return;
    }
    if (!m_editable)
        return;
    relayout();
    QTextCursor cursor(&m_impl->document);
    cursor.setPosition(int(m_selection.location));
    cursor.movePosition(forward ? QTextCursor::NextWord : QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
    // Separate, so that words deleted in a row come back one at a time. At either end of the text
    // the cursor does not move and the empty range is ignored.
    replaceRange(cursor.selectionStart(), cursor.selectionEnd(), {}, EditKind::Separate);
}

void TextView::deleteSelection()
{
    if (!m_editable || m_selection.length == 0)
        return;
    replaceRange(int(m_selection.location), int(m_selection.end()), {}, EditKind::Separate);
}

// The common end of a change to the text. Anchor, active and m_selection have to be set before the
// call, since the scrolling and the delegate use them. Resizing comes before scrolling, because
// how far the view can scroll depends on the new height. The delegate is told last, and also when
// the selection is the same as before.
void TextView::didChangeText()
{
    m_impl->verticalX = -1;
    if (m_horizontallyResizable || m_verticallyResizable)
        sizeToFit();
    setNeedsDisplay();
    scrollRangeToVisible({std::size_t(m_impl->active), 0});
    restartCaretBlink();
    if (m_delegate)
        m_delegate->textViewDidChangeSelection();
}

void TextView::moveCaret(Move move, bool extend)
{
    relayout();
    clearMarkedText();
    m_impl->stepOpen = false;
    QTextCursor cursor(&m_impl->document);
    // A new cursor gets both ends of the selection in the order they were made, so KeepAnchor
    // extends from the fixed end and MoveAnchor takes both along.
    cursor.setPosition(m_impl->anchor);
    cursor.setPosition(m_impl->active, QTextCursor::KeepAnchor);
    bool hasSelection = m_selection.length > 0;
    auto mode = extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    bool vertical = move == Move::Up || move == Move::Down || move == Move::PageUp || move == Move::PageDown;
    // The new cursor knows nothing of earlier moves, so the x to aim for is handed over before it
    // goes up or down.
    if (vertical && m_impl->verticalX >= 0)
        cursor.setVerticalMovementX(m_impl->verticalX);
    if (!extend && hasSelection && (move == Move::Left || move == Move::Right)) {
        // An arrow without Shift first collapses the selection to that side.
        cursor.setPosition(int(move == Move::Left ? m_selection.location : m_selection.end()));
    } else {
        switch (move) {
        case Move::Left: cursor.movePosition(QTextCursor::PreviousCharacter, mode); break;
        case Move::Right: cursor.movePosition(QTextCursor::NextCharacter, mode); break;
        case Move::WordLeft: cursor.movePosition(QTextCursor::PreviousWord, mode); break;
        case Move::WordRight: cursor.movePosition(QTextCursor::NextWord, mode); break;
        case Move::Up:
            // On the first line Up goes to the start of the text.
            if (!cursor.movePosition(QTextCursor::Up, mode))
                cursor.movePosition(QTextCursor::Start, mode);
            break;
        case Move::Down:
            if (!cursor.movePosition(QTextCursor::Down, mode))
                cursor.movePosition(QTextCursor::End, mode);
            break;
        case Move::PageUp:
        case Move::PageDown: {
            // A page is what shows of the text; the caret keeps its place on
            // the screen as the text moves under it.
            Rect caret = caretRectForLocation(std::size_t(m_impl->active));
            // The kept x is in document coordinates, without the padding, and the point for the
            // hit test needs the padding back.
            float x = m_impl->verticalX >= 0 ? float(m_impl->verticalX) + m_padding : caret.minX();
            float page = std::max(caret.size.height, visibleRect().size.height);
            // At least one line's height, so the key still moves the caret in a very low view.
            // From a middle of 50 with a page of 200, PageUp lands at -150 and goes to the start
            // of the text.
            float y = caret.midY() + (move == Move::PageUp ? -page : page);
            std::size_t target = y < 0 ? 0 : characterIndexForPoint({x, y});
            cursor.setPosition(int(target), mode);
            // Set after the jump, so that what is read back below is the x the paging began with
            // and not that of the line it landed on.
            cursor.setVerticalMovementX(int(x - m_padding));
            break;
        }
        case Move::LineStart: cursor.movePosition(QTextCursor::StartOfLine, mode); break;
        case Move::LineEnd: cursor.movePosition(QTextCursor::EndOfLine, mode); break;
        case Move::DocumentStart: cursor.movePosition(QTextCursor::Start, mode); break;
        case Move::DocumentEnd: cursor.movePosition(QTextCursor::End, mode); break;
        }
    }
    m_impl->anchor = cursor.anchor();
    m_impl->active = cursor.position();
    // A move sideways drops the aim, and the next vertical one starts from the caret's new place.
    m_impl->verticalX = vertical ? cursor.verticalMovementX() : -1;
    std::size_t from = std::size_t(std::min(cursor.anchor(), cursor.position()));
    std::size_t to = std::size_t(std::max(cursor.anchor(), cursor.position()));
    changeSelection({from, to - from}, false);
    scrollRangeToVisible({std::size_t(m_impl->active), 0});
    // Without Shift the move leaves no selection to offer.
    if (extend)
        offerPrimarySelection();
}

void TextView::copy()
{
    if (m_selection.length == 0 || !Application::exists())
        return;
    Application::shared().backend().setClipboardString(selectedString());
}

void TextView::cut()
{
    if (!m_editable || m_selection.length == 0 || !Application::exists())
        return;
    // The copy comes first, while the selection still exists. The conditions are checked before
    // both calls, so nothing is deleted without an application to take the copy.
    copy();
    deleteSelection();
}

void TextView::paste()
{
    if (!m_editable || !Application::exists())
        return;
    std::string text = Application::shared().backend().clipboardString();
    // An empty clipboard leaves the selection alone instead of deleting it.
    if (!text.empty())
        replaceSelection(text, EditKind::Separate);
}

bool TextView::handleCommandKey(const Event& event)
{
    bool shift = event.modifierFlags & shiftKey;
    switch (commandLetter(event.characters)) {
    case 'a':
        selectAll();
        offerPrimarySelection();
        break;
    case 'c': copy(); break;
    case 'x': cut(); break;
    case 'v': paste(); break;
    case 'z': shift ? redo() : undo(); break;
    case 'y': redo(); break;
    default: break;
    }
    // Other command combinations are shortcuts of somebody else, never text.
    return true;
}

// Answers whether the key was dealt with as an editing key. keyDown asks here before it looks at
// command letters, so Ctrl with an arrow or Backspace gets its word-wise meaning here.
bool TextView::handleEditingKey(const Event& event)
{
    bool shift = event.modifierFlags & shiftKey;
    bool command = isCommandModifier(event.modifierFlags);
    bool lineBreakChord = event.modifierFlags & (shiftKey | controlKey | optionKey);
    switch (Key(event.keyCode)) {
    case Key::Return:
    case Key::Enter:
        // In a field editor a plain Return ends the editing, and with Shift, Ctrl or Option it
        // breaks the line. Elsewhere Return breaks the line in both cases.
        if (!m_fieldEditor || lineBreakChord) {
            replaceSelection("\n", EditKind::Typing);
            return true;
        }
        [[fallthrough]];
    case Key::Tab:
        if (m_fieldEditor) {
            // The delegate may hide our window or give us new text: touch
            // nothing after telling it.
            if (m_delegate)
                m_delegate->textDidEndEditing();
        } else {
            replaceSelection("\t", EditKind::Typing);
        }
        return true;
    case Key::Escape:
        // Taken even when there is nobody to tell, so Escape does not go on to the text handling
        // in keyDown.
        if (m_fieldEditor && m_delegate)
            m_delegate->textDidCancelEditing();
        return true;
    case Key::Backspace: command ? deleteWord(false) : deleteBackward(); return true;
    case Key::Delete: command ? deleteWord(true) : deleteForward(); return true;
    case Key::Left: moveCaret(command ? Move::WordLeft : Move::Left, shift); return true;
    case Key::Right: moveCaret(command ? Move::WordRight : Move::Right, shift); return true;
    case Key::Up: moveCaret(command ? Move::DocumentStart : Move::Up, shift); return true;
    case Key::Down: moveCaret(command ? Move::DocumentEnd : Move::Down, shift); return true;
    case Key::Home: moveCaret(command ? Move::DocumentStart : Move::LineStart, shift); return true;
    case Key::End: moveCaret(command ? Move::DocumentEnd : Move::LineEnd, shift); return true;
    case Key::PageUp: moveCaret(Move::PageUp, shift); return true;
    case Key::PageDown: moveCaret(Move::PageDown, shift); return true;
    case Key::None: return false;
    }
    return false;
}

// Takes a composition in progress, text committed by an input method, and plain keys. For plain
// keys the order matters: editing keys, then command keys, then text, or the letter of a Ctrl
// combination would be typed.
void TextView::keyDown(const Event& event)
{
    if (event.type == EventType::MarkedText) {
        setMarkedText(event);
        return;
    }
    if (event.type == EventType::TextInput) {
        // The commit ends the composition, and its text goes in as typing at the same place.
        clearMarkedText();
        if (!event.characters.empty())
            replaceSelection(event.characters, EditKind::Typing);
        return;
    }
    if (handleEditingKey(event))
        return;
    if (isCommandModifier(event.modifierFlags)) {
        handleCommandKey(event);
        return;
    }
    std::string text = printableText(event.characters);
    if (!text.empty())
        replaceSelection(text, EditKind::Typing);
}

// --- Input methods ----------------------------------------------------------

std::string TextView::markedText() const
{
    return m_impl->marked.toStdString();
}

void TextView::clearMarkedText()
{
    // Callers may come here whether or not something is being composed; without a composition it
    // ends at once.
    if (m_impl->markedPosition < 0)
        return;
    // Looked up before the position is reset, as the layout to be cleaned belongs to this block.
    QTextBlock block = m_impl->document.findBlock(m_impl->markedPosition);
    m_impl->marked.clear();
    m_impl->markedPosition = -1;
    m_impl->markedCaret = 0;
    if (QTextLayout* layout = block.isValid() ? block.layout() : nullptr) {
        layout->setPreeditArea(-1, QString());
        layout->clearFormats();
        // The document itself has not changed and so does not lay the block out again unless told
        // to.
        m_impl->document.markContentsDirty(block.position(), block.length());
    }
    setNeedsDisplay();
}

// An event carries the whole composition, so the old one is removed and the new one put in its
// place. It reaches neither string() nor the history. A selection it replaces is deleted as a
// Typing step that stays open, so the committed text can join it and one undo takes back both.
void TextView::setMarkedText(const Event& event)
{
    if (!m_editable)
        return;
    QString text = QString::fromStdString(event.characters);
    bool hadText = m_impl->markedPosition >= 0;
    clearMarkedText();
    if (text.isEmpty()) {
        // The composition was emptied: its space closes up, and size, scrolling and caret have to
        // follow.
        if (hadText)
            didChangeText();
        return;
    }
    // Composing replaces the selection, as typing does.
    if (m_selection.length > 0)
        replaceRange(int(m_selection.location), int(m_selection.end()), {}, EditKind::Typing);
    // Read after the replacement above, which has moved the caret.
    int position = int(m_selection.location);
    QTextBlock block = m_impl->document.findBlock(position);
    QTextLayout* layout = block.layout();
    if (!layout)
        return;
    int inBlock = position - block.position();
    QList<QTextLayout::FormatRange> formats;
    for (const MarkedTextSegment& segment : event.markedSegments) {
        QTextLayout::FormatRange range;
        range.start = inBlock + int(std::min<std::size_t>(segment.location, text.size()));
        // Segments are cut to the text: location 3 and length 10 in a text of five units give a
        // length of 2. One that starts past the end gets length 0 and is left out.
        range.length = int(std::min<std::size_t>(segment.length, text.size() - std::min<std::size_t>(segment.location, text.size())));
        range.format.setFontUnderline(true);
        if (segment.style == MarkedTextSegment::Style::Highlight)
            range.format.setBackground(selectionColor);
        if (range.length > 0)
            formats.append(range);
    }
    layout->setPreeditArea(inBlock, text);
    layout->setFormats(formats);
    m_impl->marked = text;
    m_impl->markedPosition = position;
    m_impl->markedCaret = int(std::min<std::size_t>(event.markedCaret, text.size()));
    m_impl->document.markContentsDirty(block.position(), block.length());
    // No stored text has changed, but the block may be wider or wrap differently, so the view is
    // sized, scrolled and redrawn as after an edit.
    didChangeText();
}

void TextView::reportCaretRect()
{
    Window* w = window();
    if (!w || !isFirstResponder())
        return;
    Rect caret = caretRectForLocation(std::size_t(m_impl->active));
    // Flipped: the caret's top is its smaller y. The window wants its own
    // coordinates, y upwards.
    Point topLeft = convertPointToWindow(caret.origin);
    Point bottomLeft = convertPointToWindow({caret.minX(), caret.maxY()});
    // Which converted corner is lower depends on the direction of y. The smaller y and the
    // absolute difference give a proper rectangle in either case.
    w->setTextInputRect(makeRect(topLeft.x, std::min(topLeft.y, bottomLeft.y), caret.size.width,
                                 std::abs(topLeft.y - bottomLeft.y)));
}

// --- Caret ------------------------------------------------------------------

bool TextView::caretIsLive() const
{
    Window* w = window();
    return w && w->isVisible() && w->isKeyWindow() && isFirstResponder() && m_editable && m_selection.length == 0;
}

void TextView::restartCaretBlink()
{
    // Every edit and move shows the caret at once and starts its cycle anew.
    m_caretOn = true;
    double flash = Application::exists() && caretIsLive() ? Application::shared().backend().caretFlashTime() : 0;
    // No live caret and a desktop without blinking both end up here: the timer goes and the caret
    // stays switched on.
    if (flash <= 0) {
        if (m_blinkTimer) {
            m_blinkTimer->invalidate();
            m_blinkTimer.reset();
        }
        return;
    }
    // The run loop would keep the old timer going if only the pointer were replaced, and the two
    // would toggle the caret against each other.
    if (m_blinkTimer)
        m_blinkTimer->invalidate();
    // The flash time is a whole cycle, on and off, so 1.0 toggles every 0.5 seconds. The timer
    // belongs to the default mode and rests while a drag tracks events.
    m_blinkTimer = Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
        flash / 2, [this] { blinkCaret(); }, true);
}

void TextView::blinkCaret()
{
    // Catches a caret that stopped being live without an edit or a move, such as in a window that
    // was hidden. The timer may be dropped from inside its own action, since the run loop holds a
    // reference while it fires.
    if (!caretIsLive()) {
        restartCaretBlink();
        return;
    }
    m_caretOn = !m_caretOn;
    setNeedsDisplay();
}

void TextView::keyFocusChanged()
{
    restartCaretBlink();
    setNeedsDisplay();
    reportCaretRect();
}

// --- Mouse ----------------------------------------------------------------

void TextView::mouseDown(const Event& event)
{
    if (!m_selectable)
        return;
    if (Window* w = window())
        w->makeFirstResponder(this);
    clearMarkedText();
    m_impl->stepOpen = false;
    m_impl->verticalX = -1;
    // The point is looked up after the composition has gone, because uncommitted text shifts the
    // characters behind it.
    std::size_t index = characterIndexForPoint(convertPointFromWindow(event.locationInWindow));
    if (event.clickCount >= 2) {
        relayout();
        QTextCursor cursor(&m_impl->document);
        cursor.setPosition(int(index));
        if (event.clickCount == 2) {
            cursor.select(QTextCursor::WordUnderCursor);
        } else {
            // The third click takes the whole line, up to its line break.
            cursor.movePosition(QTextCursor::StartOfBlock);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        }
        // Goes through the public setter, which makes the start of the word or line the anchor for
        // a later Shift+click.
        setSelectedRange({std::size_t(cursor.selectionStart()), std::size_t(cursor.selectionEnd() - cursor.selectionStart())});
        offerPrimarySelection();
        return;
    }
    // A click with Shift keeps the old anchor: with the anchor at 3, a click at 10 selects {3, 7}.
    // Without Shift both ends are the same and the selection is empty.
    std::size_t anchor = (event.modifierFlags & shiftKey) ? std::size_t(m_impl->anchor) : index;
    std::size_t from = std::min(anchor, index);
    std::size_t to = std::max(anchor, index);
    m_impl->anchor = int(anchor);
    m_impl->active = int(index);
    changeSelection({from, to - from}, false);
    trackSelection(anchor);
    // trackSelection returns when the drag is over, so the selection is offered once and in its
    // final extent.
    offerPrimarySelection();
}

// Runs its own event loop until the release or the deadline. The anchor stays where the press put
// it and the active end follows the pointer, so the range may turn around as the pointer crosses
// the anchor.
void TextView::trackSelection(std::size_t anchor)
{
    if (!Application::exists())
        return;
    Application& app = Application::shared();
    EventMask mask = eventMaskFromType(EventType::LeftMouseDragged) | eventMaskFromType(EventType::LeftMouseUp);
    Date deadline = app.mainRunLoop().now() + selectionTrackingSeconds;
    while (auto next = app.nextEventMatchingMaskUntilDateInModeDequeue(mask, deadline, RunLoopMode::EventTracking, true)) {
        std::size_t index = characterIndexForPoint(convertPointFromWindow(next->locationInWindow));
        std::size_t from = std::min(anchor, index);
        std::size_t to = std::max(anchor, index);
        m_impl->anchor = int(anchor);
        m_impl->active = int(index);
        changeSelection({from, to - from}, false);
        // Follows the pointer past the visible edge; the next event is then looked up in the
        // scrolled text.
        scrollRangeToVisible({index, 0});
        if (next->type == EventType::LeftMouseUp)
            break;
    }
}

void TextView::otherMouseDown(const Event& event)
{
    if (event.buttonNumber != middleButton || !m_editable || !Application::exists())
        return;
    if (Window* w = window())
        w->makeFirstResponder(this);
    clearMarkedText();
    std::string text = Application::shared().backend().primarySelectionString();
    // Nothing to paste: the caret and the selection stay as they were.
    if (text.empty())
        return;
    std::size_t index = characterIndexForPoint(convertPointFromWindow(event.locationInWindow));
    // The selection collapses to the click first, so the paste is inserted there instead of
    // replacing what was selected. The range is set directly, as didChangeText tells the delegate
    // after the insertion.
    m_impl->anchor = m_impl->active = int(index);
    m_selection = {index, 0};
    replaceSelection(text, EditKind::Separate);
}

Menu* TextView::menuForEvent(const Event&)
{
    if (!m_selectable)
        return nullptr;
    // Built on first use and kept; the items' state is worked out again on each call. The actions
    // use `this`, which holds because the view owns the menu.
    if (!m_contextMenu) {
        m_contextMenu = std::make_unique<Menu>();
        auto add = [this](const char* title, ContextMenuTag tag, const char* keys, void (TextView::*command)()) {
            auto item = std::make_unique<MenuItem>(title, [this, command](MenuItem&) { (this->*command)(); }, keys);
            item->setTag(tag);
            m_contextMenu->addItem(std::move(item));
        };
        add("Undo", UndoTag, "Ctrl+Z", &TextView::undo);
        add("Redo", RedoTag, "Ctrl+Shift+Z", &TextView::redo);
        m_contextMenu->addItem(MenuItem::separatorItem());
        add("Cut", CutTag, "Ctrl+X", &TextView::cut);
        add("Copy", CopyTag, "Ctrl+C", &TextView::copy);
        add("Paste", PasteTag, "Ctrl+V", &TextView::paste);
        add("Delete", DeleteTag, "", &TextView::deleteSelection);
        m_contextMenu->addItem(MenuItem::separatorItem());
        add("Select All", SelectAllTag, "Ctrl+A", &TextView::selectAll);
    }
    bool selected = m_selection.length > 0;
    bool canPaste = m_editable && Application::exists() && !Application::shared().backend().clipboardString().empty();
    // Select All is offered while something is left to select: five characters give a count of 6,
    // so a length of 4 enables it and 5 does not. In an empty text 0 + 1 is not below 1, and it is
    // disabled.
    const std::pair<ContextMenuTag, bool> states[] = {
        {UndoTag, canUndo()},
        {RedoTag, canRedo()},
        {CutTag, selected && m_editable},
        {CopyTag, selected},
        {PasteTag, canPaste},
        {DeleteTag, selected && m_editable},
        {SelectAllTag, m_selection.length + 1 < std::size_t(m_impl->document.characterCount())},
    };
    // A tag listed above needs an item added under it, since the result of itemWithTag is used
    // directly.
    for (const auto& [tag, enabled] : states)
        m_contextMenu->itemWithTag(tag)->setEnabled(enabled);
    return m_contextMenu.get();
}

// --- Drawing --------------------------------------------------------------

void TextView::drawRect(Rect)
{
    GraphicsContext* context = GraphicsContext::currentContext();
    QPainter* painter = context ? qPainterOf(*context) : nullptr;
    if (!painter)
        return;
    relayout();
    Rect bounds = this->bounds();
    context->saveGraphicsState();
    // Text runs downwards from the top-left whatever coordinates the caller
    // draws us in.
    if (!context->isFlipped()) {
        // Moves the origin to the top edge and turns y around: in a view 100 high, y = 10 lands at
        // 90 of the context.
        context->translate(0, bounds.size.height);
        context->scale(1, -1);
    }
    if (m_drawsBackground)
        context->fillRect(bounds, m_backgroundColor);

    bool active = isFirstResponder();
    QAbstractTextDocumentLayout::PaintContext paint;
    paint.palette.setColor(QPalette::Text, toQColor(m_textColor));
    // Keeps Qt from drawing a caret; the one below follows the blinking and the text colour.
    paint.cursorPosition = -1;
    // Only what shows is drawn: a long text would otherwise be painted whole
    // for every key.
    Rect shown = visibleRect();
    // The painter is shifted right by the padding before it draws, so the clip goes left by the
    // same amount: with a padding of 5, x = 0 becomes -5.
    paint.clip = QRectF(shown.origin.x - m_padding, shown.origin.y, shown.size.width, shown.size.height);
    if (active && m_selection.length > 0) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(&m_impl->document);
        selection.cursor.setPosition(int(m_selection.location));
        selection.cursor.setPosition(int(m_selection.end()), QTextCursor::KeepAnchor);
        selection.format.setBackground(selectionColor);
        paint.selections.append(selection);
    }
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->translate(m_padding, 0);
    m_impl->document.documentLayout()->draw(painter, paint);
    painter->restore();

    // Drawn after the painter's shift is undone, because the caret's rectangle already includes
    // the padding.
    if (active && m_editable && m_selection.length == 0 && m_caretOn)
        context->fillRect(caretRectForLocation(m_selection.location), m_textColor);
    context->restoreGraphicsState();
    // Edits, caret moves and changes of size lead to a redraw, so the window hears of the caret's
    // new place from here.
    reportCaretRect();
}

}
