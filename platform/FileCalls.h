#pragma once

// The system calls the defaults store makes to put a file on disk, behind one
// table, so that tests can make them fail as a hostile disk does (a read-only
// folder, a full or read-only filesystem, an immutable file) and can count
// what reaches the disk (every fsync). The program itself always uses the
// system's calls.

#include <functional>
#include <sys/types.h>

namespace platform {

struct FileCalls {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<ssize_t(int fd, const void* bytes, size_t size)> write;
    std::function<int(int fd, mode_t mode)> fchmod;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* path)> unlink;
    std::function<int(const char* path, mode_t mode)> mkdir;

    // The calls of the system, each answering as its namesake does.
    static FileCalls system();
};

// The table in use.
const FileCalls& fileCalls();
// Tests replace the table, and put the system's back afterwards.
void setFileCallsForTesting(FileCalls);
void resetFileCallsForTesting();

}
