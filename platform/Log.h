#pragma once

// Diagnostics of the platform layer and the program. Warnings always go to
// stderr: they are failures a user or a bug report needs (a save that did
// not reach the disk, a resource that is missing). Debug lines are off unless
// the environment variable ZUB_DEBUG names their category (a comma-separated
// list such as "save,tick", or "all"); ZUB_LOG_FILE=path sends debug lines to
// that file instead of stderr, for scripts that read them while the program
// runs.
//
//     static const platform::LogCategory logSave("save");
//     platform::logWarning(logSave, "cannot write " + path + ": " + reason);
//     if (logSave.enabled()) platform::logDebug(logSave, "saved " + path);

#include <functional>
#include <string>
#include <string_view>

namespace platform {

class LogCategory {
public:
    // Categories are meant to be static objects beside the code that uses
    // them; the name must outlive the category.
    explicit LogCategory(const char* name);

    const char* name() const { return m_name; }
    // Asked on hot paths (the gravity tick): one load, no lookup.
    bool enabled() const { return m_enabled; }

private:
    friend void setLogCategoryEnabledForTesting(LogCategory&, bool);
    const char* m_name;
    bool m_enabled;
};

enum class LogLevel { Debug, Warning };

// Writes "zub: <category>: <message>" to stderr, always.
void logWarning(const LogCategory&, std::string_view message);
// The same, but only the first time this process warns with this key in this
// category: repeated failures of one kind (a save retried every few seconds)
// are told once, not at every retry. Answers whether it wrote.
bool logWarningOnce(const LogCategory&, std::string_view key, std::string_view message);
// Forgets the keys given to logWarningOnce in this category, so that the
// same failure is told again after it was mended (saving works again).
void resetWarningsOnce(const LogCategory&);
// Writes the line only when the category is enabled.
void logDebug(const LogCategory&, std::string_view message);

// Tests catch what would be written (warnings and enabled debug lines)
// instead of it reaching stderr; an empty function restores stderr.
using LogSink = std::function<void(LogLevel, std::string_view category, std::string_view message)>;
void setLogSinkForTesting(LogSink);
// Tests turn categories on or off as ZUB_DEBUG would at start.
void setLogCategoryEnabledForTesting(LogCategory&, bool);

}
