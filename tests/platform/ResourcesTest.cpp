/*
 * Checks how a resource name and type become a path, and where the resources folder comes from.
 * The test fills a temporary folder, names it first by a direct call and then through
 * ZUB_RESOURCES_DIR, and clears both before it deletes the folder.
 */
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace platform;
namespace fs = std::filesystem;

namespace {

TEST(ResourcesTest, FindsResourcesByNameAndTypeInTheResourcesFolder)
{
    char pattern[] = "/tmp/zub-resources-XXXXXX";
    fs::path dir = ::mkdtemp(pattern);
    std::ofstream(dir / "colorTable.rtf") << "{\\rtf1}";
    std::ofstream(dir / "LICENSE") << "x";
    fs::create_directory(dir / "about.rtfd");
    setResourcesDirectory(dir);

    EXPECT_EQ(resourcesDirectory(), dir);
    EXPECT_EQ(pathForResourceOfType("colorTable", "rtf"), dir / "colorTable.rtf");
    EXPECT_EQ(pathForResourceOfType("about", "rtfd"), dir / "about.rtfd") << "document folders count";
    EXPECT_EQ(pathForResourceOfType("LICENSE", ""), dir / "LICENSE");
    EXPECT_EQ(pathForResourceOfType("colorTable", "tif"), std::nullopt);
    EXPECT_EQ(pathForResourceOfType("missing", "rtf"), std::nullopt);
    // A name that climbs out of the folder finds nothing, whether or not such a file exists.
    EXPECT_EQ(pathForResourceOfType("../etc/passwd", ""), std::nullopt);

    // An empty path drops the folder set above, which lets the environment variable decide.
    setResourcesDirectory({});
    ::setenv("ZUB_RESOURCES_DIR", dir.c_str(), 1);
    EXPECT_EQ(resourcesDirectory(), dir) << "the environment points the program elsewhere";
    ::unsetenv("ZUB_RESOURCES_DIR");
    EXPECT_NE(resourcesDirectory(), dir);
    fs::remove_all(dir);
}

}
