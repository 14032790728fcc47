#pragma once

// The running program's end of the command socket. Only the holder of the
// instance lock makes one, so a socket found at the path is a crashed
// holder's and is replaced.
//
// It accepts connections of this user only (the peer's credentials, asked
// of the kernel), reads at most one bounded request per connection without
// ever blocking the loop, answers anything malformed with an error and keeps
// serving. A request is carried out from a run-loop timer of the default
// mode, so never in the middle of a drag, and answered once it has been.

#include "CommandProtocol.h"
#include "RunLoop.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

class CommandServer {
public:
    using Handler = std::function<CommandReply(const CommandRequest&)>;

    // Binds and listens at once, so that a launch right after this one
    // already finds the socket; connections wait in the kernel until `serve`.
    explicit CommandServer(std::filesystem::path socketPath);
    // Closes every connection and takes the socket file away, unless
    // another program has put its own there meanwhile.
    ~CommandServer();
    CommandServer(const CommandServer&) = delete;
    CommandServer& operator=(const CommandServer&) = delete;

    bool isListening() const { return m_listenFd >= 0; }
    // Why it is not listening.
    const std::string& error() const { return m_error; }
    const std::filesystem::path& socketPath() const { return m_path; }

    // Takes connections from `loop` from now on. The server must go before
    // the loop does.
    void serve(RunLoop& loop, Handler handler);

    // A connection that has not sent a whole request by then is dropped.
    static constexpr double requestTimeout = 5.0;
    // More connections at once are answered "busy" and closed.
    static constexpr std::size_t maxConnections = 8;

    // Tests pretend to be another user: peers of this uid count as ours.
    void setAllowedUidForTesting(uid_t uid) { m_allowedUid = uid; }

private:
    struct Connection;
    void listen();
    void acceptConnections();
    void pauseListening(const std::string& reason);
    void readFrom(Connection&);
    void carryOut(Connection&);
    void answerAndClose(Connection&, const CommandReply&);
    void close(Connection&);
    std::shared_ptr<Timer> schedule(double interval, std::function<void()> action);

    std::filesystem::path m_path;
    std::string m_error;
    int m_listenFd = -1;
    // The socket file we made, to tell it from one made by someone else.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    uid_t m_allowedUid;
    RunLoop* m_loop = nullptr;
    Handler m_handler;
    std::unique_ptr<FileDescriptorWatch> m_listenWatch;
    std::shared_ptr<Timer> m_resume;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

}
