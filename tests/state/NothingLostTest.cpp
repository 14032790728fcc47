// Nothing the user made is lost: changes reach the disk within a second, a
// disk that fails is told and retried, a quit on such a disk leaves a rescue
// copy, and flung notes can be brought back.

#include "LaunchFixture.h"

#include "MainMenu.h"

#include "platform/Color.h"
#include "platform/FileCalls.h"
#include "platform/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using platform::Dictionary;
using platform::List;
using platform::Value;

// The tests act on the controller and its windows, let the backend run for some seconds, then
// judge by the rename count and by a fresh read of the defaults file, not by what the running
// program believes it saved. Call watchRenames() after the setup whose saves should neither count
// nor fail. failWith may change at any time after that, as the hook reads it at every rename.
class NothingLost : public LaunchFixture {
protected:
    // The rename hook holds a pointer to this fixture. This body runs before the members and the
    // base go, so nothing the base does later can call into a fixture that is half gone.
    ~NothingLost() override { platform::resetFileCallsForTesting(); }

    // The defaults as a new process would read them from the disk.
    platform::UserDefaults onDisk() { return platform::UserDefaults(defaultsFile()); }
    // Gives an empty list when the key is absent or holds something else, so an empty result does
    // not tell "nothing saved" from "an empty list saved".
    List savedOnDisk()
    {
        // Kept in a local because docs points into it; the list is copied out before it goes.
        platform::UserDefaults d = onDisk();
        const Value* docs = d.objectForKey("SavedDocuments");
        return docs && docs->asList() ? *docs->asList() : List{};
    }
    std::string contentOf(const Value& record)
    {
        const Dictionary* d = record.asDictionary();
        auto it = d ? d->find("content") : Dictionary::const_iterator();
        return d && it != d->end() && it->second.asString() ? *it->second.asString() : "<none>";
    }

    // Counts the files renamed into place, that is the saves that reached
    // the disk; with `failWith` set every rename fails so.
    void watchRenames()
    {
        // Starts from the system's own calls, so that only rename is replaced and everything else
        // works on real files.
        platform::FileCalls calls = platform::FileCalls::system();
        calls.rename = [this](const char* from, const char* to) {
            // Counted before the failure is decided, so failed tries count too; the retry test
            // relies on that.
            ++renames;
            if (failWith) {
                // Fails as the real call does, with -1 and the reason in errno, from which the
                // expected notice texts come.
                errno = failWith;
                return -1;
            }
            return ::rename(from, to);
        };
        platform::setFileCallsForTesting(calls);
    }

    void recolour(ZubWindow* window, std::size_t entry)
    {
        // The menu's items act on its delegate, so the window has to be set before the item is
        // performed. The entry is also the index into colorTable(), which the tests use to know
        // the colour.
        controller->colorMenu()->setDelegate(window);
        controller->colorMenu()->items().at(entry)->perform();
    }

    void fling(ZubWindow* window)
    {
        backend().setMouseLocation({0, 20});
        window->deleteWindow();
        // Long enough for the sweep to end and the window to be gone, so callers can count windows
        // straight away.
        backend().runFor(5);
    }

    // Looked up anew at each call, so no test carries an item across a relaunch.
    platform::MenuItem& bringBackItem()
    {
        return *controller->mainMenu()->menu().itemWithTag(MainMenu::BringBackTag);
    }

    // Runs through the whole test and is never set back; tests remember an earlier value and
    // compare with that.
    int renames = 0;
    int failWith = 0;
};

TEST_F(NothingLost, RecoloursFlingsAndBurstsReachTheDiskWithinASecondOnce)
{
    launch();
    addBody("milk");
    addBody("eggs");
    controller->saveDocs();
    // Lets anything still pending from the setup be written before the hook goes in, so that the
    // count starts at a quiet point.
    backend().runFor(2);
    watchRenames();

    // A burst of recolours: one write, within the second.
    for (std::size_t entry : {1, 2, 3, 4})
        recolour(body(1), entry);
    // No time has run yet, so a write here could only come directly from a recolour.
    EXPECT_EQ(renames, 0) << "not at every change";
    backend().runFor(1);
    EXPECT_EQ(renames, 1);
    const List saved = savedOnDisk();
    ASSERT_EQ(saved.size(), 2u);
    // The burst ended on entry 4, so the single write must hold the last colour and not the one
    // that started the wait.
    EXPECT_EQ(saved[0].asDictionary()->at("color"), Value(platform::archivedDataWithRootObject(controller->colorTable().at(4).color)));

    // The head's colour too.
    recolour(head(), 5);
    backend().runFor(1);
    EXPECT_EQ(renames, 2);
    EXPECT_EQ(onDisk().dataForKey("headColor"), platform::archivedDataWithRootObject(controller->colorTable().at(5).color));

    // A fling: after the sweep it is gone from the disk.
    ZubWindow* flung = body(1);
    flung->deleteWindow();
    // fling() would run on for five seconds. Small steps stop close to the moment the window goes,
    // so the save that follows can be counted by itself.
    while (windowCount() == 3)
        backend().runFor(0.02);
    // Saves made while the note was still sweeping away are left out by taking the count here.
    const int beforeSweepSave = renames;
    backend().runFor(1);
    EXPECT_EQ(renames, beforeSweepSave + 1);
    ASSERT_EQ(savedOnDisk().size(), 1u);
    EXPECT_EQ(contentOf(savedOnDisk()[0]), "eggs");

    // Nothing changed: nothing written.
    const int settled = renames;
    backend().runFor(3);
    recolour(body(1), 2);
    recolour(body(1), 2);
    backend().runFor(3);
    EXPECT_EQ(renames, settled + 1);
    recolour(body(1), 2);
    backend().runFor(3);
    EXPECT_EQ(renames, settled + 1) << "the same colour again changes nothing";
}

