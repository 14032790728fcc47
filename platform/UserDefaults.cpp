/*
 * Holds a dictionary of values in memory and keeps it in a JSON file on disk. Construction follows
 * links to the real file and reads it; setters change only the memory and mark it dirty, and
 * synchronize, also run by the destructor, writes a dirty dictionary to a temporary file that is
 * then renamed over the target. A target that cannot be read or replaced without losing what it
 * holds blocks saving, and the values then stay in memory. Rescue copies and daily backups are
 * separate files: the first are written from memory, the second from the text as it was read at
 * load.
 */
#include "UserDefaults.h"

#include "FileCalls.h"
#include "JsonReader.h"
#include "Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Saving has a category of its own because synchronize resets the once-only warnings of this
// category when saving works again.
const LogCategory logSave("save");
const LogCategory logDefaults("defaults");

// Read and write for the owner alone; folders also need the execute bit, without which nothing
// inside them can be opened.
constexpr mode_t fileMode = 0600;
constexpr mode_t folderMode = 0700;
constexpr int jsonIndent = 2;
// The one key of the object that stands for a data value on disk.
constexpr const char* dataKey = "data";
constexpr const char* base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Temporary files of a save are "<file>.tmp-<pid>": a launch that finds one
// whose process is gone knows it was left by a save that was killed.
constexpr const char* temporaryInfix = ".tmp-";
// Values read only in part are kept under "<key>" this suffix.
constexpr const char* unreadableSuffix = ".unreadable";
// Links are followed this many times at most, as the kernel does.
constexpr int maxLinkHops = 40;
// writeRescueCopy builds names from this prefix and the JSON suffix, and newerRescueCopy finds
// copies by the same two, so a change here hides copies written before it.
constexpr const char* rescuePrefix = "zub-defaults-rescue-";
constexpr const char* backupPrefix = "defaults-";
constexpr const char* jsonSuffix = ".json";

// Packs three bytes at a time into 24 bits and cuts them into four 6-bit indexes into the
// alphabet. Bytes missing at the end count as zero and their characters become '='. The single
// byte 0x4D gives the chunk 0x4D0000, the indexes 19 and 16, and so "TQ==".
std::string encodeBase64(const Data& data)
{
    std::string out;
    // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        std::uint32_t chunk = std::uint32_t(data[i]) << 16;
        if (i + 1 < data.size())
            chunk |= std::uint32_t(data[i + 1]) << 8;
        if (i + 2 < data.size())
            chunk |= data[i + 2];
        out += base64Alphabet[(chunk >> 18) & 63];
        out += base64Alphabet[(chunk >> 12) & 63];
        out += i + 1 < data.size() ? base64Alphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < data.size() ? base64Alphabet[chunk & 63] : '=';
    }
    return out;
}

// Visits the stored alternative and recurses through lists and dictionaries. JSON has no type for
// bytes, so data becomes an object whose single key is dataKey, holding base64 text.
json toJson(const Value& value)
{
    struct Visitor {
        json operator()(std::monostate) const { return nullptr; }
        json operator()(bool v) const { return v; }
        json operator()(std::int64_t v) const { return v; }
        json operator()(double v) const { return v; }
        json operator()(const std::string& v) const { return v; }
        json operator()(const Data& v) const { return json::object({{dataKey, encodeBase64(v)}}); }
        json operator()(const List& v) const
        {
            json out = json::array();
            for (const Value& e : v)
                out.push_back(toJson(e));
            return out;
        }
        json operator()(const Dictionary& v) const
        {
            json out = json::object();
            for (const auto& [k, e] : v)
                out[k] = toJson(e);
            return out;
        }
    };
    return std::visit(Visitor{}, value.storage());
}

