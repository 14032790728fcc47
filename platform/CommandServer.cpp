/*
 * Serves one command per connection on a Unix stream socket, driven by the run loop's descriptor
 * watches and timers. The constructor binds and listens, and serve() starts accepting; a request
 * then passes through acceptConnections, readFrom and a timer to carryOut, while refusals and
 * timeouts go straight to answerAndClose. The callbacks hold plain references to connections owned
 * by m_connections, so close() drops the watch and timers before it frees one. Timers need m_loop,
 * which serve() sets.
 */
#include "CommandServer.h"

#include "Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

const LogCategory logCommands("commands");

constexpr int listenBacklog = 16;
// Reads per readiness of a connection; a request is never larger than this
// many chunks.
constexpr std::size_t readChunk = 4096;
// After accepting failed (no descriptor left), the next try waits this long.
constexpr double acceptRetryInterval = 1.0;

std::string reasonText(int error)
{
    return std::strerror(error);
}

sockaddr_un addressOf(const std::filesystem::path& path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // One byte less than the array is copied into a zeroed struct, so the path always ends in a
    // NUL. listen() has already refused any path this would cut short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

}

// One accepted peer, from accept to answer. While it is being read it has a watch and a deadline;
// once its request is whole it has a pending timer instead. A peer refused at accept has none of
// these, so close() checks the timers for null.
struct CommandServer::Connection {
    int fd = -1;
    std::string received;
    std::unique_ptr<FileDescriptorWatch> watch;
    std::shared_ptr<Timer> deadline;
    std::shared_ptr<Timer> pending;
    CommandRequest request;
};

CommandServer::CommandServer(std::filesystem::path socketPath)
    : m_path(std::move(socketPath))
    , m_allowedUid(::geteuid())
{
    listen();
}

CommandServer::~CommandServer()
{
    // Accepting stops first, including a retry still scheduled, so no new connection can join the
    // list while it is emptied.
    m_listenWatch.reset();
    if (m_resume)
        m_resume->invalidate();
    // close() erases the connection from the list, which is what ends this loop.
    while (!m_connections.empty())
        close(*m_connections.back());
    if (m_listenFd < 0)
        return;
    ::close(m_listenFd);
    struct stat st = {};
    if (::lstat(m_path.c_str(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode)
        ::unlink(m_path.c_str());
}

void CommandServer::listen()
{
    // The path must leave room for its terminating NUL: with Linux's 108-byte sun_path, 107 bytes
    // fit and 108 are refused.
    if (m_path.empty() || m_path.native().size() >= sizeof(sockaddr_un::sun_path)) {
        m_error = "no place for the command socket (the path is too long)";
        return;
    }
    // lstat does not follow a symbolic link, so a link at the path counts as not a socket and is
    // left alone.
    struct stat st = {};
    if (::lstat(m_path.c_str(), &st) == 0) {
        // Left by a holder of the lock that died: no one listens there.
        // Anything but a socket is not ours to remove.
        if (!S_ISSOCK(st.st_mode)) {
            m_error = m_path.string() + " exists and is not a socket";
            return;
        }
        ::unlink(m_path.c_str());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_error = "cannot make a socket: " + reasonText(errno);
        return;
    }
    const sockaddr_un address = addressOf(m_path);
    // Made closed to everyone else from the start, not narrowed afterwards.
    const mode_t previousMask = ::umask(0177);
    // bind() creates the file under the mask: 0777 without 0177 leaves 0600, read and write for
    // the owner only.
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(previousMask);
    if (bound != 0 || ::listen(fd, listenBacklog) != 0) {
        m_error = "cannot listen at " + m_path.string() + ": " + reasonText(bound != 0 ? bindError : errno);
        ::close(fd);
        return;
    }
    ::chmod(m_path.c_str(), 0600);
    // The file's identity is kept for the destructor, which removes the path only if it still
    // names this same file.
    if (::lstat(m_path.c_str(), &st) == 0) {
        m_device = st.st_dev;
        m_inode = st.st_ino;
    }
    // Set last, so isListening() holds only after both bind and listen succeeded; each earlier
    // return leaves -1 and a reason in m_error.
    m_listenFd = fd;
}

void CommandServer::serve(RunLoop& loop, Handler handler)
{
    m_loop = &loop;
    m_handler = std::move(handler);
    if (m_listenFd >= 0)
        m_listenWatch = loop.implementation().watchForReading(m_listenFd, [this] { acceptConnections(); });
}

// Call only after serve(). The caller keeps the returned timer so that it can be invalidated
// before whatever its action refers to is gone.
std::shared_ptr<Timer> CommandServer::schedule(double interval, std::function<void()> action)
{
    auto timer = std::make_shared<Timer>(interval, std::move(action), false, m_loop->now() + interval,
                                         RunLoopMode::Default);
    m_loop->addTimer(timer);
    return timer;
}

void CommandServer::acceptConnections()
{
    // Takes every waiting connection in one go, until accept4 reports that it would block.
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                pauseListening(reasonText(errno));
            return;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        Connection& c = *connection;
        // The connection is listed before it is checked, because answerAndClose() removes it from
        // this list. The reference stays good as the vector grows, since only the owning pointers
        // move.
        m_connections.push_back(std::move(connection));

        ucred peer = {};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != m_allowedUid) {
            const std::string who = std::to_string(peer.uid);
            logWarningOnce(logCommands, "uid " + who, "refused a command from user id " + who);
            answerAndClose(c, {false, "refused: not the user this Zub runs for"});
            continue;
        }
        // The new connection is already counted: with eight open, the ninth makes the size 9 and
        // is told "busy".
        if (m_connections.size() > maxConnections) {
            answerAndClose(c, {false, "busy"});
            continue;
        }
        c.watch = m_loop->implementation().watchForReading(fd, [this, &c] { readFrom(c); });
        // The time runs from the accept and is not extended by partial data, so a peer sending a
        // byte now and then is still cut off.
        c.deadline = schedule(requestTimeout, [this, &c] { answerAndClose(c, {false, "no whole request in time"}); });
    }
}

