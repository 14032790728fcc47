/*
 * Checks the logging calls by catching what they send to a sink that the fixture installs before
 * each test. The sink appends to a vector, and the tests log something and then compare the caught
 * lines. The sink, ZUB_DEBUG and the resources folder outlive a single test, so whatever a test
 * changes there is cleared before it ends.
 */
#include "platform/Log.h"
#include "platform/Image.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Owns its strings, because the sink is handed string_views that may not outlive the call.
struct Line {
    LogLevel level;
    std::string category;
    std::string message;
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLogSinkForTesting([this](LogLevel level, std::string_view category, std::string_view message) {
            lines.push_back({level, std::string(category), std::string(message)});
        });
    }
    // The sink's lambda holds this, so it must be gone before the fixture is destroyed.
    void TearDown() override { setLogSinkForTesting({}); }

    std::vector<Line> lines;
};

TEST_F(LogTest, WarningsAlwaysReachTheSinkDebugLinesOnlyWhenTheCategoryIsOn)
{
    LogCategory category("log-test-a");
    EXPECT_FALSE(category.enabled()) << "off unless ZUB_DEBUG names it";
    logDebug(category, "quiet");
    logWarning(category, "loud");
    setLogCategoryEnabledForTesting(category, true);
    logDebug(category, "now heard");

    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_EQ(lines[0].category, "log-test-a");
    EXPECT_EQ(lines[0].message, "loud");
    EXPECT_EQ(lines[1].level, LogLevel::Debug);
    EXPECT_EQ(lines[1].message, "now heard");
}

TEST_F(LogTest, DebugVariableNamesCategoriesInACommaList)
{
    struct Row {
        const char* name;
        const char* variable;
        bool enabled;
    };
    const Row rows[] = {
        {"one of several", "save,tick,input", true},
        {"alone", "tick", true},
        {"all", "all", true},
        {"another category", "save", false},
        {"prefix only", "tic", false},
        {"empty", "", false},
    };
    for (const Row& row : rows) {
        ::setenv("ZUB_DEBUG", row.variable, 1);
        // The category is built after the variable is set, so no row sees the setting of the row
        // before.
        EXPECT_EQ(LogCategory("tick").enabled(), row.enabled) << row.name;
    }
    ::unsetenv("ZUB_DEBUG");
}

TEST_F(LogTest, WarningOnceTellsEachKeyOnceUntilReset)
{
    LogCategory category("log-test-b");
    EXPECT_TRUE(logWarningOnce(category, "read-only", "cannot save"));
    EXPECT_FALSE(logWarningOnce(category, "read-only", "cannot save"));
    EXPECT_TRUE(logWarningOnce(category, "full", "disk full"));
    resetWarningsOnce(category);
    EXPECT_TRUE(logWarningOnce(category, "read-only", "cannot save"));
    // Two keys before the reset and one repeated after it make three; the refused call adds no
    // line.
    EXPECT_EQ(lines.size(), 3u);
}

TEST_F(LogTest, AMissingImageResourceIsToldOnce)
{
    char pattern[] = "/tmp/zub-log-XXXXXX";
    setResourcesDirectory(::mkdtemp(pattern));
    EXPECT_FALSE(Image::imageNamed("nothing-here").isValid());
    EXPECT_FALSE(Image::imageNamed("nothing-here").isValid());
    // Cleared before the ASSERT below, which would leave the function early on failure.
    setResourcesDirectory({});

    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "resources");
    EXPECT_NE(lines[0].message.find("nothing-here"), std::string::npos);
}

}
