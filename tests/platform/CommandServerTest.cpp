// The command socket, both ends, over real sockets on the headless loop.

#include "PlatformFixture.h"

#include "platform/CommandClient.h"
#include "platform/CommandServer.h"
#include "platform/Log.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

using Kind = CommandRequest::Kind;

sockaddr_un addressOf(const fs::path& path)
{
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    // The struct starts zeroed and strncpy may fill one byte less than sun_path holds, so the path
    // stays terminated however long it is.
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    return a;
}

// Server and raw peers share one thread here: the server only gets on while a test runs the loop,
// so the peer sockets must not block. The helpers that wait for the server run the loop
// themselves.
class CommandServerTest : public PlatformTest {
protected:
    CommandServerTest()
    {
        static int serial = 0;
        // Process id and serial together keep apart both parallel test processes and the fixtures
        // made within one process. An earlier process may have had the same id, so what it left is
        // removed first.
        dir = fs::temp_directory_path() / ("zub-cs-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = dir / "zub.sock";
    }
    ~CommandServerTest() override
    {
        for (int fd : peers)
            ::close(fd);
        server.reset();
        fs::remove_all(dir);
    }

    void start()
    {
        server = std::make_unique<CommandServer>(path);
        ASSERT_TRUE(server->isListening()) << server->error();
        // The handler reads reply when a request comes, so a test can set another answer between
        // two requests on the same server. Left alone, the default reply goes out as ok.
        server->serve(app.mainRunLoop(), [this](const CommandRequest& r) {
            handled.push_back(r);
            return reply;
        });
    }

    // A peer that speaks raw bytes; closed by the fixture.
    int connectPeer()
    {
        // Non-blocking, or recv in answerOf would stall the one thread that also has to run the
        // server. Connecting needs no turn of the loop: the kernel queues the connection until the
        // server accepts it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const sockaddr_un a = addressOf(path);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
        peers.push_back(fd);
        return fd;
    }

    // Sends everything, letting the server read whenever the socket is full.
    void sendAll(int fd, const std::string& bytes, bool close = true)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise
            // SIGPIPE and end the test process; with it send fails and the sending stops.
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += std::size_t(n);
            else if (errno == EAGAIN)
                backend.runFor(0);
            else
                break; // the server has had enough and closed
        }
        // Only the sending half is shut: the server sees the end of the request and can still
        // answer on the same connection.
        if (close)
            ::shutdown(fd, SHUT_WR);
    }

    // Runs the loop until the server closes the connection; what it said.
    std::string answerOf(int fd)
    {
        std::string got;
        // Up to 200 turns of the loop, each followed by reading until the socket is empty. EAGAIN
        // means the server may yet speak, 0 that it closed; a connection open after the last turn
        // is marked in the text, so that a comparison fails instead of hanging.
        for (int turn = 0; turn < 200; ++turn) {
            backend.runFor(0);
            char chunk[256];
            for (;;) {
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n > 0) {
                    got.append(chunk, std::size_t(n));
                    continue;
                }
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                    return got;
                break;
            }
        }
        return got + "<still open>";
    }

    std::string ask(const std::string& bytes)
    {
        const int fd = connectPeer();
        sendAll(fd, bytes);
        return answerOf(fd);
    }

    fs::path dir;
    fs::path path;
    std::unique_ptr<CommandServer> server;
    std::vector<CommandRequest> handled;
    CommandReply reply;
    std::vector<int> peers;
};

TEST_F(CommandServerTest, ARequestIsCarriedOutThenAnswered)
{
    start();
    EXPECT_EQ(ask("new-note 5\nHello"), "ok\n");
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0], (CommandRequest{Kind::NewNote, "Hello"}));

    // A peer that keeps its side open is answered too: the length tells the end.
    const int open = connectPeer();
    sendAll(open, "quit\n", false);
    EXPECT_EQ(answerOf(open), "ok\n");
    EXPECT_EQ(handled.back().kind, Kind::Quit);

    reply = {false, "no head"};
    EXPECT_EQ(ask("activate\n"), "error no head\n") << "the handler's answer is passed on";
}

