/*
 * Decides whether a line is logged and where it goes. A category looks itself up in ZUB_DEBUG
 * once, in its constructor; debug lines must pass that flag, warnings skip it. Both kinds then
 * meet in emit, which hands the line to the test sink when one is set and otherwise writes it to a
 * file descriptor. The sink and the set of warnings already told share one mutex, released before
 * the sink is called or the line written.
 */
#include "Log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Items are compared whole, without trimming: "save, tick" names "save" and " tick", so the
// category "tick" stays off.
bool namedInDebugVariable(std::string_view name)
{
    const char* value = std::getenv("ZUB_DEBUG");
    if (!value || !*value)
        return false;
    std::string_view list(value);
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        if (item == name || item == "all" || item == "*")
            return true;
        // The last item has no comma; npos + 1 would wrap to 0, remove nothing and loop forever.
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

struct LogState {
    std::mutex mutex;
    LogSink sink;
    // Pairs of category name and key. Names are compared as text, so two category objects with the
    // same name share their keys.
    std::set<std::pair<std::string, std::string>> toldOnce;
};

LogState& state()
{
    // Never destroyed: destructors of other objects that outlive main, the
    // defaults saving what is left at exit among them, still log.
    static LogState& s = *new LogState;
    return s;
}

// One write(2) per line, so lines of several processes sharing a log file
// never interleave inside a line.
void writeLine(int fd, std::string_view category, std::string_view message)
{
    std::string line = "zub: ";
    line.append(category).append(": ").append(message).push_back('\n');
    (void)!write(fd, line.data(), line.size());
}

int debugFd()
{
    // Opened at the first debug line that needs it and kept for the rest of the process; a file
    // that cannot be opened falls back to stderr.
    static const int fd = [] {
        const char* path = std::getenv("ZUB_LOG_FILE");
        if (!path || !*path)
            return STDERR_FILENO;
        const int opened = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        return opened >= 0 ? opened : STDERR_FILENO;
    }();
    return fd;
}

void emit(LogLevel level, const LogCategory& category, std::string_view message)
{
    LogState& s = state();
    std::unique_lock lock(s.mutex);
    if (s.sink) {
        // Copied and called unlocked, so a sink may itself log or replace the sink without
        // deadlocking.
        LogSink sink = s.sink;
        lock.unlock();
        sink(level, category.name(), message);
        return;
    }
    lock.unlock();
    writeLine(level == LogLevel::Warning ? STDERR_FILENO : debugFd(), category.name(), message);
}

}

LogCategory::LogCategory(const char* name)
    : m_name(name)
    , m_enabled(namedInDebugVariable(name))
{
}

void logWarning(const LogCategory& category, std::string_view message)
{
    emit(LogLevel::Warning, category, message);
}

bool logWarningOnce(const LogCategory& category, std::string_view key, std::string_view message)
{
    {
        // This scope must end before emit, which takes the same non-recursive mutex.
        LogState& s = state();
        std::lock_guard lock(s.mutex);
        if (!s.toldOnce.emplace(category.name(), std::string(key)).second)
            return false;
    }
    emit(LogLevel::Warning, category, message);
    return true;
}

void resetWarningsOnce(const LogCategory& category)
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.toldOnce, [&](const auto& entry) { return entry.first == category.name(); });
}

void logDebug(const LogCategory& category, std::string_view message)
{
    if (category.enabled())
        emit(LogLevel::Debug, category, message);
}

void setLogSinkForTesting(LogSink sink)
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

void setLogCategoryEnabledForTesting(LogCategory& category, bool enabled)
{
    category.m_enabled = enabled;
}

}
