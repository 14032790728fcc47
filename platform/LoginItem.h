#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Starting the program when the user logs in: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/zub.desktop (~/.config/autostart/ when unset).
class LoginItem {
public:
    static std::filesystem::path entryPath();
    // True when our entry exists and is not marked hidden or disabled.
    static bool isEnabled();
    // Writes or removes the entry, starting `program` (absolute path); answers
    // whether the entry now says what was asked.
    static bool setEnabled(bool enabled, const std::filesystem::path& program);
    // The running program's own path, for `setEnabled`.
    static std::filesystem::path currentProgram();
};

}