TEST_F(CommandServerTest, MalformedRequestsAreAnsweredWithAnErrorAndTheServerGoesOn)
{
    start();
    // Used twice: with one more byte it must be refused, and as it stands it must be accepted,
    // which pins the bound from both sides.
    const std::string longest = CommandProtocol::serializeRequest({Kind::NewNote, std::string(CommandProtocol::maxTextSize(), 'x')});
    struct Row {
        const char* name;
        std::string bytes;
        const char* answerHas;
    };
    // Among the broken rules: 10 is announced but only the four bytes of Half follow, and 0x80 can
    // only continue a UTF-8 character, not begin one. The answer is searched for a part of the
    // message, so the wording around it may change.
    const Row rows[] = {
        {"unknown command", "dance\n", "unknown command"},
        {"a length past the bound", "new-note 70000\n", "larger than 65536"},
        {"a byte past the bound", longest + "x", "larger than 65536"},
        {"a stream without a line", std::string(64 * 1024, 'a'), "no command line"},
        {"closed halfway through the text", "new-note 10\nHalf", "the text ends early"},
        {"closed before saying anything", "", "empty request"},
        {"not UTF-8", "new-note 1\n\x80", "not UTF-8"},
    };
    for (const Row& r : rows) {
        const std::string answer = ask(r.bytes);
        EXPECT_TRUE(answer.starts_with("error ")) << r.name << ": " << answer;
        EXPECT_NE(answer.find(r.answerHas), std::string::npos) << r.name << ": " << answer;
    }
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(ask(longest), "ok\n") << "the longest request is whole";
    EXPECT_EQ(ask("quit\n"), "ok\n");
    EXPECT_EQ(handled.size(), 2u);
}

TEST_F(CommandServerTest, ACommandWaitsWhileADragLoopRuns)
{
    start();
    const int fd = connectPeer();
    sendAll(fd, "new-note\n");
    RunLoop& loop = app.mainRunLoop();
    // Five turns in the tracking mode, none of which may call the handler. answerOf then runs the
    // loop through the backend and the held request goes through.
    for (int i = 0; i < 5; ++i)
        loop.runOnce(RunLoopMode::EventTracking, loop.now() + 0.01);
    EXPECT_TRUE(handled.empty()) << "read, but not carried out in the middle of a drag";
    EXPECT_EQ(answerOf(fd), "ok\n");
    EXPECT_EQ(handled.size(), 1u);
}

TEST_F(CommandServerTest, AnotherUsersConnectionIsRefusedAndTold)
{
    std::vector<std::string> warnings;
    setLogSinkForTesting([&](LogLevel, std::string_view, std::string_view message) { warnings.emplace_back(message); });
    start();
    // Allowing the next user id makes the test's own user the stranger, so no second account is
    // needed.
    server->setAllowedUidForTesting(::geteuid() + 1);
    EXPECT_TRUE(ask("quit\n").starts_with("error refused"));
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(ask("quit\n").substr(0, 13), "error refused");
    setLogSinkForTesting({});
    ASSERT_EQ(warnings.size(), 1u) << "told once per user";
    EXPECT_NE(warnings[0].find("user id " + std::to_string(::geteuid())), std::string::npos) << warnings[0];

    server->setAllowedUidForTesting(::geteuid());
    EXPECT_EQ(ask("quit\n"), "ok\n");
}

TEST_F(CommandServerTest, SlowAndSurplusConnectionsAreDropped)
{
    start();
    const int slow = connectPeer();
    sendAll(slow, "new-note 5\nHe", false);
    // Half a second short of the limit nothing may come; one second more passes it by half a
    // second. The peer sent 2 of the 5 bytes and kept its side open, so only the timeout can end
    // the wait.
    backend.runFor(CommandServer::requestTimeout - 0.5);
    char probe;
    EXPECT_EQ(::recv(slow, &probe, 1, MSG_DONTWAIT), -1) << "still waiting for the rest";
    backend.runFor(1);
    EXPECT_EQ(answerOf(slow), "error no whole request in time\n");

    std::vector<int> idle;
    for (std::size_t i = 0; i < CommandServer::maxConnections; ++i)
        idle.push_back(connectPeer());
    backend.runFor(0);
    EXPECT_EQ(ask("quit\n"), "error busy\n");
    EXPECT_TRUE(handled.empty());
}

