// What the commands of a later launch do to the running system.

#include "../bodies/BodiesFixture.h"

#include "CommandHandler.h"
#include "HeadView.h"
#include "TextInputWindow.h"

#include "platform/FileCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>

namespace {

using Kind = platform::CommandRequest::Kind;

// Commands go straight to the handler on the fixture's controller, with no socket between. Each
// test then decides when the clock, and with it timers and falling notes, moves on.
class CommandHandlerTest : public BodiesFixture {
protected:
    // Leaving the text out and passing an empty one are different requests: nullopt asks for the
    // editor, while a string is the note's content.
    platform::CommandReply perform(Kind kind, std::optional<std::string> text = std::nullopt)
    {
        return CommandHandler::perform(controller, {kind, std::move(text)});
    }

    std::string savedOnDisk(std::size_t record)
    {
        platform::UserDefaults reread(defaults().filePath());
        const platform::Value* docs = reread.objectForKey("SavedDocuments");
        if (!docs || !docs->asList() || record >= docs->asList()->size())
            return "<none>";
        const platform::Value& content = docs->asList()->at(record).asDictionary()->at("content");
        return content.asString() ? *content.asString() : "<none>";
    }
};

TEST_F(CommandHandlerTest, ANoteWithATextIsMadeAsFromTheHeadAndSavedAtOnce)
{
    launch();
    const platform::Rect headBefore = head()->frame();
    EXPECT_TRUE(perform(Kind::NewNote, "Buy milk\nand bread").ok);
    ASSERT_EQ(controller.zubArray().size(), 2u);
    ZubWindow* note = body(1);
    EXPECT_EQ(note->field()->string(), "Buy milk\nand bread");
    EXPECT_EQ(savedOnDisk(0), "Buy milk\nand bread") << "on disk before anything else runs";
    EXPECT_EQ(note->child(), head()) << "slipped in under the head, as add: does";
    EXPECT_GT(note->frame().size.height, 40) << "two lines: the note grew to fit them";
    EXPECT_FALSE(controller.inputWindow()->isVisible());

    backend().runUntilIdle();
    EXPECT_EQ(note->frame().origin.y, headBefore.origin.y) << "it fell into the head's place";
    EXPECT_EQ(head()->frame().origin.y, note->frame().maxY());
    // One second is well past the editor's delay, so a timer started by mistake would have fired
    // by now.
    backend().runFor(1);
    EXPECT_EQ(controller.inputTarget(), nullptr) << "no editor opens on a note that has its text";
}

TEST_F(CommandHandlerTest, ANoteWithoutATextOpensTheEditorAsAClickOnTheHeadDoes)
{
    launch();
    EXPECT_TRUE(perform(Kind::NewNote).ok);
    ASSERT_EQ(controller.zubArray().size(), 2u);
    // The two runs bracket the delay: the first stops 0.05 s short of it, the second ends 0.05 s
    // beyond.
    backend().runFor(HeadView::editDelay - 0.05);
    EXPECT_EQ(controller.inputTarget(), nullptr) << "not before the note has dropped out";
    backend().runFor(0.1);
    EXPECT_EQ(controller.inputTarget(), body(1));
    EXPECT_TRUE(controller.inputWindow()->isVisible());
    type("typed");
    key(platform::Key::Return);
    EXPECT_EQ(savedOnDisk(0), "typed");
}

TEST_F(CommandHandlerTest, ANewNoteEndsTheEditingUnderWayWithoutLosingItsText)
{
    launch();
    ZubWindow* first = restingBody();
    first->doubleClick();
    type("half done");
    ASSERT_EQ(controller.inputTarget(), first);

    perform(Kind::NewNote);
    // Checked before the clock moves, so the command itself must have ended the editing and saved
    // the text.
    EXPECT_EQ(first->field()->string(), "half done");
    EXPECT_EQ(savedOnDisk(0), "half done");
    backend().runFor(0.5);
    EXPECT_EQ(controller.inputTarget(), body(2)) << "the editor moves on to the new note";

    perform(Kind::NewNote, "third");
    EXPECT_EQ(savedOnDisk(1), "") << "the note being typed into keeps what it had";
    EXPECT_EQ(savedOnDisk(2), "third");
}

TEST_F(CommandHandlerTest, ActivationBringsTheNotesForwardInListOrder)
{
    launch();
    restingBody();
    restingBody();
    // Something else raised the head since.
    head()->orderFront();
    EXPECT_TRUE(perform(Kind::Activate).ok);
    std::vector<int> order = backend().windowNumbersFrontToBack();
    // Position counted from the front, so a smaller number means nearer to the viewer.
    auto at = [&](const ZubWindow* w) { return std::find(order.begin(), order.end(), w->windowNumber()) - order.begin(); };
    // The notes are raised one after another in list order, which leaves the last one on top:
    // body(2), body(1), then the head.
    EXPECT_LT(at(body(2)), at(body(1)));
    EXPECT_LT(at(body(1)), at(head()));
}

TEST_F(CommandHandlerTest, ANewNoteFromTheCommandLineBringsTheNotesInFrontOfTheProgramItCameFrom)
{
    launch();
    restingBody();
    const int terminal = backend().addForeignWindow(platform::makeRect(0, 0, 1440, 900));
    backend().activateForeignWindow(terminal);
    // Without the foreign window really in front first, the comparisons below would prove nothing
    // about the command.
    ASSERT_EQ(backend().windowNumbersFrontToBack().front(), terminal);
    EXPECT_TRUE(perform(Kind::NewNote, "from the shell").ok);
    std::vector<int> order = backend().windowNumbersFrontToBack();
    auto at = [&](const ZubWindow* w) { return std::find(order.begin(), order.end(), w->windowNumber()) - order.begin(); };
    const auto behind = std::find(order.begin(), order.end(), terminal) - order.begin();
    // The older note and the head must come forward too, not just the note the command made.
    for (const ZubWindow* w : {head(), body(1), body(2)})
        EXPECT_LT(at(w), behind) << w->title();
}

TEST_F(CommandHandlerTest, QuitEndsTheApplicationAsTheMenuDoesSavingFirst)
{
    useSound(false);
    bool launched = false;
    // run() does not return until the application ends, so the commands are put into a one-shot
    // timer beforehand and act from inside the running loop.
    platform::Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
        0.5, [&] {
            launched = true;
            perform(Kind::NewNote, "kept");
            controller.zubArray().back()->doubleClick();
            // Typing replaces "kept", which the first command had already saved. No Return
            // follows, so it is left to Quit to end the editing and save the new text.
            type("retyped");
            EXPECT_TRUE(perform(Kind::Quit).ok);
        },
        false);
    m_app->run();
    EXPECT_TRUE(launched);
    EXPECT_FALSE(m_app->isRunning());
    EXPECT_EQ(savedOnDisk(0), "retyped") << "the text being typed is saved too";
}