std::string fileText(const Dictionary& values)
{
    // Text that is not UTF-8 cannot come from the reader; should the program
    // hand some over, it is written as U+FFFD rather than losing the save.
    return toJson(Value(values)).dump(jsonIndent, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string describe(const fs::path& path)
{
    return "\"" + path.string() + "\"";
}

// Works from the deepest folder upwards until it meets one that exists, then makes the missing
// ones on the way back. With only /a present, /a/b/c first makes /a/b and then /a/b/c. On failure
// errno tells the reason, which synchronize puts in its message.
bool makeFolders(const fs::path& folder)
{
    // The parent of a bare relative name is empty and means the current folder; this also ends the
    // recursion.
    if (folder.empty())
        return true;
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
        // stat succeeded and so left no useful errno; the caller needs one to report.
        if (!S_ISDIR(st.st_mode))
            errno = ENOTDIR;
        return S_ISDIR(st.st_mode);
    }
    if (!makeFolders(folder.parent_path()))
        return false;
    // EEXIST counts as success, since another process may have made the folder after the stat
    // above.
    return fileCalls().mkdir(folder.c_str(), folderMode) == 0 || errno == EEXIST;
}

// A single write may take only part of the text, so the loop goes on from `done` until everything
// is written. On false, errno holds the reason.
bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = fileCalls().write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 sets no errno; without this the caller would report a stale one,
        // and going on could loop forever.
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// Flushing a file does not flush its name: the entry that a create or rename adds belongs to the
// folder, which needs an fsync of its own. Both callers ignore the result, as the file itself is
// already written by then.
bool syncFolder(const fs::path& folder)
{
    int fd = fileCalls().open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = fileCalls().fsync(fd) == 0;
    fileCalls().close(fd);
    return ok;
}

// Writes `text` to a new file `path` (never replacing one), durably, 0600.
bool writeNewFile(const fs::path& path, const std::string& text)
{
    // O_EXCL makes the open fail if the name exists, even as a link, so nothing already there is
    // written to.
    int fd = fileCalls().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, fileMode);
    if (fd < 0)
        return false;
    // The chain stops at the first step that fails, which leaves that step's errno in place.
    bool ok = fileCalls().fchmod(fd, fileMode) == 0 && writeAll(fd, text) && fileCalls().fsync(fd) == 0;
    // Taken before close and unlink, either of which may overwrite it.
    int saved = errno;
    // The close stands first so that it runs even when an earlier step failed; the other way round
    // the descriptor would leak.
    ok = fileCalls().close(fd) == 0 && ok;
    if (!ok) {
        fileCalls().unlink(path.c_str());
        errno = saved;
        return false;
    }
    syncFolder(path.parent_path());
    return true;
}

