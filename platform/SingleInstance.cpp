#include "SingleInstance.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* lockFileName = "zub.lock";
constexpr const char* fallbackSocketName = "zub.sock";

// FNV-1a: short, stable across builds and machines, and plenty to keep the
// sockets of a user's few config folders apart.
std::uint64_t nameHash(const std::string& s)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

// A socket address holds the path and its terminating NUL.
bool fitsSocketAddress(const std::filesystem::path& p)
{
    return p.native().size() < sizeof(sockaddr_un::sun_path);
}

// The XDG rules for the runtime folder: absolute, ours, closed to others.
bool isPrivateRuntimeDir(const char* dir)
{
    if (!dir || dir[0] != '/')
        return false;
    struct stat st = {};
    if (::lstat(dir, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

enum class Attempt { Locked, Held, Unavailable };

// An exclusive lock without waiting; errno tells why it is Unavailable.
Attempt tryLock(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Attempt::Locked;
    return errno == EWOULDBLOCK ? Attempt::Held : Attempt::Unavailable;
}

// Closes `fd` (which may be -1) after asking whether another process locks it.
bool isLockedElsewhere(int fd)
{
    if (fd < 0)
        return false;
    const bool held = tryLock(fd) == Attempt::Held;
    ::close(fd);
    return held;
}

}

SingleInstance::SingleInstance(std::filesystem::path configFolder)
    : m_configFolder(std::move(configFolder))
{
    std::error_code ignored;
    std::filesystem::create_directories(m_configFolder, ignored);
}

SingleInstance::~SingleInstance()
{
    // The lock file stays: removing it would let a third launch lock a new
    // file while a second still waits on the old one.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

std::filesystem::path SingleInstance::lockPath() const
{
    return m_configFolder / lockFileName;
}

SingleInstance::Lock SingleInstance::acquire()
{
    if (holdsLock())
        return Lock::Acquired;
    // The folder itself is locked too: that lock needs no file made, so a
    // folder that cannot be written to still keeps a second launch out, also
    // once it can be written again and the second one would lock a new file.
    int folderFd = ::open(m_configFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        const Attempt folder = tryLock(folderFd);
        if (folder != Attempt::Locked) {
            ::close(folderFd);
            folderFd = -1;
        }
        if (folder == Attempt::Held)
            return Lock::HeldElsewhere;
        // Otherwise the file decides alone: NFS, for one, locks no folder.
    }
    const std::string path = lockPath().string();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A lock file we may only read (a read-only folder) still takes a lock.
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        m_error = "cannot open " + path + ": " + std::strerror(errno);
        return holdFolderOnly(folderFd);
    }
    const Attempt file = tryLock(fd);
    if (file != Attempt::Locked) {
        const int reason = errno;
        ::close(fd);
        if (file == Attempt::Held) {
            if (folderFd >= 0)
                ::close(folderFd);
            return Lock::HeldElsewhere;
        }
        m_error = "cannot lock " + path + ": " + std::strerror(reason);
        return holdFolderOnly(folderFd);
    }
    // Who holds it and where it listens, for later launches. The lock itself
    // is the truth, and a lock whose file cannot be written is still a lock.
    const std::string about = std::to_string(::getpid()) + "\n" + socketPath().string() + "\n";
    [[maybe_unused]] const bool written = ::ftruncate(fd, 0) == 0
        && ::pwrite(fd, about.data(), about.size(), 0) == ssize_t(about.size());
    m_lockFd = fd;
    m_folderFd = folderFd;
    return Lock::Acquired;
}

SingleInstance::Lock SingleInstance::holdFolderOnly(int folderFd)
{
    if (folderFd < 0)
        return Lock::Failed;
    // Later launches then find no holder named in the file, and look for
    // the socket where they would put it themselves.
    m_folderFd = folderFd;
    return Lock::Acquired;
}

bool SingleInstance::isHeldElsewhere() const
{
    if (holdsLock())
        return false;
    return isLockedElsewhere(::open(m_configFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
        || isLockedElsewhere(::open(lockPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
}

std::string SingleInstance::lockFileLine(int index) const
{
    const int fd = ::open(lockPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    // A pid and a socket address: well under this.
    char text[512] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    std::string_view rest(text, got > 0 ? std::size_t(got) : 0);
    for (int line = 0;; ++line) {
        const std::size_t end = rest.find('\n');
        // Only whole lines: the holder may be writing them right now.
        if (end == std::string_view::npos)
            return {};
        if (line == index)
            return std::string(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
}

pid_t SingleInstance::holderPid() const
{
    const std::string line = lockFileLine(0);
    int pid = 0;
    return std::sscanf(line.c_str(), "%d", &pid) == 1 && pid > 0 ? pid_t(pid) : 0;
}

std::filesystem::path SingleInstance::holderSocketPath() const
{
    return lockFileLine(1);
}

std::filesystem::path SingleInstance::socketPath() const
{
    return socketPathFor(m_configFolder, std::getenv("XDG_RUNTIME_DIR"));
}

std::filesystem::path SingleInstance::socketPathFor(const std::filesystem::path& configFolder, const char* runtimeDir)
{
    if (isPrivateRuntimeDir(runtimeDir)) {
        // The real path, so that a folder reached through a symbolic link
        // (locked through the same file) has the same socket.
        std::error_code failed;
        std::filesystem::path real = std::filesystem::canonical(configFolder, failed);
        if (failed)
            real = std::filesystem::absolute(configFolder, failed);
        char name[32];
        std::snprintf(name, sizeof name, "zub-%016llx.sock", static_cast<unsigned long long>(nameHash(real.string())));
        std::filesystem::path inRuntime = std::filesystem::path(runtimeDir) / name;
        if (fitsSocketAddress(inRuntime))
            return inRuntime;
    }
    std::filesystem::path inConfig = configFolder / fallbackSocketName;
    return fitsSocketAddress(inConfig) ? inConfig : std::filesystem::path();
}

}
