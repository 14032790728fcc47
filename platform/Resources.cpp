#include "Resources.h"

#include "Log.h"

#include <cstdlib>
#include <system_error>

namespace platform {

namespace {

const LogCategory logResources("resources");

std::optional<std::filesystem::path>& overriddenDirectory()
{
    static std::optional<std::filesystem::path> dir;
    return dir;
}

std::filesystem::path executableDirectory()
{
    // If the link cannot be read the result is empty, and the folders tried from it become
    // relative to the working directory.
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

// Where the program's own resources lie: beside it in the build tree, or
// where it is installed.
std::filesystem::path programResourcesDirectory()
{
    std::error_code ec;
    // The build tree keeps the resources beside the program.
    std::filesystem::path exeDir = executableDirectory();
    if (auto beside = exeDir / "resources"; std::filesystem::is_directory(beside, ec))
        return beside;
    // An installed tree moved elsewhere (cmake --install --prefix, DESTDIR)
    // still has its resources in the same place relative to the program.
    if (auto installed = exeDir.parent_path() / "share" / "zub" / "resources"; std::filesystem::is_directory(installed, ec))
        return installed;
    return ZUB_RESOURCES_INSTALL_DIR;
}

}

std::filesystem::path resourcesDirectory()
{
    if (overriddenDirectory())
        return *overriddenDirectory();
    if (const char* env = std::getenv("ZUB_RESOURCES_DIR"); env && *env)
        return env;
    // The program does not move while it runs; a launch asks for a resource
    // per note.
    static const std::filesystem::path own = programResourcesDirectory();
    return own;
}

void setResourcesDirectory(std::filesystem::path dir)
{
    if (dir.empty())
        overriddenDirectory().reset();
    else
        overriddenDirectory() = std::move(dir);
}

std::optional<std::filesystem::path> pathForResourceOfType(const std::string& name, const std::string& type)
{
    // Lookup is flat: "a/b" gives none even if such a file exists in a subfolder.
    if (name.empty() || name.find('/') != std::string::npos)
        return std::nullopt;
    auto path = resourcesDirectory() / (type.empty() ? name : name + "." + type);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return std::nullopt;
    return path;
}

void warnMissingResource(const std::string& name, const std::string& type)
{
    const std::string file = type.empty() ? name : name + "." + type;
    logWarningOnce(logResources, file, "missing resource " + file + " in " + resourcesDirectory().string());
}

}
