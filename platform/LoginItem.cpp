/*
 * Turns starting at login on by writing a desktop entry and off by removing it. The file is the
 * whole state: nothing is cached, so isEnabled reads the disk at each call, and setEnabled ends by
 * asking it whether the new entry counts. A failed write, rename or removal is logged and answered
 * with false.
 */
#include "LoginItem.h"

#include "Log.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace platform {

namespace {

const LogCategory logLoginItem("login-item");

const char* const entryFileName = "zub.desktop";

std::filesystem::path configHome()
{
    // The XDG rules ignore relative values.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / ".config";
}

// An Exec value names the program as one argument: quoted when it holds
// anything a launcher would split or expand, then escaped once more as a
// desktop-entry string.
std::string execValue(const std::string& program)
{
    // Two passes, whose order matters: /opt/my $app first becomes "/opt/my \$app", then the second
    // pass doubles the backslash, giving "/opt/my \\$app". A reader undoes them in reverse.
    bool needsQuotes = program.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
    std::string quoted;
    if (needsQuotes) {
        quoted += '"';
        for (char c : program) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    } else {
        quoted = program;
    }
    std::string value;
    for (char c : quoted) {
        // A percent sign starts a field code in Exec, so a literal one is doubled.
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else if (c == '\n')
            value += "\\n";
        else
            value += c;
    }
    return value;
}

}

std::filesystem::path LoginItem::entryPath()
{
    return configHome() / "autostart" / entryFileName;
}

bool LoginItem::isEnabled()
{
    std::ifstream in(entryPath());
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        // A file with neither line, even an empty one, counts as enabled.
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

bool LoginItem::setEnabled(bool enabled, const std::filesystem::path& program)
{
    std::filesystem::path path = entryPath();
    std::error_code error;
    if (!enabled) {
        std::filesystem::remove(path, error);
        // Judged by whether the entry is gone, so removing one that never existed succeeds too.
        if (std::filesystem::exists(path, error)) {
            logWarning(logLoginItem, "cannot remove " + path.string());
            return false;
        }
        return true;
    }
    // The error is not looked at here: without the directory, opening the temporary file fails and
    // is reported below.
    std::filesystem::create_directories(path.parent_path(), error);
    std::ostringstream entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Name=Zub\n"
          << "Comment=Little notes that stack under a head\n"
          << "Exec=" << execValue(program.string()) << "\n"
          << "Icon=" ZUB_APP_ID "\n"
          << "Terminal=false\n"
          << "X-GNOME-Autostart-enabled=true\n";
    // Written beside and renamed, so a session starting meanwhile never reads
    // half an entry.
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << entry.str();
        // Flushed while the stream can still tell of an error such as a full disk; its destructor
        // would drop it. A failed open is caught here too.
        if (!out.flush()) {
            logWarning(logLoginItem, "cannot write " + temporary.string());
            return false;
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        logWarning(logLoginItem, "cannot write " + path.string() + ": " + error.message());
        // Comes after the warning because it overwrites the error being reported.
        std::filesystem::remove(temporary, error);
        return false;
    }
    return isEnabled();
}

std::filesystem::path LoginItem::currentProgram()
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // An empty path means the link could not be read.
    return error ? std::filesystem::path() : self;
}

}
