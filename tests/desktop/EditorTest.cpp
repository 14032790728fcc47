// The text editor on a real X server: the PRIMARY selection shared with
// other programs, the middle button, the triple click, its context menu and
// Qt's input-method events.

#include "DesktopTestSupport.h"

#include "platform/TextView.h"
#include "platform/Window.h"
#include "platform/desktop/DesktopBackend.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QTextCharFormat>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

using namespace platform;
using desktoptest::runAndSettle;
using desktoptest::settle;

namespace {

class EditorWindow : public Window {
public:
    using Window::Window;
    // Lets makeKeyAndOrderFront give this window the keyboard, whatever the base class would
    // answer.
    bool canBecomeKeyWindow() override { return true; }
};

// What another program reads from the PRIMARY selection. It runs beside
// the loop, which has to answer its request.
std::string primaryAsReadElsewhere(Application& app)
{
    // The process id keeps test processes running side by side from sharing a file.
    const std::string file = "/tmp/zub-primary-" + std::to_string(::getpid());
    std::remove(file.c_str());
    // The trailing & is essential: if system waited for xclip, this process could not run the loop
    // that answers xclip's request. Renaming after the write means that once the file exists,
    // xclip has finished with it. The mv also runs when the timeout ends xclip.
    std::system(("(timeout 5 xclip -o -selection primary > " + file + ".part; mv " + file + ".part " + file + ") &").c_str());
    // Each settle sleeps at least 60 ms, so this waits 30 seconds or more before giving up, well
    // past xclip's 5. If the file never appears, the result is an empty string.
    for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
        settle(app);
    std::ifstream in(file);
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    return out;
}

class DesktopEditor : public ::testing::Test {
protected:
    DesktopEditor()
        : app([] {
            int argc = 0;
            return createDesktopBackend(argc, nullptr);
        }())
    {
        main = app.screens().at(0).frame;
        // Y grows upwards here, so the window's bottom edge is 300 below the top of the screen and
        // its top edge 240 below.
        window = std::make_unique<EditorWindow>(makeRect(200, main.maxY() - 300, 172, 60));
        auto editor = std::make_unique<TextView>(makeRect(0, 0, 172, 60));
        // Taken before the move below, which hands the editor to the window; the raw pointer is
        // good only as long as the window keeps that view.
        text = editor.get();
        text->setMinSize({172, 60});
        text->setMaxSize({172, 60});
        text->setRichText(false);
        text->setFieldEditor(true);
        window->setContentView(std::move(editor));
        window->makeKeyAndOrderFront();
        window->makeFirstResponder(text);
        window->display();
        settle(app);
    }

    // The X position of a point of the editor (flipped, from its top-left).
    std::string xPosition(Point inView) const
    {
        // For the point {50, 8}, the view's flip gives {50, 52} in the 60 high window. Adding the
        // frame's origin and turning Y over for X, which counts down from the top, gives 250 and
        // 300 - 52 = 248.
        Point w = text->convertPointToWindow(inView);
        Rect f = window->frame();
        return std::to_string(int(f.minX() + w.x)) + " " + std::to_string(int(main.maxY() - (f.minY() + w.y)));
    }

    void xdotool(const std::string& arguments)
    {
        std::string command = "xdotool " + arguments;
        // The string goes through the shell, so its quoting rules apply to the arguments. With the
        // rounds below, the effects get six settles, at least 360 ms.
        runAndSettle(app, command.c_str());
        for (int i = 0; i < 5; ++i)
            settle(app);
    }

    // Qt finds the widget by its native window id, and gives null if no widget of this process has
    // it.
    QWidget* widget() const { return QWidget::find(WId(desktoptest::xWindowOf(*window))); }

