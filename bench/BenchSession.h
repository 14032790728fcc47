// A private defaults file and application for one benchmark run, on the
// headless window server.
#pragma once

#include "AppController.h"

#include "platform/Application.h"
#include "platform/Resources.h"
#include "platform/UserDefaults.h"
#include "platform/headless/HeadlessBackend.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

// Sets the standard user defaults to a file in a temporary directory, then builds the application
// and the controller that becomes its delegate. The accessors lend references that end with the
// session. The defaults are shared by the process, so a later session replaces them.
class BenchSession {
public:
    explicit BenchSession(const std::string& tag)
    {
        // Tag "bodies" in process 4242 gives zub-bodies-bench-4242, so parallel processes stay
        // apart.
        m_dir = std::filesystem::temp_directory_path() / ("zub-" + tag + "-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        platform::UserDefaults::setStandardUserDefaults(std::make_unique<platform::UserDefaults>(m_dir / "defaults.json"));
        // A directory set in the environment wins over the compiled-in one.
        if (!std::getenv("ZUB_RESOURCES_DIR"))
            platform::setResourcesDirectory(ZUB_BENCH_RESOURCES_DIR);
        m_app = std::make_unique<platform::Application>(std::make_unique<platform::headless::HeadlessBackend>());
        m_controller = std::make_unique<AppController>();
        m_app->setDelegate(m_controller.get());
    }
    ~BenchSession()
    {
        // The controller goes while its application still exists, and the directory only after
        // both.
        m_controller.reset();
        m_app.reset();
        std::filesystem::remove_all(m_dir);
    }

    AppController& controller() { return *m_controller; }
    platform::Application& app() { return *m_app; }
    // The cast holds because the constructor installs a HeadlessBackend.
    platform::headless::HeadlessBackend& backend() { return static_cast<platform::headless::HeadlessBackend&>(m_app->backend()); }

private:
    std::filesystem::path m_dir;
    std::unique_ptr<platform::Application> m_app;
    std::unique_ptr<AppController> m_controller;
};