// Moves `file` to a name no other file has, never replacing one.
std::optional<fs::path> moveAside(const fs::path& file)
{
    // The name carries the time in seconds; files moved aside within the same second get "-1",
    // "-2" and so on after it.
    std::string base = file.string() + ".unreadable-" + std::to_string(std::time(nullptr));
    for (int attempt = 0; attempt < 1000; ++attempt) {
        fs::path aside = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        // RENAME_NOREPLACE lets the kernel check and rename in one step, so a file that appears in
        // between is not overwritten.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        // Only a taken name is worth another try; any other error would meet the next name too,
        // and its errno is left for the caller.
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// Where a path's links lead: the first path that is not a link, or none
// when the links go round or too deep.
std::optional<fs::path> followLinks(fs::path path)
{
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        struct stat st;
        // A path that cannot be looked at ends the walk as well, so a dangling link yields the
        // missing path it names. load tells that case by the result differing from m_file.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::error_code ec;
        fs::path next = fs::read_symlink(path, ec);
        if (ec)
            return path;
        // A relative link counts from the folder the link is in: /a/b/link holding "../c" leads to
        // /a/c.
        path = (next.is_absolute() ? next : path.parent_path() / next).lexically_normal();
    }
    return std::nullopt;
}

std::string kindOfFile(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

// Signal 0 delivers nothing and only checks that the process exists. A failure other than ESRCH,
// such as EPERM for another user's process, still means that it runs.
bool processRuns(pid_t pid)
{
    return pid == ::getpid() ? false : ::kill(pid, 0) == 0 || errno != ESRCH;
}

// Removes "<name>.tmp-<pid>" files in `folder` whose process is gone: a
// save killed midway leaves its temporary file behind.
void removeOrphanTemporaries(const fs::path& folder, const std::string& name)
{
    const std::string prefix = name + temporaryInfix;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view entryName = entry->d_name;
        if (!entryName.starts_with(prefix))
            continue;
        std::string_view digits = entryName.substr(prefix.size());
        // Only a plain decimal number can be a pid written by synchronize. Nine digits at most
        // keep the value inside a 32-bit pid_t, and stol from throwing: ".tmp-1234" is looked at,
        // ".tmp-12a" is skipped.
        if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // Our own pid cannot be saving yet: such a file was left by an
        // earlier process that had the same pid.
        if (processRuns(pid_t(std::stol(std::string(digits)))))
            continue;
        fs::path orphan = folder / std::string(entryName);
        if (fileCalls().unlink(orphan.c_str()) == 0)
            logWarning(logDefaults, "removed " + describe(orphan) + ", left by a save that was killed");
    }
    ::closedir(dir);
}

fs::path stateHome()
{
    // A relative value is ignored, as it would depend on the current folder. Next come HOME, then
    // the home in the user database, and the root folder if there is no entry.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : "/";
    }
    return fs::path(home) / ".local" / "state";
}

// Formats the current local time. The result must fit in 64 bytes with its terminator, as strftime
// leaves the buffer undefined otherwise; the longest format used here gives 15 characters.
std::string timeStamp(const char* format)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// Empty until one of the two static functions below fills it. The object it holds is destroyed at
// normal program exit, and its destructor then saves what is still unsaved.
std::unique_ptr<UserDefaults>& standardInstance()
{
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}

}

// m_target starts as a copy of m_file and stays so when load finds a circle of links, a dangling
// link or no file. It reads the member because `file` has been moved from, so m_file must be
// declared before m_target.
UserDefaults::UserDefaults(fs::path file)
    : m_file(std::move(file))
    , m_target(m_file)
{
    load();
}

UserDefaults::~UserDefaults()
{
    // Nothing the program set is lost by forgetting to synchronize at exit,
    // but a folder someone removed on purpose is not brought back.
    std::error_code ec;
    // The overload with an error code is used because an exception leaving a destructor would end
    // the program.
    if (m_dirty && fs::is_directory(m_target.parent_path(), ec))
        synchronize();
}

UserDefaults& UserDefaults::standardUserDefaults()
{
    auto& instance = standardInstance();
    if (!instance)
        instance = std::make_unique<UserDefaults>(defaultFilePath());
    return *instance;
}

// The former object is destroyed here, which may save its changes, and references to it from
// standardUserDefaults become invalid. After a null pointer, the next standardUserDefaults makes a
// new object from the default path.
void UserDefaults::setStandardUserDefaults(std::unique_ptr<UserDefaults> defaults)
{
    standardInstance() = std::move(defaults);
}

// With XDG_CONFIG_HOME set to /cfg this is /cfg/zub/defaults.json; with only HOME=/home/u it is
// /home/u/.config/zub/defaults.json.
fs::path UserDefaults::defaultFilePath()
{
    fs::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw ? pw->pw_dir : "/";
        }
        config = fs::path(home) / ".config";
    }
    return config / "zub" / "defaults.json";
}

