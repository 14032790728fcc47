/*
 * Keeps one process-wide table of system calls, which fileCalls() hands out by const reference and
 * the testing functions overwrite in place.
 */
#include "FileCalls.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

FileCalls& current()
{
    // Never destroyed: the defaults save what is left at exit through it,
    // after the objects made later than them are gone.
    static FileCalls& calls = *new FileCalls(FileCalls::system());
    return calls;
}

}

// Each entry passes its arguments and result straight through, so failures show as -1 with errno
// set, and a write may report fewer bytes than asked.
FileCalls FileCalls::system()
{
    FileCalls calls;
    calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    calls.write = [](int fd, const void* bytes, size_t size) { return ::write(fd, bytes, size); };
    calls.fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); };
    calls.fsync = [](int fd) { return ::fsync(fd); };
    calls.close = [](int fd) { return ::close(fd); };
    calls.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    calls.unlink = [](const char* path) { return ::unlink(path); };
    calls.mkdir = [](const char* path, mode_t mode) { return ::mkdir(path, mode); };
    return calls;
}

const FileCalls& fileCalls()
{
    return current();
}

void setFileCallsForTesting(FileCalls calls)
{
    // Assigned into the same object, so references obtained earlier from fileCalls() see the new
    // calls too.
    current() = std::move(calls);
}

void resetFileCallsForTesting()
{
    current() = FileCalls::system();
}

}
