// The defaults store on a disk that fails, and on files that are not what a
// defaults file usually is: nothing the program holds is ever lost, and no
// failure goes unsaid.

#include "platform/FileCalls.h"
#include "platform/JsonReader.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Each test gets a folder of its own, and the two XDG variables point rescue copies and backups
// into it too. Replaced file calls and the log sink belong to the whole process, so the destructor
// puts both back before the folder and the members go.
class HostileDiskTest : public ::testing::Test {
protected:
    HostileDiskTest()
    {
        // mkdtemp writes the name it chose over the X's, so this has to be an array that can be
        // written.
        char pattern[] = "/tmp/zub-hostile-XXXXXX";
        dir = ::mkdtemp(pattern);
        file = dir / "zub" / "defaults.json";
        fs::create_directories(file.parent_path());
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
        setLogSinkForTesting([this](LogLevel, std::string_view category, std::string_view message) {
            warnings.push_back(std::string(category) + ": " + std::string(message));
        });
    }
    ~HostileDiskTest() override
    {
        resetFileCallsForTesting();
        setLogSinkForTesting({});
        fs::remove_all(dir);
    }

    static void writeFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string readFile(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> filesIn(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    int warningsMentioning(const std::string& text)
    {
        return int(std::count_if(warnings.begin(), warnings.end(), [&](const std::string& w) { return w.find(text) != std::string::npos; }));
    }

    fs::path dir;
    fs::path file;
    std::vector<std::string> warnings;
};

// One failing call of the disk, as the system reports it.
struct FailureRow {
    const char* name;
    int error;
    std::function<void(FileCalls&, int error)> breakCalls;
};

// Files are read as ever, but none can be made.
void refuseNewFiles(FileCalls& c, int error)
{
    // Only opening with O_CREAT fails; other opens go to the system, so the old file can still be
    // read. The error is captured by value because the table outlives this function.
    c.open = [error](const char* p, int f, mode_t m) {
        if (f & O_CREAT) {
            errno = error;
            return -1;
        }
        return ::open(p, f, m);
    };
}

std::vector<FailureRow> failureRows()
{
    return {
        {"read-only folder", EACCES, refuseNewFiles},
        {"read-only filesystem", EROFS, refuseNewFiles},
        {"full filesystem", ENOSPC,
         [](FileCalls& c, int e) {
             c.write = [e](int, const void*, size_t) -> ssize_t {
                 errno = e;
                 return -1;
             };
         }},
        {"immutable file", EPERM,
         [](FileCalls& c, int e) {
             // Here the new file is already written when the step that puts it in place fails, so
             // the row also checks that it is cleaned away.
             c.rename = [e](const char*, const char*) {
                 errno = e;
                 return -1;
             };
         }},
        {"flush fails", EIO,
         [](FileCalls& c, int e) {
             c.fsync = [e](int) {
                 errno = e;
                 return -1;
             };
         }},
    };
}

TEST_F(HostileDiskTest, AFailedSaveIsToldOnceKeepsEverythingAndWorksWhenTheDiskDoes)
{
    // The rows share one file, so each writes it anew and empties the warnings; otherwise the
    // counts below would add up over the rows.
    for (const FailureRow& row : failureRows()) {
        SCOPED_TRACE(row.name);
        writeFile(file, "{\"kept\": 1}");
        warnings.clear();
        UserDefaults d(file);
        FileCalls broken = FileCalls::system();
        row.breakCalls(broken, row.error);
        setFileCallsForTesting(broken);

        d.setObjectForKey(Value("typed"), "note");
        EXPECT_FALSE(d.synchronize());
        ASSERT_TRUE(d.saveFailure().has_value());
        EXPECT_EQ(d.saveFailure()->path, file);
        EXPECT_NE(d.saveFailure()->reason.find(std::strerror(row.error)), std::string::npos) << d.saveFailure()->reason;
        d.setObjectForKey(Value("typed more"), "note");
        EXPECT_FALSE(d.synchronize()) << "retried";
        // Two saves have failed by now with the same error, and one message is expected for both.
        EXPECT_EQ(warningsMentioning(std::strerror(row.error)), 1) << "told once, not at every retry";
        EXPECT_EQ(warningsMentioning(file.string()), 1) << "with the path";
        EXPECT_EQ(readFile(file), "{\"kept\": 1}") << "the old file stands";
        EXPECT_EQ(filesIn(file.parent_path()), std::vector<std::string>{"defaults.json"}) << "no temporary file is left";
        EXPECT_EQ(d.stringForKey("note"), "typed more") << "kept in memory";

        // No value is set again before this save: the change must have stayed marked as unsaved
        // through both failures, or nothing would reach the file. New objects then read the result
        // from the disk.
        resetFileCallsForTesting();
        EXPECT_TRUE(d.synchronize());
        EXPECT_FALSE(d.saveFailure().has_value());
        EXPECT_EQ(warningsMentioning("works again"), 1);
        EXPECT_EQ(UserDefaults(file).stringForKey("note"), "typed more");
        EXPECT_EQ(UserDefaults(file).integerForKey("kept"), 1);
    }
}

TEST_F(HostileDiskTest, ASaveFlushesTheFileAndItsFolder)
{
    // Declared before d and so destroyed after it, since the replaced calls write to them for as
    // long as d can use them.
    std::map<int, std::string> opened;
    std::multiset<std::string> flushed;
    FileCalls counting = FileCalls::system();
    counting.open = [&](const char* p, int f, mode_t m) {
        int fd = ::open(p, f, m);
        // Remembers what each descriptor stands for, as fsync is given only the number. A number
        // used again is overwritten by the later open.
        if (fd >= 0)
            opened[fd] = (f & O_DIRECTORY) ? "folder" : fs::path(p).filename().string();
        return fd;
    };
    counting.fsync = [&](int fd) {
        flushed.insert(opened.count(fd) ? opened[fd] : "?");
        return ::fsync(fd);
    };
    setFileCallsForTesting(counting);
    UserDefaults d(file);
    d.setBoolForKey(true, "useSound");
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(flushed.count("defaults.json.tmp-" + std::to_string(::getpid())), 1u) << "the new file, before the rename";
    EXPECT_EQ(flushed.count("folder"), 1u) << "the folder, after the rename";
}

// Empty lists nested `depth` deep.
Value nestedLists(int depth)
{
    // nestedLists(1) is the empty list itself, nestedLists(3) is [[[]]].
    Value v = List{};
    for (int i = 1; i < depth; ++i)
        v = List{v};
    return v;
}

TEST_F(HostileDiskTest, OddValuesCostOnlyThemselves)
{
    const std::string deep(100000, '[');
    struct Row {
        const char* name;
        std::string text;
        Value expected;          // what "SavedDocuments" reads as
        bool keptAside;          // its text is kept under "SavedDocuments.unreadable"
    };
    // Broken text turns into U+FFFD, the bytes EF BF BD, and counts as read; a value that had to
    // be dropped or cut is what gets kept aside. 1e400 is beyond the largest double, about
    // 1.8e308, so only size goes. The literal before "b" is split because a hex escape would take
    // the b for a digit. The levels left for deep are three fewer than maxDepth: the outer
    // dictionary, the list and the record come first.
    const Row rows[] = {
        {"a lone high surrogate", R"({"SavedDocuments": [{"content": "a\ud800b"}]})",
         List{Dictionary{{"content", "a\xEF\xBF\xBD" "b"}}}, false},
        {"a lone low surrogate at the end", R"({"SavedDocuments": [{"content": "x\udc00"}]})",
         List{Dictionary{{"content", "x\xEF\xBF\xBD"}}}, false},
        {"a pair stays one character", R"({"SavedDocuments": [{"content": "\ud83d\ude00"}]})",
         List{Dictionary{{"content", "\xF0\x9F\x98\x80"}}}, false},
        {"bytes that are not UTF-8", "{\"SavedDocuments\": [{\"content\": \"a\xFF\"}]}",
         List{Dictionary{{"content", "a\xEF\xBF\xBD"}}}, false},
        {"a number too large", R"({"SavedDocuments": [{"content": "milk", "size": 1e400}]})",
         List{Dictionary{{"content", "milk"}}}, true},
        {"a byte order mark first", "\xEF\xBB\xBF{\"SavedDocuments\": [{\"content\": \"bom\"}]}",
         List{Dictionary{{"content", "bom"}}}, false},
        {"an integer beyond 64 bits is a double", R"({"SavedDocuments": [{"n": 123456789012345678901234567890}]})",
         List{Dictionary{{"n", 123456789012345678901234567890.0}}}, false},
        {"nesting too deep inside one record", R"({"SavedDocuments": [{"content": "eggs", "deep": )" + std::string(300, '[') + std::string(300, ']') + "}]}",
         List{Dictionary{{"content", "eggs"}, {"deep", nestedLists(JsonReader::maxDepth - 3)}}}, true},
        {"nesting a hundred thousand deep", "{\"SavedDocuments\": [{\"content\": \"tea\"}], \"x\": " + deep + std::string(100000, ']') + "}",
         List{Dictionary{{"content", "tea"}}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        writeFile(file, row.text);
        UserDefaults d(file);
        ASSERT_NE(d.objectForKey("SavedDocuments"), nullptr) << "the file is read, not moved aside";
        EXPECT_EQ(*d.objectForKey("SavedDocuments"), row.expected);
        const Value* aside = d.objectForKey("SavedDocuments.unreadable");
        EXPECT_EQ(aside != nullptr, row.keptAside);
        if (aside && row.keptAside) {
            // From the first [ to the end, less the closing brace of the outer dictionary:
            // {"SavedDocuments": [{...}]} gives [{...}]. The text is kept as one string in a list.
            const std::string start = row.text.substr(row.text.find('['));
            EXPECT_EQ(*aside, Value(List{Value(start.substr(0, start.size() - 1))})) << "the text as it was";
        }
        // What was kept aside survives the next save, once.
        d.setBoolForKey(true, "useSound");
        ASSERT_TRUE(d.synchronize());
        // Read back by a second object: the saved value now reads without loss, so nothing more
        // may be put aside and the list still equals the first one.
        UserDefaults again(file);
        EXPECT_EQ(*again.objectForKey("SavedDocuments"), row.expected);
        if (row.keptAside) {
            EXPECT_EQ(*again.objectForKey("SavedDocuments.unreadable"), *aside);
        }
    }
    // Three rows hold such text, each read by objects of its own, and the warnings are not cleared
    // between them.
    EXPECT_EQ(warningsMentioning("U+FFFD"), 1) << "text that is not Unicode is said once";
    // The top-level value that is too deep keeps what it can, and is kept aside.
    fs::remove_all(file.parent_path());
    fs::create_directories(file.parent_path());
    writeFile(file, "{\"x\": " + deep + std::string(100000, ']') + ", \"useSound\": true}");
    UserDefaults d(file);
    // Only the outer dictionary is above x, so one level is gone, not three.
    EXPECT_EQ(*d.objectForKey("x"), nestedLists(JsonReader::maxDepth - 1));
    EXPECT_TRUE(d.boolForKey("useSound"));
    ASSERT_NE(d.objectForKey("x.unreadable"), nullptr);
    // 100000 opening and 100000 closing brackets, kept as text without loss.
    EXPECT_EQ(d.objectForKey("x.unreadable")->asList()->front().asString()->size(), 200000u);
}

TEST_F(HostileDiskTest, ALinkStaysALinkAndItsTargetIsReplacedInItsOwnFolder)
{
    fs::path repo = dir / "dotfiles";
    fs::create_directories(repo);
    writeFile(repo / "zub.json", "{\"useSound\": true}");
    // A relative link counts from the folder it lies in: from zub, ../dotfiles/zub.json is the
    // file in repo. Saving has to find that target and must not write over the link.
    fs::create_symlink("../dotfiles/zub.json", file);
    {
        UserDefaults d(file);
        EXPECT_TRUE(d.boolForKey("useSound"));
        EXPECT_EQ(d.targetPath(), repo / "zub.json");
        d.setIntegerForKey(4, "LastColorIndex");
        ASSERT_TRUE(d.synchronize());
    }
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(fs::read_symlink(file), fs::path("../dotfiles/zub.json"));
    EXPECT_EQ(UserDefaults(repo / "zub.json").integerForKey("LastColorIndex"), 4);
    EXPECT_EQ(filesIn(repo), std::vector<std::string>{"zub.json"});
    EXPECT_EQ(filesIn(file.parent_path()), std::vector<std::string>{"defaults.json"});
}

TEST_F(HostileDiskTest, PathsThatAreNotRegularFilesAreNeverOpened)
{
    // A FIFO would hang a blocking open until a writer came: the test would
    // time out instead of failing.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    {
        UserDefaults d(file);
        EXPECT_EQ(warningsMentioning("FIFO"), 1);
        d.setBoolForKey(true, "useSound");
        ASSERT_TRUE(d.synchronize()) << "a FIFO holds nothing: a file takes its place";
    }
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_TRUE(UserDefaults(file).boolForKey("useSound"));

    fs::remove(file);
    // Neither the target nor its folder exists, so the link itself gives way to a file;
    // symlink_status below looks at the path without following it, to prove that.
    fs::create_symlink(dir / "nowhere" / "gone.json", file);
    {
        UserDefaults d(file);
        d.setBoolForKey(true, "useSound");
        ASSERT_TRUE(d.synchronize()) << "a link to nothing holds nothing";
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));

    fs::remove(file);
    fs::create_directories(file / "inside");
    warnings.clear();
    UserDefaults d(file);
    d.setBoolForKey(true, "useSound");
    EXPECT_FALSE(d.synchronize()) << "a folder is left alone";
    ASSERT_TRUE(d.saveFailure().has_value());
    EXPECT_NE(d.saveFailure()->reason.find("folder"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(file / "inside"));
    // The change refused above is still pending, so the save succeeds without setting it again.
    fs::remove_all(file);
    EXPECT_TRUE(d.synchronize()) << "once it is gone, nothing is in the way";
    EXPECT_TRUE(UserDefaults(file).boolForKey("useSound"));
}

TEST_F(HostileDiskTest, TemporaryFilesOfKilledSavesAreRemovedAtLaunch)
{
    // A child that has ended and been waited for gives a process id no one holds, so a temporary
    // file under it belongs to a save that cannot finish. _exit leaves out the exit handlers and
    // buffers copied from the parent.
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const fs::path folder = file.parent_path();
    writeFile(file, "{}");
    writeFile(folder / ("defaults.json.tmp-" + std::to_string(child)), "half a save");
    // The parent of this process is alive, so its file may still be in use and stays. The two
    // below do not match the pattern of a name: one has no number, the other belongs to a
    // different file.
    writeFile(folder / ("defaults.json.tmp-" + std::to_string(::getppid())), "a save under way");
    writeFile(folder / "defaults.json.tmp-notapid", "someone else's");
    writeFile(folder / "other.json.tmp-1", "not ours");
    UserDefaults d(file);
    // Sorted by bytes, where digits come before letters, so the process id stands before notapid.
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"defaults.json", "defaults.json.tmp-" + std::to_string(::getppid()),
                                                          "defaults.json.tmp-notapid", "other.json.tmp-1"}));
}