// Decides by the kind of file what happens to it. A regular file is read; nothing at all, a
// dangling link or a FIFO gives empty defaults that may be saved; a circle of links or any other
// kind gives empty defaults with saving blocked.
void UserDefaults::load()
{
    std::optional<fs::path> target = followLinks(m_file);
    if (!target) {
        m_writeBlocked = true;
        m_blockReason = describe(m_file) + " is a link that leads round in circles";
        logWarning(logDefaults, m_blockReason + "; starting from empty defaults and leaving it alone");
        return;
    }
    struct stat st;
    if (::lstat(target->c_str(), &st) != 0) {
        if (*target != m_file) {
            // A link to nothing holds nothing: the first save replaces the link.
            logWarning(logDefaults, describe(m_file) + " is a link to " + describe(*target)
                                        + ", which does not exist; the first save puts a regular file in its place");
        }
        // m_target is still m_file here, so this is the folder in which synchronize puts its
        // temporary files.
        removeOrphanTemporaries(m_file.parent_path(), m_file.filename().string());
        return;
    }
    // From here on saves replace the file at the end of the links, and the links themselves stay.
    m_target = *target;
    removeOrphanTemporaries(m_target.parent_path(), m_target.filename().string());
    if (S_ISREG(st.st_mode)) {
        readRegularFile();
        return;
    }
    // Opening a FIFO for reading waits for a writer: never opened at all.
    if (S_ISFIFO(st.st_mode)) {
        logWarning(logDefaults, describe(m_target) + " is a FIFO, not a file; starting from empty defaults, and the first save puts a regular file in its place");
        return;
    }
    m_writeBlocked = true;
    m_blockReason = describe(m_target) + " is " + kindOfFile(st.st_mode) + ", not a file";
    logWarning(logDefaults, m_blockReason + "; starting from empty defaults and leaving it alone");
}

void UserDefaults::readRegularFile()
{
    // Non-blocking all the same: the file may have been swapped for a FIFO
    // since it was looked at.
    int fd = ::open(m_target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    struct stat st;
    // Asks the open descriptor and not the path, so the answer is about the very file that is read
    // below.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
        errno = EINVAL;
    }
    std::string text;
    bool ok = fd >= 0;
    while (ok) {
        char buffer[65536];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Zero is the end of the file and a success; a negative count is a real error.
            ok = n == 0;
            break;
        }
        text.append(buffer, std::size_t(n));
    }
    // Saved before close, which may change errno.
    int readError = errno;
    if (fd >= 0)
        ::close(fd);
    if (!ok) {
        if (readError == ENOENT)
            return; // gone meanwhile: the first synchronize makes it
        // Present but not readable to us: nothing may write over it.
        m_writeBlocked = true;
        m_blockReason = "the defaults file " + describe(m_target) + " cannot be read (" + std::strerror(readError) + ")";
        logWarning(logDefaults, m_blockReason + "; starting from empty defaults and leaving it alone");
        return;
    }
    JsonReadResult read = JsonReader::readObject(text);
    if (read.values) {
        // The text is kept exactly as read so that backUpDaily can store it unaffected by later
        // changes to the values.
        m_readText = std::move(text);
        takeValues(read);
        return;
    }
    // Once the broken file has another name, the first save cannot destroy it. If it cannot be
    // moved, saving is blocked instead.
    if (auto aside = moveAside(m_target)) {
        logWarning(logDefaults, "the defaults file " + describe(m_target) + " is not readable JSON (" + read.error
                                    + "); kept it as " + describe(*aside) + " and started from empty defaults");
    } else {
        m_writeBlocked = true;
        m_blockReason = "the defaults file " + describe(m_target) + " is not readable JSON and could not be moved aside ("
            + std::strerror(errno) + ")";
        logWarning(logDefaults, m_blockReason + "; starting from empty defaults and leaving it alone");
    }
}

