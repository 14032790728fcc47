#include "UserDefaults.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <limits>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using nlohmann::json;

constexpr mode_t fileMode = 0600;
constexpr mode_t folderMode = 0700;
constexpr int jsonIndent = 2;
// The one key of the object that stands for a data value on disk.
constexpr const char* dataKey = "data";
constexpr const char* base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encodeBase64(const Data& data)
{
    std::string out;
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

std::optional<Data> decodeBase64(const std::string& text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    Data out;
    std::uint32_t chunk = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (char ch : text) {
        if (ch == '=') {
            ++padding;
            continue;
        }
        const char* at = std::strchr(base64Alphabet, ch);
        if (!at || ch == '\0' || padding > 0)
            return std::nullopt;
        chunk = (chunk << 6) | std::uint32_t(at - base64Alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(std::uint8_t(chunk >> bits));
        }
    }
    if (padding > 2)
        return std::nullopt;
    return out;
}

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

Value fromJson(const json& j)
{
    switch (j.type()) {
    case json::value_t::boolean:
        return j.get<bool>();
    case json::value_t::number_integer:
        return j.get<std::int64_t>();
    case json::value_t::number_unsigned: {
        auto u = j.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return double(u);
        return std::int64_t(u);
    }
    case json::value_t::number_float:
        return j.get<double>();
    case json::value_t::string:
        return j.get<std::string>();
    case json::value_t::array: {
        List list;
        for (const json& e : j)
            list.push_back(fromJson(e));
        return list;
    }
    case json::value_t::object: {
        if (j.size() == 1 && j.contains(dataKey) && j[dataKey].is_string())
            if (auto data = decodeBase64(j[dataKey].get<std::string>()))
                return *data;
        Dictionary dict;
        for (auto it = j.begin(); it != j.end(); ++it)
            dict[it.key()] = fromJson(it.value());
        return dict;
    }
    default:
        return {};
    }
}

bool makeFolders(const std::filesystem::path& folder)
{
    if (folder.empty())
        return true;
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (!makeFolders(folder.parent_path()))
        return false;
    return ::mkdir(folder.c_str(), folderMode) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

bool syncFolder(const std::filesystem::path& folder)
{
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Moves `file` to a name no other file has, never replacing one.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file)
{
    std::string base = file.string() + ".unreadable-" + std::to_string(std::time(nullptr));
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::filesystem::path aside = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

std::unique_ptr<UserDefaults>& standardInstance()
{
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}

}

UserDefaults::UserDefaults(std::filesystem::path file)
    : m_file(std::move(file))
{
    load();
}

UserDefaults::~UserDefaults()
{
    // Nothing the program set is lost by forgetting to synchronize at exit,
    // but a folder someone removed on purpose is not brought back.
    std::error_code ec;
    if (m_dirty && std::filesystem::is_directory(m_file.parent_path(), ec))
        synchronize();
}

UserDefaults& UserDefaults::standardUserDefaults()
{
    auto& instance = standardInstance();
    if (!instance)
        instance = std::make_unique<UserDefaults>(defaultFilePath());
    return *instance;
}

void UserDefaults::setStandardUserDefaults(std::unique_ptr<UserDefaults> defaults)
{
    standardInstance() = std::move(defaults);
}

std::filesystem::path UserDefaults::defaultFilePath()
{
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw ? pw->pw_dir : "/";
        }
        config = std::filesystem::path(home) / ".config";
    }
    return config / "zub" / "defaults.json";
}

void UserDefaults::load()
{
    m_loaded = true;
    std::ifstream in(m_file, std::ios::binary);
    if (!in) {
        if (errno == ENOENT || errno == ENOTDIR)
            return; // no file yet: the first synchronize makes it
        // Present but not readable to us: nothing may write over it.
        std::cerr << "zub: cannot read the defaults file " << m_file << ": " << std::strerror(errno)
                  << "; starting from empty defaults and leaving it alone\n";
        m_writeBlocked = true;
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    json parsed = json::parse(text.str(), nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) {
        m_values = std::move(*fromJson(parsed).asDictionary());
        return;
    }
    if (auto aside = moveAside(m_file)) {
        std::cerr << "zub: the defaults file " << m_file << " is not readable JSON; kept it as " << *aside
                  << " and started from empty defaults\n";
    } else {
        std::cerr << "zub: the defaults file " << m_file << " is not readable JSON and could not be moved aside ("
                  << std::strerror(errno) << "); starting from empty defaults and leaving it alone\n";
        m_writeBlocked = true;
    }
}

const Value* UserDefaults::objectForKey(const std::string& key) const
{
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

void UserDefaults::setObjectForKey(Value value, const std::string& key)
{
    if (value.isNone()) {
        removeObjectForKey(key);
        return;
    }
    auto it = m_values.find(key);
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

std::int64_t UserDefaults::integerForKey(const std::string& key) const
{
    const Value* v = objectForKey(key);
    if (!v)
        return 0;
    if (auto i = v->asInteger())
        return *i;
    if (auto d = v->asReal())
        return std::int64_t(*d);
    if (auto b = v->asBool())
        return *b ? 1 : 0;
    return 0;
}

void UserDefaults::setIntegerForKey(std::int64_t value, const std::string& key)
{
    setObjectForKey(Value(value), key);
}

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

bool UserDefaults::synchronize()
{
    if (!m_dirty)
        return true;
    if (m_writeBlocked)
        return false;
    std::filesystem::path folder = m_file.parent_path();
    if (!makeFolders(folder))
        return false;
    std::string text = toJson(Value(m_values)).dump(jsonIndent) + "\n";
    std::filesystem::path temporary = m_file.string() + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, fileMode);
    if (fd < 0)
        return false;
    // The mode is set explicitly: the umask must not widen or narrow it.
    bool ok = ::fchmod(fd, fileMode) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), m_file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    m_dirty = false;
    return true;
}

}