TEST_F(CommandHandlerTest, AQuitThatCannotSaveQuitsAndSaysSo)
{
    // Rescue copies, should one be written, stay with the test.
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    // The value is copied because setenv may invalidate the pointer getenv gave. An unset variable
    // stays nullopt, so that it can be unset again at the end instead of being left empty.
    const std::optional<std::string> previousStateHome = stateHome ? std::optional<std::string>(stateHome) : std::nullopt;
    ::setenv("XDG_STATE_HOME", (m_dir / "state").c_str(), 1);
    launch();
    perform(Kind::NewNote, "unsaved");
    // Starts from the real calls and replaces open alone. Opens that may create a file fail with
    // EACCES, the source of "Permission denied" in the reply; other opens go through.
    platform::FileCalls readOnly = platform::FileCalls::system();
    readOnly.open = [](const char* path, int flags, mode_t mode) {
        if (flags & O_CREAT) {
            errno = EACCES;
            return -1;
        }
        return ::open(path, flags, mode);
    };
    // Put in place only after the note was made, so that its own save succeeds and the one at
    // quitting fails.
    platform::setFileCallsForTesting(readOnly);
    controller.zubArray().back()->doubleClick();
    type("retyped");
    const platform::CommandReply reply = perform(Kind::Quit);
    platform::resetFileCallsForTesting();
    EXPECT_FALSE(reply.ok);
    EXPECT_NE(reply.message.find("cannot save"), std::string::npos) << reply.message;
    EXPECT_NE(reply.message.find("Permission denied"), std::string::npos) << "the reason: " << reply.message;
    m_app->run();
    EXPECT_FALSE(m_app->isRunning()) << "it quits all the same";
    if (previousStateHome)
        ::setenv("XDG_STATE_HOME", previousStateHome->c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

}
