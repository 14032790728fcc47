// One instance per config folder: the lock, and where the command socket lives.

#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Gives each test its own folder, so that locks and sockets of one test cannot meet those of
// another. The config path inside it is only named, not created, which leaves its creation to the
// code under test or to the tests that need it beforehand.
class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstanceTest()
    {
        // Short: socket addresses hold little more than a hundred bytes.
        static int serial = 0;
        // The process id keeps parallel runs apart and the serial keeps the tests of one run
        // apart. A folder left by an earlier process with the same id is removed first.
        dir = fs::temp_directory_path() / ("zub-si-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        config = dir / "config" / "zub";
    }
    ~SingleInstanceTest() override { fs::remove_all(dir); }

    // A folder of ours, closed to others, as XDG_RUNTIME_DIR must be.
    fs::path privateFolder(const std::string& name, mode_t mode = 0700)
    {
        fs::path p = dir / name;
        fs::create_directories(p);
        ::chmod(p.c_str(), mode);
        return p;
    }

    fs::path dir;
    fs::path config;
};

TEST_F(SingleInstanceTest, ASecondHolderIsRefusedUntilTheFirstLetsGo)
{
    // Held by pointer so that the test can let the lock go in the middle by destroying the holder.
    auto first = std::make_unique<SingleInstance>(config);
    ASSERT_EQ(first->acquire(), SingleInstance::Lock::Acquired) << first->error();
    EXPECT_TRUE(fs::exists(config / "zub.lock")) << "beside the defaults";
    EXPECT_EQ(first->holderPid(), ::getpid());

    // Both objects live in one process, so the lock has to tell them apart; a POSIX record lock,
    // which belongs to the process, would let the second in.
    SingleInstance second(config);
    EXPECT_EQ(second.acquire(), SingleInstance::Lock::HeldElsewhere);
    EXPECT_TRUE(second.isHeldElsewhere());
    EXPECT_FALSE(second.holdsLock());
    EXPECT_EQ(second.holderPid(), ::getpid());

    SingleInstance elsewhere(dir / "other" / "zub");
    EXPECT_EQ(elsewhere.acquire(), SingleInstance::Lock::Acquired) << "another config folder is another instance";

    first.reset();
    // The same object that was refused can ask again, and needs no rebuilding to take the lock.
    EXPECT_FALSE(second.isHeldElsewhere());
    EXPECT_EQ(second.acquire(), SingleInstance::Lock::Acquired);
}

TEST_F(SingleInstanceTest, ALaunchFromAnotherSessionFindsWhereTheHolderListens)
{
    const fs::path runtime = privateFolder("run");
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    SingleInstance holder(config);
    ASSERT_EQ(holder.acquire(), SingleInstance::Lock::Acquired);
    // Read while the variable is still set, to have the holder's address for comparison after it
    // is gone.
    const fs::path listening = holder.socketPath();
    EXPECT_EQ(listening.parent_path(), runtime);

    // A session without the runtime folder would look in the config folder.
    ::unsetenv("XDG_RUNTIME_DIR");
    SingleInstance later(config);
    EXPECT_EQ(later.socketPath(), config / "zub.sock");
    // The later launch's own socketPath points into the config folder, where nobody listens. The
    // holder's address therefore cannot be worked out from the later environment and must come
    // from the holder.
    EXPECT_EQ(later.holderSocketPath(), listening);
    EXPECT_EQ(later.holderPid(), ::getpid());
}