void CommandServer::pauseListening(const std::string& reason)
{
    // Out of descriptors, say: the waiting connection stays readable, and
    // watching it meanwhile would only spin the loop.
    logWarningOnce(logCommands, "accept", "cannot take a command connection: " + reason);
    m_listenWatch.reset();
    m_resume = schedule(acceptRetryInterval, [this] {
        m_listenWatch = m_loop->implementation().watchForReading(m_listenFd, [this] { acceptConnections(); });
    });
}

void CommandServer::readFrom(Connection& c)
{
    bool ended = false;
    char chunk[readChunk];
    // One byte more than a request may have, to tell an oversized one.
    while (c.received.size() <= CommandProtocol::maxRequestSize) {
        // With 65536 bytes received there is room for one more; at 65537 the loop ends and the
        // parser sees a request over the limit.
        const std::size_t room = CommandProtocol::maxRequestSize + 1 - c.received.size();
        const ssize_t got = ::recv(c.fd, chunk, std::min(room, sizeof chunk), 0);
        if (got > 0) {
            c.received.append(chunk, std::size_t(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // End of the peer's side, or a failed connection: no more comes.
        ended = true;
        break;
    }
    // The whole buffer is parsed again from its start at each readiness, so no parser state is
    // kept between reads. NeedMore leaves the watch and deadline in place for the next round.
    const CommandProtocol::Parsed parsed = CommandProtocol::parseRequest(c.received, ended);
    switch (parsed.status) {
    case CommandProtocol::Parsed::Status::NeedMore:
        return;
    case CommandProtocol::Parsed::Status::Malformed:
        logDebug(logCommands, "malformed request: " + parsed.error);
        answerAndClose(c, {false, parsed.error});
        return;
    case CommandProtocol::Parsed::Status::Complete:
        // The request is copied because carryOut() runs after this function has returned. Dropping
        // the watch keeps later bytes from starting it twice, and ending the deadline keeps a long
        // wait for the timer from being answered as a timeout.
        c.request = parsed.request;
        c.watch.reset();
        c.deadline->invalidate();
        c.pending = schedule(0, [this, &c] { carryOut(c); });
        return;
    }
}

void CommandServer::carryOut(Connection& c)
{
    CommandReply reply;
    try {
        // An empty handler is answered "not ready". The text of a std::exception goes to the log,
        // while the peer gets only a general message.
        reply = m_handler ? m_handler(c.request) : CommandReply{false, "not ready"};
    } catch (const std::exception& e) {
        logWarning(logCommands, std::string("a command failed: ") + e.what());
        reply = {false, "the command failed"};
    }
    answerAndClose(c, reply);
}

// The connection is destroyed here, so callers must not touch it afterwards.
void CommandServer::answerAndClose(Connection& c, const CommandReply& reply)
{
    const std::string answer = CommandProtocol::serializeReply(reply);
    // Answers are a line, far less than a socket's buffer; a peer that has
    // gone misses it, and no signal comes of that.
    [[maybe_unused]] const ssize_t sent = ::send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    close(c);
}

void CommandServer::close(Connection& c)
{
    c.watch.reset();
    if (c.deadline)
        c.deadline->invalidate();
    if (c.pending)
        c.pending->invalidate();
    ::close(c.fd);
    // Frees the connection, found by its address; the reference is dead from here on.
    std::erase_if(m_connections, [&c](const std::unique_ptr<Connection>& owned) { return owned.get() == &c; });
}

}
