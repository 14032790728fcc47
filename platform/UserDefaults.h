#pragma once

#include "Value.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// The user's defaults: one dictionary of values, kept as human-readable JSON in
// $XDG_CONFIG_HOME/zub/defaults.json (~/.config/zub/ when unset).
//
// On disk, strings, booleans, numbers, lists and dictionaries are plain JSON;
// data values are objects {"data": "<base64>"}. `synchronize` writes the file
// atomically and durably (temporary file, fsync, rename, fsync of the folder)
// with mode 0600, and only when something changed since it was read or last
// written. A file that cannot be read is moved aside (its name gains
// ".unreadable-<time>") and never overwritten; the defaults then start empty.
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

    const std::filesystem::path& filePath() const { return m_file; }

private:
    void load();

    std::filesystem::path m_file;
    Dictionary m_values;
    bool m_dirty = false;
    bool m_loaded = false;
    // The file exists but could neither be read nor moved aside.
    bool m_writeBlocked = false;
};

}