TEST_F(CommandServerTest, OutOfDescriptorsTheServerWaitsInsteadOfSpinning)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers' own checks need free descriptors";
#endif
    std::vector<std::string> warnings;
    setLogSinkForTesting([&](LogLevel, std::string_view, std::string_view message) { warnings.emplace_back(message); });
    start();
    const int fd = connectPeer();
    sendAll(fd, "activate\n");
    // Every descriptor below the lowest free one is in use: none is left.
    rlimit was = {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
    // dup hands out the lowest free number, which closing frees again. The limit is one above the
    // highest number allowed: with 12 free, a limit of 12 permits 0 to 11, all taken.
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit none = was;
    // Only the soft limit is lowered; the hard one stays, so the process may raise it back
    // afterwards.
    none.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    // A loop that kept watching the waiting connection would never get past here.
    backend.runFor(0.5);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &was), 0);
    EXPECT_TRUE(handled.empty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("cannot take a command connection"), std::string::npos) << warnings[0];
    setLogSinkForTesting({});

    backend.runFor(1);
    EXPECT_EQ(answerOf(fd), "ok\n") << "taken once descriptors are free again";
    EXPECT_EQ(handled.size(), 1u);
}

TEST_F(CommandServerTest, TheSocketIsPrivateReplacesAStaleOneAndGoesWithTheServer)
{
    // What a crashed holder leaves: a socket file no one listens on.
    {
        // bind makes the file and close does not remove it, so connecting to it is refused. The
        // client has to report that just as it does a missing file.
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un a = addressOf(path);
        ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
        ::close(stale);
    }
    EXPECT_EQ(CommandClient::send(path, {}, 1).status, CommandClient::Outcome::Status::NotListening);
    start();
    struct stat st = {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ask("activate\n"), "ok\n");

    server.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << "removed when the server goes";

    std::ofstream(path) << "not a socket";
    CommandServer refused(path);
    EXPECT_FALSE(refused.isListening());
    EXPECT_NE(refused.error().find("not a socket"), std::string::npos) << refused.error();
    EXPECT_TRUE(fs::is_regular_file(path)) << "only sockets are replaced";
}

TEST_F(CommandServerTest, TheClientGetsTheAnswerOrTellsWhyNot)
{
    using Status = CommandClient::Outcome::Status;
    EXPECT_EQ(CommandClient::send(path, {}, 1).status, Status::NotListening) << "nothing there";

    // Bound but not served yet: connections wait unanswered.
    server = std::make_unique<CommandServer>(path);
    // The kernel completes the connection for a listening socket, but no one runs the server's
    // loop during this call, so it comes back when its 0.2 seconds are over.
    const auto unanswered = CommandClient::send(path, {Kind::Quit, std::nullopt}, 0.2);
    EXPECT_EQ(unanswered.status, Status::Failed);
    EXPECT_NE(unanswered.error.find("no answer"), std::string::npos) << unanswered.error;
    server.reset();

    start();
    std::atomic<bool> done = false;
    CommandClient::Outcome outcome;
    // send blocks until it is answered, so it needs a thread of its own while this one runs the
    // server. outcome is plain data: it is read only after join.
    std::thread client([&] {
        outcome = CommandClient::send(path, {Kind::NewNote, "from the shell"}, 5);
        done = true;
    });
    // The sleeps alone take 5 seconds over 5000 turns, as long as the client waits, so the loop
    // ends even if no answer comes.
    for (int i = 0; i < 5000 && !done; ++i) {
        backend.runFor(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    client.join();
    EXPECT_EQ(outcome.status, Status::Answered) << outcome.error;
    EXPECT_TRUE(outcome.reply.ok);
    ASSERT_EQ(handled.size(), 1u) << "the unanswered one went with its server";
    EXPECT_EQ(handled.back(), (CommandRequest{Kind::NewNote, "from the shell"}));
}

}