void UserDefaults::takeValues(JsonReadResult& read)
{
    // Must come before the calls of keepTextAside below, which look up and store entries in
    // m_values.
    m_values = std::move(*read.values);
    // Kept aside by an earlier launch: told at every launch, until the user
    // has dealt with them. The program tells of those it keeps aside itself
    // under the same key, so each is told once.
    for (const auto& [key, value] : m_values) {
        if (key.ends_with(unreadableSuffix))
            logWarningOnce(logDefaults, key, "saved values that could not be used are kept under \"" + key + "\" in " + describe(m_target));
    }
    if (read.replacedCharacters > 0) {
        logWarningOnce(logDefaults, "replaced",
                       "the defaults file " + describe(m_target) + " holds " + std::to_string(read.replacedCharacters)
                           + " characters that are not Unicode (lone surrogate escapes or stray bytes); they read as U+FFFD");
    }
    for (const auto& [key, text] : read.unrepresentable)
        keepTextAside(key, text);
}

// Adds the text of a partly unreadable value to the list under "<key>.unreadable": for "size" that
// is "size.unreadable". What is already there is kept, and an entry that is not a list becomes the
// first element of one.
void UserDefaults::keepTextAside(const std::string& key, const std::string& text)
{
    const std::string asideKey = key + unreadableSuffix;
    List kept;
    if (const Value* earlier = objectForKey(asideKey)) {
        if (const List* list = earlier->asList())
            kept = *list;
        else
            kept.push_back(*earlier);
    }
    logWarningOnce(logDefaults, asideKey,
                   "the value of \"" + key + "\" in " + describe(m_target)
                       + " holds what cannot be read (a number out of range, or lists nested deeper than "
                       + std::to_string(JsonReader::maxDepth) + "); the rest of it is used, and its text is kept under \""
                       + asideKey + "\"");
    // Every launch meets the same text again; keep it once.
    if (std::find(kept.begin(), kept.end(), Value(text)) != kept.end())
        return;
    kept.push_back(text);
    // Marks the defaults dirty, so the next synchronize writes the kept text to disk. When the
    // text was there already, the return above avoids that.
    setObjectForKey(std::move(kept), asideKey);
}