TEST_F(NothingLost, AFailingDiskIsShownRetriedAndSaidToWorkAgain)
{
    launch();
    // Hooked in after the launch, so only what follows fails.
    watchRenames();
    failWith = EROFS;
    std::vector<std::string> warnings;
    platform::setLogSinkForTesting([&](platform::LogLevel, std::string_view, std::string_view message) { warnings.emplace_back(message); });

    controller->addNote(std::string("typed on a read-only disk"));
    // No time has run since addNote(), so the first failure is told during the call itself and
    // does not wait for a retry.
    ASSERT_EQ(backend().notices.size(), 1u);
    EXPECT_NE(backend().notices[0].message.find(std::strerror(EROFS)), std::string::npos) << backend().notices[0].message;
    EXPECT_NE(backend().notices[0].message.find(defaultsFile().string()), std::string::npos);
    const int tries = renames;
    backend().runFor(10);
    // The count rises without any change by the user: at least two more tries in ten seconds.
    EXPECT_GE(renames, tries + 2) << "tried again every few seconds";
    addBody("another");
    // Gives a further occasion to save while the error is still the same, which must not bring a
    // second notice.
    controller->textDidEndEditing();
    EXPECT_EQ(backend().notices.size(), 1u) << "the same failure is shown once";
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(), [](const std::string& w) { return w.find(std::strerror(EROFS)) != std::string::npos; }), 1)
        << "and said once on stderr";
    EXPECT_TRUE(savedOnDisk().empty());

    // The retry goes on by itself, and a different errno counts as news even though saving has not
    // worked in between.
    failWith = ENOSPC;
    backend().runFor(4);
    ASSERT_EQ(backend().notices.size(), 2u) << "another kind of failure is shown too";
    EXPECT_NE(backend().notices[1].message.find(std::strerror(ENOSPC)), std::string::npos);

    // Nothing is changed or saved by hand from here, so it is a retry that must succeed and bring
    // the third notice.
    failWith = 0;
    backend().runFor(4);
    ASSERT_EQ(backend().notices.size(), 3u);
    EXPECT_NE(backend().notices[2].title.find("again"), std::string::npos);
    // Failures wait for the user; the all-clear needs nothing of them.
    for (std::size_t i = 0; i < backend().notices.size(); ++i) {
        SCOPED_TRACE(backend().notices[i].title);
        EXPECT_EQ(backend().notices[i].allClear, i == 2);
        // The head falls meanwhile; each notice has where it was then.
        EXPECT_EQ(backend().notices[i].keepClear.size, head()->frame().size) << "kept off the head";
    }
    // The retry writes the present state and not the one that first failed: the note added during
    // the failure is there as well.
    ASSERT_EQ(savedOnDisk().size(), 2u);
    EXPECT_EQ(contentOf(savedOnDisk()[0]), "typed on a read-only disk");
    const int saved = renames;
    backend().runFor(10);
    EXPECT_EQ(renames, saved) << "no retries once it works";
    platform::setLogSinkForTesting({});
}