    // Declared before the window so that it is destroyed after it.
    Application app;
    Rect main;
    std::unique_ptr<EditorWindow> window;
    TextView* text = nullptr;
};

TEST_F(DesktopEditor, SelectingSetsPrimaryForOtherProgramsAndTheMiddleButtonPastesTheirs)
{
    text->setString("hello big world");
    text->setSelectedRange({0, 0});
    window->display();
    settle(app);
    // A double click on "big" (about 45 units in).
    xdotool("mousemove " + xPosition({50, 8}) + " click --repeat 2 --delay 80 1");
    // "hello " takes positions 0 to 5, so "big" starts at 6 and is 3 long.
    EXPECT_EQ(text->selectedRange(), (TextRange{6, 3}));
    EXPECT_EQ(primaryAsReadElsewhere(app), "big") << "another program reads our PRIMARY";
    EXPECT_EQ(app.backend().primarySelectionString(), "big");

    // Three clicks take the line.
    xdotool("mousemove " + xPosition({50, 8}) + " click --repeat 3 --delay 80 1");
    EXPECT_EQ(text->selectedRange(), (TextRange{0, 15}));

    // Another program's selection, pasted where the middle button goes down.
    std::system("printf 'from afar ' | timeout 10 xclip -quiet -selection primary -i >/dev/null 2>&1 &");
    // xclip was started in the background and may take the selection only after system has
    // returned, so its text is polled for, for 3 seconds or more.
    for (int i = 0; i < 50 && app.backend().primarySelectionString() != "from afar "; ++i)
        settle(app);
    ASSERT_EQ(app.backend().primarySelectionString(), "from afar ");
    xdotool("mousemove " + xPosition({2, 8}) + " click 2");
    // The click near the left edge puts the text at 0, and the line selected by the triple click
    // is not replaced. The ten characters of "from afar " leave the caret at 10.
    EXPECT_EQ(text->string(), "from afar hello big world");
    EXPECT_EQ(text->selectedRange(), (TextRange{10, 0}));
}

TEST_F(DesktopEditor, TheContextMenuActsOnTheEditorAndLeavesItTheKeyboard)
{
    text->setString("note");
    text->setSelectedRange({4, 0});
    window->display();
    settle(app);
    xdotool("mousemove " + xPosition({20, 8}) + " click 3");
    // Null when no popup is open or when it is not a QMenu.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << "a right click opens the menu";
    std::vector<std::string> titles;
    std::vector<bool> enabled;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // Qt menu texts may carry a shortcut after a tab; only the part before it is the title.
        titles.push_back(action->text().section(QLatin1Char('\t'), 0, 0).toStdString());
        enabled.push_back(action->isEnabled());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"}));
    EXPECT_EQ(enabled.back(), true) << "Select All";
    EXPECT_EQ(enabled[0], false) << "nothing to undo yet";

    // The last item, chosen from the keyboard.
    xdotool("key Up Return");
    // From a freshly opened menu, Up wraps round to the last item, Select All, which changes the
    // bare caret at 4 into a selection of all four letters.
    EXPECT_EQ(text->selectedRange(), (TextRange{0, 4}));
    EXPECT_TRUE(window->isKeyWindow()) << "the menu gave the keyboard back";
    xdotool("type x");
    // The typed letter replaces the whole selection, which shows that the keys reach the editor
    // again and that the selection is real.
    EXPECT_EQ(text->string(), "x");
}

TEST_F(DesktopEditor, InputMethodTextIsComposedAtTheCaretAndTheCaretIsReported)
{
    text->setString("ab");
    text->setSelectedRange({1, 0});
    window->display();
    settle(app);
    QWidget* target = widget();
    ASSERT_TRUE(target);
    // The caret between "a" and "b", kept to compare with its place while composing.
    const QRect before = target->inputMethodQuery(Qt::ImCursorRectangle).toRect();

    QTextCharFormat underline;
    underline.setFontUnderline(true);
    QTextCharFormat converting;
    converting.setBackground(Qt::blue);
    // Positions count within the composed text: the first two characters are underlined, the third
    // has a blue background, and the caret stands after all three. Its length of 1 makes it
    // visible.
    QList<QInputMethodEvent::Attribute> attributes{
        {QInputMethodEvent::TextFormat, 0, 2, underline},
        {QInputMethodEvent::TextFormat, 2, 1, converting},
        {QInputMethodEvent::Cursor, 3, 1, QVariant()},
    };
    QInputMethodEvent composing(QStringLiteral("にほん"), attributes);
    QCoreApplication::sendEvent(target, &composing);
    settle(app);
    // Composed text is kept apart from the string until it is committed.
    EXPECT_EQ(text->string(), "ab");
    EXPECT_EQ(text->markedText(), "にほん");
    const QRect during = target->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_GT(during.x(), before.x() + 20) << "the candidate window follows the caret";
    EXPECT_EQ(during.y(), before.y());
    EXPECT_GE(during.height(), 10);

    // Built without composed text, so the one event both inserts the commit string and ends the
    // composition.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本"));
    QCoreApplication::sendEvent(target, &commit);
    settle(app);
    EXPECT_EQ(text->string(), "a日本b");
    EXPECT_EQ(text->markedText(), "");
    // Counted in characters, not UTF-8 bytes: one for "a" and two for the committed text put the
    // caret at 3.
    EXPECT_EQ(text->selectedRange(), (TextRange{3, 0}));
}

}