// The pointer leads into m_values: use it before the next change to the defaults. Null means that
// the key is not set.
const Value* UserDefaults::objectForKey(const std::string& key) const
{
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

void UserDefaults::setObjectForKey(Value value, const std::string& key)
{
    // A none value is not stored; setting it is the same as removing the key.
    if (value.isNone()) {
        removeObjectForKey(key);
        return;
    }
    auto it = m_values.find(key);
    // Setting an equal value leaves the defaults clean, so repeated sets cause no write to disk.
    if (it != m_values.end() && it->second == value)
        return;
    m_values[key] = std::move(value);
    m_dirty = true;
}

void UserDefaults::removeObjectForKey(const std::string& key)
{
    if (m_values.erase(key) > 0)
        m_dirty = true;
}

// Takes an integer as it is, then tries a real and a bool. A missing key and any other type, a
// string of digits too, give 0.
std::int64_t UserDefaults::integerForKey(const std::string& key) const
{
    const Value* v = objectForKey(key);
    if (!v)
        return 0;
    if (auto i = v->asInteger())
        return *i;
    if (auto d = v->asReal()) {
        // A cast of a double outside the integers' range is undefined.
        if (!(*d > -9.2e18 && *d < 9.2e18))
            return 0;
        // The cast drops the fraction: 3.9 becomes 3 and -3.9 becomes -3.
        return std::int64_t(*d);
    }
    if (auto b = v->asBool())
        return *b ? 1 : 0;
    return 0;
}

void UserDefaults::setIntegerForKey(std::int64_t value, const std::string& key)
{
    setObjectForKey(Value(value), key);
}

// Any number other than zero is true, so a real 0.5 is true here although integerForKey gives 0
// for it.
bool UserDefaults::boolForKey(const std::string& key) const
{
    const Value* v = objectForKey(key);
    if (!v)
        return false;
    if (auto b = v->asBool())
        return *b;
    if (auto i = v->asInteger())
        return *i != 0;
    if (auto d = v->asReal())
        return *d != 0;
    return false;
}

void UserDefaults::setBoolForKey(bool value, const std::string& key)
{
    setObjectForKey(Value(value), key);
}

// Returns a copy, and nothing when the key is missing or holds another type, so empty data can be
// told from none.
std::optional<Data> UserDefaults::dataForKey(const std::string& key) const
{
    const Value* v = objectForKey(key);
    if (v && v->isData())
        return *v->asData();
    return std::nullopt;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const
{
    const Value* v = objectForKey(key);
    if (v && v->isString())
        return *v->asString();
    return std::nullopt;
}

// Records the failure and returns false so that synchronize can return its result directly.
// m_dirty stays set, which is why the next synchronize tries again. The warning's key joins step
// and error number, so the same step failing for another reason is told as well.
bool UserDefaults::fail(const std::string& step, int error)
{
    std::string reason = step + ": " + std::strerror(error);
    m_failure = SaveFailure{m_target, reason};
    logWarningOnce(logSave, step + "/" + std::to_string(error),
                   "cannot save the defaults to " + describe(m_target) + " (" + reason
                       + "); everything is kept in memory and saving is tried again");
    return false;
}

// Returns true when the file is up to date, also when there was nothing to save. The old file
// stays untouched until the rename, so a failure before it costs nothing but the temporary file.
bool UserDefaults::synchronize()
{
    if (!m_dirty)
        return true;
    struct stat st;
    // Only ENOENT lifts the block; another error does not prove that the file is gone.
    if (m_writeBlocked && ::lstat(m_target.c_str(), &st) != 0 && errno == ENOENT) {
        // What was in the way is gone: nothing can be lost by writing now.
        m_writeBlocked = false;
    }
    if (m_writeBlocked) {
        m_failure = SaveFailure{m_target, m_blockReason};
        logWarningOnce(logSave, "blocked", "cannot save the defaults: " + m_blockReason + "; everything is kept in memory");
        return false;
    }
    fs::path folder = m_target.parent_path();
    if (!makeFolders(folder))
        return fail("cannot make the folder " + describe(folder), errno);
    std::string text = fileText(m_values);
    // The temporary file is in the target's own folder because rename works only within one file
    // system. The pid in its name lets removeOrphanTemporaries tell whether its writer still runs.
    fs::path temporary = m_target.string() + temporaryInfix + std::to_string(::getpid());
    // A temporary file of ours from an earlier failure is in the way of O_EXCL.
    fileCalls().unlink(temporary.c_str());
    int fd = fileCalls().open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, fileMode);
    if (fd < 0)
        return fail("cannot make a file in " + describe(folder), errno);
    // The mode is set explicitly: the umask must not widen or narrow it.
    std::string step;
    // An empty `step` means that all went well so far; the first failure names the step and skips
    // the rest. The flush must come before the rename, or a power cut could leave the target's
    // name on incomplete contents.
    if (fileCalls().fchmod(fd, fileMode) != 0)
        step = "cannot set the file's mode";
    else if (!writeAll(fd, text))
        step = "cannot write";
    else if (fileCalls().fsync(fd) != 0)
        step = "cannot flush to disk";
    // Means something only if `step` is set; it is read before close can change errno.
    int error = errno;
    // The close always runs, but its error counts only when no earlier step failed, so the first
    // cause is the one reported.
    if (fileCalls().close(fd) != 0 && step.empty()) {
        step = "cannot write";
        error = errno;
    }
    // The rename swaps the files in one step: whoever opens the target finds either the whole old
    // text or the whole new one.
    if (step.empty() && fileCalls().rename(temporary.c_str(), m_target.c_str()) != 0) {
        step = "cannot replace the file";
        error = errno;
    }
    if (!step.empty()) {
        fileCalls().unlink(temporary.c_str());
        return fail(step, error);
    }
    syncFolder(folder);
    m_dirty = false;
    // Forgetting the warnings already given lets a later failure of the same kind be told again.
    if (m_failure) {
        m_failure.reset();
        resetWarningsOnce(logSave);
        logWarning(logSave, "saving to " + describe(m_target) + " works again");
    }
    return true;
}

// In order of preference: the state folder outlasts a restart, while the runtime and temporary
// folders may not. writeRescueCopy stops at the first that works.
std::vector<fs::path> UserDefaults::rescueFolders()
{
    std::vector<fs::path> folders{stateHome() / "zub"};
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        folders.emplace_back(runtime);
    std::error_code ec;
    fs::path temporary = fs::temp_directory_path(ec);
    folders.push_back(ec ? fs::path("/tmp") : temporary);
    return folders;
}

// Leaves m_dirty and the target alone, so it does not count as a save. A second copy within the
// same second has the same name, which writeNewFile refuses, and so goes to the next folder.
std::optional<fs::path> UserDefaults::writeRescueCopy() const
{
    const std::string text = fileText(m_values);
    const std::string name = rescuePrefix + timeStamp("%Y%m%d-%H%M%S") + "-" + std::to_string(::getpid()) + jsonSuffix;
    for (const fs::path& folder : rescueFolders()) {
        if (makeFolders(folder) && writeNewFile(folder / name, text))
            return folder / name;
    }
    return std::nullopt;
}

std::optional<fs::path> UserDefaults::newerRescueCopy() const
{
    std::error_code ec;
    auto since = fs::last_write_time(m_target, ec);
    // Without a defaults file there is no time to compare with, and every rescue copy counts as
    // newer.
    const bool noFile = bool(ec);
    std::optional<fs::path> newest;
    fs::file_time_type newestTime;
    for (const fs::path& folder : rescueFolders()) {
        // A folder that cannot be opened gives an empty iteration instead of an exception, so the
        // search goes on with the next one.
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            std::string name = entry.path().filename().string();
            if (!name.starts_with(rescuePrefix) || !name.ends_with(jsonSuffix))
                continue;
            // The temporary folder is everyone's: another user's copy is
            // neither ours to tell of nor readable.
            struct stat st;
            if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
                continue;
            auto time = entry.last_write_time(ec);
            // A copy must be strictly newer than the file and than the best so far. With the file
            // at time 10 and copies at 8, 12 and 15, the first is skipped and the last is
            // returned.
            if (ec || (!noFile && time <= since) || (newest && time <= newestTime))
                continue;
            newest = entry.path();
            newestTime = time;
        }
    }
    return newest;
}

