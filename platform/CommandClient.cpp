/*
 * Sends one command over a Unix socket and turns whatever happens into an Outcome. The steps run
 * in a fixed order: connect, check who listens, write the request, shut the sending side so the
 * listener sees its end, then read until the peer closes. One deadline, taken at the start, is the
 * basis of the socket timeouts. Errors come back as a status with a message, and the socket closes
 * itself on each way out.
 */
#include "CommandClient.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using Outcome = CommandClient::Outcome;

// An answer is one line; anything longer is not one.
constexpr std::size_t maxReplySize = CommandProtocol::maxRequestSize + 64;

Outcome failed(std::string why)
{
    Outcome o;
    o.status = Outcome::Status::Failed;
    o.error = std::move(why);
    return o;
}

class Socket {
public:
    Socket()
        : fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
    }
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor twice.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Every later send and receive, and the connect itself, gives up when
    // the deadline has passed.
    bool limitTo(Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        // A zero timeout would mean waiting without limit, so a deadline already reached is
        // reported here instead of being set. Otherwise 2,500,000 microseconds left become 2 s and
        // 500,000 µs.
        if (left <= 0)
            return false;
        timeval tv = {time_t(left / 1'000'000), suseconds_t(left % 1'000'000)};
        return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0
            && ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
    }

    const int fd;
};

bool timedOut(int error)
{
    // Sends and receives that run out of time report EAGAIN; a connect may report EINPROGRESS.
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

std::string seconds(double s)
{
    // Rounded up, so 0.2 reads as 1 second and not as 0.
    return std::to_string(int(std::ceil(s)));
}

}

Outcome CommandClient::send(const std::filesystem::path& socketPath, const CommandRequest& request, double timeoutSeconds)
{
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
    const std::string noAnswer = "no answer within " + seconds(timeoutSeconds) + " seconds";
    // The path must leave room for its closing zero byte, so one exactly as long as sun_path is
    // refused rather than cut short to name another file.
    if (socketPath.empty() || socketPath.native().size() >= sizeof(sockaddr_un::sun_path))
        return failed("no place for the command socket (the path is too long)");
    Socket s;
    if (s.fd < 0)
        return failed(std::string("cannot make a socket: ") + std::strerror(errno));
    if (!s.limitTo(deadline))
        return failed(noAnswer);

    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Kept at once, since building the messages below may change errno.
        const int error = errno;
        // No socket file, or a file that nobody listens on any more. The separate status lets a
        // caller tell this from a real failure.
        if (error == ENOENT || error == ECONNREFUSED) {
            Outcome o;
            o.status = Outcome::Status::NotListening;
            o.error = "nothing listens at " + socketPath.string();
            return o;
        }
        if (timedOut(error))
            return failed(noAnswer);
        return failed("cannot connect to " + socketPath.string() + ": " + std::strerror(error));
    }
    // Whoever listens there must be us: our words go to no one else.
    ucred peer = {};
    socklen_t size = sizeof peer;
    // A failed lookup is refused like a wrong user, before a byte of the request is sent.
    if (::getsockopt(s.fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid())
        return failed(socketPath.string() + " belongs to another user");

    const std::string bytes = CommandProtocol::serializeRequest(request);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a peer that hung up into an EPIPE error; without it SIGPIPE could end
        // the process. A send may take only part of the bytes, hence the loop.
        const ssize_t n = ::send(s.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(timedOut(errno) ? noAnswer : std::string("cannot send the command: ") + std::strerror(errno));
        sent += std::size_t(n);
    }
    ::shutdown(s.fd, SHUT_WR);

    std::string answer;
    char chunk[512];
    for (;;) {
        // Set again for each read with the time still left, so an answer trickling in cannot
        // stretch the wait.
        if (!s.limitTo(deadline))
            return failed(noAnswer);
        const ssize_t n = ::recv(s.fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(timedOut(errno) ? noAnswer : std::string("cannot read the answer: ") + std::strerror(errno));
        if (n == 0)
            break;
        answer.append(chunk, std::size_t(n));
        // The longest line serializeReply writes is 6 + maxRequestSize + 3 + 1 bytes, which the 64
        // spare bytes cover.
        if (answer.size() > maxReplySize)
            break;
    }
    std::optional<CommandReply> reply = CommandProtocol::parseReply(answer);
    if (!reply)
        return failed(answer.empty() ? "the connection closed without an answer" : "the answer is not understood");
    Outcome o;
    // A refusal counts as answered too; reply.ok tells the two apart.
    o.status = Outcome::Status::Answered;
    o.reply = *reply;
    return o;
}

}
