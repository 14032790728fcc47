#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The program's own resources folder: beside the executable in the build tree
// (<exe dir>/resources), or <prefix>/share/zub/resources after installing.
// ZUB_RESOURCES_DIR overrides both (tests and tools use it).
std::filesystem::path resourcesDirectory();
// Overrides the folder for this process; an empty path undoes that.
void setResourcesDirectory(std::filesystem::path);

// "<dir>/<name>.<type>" when it exists; an empty type looks for the name alone.
std::optional<std::filesystem::path> pathForResourceOfType(const std::string& name, const std::string& type);
// Says on stderr, once per resource and process, that a resource the program
// needs is not there; the picture, text or sound it feeds stays empty.
void warnMissingResource(const std::string& name, const std::string& type);

}
