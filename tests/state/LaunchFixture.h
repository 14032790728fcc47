#pragma once

// A headless application with the controller launched on it, and its own
// defaults file, which outlives a "quit" so that a second launch in the same
// test reads what the first one saved.

#include "AppController.h"
#include "ZubWindow.h"

#include "platform/Application.h"
#include "platform/UserDefaults.h"
#include "platform/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

class LaunchFixture : public ::testing::Test {
protected:
    LaunchFixture()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path()
            / ("zub-state-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        // The login entry goes into the test's folder, never the user's.
        ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        // Backups and rescue copies too.
        ::setenv("XDG_STATE_HOME", (m_dir / "state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (m_dir / "runtime").c_str(), 1);
        openDefaults();
        m_app = std::make_unique<platform::Application>(std::make_unique<platform::headless::HeadlessBackend>());
    }

    ~LaunchFixture() override
    {
        quit();
        std::filesystem::remove_all(m_dir);
    }

    // Reads the defaults file afresh, as a new process would.
    void openDefaults()
    {
        platform::UserDefaults::setStandardUserDefaults(std::make_unique<platform::UserDefaults>(defaultsFile()));
    }

    // Starts the controller as the application does.
    void launch()
    {
        controller = std::make_unique<AppController>();
        m_app->setDelegate(controller.get());
        controller->applicationDidFinishLaunching();
    }

    // Ends this run the way the application does, then forgets it.
    void quit()
    {
        if (!controller)
            return;
        controller->applicationWillTerminate();
        m_app->setDelegate(nullptr);
        controller.reset();
    }

    // Quits, then starts again on a new application over the same file.
    void relaunch()
    {
        quit();
        m_app.reset();
        openDefaults();
        m_app = std::make_unique<platform::Application>(std::make_unique<platform::headless::HeadlessBackend>());
        if (!m_screens.empty())
            backend().setScreens(m_screens);
        launch();
    }

    // The screens of this run and of every relaunch.
    void useScreens(std::vector<platform::Rect> frames)
    {
        m_screens = std::move(frames);
        backend().setScreens(m_screens);
    }

    platform::headless::HeadlessBackend& backend()
    {
        return static_cast<platform::headless::HeadlessBackend&>(m_app->backend());
    }
    platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }
    std::filesystem::path defaultsFile() const { return m_dir / "defaults.json"; }

    ZubWindow* head() const { return controller->head(); }
    ZubWindow* body(std::size_t i) const { return controller->zubArray().at(i).get(); }
    std::size_t windowCount() const { return controller->zubArray().size(); }

    // Makes a body and gives it a text, as an edit would.
    ZubWindow* addBody(const std::string& text)
    {
        controller->add();
        ZubWindow* made = controller->zubArray().back().get();
        made->setContent(platform::Value(text));
        return made;
    }

    // The saved note records, or an empty list.
    platform::List savedDocuments() const
    {
        const platform::Value* saved = platform::UserDefaults::standardUserDefaults().objectForKey("SavedDocuments");
        return saved && saved->asList() ? *saved->asList() : platform::List{};
    }

    std::filesystem::path m_dir;
    std::unique_ptr<platform::Application> m_app;
    std::unique_ptr<AppController> controller;
    std::vector<platform::Rect> m_screens;
};