TEST_F(NothingLost, QuittingOnADiskThatFailsLeavesARescueCopyTheNextLaunchTellsOf)
{
    launch();
    // Saved before renames start to fail, so the rescue copy has one note that is also in the
    // defaults file and one that is not.
    controller->addNote(std::string("keep me"));
    watchRenames();
    failWith = EPERM;
    controller->addNote(std::string("and me"));
    quit();

    std::vector<std::filesystem::path> rescues;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir / "state" / "zub"))
        rescues.push_back(entry.path());
    // Exactly one file: the folder must hold neither leftovers nor a second copy.
    ASSERT_EQ(rescues.size(), 1u);
    struct stat st;
    ASSERT_EQ(::stat(rescues[0].c_str(), &st), 0);
    // The mask drops the file type bits; 0600 lets the owner read and write and nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The copy opens as an ordinary defaults file and holds both notes, not just the change that
    // could not be saved.
    platform::UserDefaults rescue(rescues[0]);
    ASSERT_TRUE(rescue.objectForKey("SavedDocuments"));
    EXPECT_EQ(rescue.objectForKey("SavedDocuments")->asList()->size(), 2u);

    // The next launch, with the disk still failing, as a new process would
    // find it.
    std::vector<std::string> warnings;
    platform::setLogSinkForTesting([&](platform::LogLevel, std::string_view, std::string_view message) { warnings.emplace_back(message); });
    relaunch();
    // The sink refers to the local list, so it is taken out as soon as the relaunch is over.
    platform::setLogSinkForTesting({});
    const bool told = std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) { return w.find(rescues[0].string()) != std::string::npos; });
    EXPECT_TRUE(told);
    ASSERT_FALSE(backend().notices.empty());
    EXPECT_NE(backend().notices[0].message.find(rescues[0].string()), std::string::npos);
    EXPECT_FALSE(backend().notices[0].allClear) << "a rescue copy to take over waits for the user";
    // The hook stays in until the destructor; from here its renames go through again.
    failWith = 0;
}

TEST_F(NothingLost, AFlungNoteComesBackUnderTheHeadWithItsTextAndColour)
{
    launch();
    EXPECT_FALSE(bringBackItem().isEnabled()) << "nothing flung yet";
    ZubWindow* milk = addBody("milk");
    addBody("eggs");
    // A chosen entry instead of the colour the note happened to get, so that the returned colour
    // can be compared with a known one.
    recolour(milk, 3);
    backend().runFor(2);
    fling(milk);
    ASSERT_EQ(windowCount(), 2u);
    EXPECT_TRUE(bringBackItem().isEnabled());

    // It survives a restart.
    relaunch();
    ASSERT_EQ(windowCount(), 2u);
    EXPECT_TRUE(bringBackItem().isEnabled());
    bringBackItem().perform();
    ASSERT_EQ(windowCount(), 3u);
    // Milk was made before eggs but returns behind it, at the last index, as a new note would.
    ZubWindow* back = body(2);
    EXPECT_EQ(back->property().at("content"), Value("milk"));
    EXPECT_EQ(back->color(), controller->colorTable().at(3).color);
    EXPECT_EQ(head()->parent(), back) << "under the head, as a new note";
    EXPECT_FALSE(bringBackItem().isEnabled()) << "none left";
    // Read before any time runs, so the save cannot be the delayed one that recolouring gets.
    ASSERT_EQ(savedOnDisk().size(), 2u);
    EXPECT_EQ(contentOf(savedOnDisk()[1]), "milk") << "saved at once";
    backend().runFor(5);
    EXPECT_EQ(back->frame().origin.y, 40) << "it dropped onto the stack";
}

TEST_F(NothingLost, TheLastTwentyFlungNotesAreKept)
{
    launch();
    // Notes 0 to 21 are flung, two more than are kept, so 0 and 1 must drop out.
    for (int i = 0; i < 22; ++i) {
        ZubWindow* w = addBody("note " + std::to_string(i));
        backend().runFor(1);
        fling(w);
    }
    // The last one flung comes back first: 21 down to 2 makes twenty rounds, after which the item
    // must be disabled.
    for (int i = 21; i >= 2; --i) {
        ASSERT_TRUE(bringBackItem().isEnabled()) << i;
        bringBackItem().perform();
        // windowCount() includes the head at index 0, so the newest body is at windowCount() - 1.
        EXPECT_EQ(body(windowCount() - 1)->property().at("content"), Value("note " + std::to_string(i)));
    }
    EXPECT_FALSE(bringBackItem().isEnabled());
}

TEST_F(NothingLost, ValuesKeptAsideAreToldOnStderrWithTheirKeyAndWhere)
{
    // The list's only element is a number and no record, so it has to be kept aside.
    defaults().setObjectForKey(List{Value(42)}, "SavedDocuments");
    defaults().synchronize();
    for (int run = 0; run < 2; ++run) {
        std::vector<std::string> warnings;
        // Each launch is a process of its own in the program.
        static const platform::LogCategory logDefaults("defaults");
        platform::resetWarningsOnce(logDefaults);
        platform::setLogSinkForTesting([&](platform::LogLevel, std::string_view, std::string_view message) { warnings.emplace_back(message); });
        relaunch();
        platform::setLogSinkForTesting({});
        const auto told = std::count_if(warnings.begin(), warnings.end(), [&](const std::string& w) {
            // Key and path must stand in the same message, so that one line is enough to find the
            // value.
            return w.find("\"SavedDocuments.unreadable\"") != std::string::npos && w.find(defaultsFile().string()) != std::string::npos;
        });
        EXPECT_EQ(told, 1) << "at every launch, once: run " << run;
    }
}

}
