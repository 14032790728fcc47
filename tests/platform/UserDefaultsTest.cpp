/*
 * Checks the settings store against real files in a temporary folder. A store loads its file when
 * constructed, keeps changes in memory, and writes them on synchronize or on destruction. Many
 * tests therefore use one object to write and a new one to read back, or look at the file
 * directly. Others put a damaged file or an obstacle in place first, and check that old content
 * survives and failure is reported.
 */
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace platform;
namespace fs = std::filesystem;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    UserDefaultsTest()
    {
        char pattern[] = "/tmp/zub-defaults-XXXXXX";
        dir = ::mkdtemp(pattern);
        // The zub folder is not created here, so a store that writes has to make it.
        file = dir / "zub" / "defaults.json";
    }
    // Gives the owner full access again first, since a folder without it could not be emptied.
    ~UserDefaultsTest() override
    {
        ::chmod(dir.c_str(), 0700);
        fs::remove_all(dir);
    }

    // Replaces the whole file and makes its folder when needed, standing in for content that the
    // store did not write.
    void writeFile(const std::string& text)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    std::string readFile(const fs::path& p)
    {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Collects the unreadable files that were set aside. The folder must exist, or the iterator
    // throws, and the order of the result is unspecified.
    std::vector<fs::path> asideFiles()
    {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(file.parent_path()))
            if (e.path().filename().string().starts_with("defaults.json.unreadable-"))
                found.push_back(e.path());
        return found;
    }

    fs::path dir;
    fs::path file;
};

TEST_F(UserDefaultsTest, EveryKindOfValueSurvivesARoundTripWithItsType)
{
    // Mixes bytes from 0 to 255 with a line break, quotes and non-ASCII text, which need encoding
    // or escaping in JSON.
    Dictionary record{{"color", Value(Data{0, 1, 2, 255})}, {"content", Value("Milk\nand \"eggs\" ☕")}};
    struct Row {
        const char* key;
        Value value;
    };
    // The big integer is 2^53 + 1, which a double cannot hold, so passing integers through double
    // would change it. The whole double 3.0 must not come back as the integer 3, and empty
    // containers must keep their kind.
    const Row rows[] = {
        {"yes", Value(true)},
        {"no", Value(false)},
        {"integer", Value(std::int64_t(-42))},
        {"big integer", Value(std::int64_t(9007199254740993))},
        {"whole double", Value(3.0)},
        {"double", Value(0.1)},
        {"string", Value("héllo")},
        {"empty string", Value("")},
        {"data", Value(Data{0xde, 0xad, 0xbe, 0xef, 0})},
        {"empty data", Value(Data{})},
        {"list", Value(List{Value(record), Value(record)})},
        {"empty list", Value(List{})},
        {"dictionary", Value(record)},
        {"empty dictionary", Value(Dictionary{})},
    };
    {
        UserDefaults d(file);
        for (const Row& r : rows)
            d.setObjectForKey(r.value, r.key);
        ASSERT_TRUE(d.synchronize());
    }
    // A second object has to read the file, as the first would answer from memory.
    UserDefaults back(file);
    for (const Row& r : rows) {
        const Value* v = back.objectForKey(r.key);
        ASSERT_NE(v, nullptr) << r.key;
        EXPECT_EQ(*v, r.value) << r.key;
        // Compares which alternative is held, so that an integer and a double of equal value
        // cannot pass for each other.
        EXPECT_EQ(v->storage().index(), r.value.storage().index()) << r.key << " keeps its type";
    }
}

TEST_F(UserDefaultsTest, FileIsReadableJsonWithSortedKeysAndBase64Data)
{
    UserDefaults d(file);
    d.setObjectForKey(Value(Data{'h', 'i', '!'}), "b");
    d.setIntegerForKey(1, "a");
    d.setBoolForKey(true, "c");
    ASSERT_TRUE(d.synchronize());
    // The keys were set in the order b, a, c and come out sorted. The bytes h, i, ! become aGkh in
    // base64, and they sit inside an object under "data", which keeps them distinct from a plain
    // string.
    EXPECT_EQ(readFile(file), "{\n  \"a\": 1,\n  \"b\": {\n    \"data\": \"aGkh\"\n  },\n  \"c\": true\n}\n");
}

TEST_F(UserDefaultsTest, WritesWithMode0600InAFolderItCreatesWithMode0700)
{
    ::umask(0);
    // With the umask at 0 the system removes no permission bits, so the modes found below are
    // those the store asked for.
    UserDefaults d(file);
    d.setBoolForKey(true, "useSound");
    ASSERT_TRUE(d.synchronize());
    ::umask(022);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(e.path(), file) << "no temporary file is left behind";
}

TEST_F(UserDefaultsTest, NothingIsWrittenWhenNothingChanged)
{
    {
        UserDefaults d(file);
        d.setIntegerForKey(3, "LastColorIndex");
        ASSERT_TRUE(d.synchronize());
    }
    struct stat before;
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // Leaves a gap so that a rewrite would show up as a different modification time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        UserDefaults d(file);
        EXPECT_TRUE(d.synchronize()) << "loading alone changes nothing";
        d.setIntegerForKey(3, "LastColorIndex");
        EXPECT_TRUE(d.synchronize()) << "setting the same value changes nothing";
        d.removeObjectForKey("absent");
        EXPECT_TRUE(d.synchronize());
    }
    struct stat after;
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // An equal inode shows that no new file took the place of the old one, and equal times show
    // that it was not rewritten in place.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);

    UserDefaults d(file);
    d.setIntegerForKey(4, "LastColorIndex");
    ASSERT_TRUE(d.synchronize());
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a change is written as a new file renamed over the old";
}

