#pragma once

#include "Value.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct JsonReadResult;

// The user's defaults: one dictionary of values, kept as human-readable JSON in
// $XDG_CONFIG_HOME/zub/defaults.json (~/.config/zub/ when unset).
//
// On disk, strings, booleans, numbers, lists and dictionaries are plain JSON;
// data values are objects {"data": "<base64>"}. `synchronize` writes the file
// atomically and durably (temporary file, fsync, rename, fsync of the folder)
// with mode 0600, and only when something changed since it was read or last
// written. A symbolic link is followed: the link's target is replaced, in its
// own folder, and the link stays.
//
// Reading keeps what it can. A file that is not a JSON object is moved aside
// (its name gains ".unreadable-<time>") and never overwritten; the defaults
// then start empty. A value inside that cannot be held (see JsonReader) is
// left out, and the text of the top-level value it was part of is kept
// under "<key>.unreadable", a list, so that no save destroys it. A path that
// is not a regular file is never opened: a FIFO or a link to nothing holds
// nothing, and the first save puts a regular file in its place; anything
// else (a folder, a device) is left alone and saving fails.
//
// A save that fails keeps every value in memory; `saveFailure` tells why,
// stderr hears of each kind of failure once, and a later `synchronize` that
// works says so.
class UserDefaults {
public:
    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();

    static UserDefaults& standardUserDefaults();
    // Tests and tools point the process at another defaults object.
    static void setStandardUserDefaults(std::unique_ptr<UserDefaults>);
    static std::filesystem::path defaultFilePath();

    // Null when nothing is stored under the key.
    const Value* objectForKey(const std::string& key) const;
    void setObjectForKey(Value value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // 0 when absent or not a number.
    std::int64_t integerForKey(const std::string& key) const;
    void setIntegerForKey(std::int64_t value, const std::string& key);
    // False when absent; numbers count as true when not 0.
    bool boolForKey(const std::string& key) const;
    void setBoolForKey(bool value, const std::string& key);
    std::optional<Data> dataForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;

    // Writes the file if anything changed; answers false when writing failed.
    bool synchronize();

    struct SaveFailure {
        std::filesystem::path path;
        std::string reason;
    };
    // Why the last synchronize that had something to write failed; none
    // once one worked.
    const std::optional<SaveFailure>& saveFailure() const { return m_failure; }

    // Where rescue copies go, first choice first: $XDG_STATE_HOME/zub
    // (~/.local/state/zub), $XDG_RUNTIME_DIR, the temporary folder.
    static std::vector<std::filesystem::path> rescueFolders();
    // Writes every value to a new file named with the time (0600) in the
    // first rescue folder that takes it; answers its path.
    std::optional<std::filesystem::path> writeRescueCopy() const;
    // The newest rescue copy that is newer than the defaults file (or that
    // exists while the defaults file does not).
    std::optional<std::filesystem::path> newerRescueCopy() const;

    // $XDG_STATE_HOME/zub/backups (~/.local/state/zub/backups).
    static std::filesystem::path backupFolder();
    static constexpr int keptBackups = 7;
    // At most once a calendar day: copies the file as it was read to the
    // backup folder as defaults-<date>.json (0600), keeping the newest
    // keptBackups. Answers the new copy's path.
    std::optional<std::filesystem::path> backUpDaily();

    const std::filesystem::path& filePath() const { return m_file; }
    // Where saves go: the file, or the end of the links it is.
    const std::filesystem::path& targetPath() const { return m_target; }

private:
    void load();
    void readRegularFile();
    void takeValues(JsonReadResult&);
    void keepTextAside(const std::string& key, const std::string& text);
    bool fail(const std::string& step, int error);

    std::filesystem::path m_file;
    std::filesystem::path m_target;
    Dictionary m_values;
    bool m_dirty = false;
    // The file exists but could neither be read nor moved aside, or is
    // something that a regular file may not replace.
    bool m_writeBlocked = false;
    std::string m_blockReason;
    std::optional<SaveFailure> m_failure;
    // The file's bytes as read, until the day's backup is made of them.
    std::optional<std::string> m_readText;
};

}