TEST_F(SingleInstanceTest, TheLockGoesWithAProcessThatIsKilled)
{
    // The child reports through this pipe once it has tried the lock, so the parent does not test
    // before the lock is taken.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must never return from here, or it would go on running the tests and delete the
    // shared folder in the fixture's destructor. It sleeps with the lock held until it is killed.
    if (child == 0) {
        SingleInstance holder(config);
        const char ok = holder.acquire() == SingleInstance::Lock::Acquired ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    char ok = 0;
    // Blocks until the child has written its answer.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    SingleInstance later(config);
    EXPECT_EQ(later.acquire(), SingleInstance::Lock::HeldElsewhere);
    EXPECT_EQ(later.holderPid(), child);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL lets no destructor run, so the lock has to vanish with the process itself. The
    // waitpid above makes sure the child has ended before this attempt.
    EXPECT_EQ(later.acquire(), SingleInstance::Lock::Acquired);
    EXPECT_EQ(later.holderPid(), ::getpid()) << "the new holder names itself";
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(SingleInstanceTest, AFolderWhereNoLockFileCanBeMadeStillKeepsASecondOut)
{
    // A folder where the lock file should be: no file can be made there, as
    // in a config folder that cannot be written to (which root could write).
    fs::create_directories(config / "zub.lock");
    SingleInstance first(config);
    ASSERT_EQ(first.acquire(), SingleInstance::Lock::Acquired) << first.error();
    // The first holder got its lock without a lock file, and the second must run into that same
    // substitute, not merely fail to make the file.
    SingleInstance second(config);
    EXPECT_EQ(second.acquire(), SingleInstance::Lock::HeldElsewhere);
    EXPECT_TRUE(second.isHeldElsewhere());

    // Writable again: a lock file can be made now, and the first still holds.
    fs::remove(config / "zub.lock");
    // This one is able to make zub.lock, which the first never held. Looking at the file alone
    // would give two instances, so the substitute lock has to be checked as well.
    SingleInstance third(config);
    EXPECT_EQ(third.acquire(), SingleInstance::Lock::HeldElsewhere);
    EXPECT_TRUE(third.isHeldElsewhere());
}

TEST_F(SingleInstanceTest, AConfigFolderThatCannotBeMadeFailsWithTheReason)
{
    // A file where the config folder's parent should be.
    fs::create_directories(config.parent_path().parent_path());
    // The path dir/config becomes a plain file, so dir/config/zub cannot be made below it. This is
    // a failure with an error text, distinct from a lock held elsewhere.
    std::ofstream(config.parent_path()).put('x');
    SingleInstance instance(config);
    EXPECT_EQ(instance.acquire(), SingleInstance::Lock::Failed);
    EXPECT_NE(instance.error().find("zub.lock"), std::string::npos) << instance.error();
}

TEST_F(SingleInstanceTest, TheSocketIsNamedFromTheConfigFolderInAPrivateRuntimeFolder)
{
    fs::create_directories(config);
    const fs::path runtime = privateFolder("run");
    // Takes the runtime folder as an argument, so this test needs no change to the environment.
    const fs::path here = SingleInstance::socketPathFor(config, runtime.c_str());
    EXPECT_EQ(here.parent_path(), runtime);
    EXPECT_TRUE(here.filename().string().starts_with("zub-")) << here;
    EXPECT_EQ(here.extension(), ".sock");

    fs::create_directories(dir / "other");
    EXPECT_NE(SingleInstance::socketPathFor(dir / "other", runtime.c_str()), here) << "another folder";
    // The link has another spelling but leads to the same folder, so the name must come from the
    // resolved path.
    fs::create_directory_symlink(config, dir / "link");
    EXPECT_EQ(SingleInstance::socketPathFor(dir / "link", runtime.c_str()), here)
        << "the same folder through a link locks the same file, so it has the same socket";
    EXPECT_EQ(SingleInstance::socketPathFor(config, runtime.c_str()), here) << "stable";
}

TEST_F(SingleInstanceTest, WithoutAUsableRuntimeFolderTheSocketIsInTheConfigFolder)
{
    fs::create_directories(config);
    const fs::path open = privateFolder("open", 0755);
    const fs::path groupReadable = privateFolder("group", 0750);
    // The link's target is private with mode 0700, so that the link itself is the one thing left
    // to refuse.
    fs::create_directories(dir / "real");
    ::chmod((dir / "real").c_str(), 0700);
    fs::create_directory_symlink(dir / "real", dir / "linked");
    // A hundred letters, with the test folder before them and the socket's name after, exceed the
    // 108 bytes that Linux allows for a socket address.
    const fs::path longRuntime = privateFolder(std::string(100, 'r'));
    struct Row {
        const char* name;
        std::string runtime;
        // Tells an unset variable, passed as nullptr, from one that holds text.
        bool unset;
    };
    const Row rows[] = {
        {"unset", "", true},
        {"relative", "run", false},
        {"missing", (dir / "missing").string(), false},
        {"open to others", open.string(), false},
        {"readable by the group", groupReadable.string(), false},
        {"a symbolic link", (dir / "linked").string(), false},
        {"too long for a socket address", longRuntime.string(), false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(SingleInstance::socketPathFor(config, r.unset ? nullptr : r.runtime.c_str()), config / "zub.sock")
            << r.name;

    // Two names of 60 letters make even the config folder too long for a socket address. With no
    // runtime folder either, the answer is an empty path, which callers have to expect.
    const fs::path deep = dir / std::string(60, 'c') / std::string(60, 'd');
    fs::create_directories(deep);
    EXPECT_EQ(SingleInstance::socketPathFor(deep, nullptr), fs::path()) << "no place at all";
}

}