fs::path UserDefaults::backupFolder()
{
    return stateHome() / "zub" / "backups";
}

// Stores the text read at load as the backup of the day, and returns its path only if this call
// wrote it. The text is given up at once, so a second call does nothing, even after a failed
// write.
std::optional<fs::path> UserDefaults::backUpDaily()
{
    if (!m_readText)
        return std::nullopt;
    const std::string text = std::move(*m_readText);
    // Moving the string out does not empty the optional; without the reset the next call would
    // back up a moved-from string.
    m_readText.reset();
    const fs::path folder = backupFolder();
    const fs::path copy = folder / (backupPrefix + timeStamp("%Y-%m-%d") + jsonSuffix);
    std::error_code ec;
    // The first copy of a day stays, so later launches on that day do not replace it.
    if (fs::exists(copy, ec))
        return std::nullopt;
    if (!makeFolders(folder) || !writeNewFile(copy, text)) {
        logWarningOnce(logDefaults, "backup", "cannot write the daily backup " + describe(copy) + ": " + std::strerror(errno));
        return std::nullopt;
    }
    std::vector<fs::path> backups;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(backupPrefix) && name.ends_with(jsonSuffix))
            backups.push_back(entry.path());
    }
    // Dated names sort by day.
    std::sort(backups.begin(), backups.end());
    // Adding on the left avoids the unsigned wrap that size() - keptBackups would give with few
    // files. With 10 files and a keptBackups of 7, indexes 0 to 2 go, the oldest ones.
    for (std::size_t i = 0; i + keptBackups < backups.size(); ++i)
        fileCalls().unlink(backups[i].c_str());
    return copy;
}

}