TEST_F(UserDefaultsTest, UnreadableFileIsKeptAsideAndNeverOverwritten)
{
    struct Row {
        const char* name;
        std::string text;
    };
    // Two of the rows are valid JSON but not an object at the top, and must be treated like broken
    // text. An empty file counts as unreadable too.
    const Row rows[] = {
        {"bad JSON", "{\"useSound\": tru"},
        {"a list at the top", "[1, 2, 3]"},
        {"a number at the top", "17"},
        {"empty", ""},
    };
    for (const Row& r : rows) {
        writeFile(r.text);
        // Clears what the row before left, so that exactly one kept file can be expected below.
        for (const auto& p : asideFiles())
            fs::remove(p);
        // The capture must surround the constructor, because the warning is given while loading.
        testing::internal::CaptureStderr();
        UserDefaults d(file);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("defaults"), std::string::npos) << r.name << ": says so on standard error";
        EXPECT_EQ(d.objectForKey("useSound"), nullptr) << r.name;
        auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u) << r.name;
        EXPECT_EQ(readFile(aside[0]), r.text) << r.name;
        // Saving new settings is the moment when the old text could be lost, so the kept file is
        // compared again afterwards.
        d.setBoolForKey(true, "useSound");
        ASSERT_TRUE(d.synchronize()) << r.name;
        EXPECT_EQ(readFile(aside[0]), r.text) << r.name << ": the kept file is untouched";
        EXPECT_TRUE(UserDefaults(file).boolForKey("useSound")) << r.name;
    }
}

TEST_F(UserDefaultsTest, TwoUnreadableFilesInOneSecondKeepBothAside)
{
    writeFile("not json");
    testing::internal::CaptureStderr();
    { UserDefaults d(file); }
    // The second file is set aside right after the first, normally within the same second, so a
    // name that rests on the second alone would replace the earlier copy.
    writeFile("still not json");
    { UserDefaults d(file); }
    testing::internal::GetCapturedStderr();
    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 2u);
    // A set, because the folder may list the two files in either order.
    std::set<std::string> texts{readFile(aside[0]), readFile(aside[1])};
    EXPECT_EQ(texts, (std::set<std::string>{"not json", "still not json"}));
}

TEST_F(UserDefaultsTest, PendingChangesAreWrittenWhenTheObjectGoesAwayUnlessTheFolderWasRemoved)
{
    {
        UserDefaults d(file);
        d.setBoolForKey(true, "useSound");
        ASSERT_TRUE(d.synchronize());
        // Left without synchronize on purpose: the destructor at the end of this block has to
        // write it.
        d.setIntegerForKey(2, "LastColorIndex");
    }
    EXPECT_EQ(UserDefaults(file).integerForKey("LastColorIndex"), 2);
    {
        UserDefaults d(file);
        d.setIntegerForKey(5, "LastColorIndex");
        // Removed while a change is pending. The destructor must not bring the folder back,
        // although an ordinary save creates a missing one.
        fs::remove_all(file.parent_path());
    }
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

TEST_F(UserDefaultsTest, TypedGettersAnswerZeroFalseOrNoneForMissingAndMistypedValues)
{
    UserDefaults d(file);
    d.setObjectForKey(Value("text"), "s");
    d.setObjectForKey(Value(2.9), "real");
    d.setIntegerForKey(0, "zero");
    d.setIntegerForKey(5, "five");
    EXPECT_EQ(d.integerForKey("missing"), 0);
    EXPECT_EQ(d.integerForKey("s"), 0);
    // A double is cut toward zero, not rounded: 2.9 gives 2.
    EXPECT_EQ(d.integerForKey("real"), 2);
    EXPECT_FALSE(d.boolForKey("missing"));
    EXPECT_FALSE(d.boolForKey("zero"));
    // Integers count as booleans, with zero false and others such as 5 true, while text is false
    // whatever it says.
    EXPECT_TRUE(d.boolForKey("five"));
    EXPECT_FALSE(d.boolForKey("s"));
    EXPECT_EQ(d.stringForKey("s"), "text");
    // Numbers are not turned into text, so an integer gives no string at all.
    EXPECT_EQ(d.stringForKey("five"), std::nullopt);
    EXPECT_EQ(d.dataForKey("s"), std::nullopt);
    d.removeObjectForKey("s");
    EXPECT_EQ(d.objectForKey("s"), nullptr);
}

TEST_F(UserDefaultsTest, SynchronizeAnswersFalseWhenTheFolderCannotBeMade)
{
    // A file where the folder should be stops root as well as anyone.
    std::ofstream(file.parent_path()) << "in the way";
    UserDefaults d(file);
    d.setBoolForKey(true, "useSound");
    EXPECT_FALSE(d.synchronize());
    EXPECT_EQ(readFile(file.parent_path()), "in the way");
}

TEST(UserDefaultsPathTest, FollowsXdgConfigHomeElseHome)
{
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied at once, since the pointers from getenv may become invalid when setenv changes the
    // variables.
    std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
    ::setenv("XDG_CONFIG_HOME", "/x/config", 1);
    EXPECT_EQ(UserDefaults::defaultFilePath(), fs::path("/x/config/zub/defaults.json"));
    ::setenv("XDG_CONFIG_HOME", "", 1);
    ::setenv("HOME", "/home/someone", 1);
    // An empty XDG_CONFIG_HOME counts the same as an unset one, and both fall back to .config
    // under HOME.
    EXPECT_EQ(UserDefaults::defaultFilePath(), fs::path("/home/someone/.config/zub/defaults.json"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserDefaults::defaultFilePath(), fs::path("/home/someone/.config/zub/defaults.json"));
    // Needs no else branch, as the variable is already unset at this point.
    if (oldXdg)
        ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

}