TEST_F(HostileDiskTest, RescueCopiesAndDailyBackups)
{
    writeFile(file, "{\"useSound\": true}");
    // File times tick in steps of a few milliseconds: a copy written at once
    // could bear the file's own time and count as no newer.
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::minutes(1));
    UserDefaults d(file);
    // Not synchronised in this test, so note exists only in memory and in rescue copies.
    d.setObjectForKey(Value("unsaved"), "note");
    std::optional<fs::path> rescue = d.writeRescueCopy();
    ASSERT_TRUE(rescue.has_value());
    EXPECT_EQ(rescue->parent_path(), dir / "state" / "zub") << "the first rescue folder";
    struct stat st;
    ASSERT_EQ(::stat(rescue->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(UserDefaults(*rescue).stringForKey("note"), "unsaved");
    EXPECT_EQ(UserDefaults(file).newerRescueCopy(), rescue);

    // Another user's copy, newer still, in a folder everyone shares.
    const fs::path theirs = dir / "runtime" / "zub-defaults-rescue-29991231-235959-1.json";
    fs::create_directories(theirs.parent_path());
    writeFile(theirs, "{}");
    // Giving a file to another user takes root, so under any other user this check is passed over.
    if (::geteuid() == 0 && ::chown(theirs.c_str(), 65534, 65534) == 0) {
        EXPECT_EQ(UserDefaults(file).newerRescueCopy(), rescue) << "not ours to tell of";
    }
    fs::remove(theirs);

    // The first rescue folder taken by a file: the next one serves.
    fs::remove_all(dir / "state");
    // With a file at state, no folder can be made beneath it. It is removed again later because
    // the backups live there too.
    writeFile(dir / "state", "in the way");
    std::optional<fs::path> second = d.writeRescueCopy();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->parent_path(), dir / "runtime");
    fs::remove(dir / "state");

    // One backup a day, the newest seven kept.
    const fs::path backups = UserDefaults::backupFolder();
    EXPECT_EQ(backups, dir / "state" / "zub" / "backups");
    fs::create_directories(backups);
    // Eight old ones and today's make nine; keeping seven drops the 1st and 2nd, so the 3rd is in
    // front. The dates in the names sort as time does, which puts today's last.
    for (int day = 1; day <= 8; ++day)
        writeFile(backups / ("defaults-2000-01-0" + std::to_string(day) + ".json"), "old");
    // Copies the file on disk, not the memory of d: the unsaved note must not be in it.
    std::optional<fs::path> backup = UserDefaults(file).backUpDaily();
    ASSERT_TRUE(backup.has_value());
    EXPECT_EQ(readFile(*backup), "{\"useSound\": true}") << "the file as it was";
    ASSERT_EQ(::stat(backup->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(UserDefaults(file).backUpDaily(), std::nullopt) << "once a day";
    std::vector<std::string> kept = filesIn(backups);
    ASSERT_EQ(kept.size(), 7u);
    EXPECT_EQ(kept.front(), "defaults-2000-01-03.json");
    EXPECT_EQ(kept.back(), backup->filename().string());
}

}

// The process's defaults object saves what is left unsaved when the process
// exits, after the logging and the file calls it needs were made: they must
// still be there for it, whatever order the exit takes things down in.
TEST(HostileDiskExitTest, WhatIsLeftUnsavedAtExitIsTriedOnceMoreAndToldOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Receives what the child wrote to stderr. The explicit save and the one at exit both fail,
    // yet the message may be there only once; none at all fails as well.
    const auto toldOnce = [](const std::string& err) {
        std::size_t count = 0;
        for (std::size_t at = err.find("cannot save"); at != std::string::npos; at = err.find("cannot save", at + 1))
            ++count;
        return count == 1;
    };
    // The child runs this test afresh; it finds the folder in its environment.
    constexpr const char* folderVariable = "ZUB_TEST_EXIT_FOLDER";
    // The variable is unset in the parent, which makes the folder; the child inherits it and uses
    // the same one. Otherwise the child would make a second folder that no one removes.
    if (!std::getenv(folderVariable)) {
        char pattern[] = "/tmp/zub-exit-XXXXXX";
        ::setenv(folderVariable, ::mkdtemp(pattern), 1);
    }
    const fs::path folder = std::getenv(folderVariable);
    // The block runs only in the child, so its file calls and defaults object do not touch this
    // process. std::exit matters: it runs the exit handlers and static destructors, where the last
    // save is tried, while _exit would skip them.
    EXPECT_EXIT(
        {
            // A fresh process: the defaults object comes first, then the
            // file calls and the log, as in the program.
            UserDefaults::setStandardUserDefaults(std::make_unique<UserDefaults>(folder / "defaults.json"));
            FileCalls readOnly = FileCalls::system();
            refuseNewFiles(readOnly, EACCES);
            setFileCallsForTesting(readOnly);
            UserDefaults::standardUserDefaults().setObjectForKey(Value("typed"), "note");
            UserDefaults::standardUserDefaults().synchronize();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Truly(toldOnce));
    fs::remove_all(folder);
    ::unsetenv(folderVariable);
}
