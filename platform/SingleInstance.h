#pragma once

// One running program per config folder. The first launch takes an
// exclusive lock on a file beside the defaults, and on the folder itself,
// and holds them for its whole life (the kernel lets go of it when the process ends, however it ends);
// a later launch finds the lock taken and talks to the holder over its
// command socket instead of starting a second program on the same notes.
// The lock decides, not the display: two X displays of one user with one
// config folder still share one program.

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace platform {

class SingleInstance {
public:
    // The instance that keeps its defaults in `configFolder` (made if missing).
    explicit SingleInstance(std::filesystem::path configFolder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    enum class Lock { Acquired, HeldElsewhere, Failed };
    // Takes the lock without waiting. Once acquired it stays until this
    // object goes; `error` says why it Failed.
    Lock acquire();
    bool holdsLock() const { return m_lockFd >= 0 || m_folderFd >= 0; }
    // Asks again, without keeping the lock, whether another process holds it.
    bool isHeldElsewhere() const;
    // The process id the holder wrote into the lock file; 0 when unknown.
    pid_t holderPid() const;
    // Where the holder said it listens; empty when it has not said (yet).
    // Launches from another session may see another XDG_RUNTIME_DIR, so
    // they go where the holder is rather than where they would be.
    std::filesystem::path holderSocketPath() const;
    const std::string& error() const { return m_error; }

    const std::filesystem::path& configFolder() const { return m_configFolder; }
    std::filesystem::path lockPath() const;
    // Where the holder listens for commands; empty when there is no place
    // short enough for a socket address.
    std::filesystem::path socketPath() const;

    // $XDG_RUNTIME_DIR/zub-HASH.sock, HASH named from the config folder's
    // real path, when `runtimeDir` is an absolute folder of this user that
    // no one else may enter; otherwise zub.sock in the config folder.
    static std::filesystem::path socketPathFor(const std::filesystem::path& configFolder, const char* runtimeDir);

private:
    // The lock file's lines: the holder's process id, its socket's path.
    std::string lockFileLine(int index) const;
    // Acquired on the folder's lock alone, when there is one; else Failed.
    Lock holdFolderOnly(int folderFd);

    std::filesystem::path m_configFolder;
    int m_lockFd = -1;
    int m_folderFd = -1;
    std::string m_error;
};

}
