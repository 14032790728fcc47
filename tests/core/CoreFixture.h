#pragma once

// A fresh application on the headless window server for every test, with its
// own empty defaults file and the controller as the delegate.

#include "AppController.h"
#include "ZubWindow.h"

#include "platform/Application.h"
#include "platform/UserDefaults.h"
#include "platform/WindowServer.h"
#include "platform/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>

class CoreFixture : public ::testing::Test {
protected:
    CoreFixture()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path()
            / ("zub-core-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        platform::UserDefaults::setStandardUserDefaults(std::make_unique<platform::UserDefaults>(m_dir / "defaults.json"));
        m_app = std::make_unique<platform::Application>(std::make_unique<platform::headless::HeadlessBackend>());
        m_app->setDelegate(&controller);
    }

    ~CoreFixture() override
    {
        // The members go afterwards: the controller with its windows first,
        // then the application.
        std::filesystem::remove_all(m_dir);
    }

    platform::headless::HeadlessBackend& backend()
    {
        return static_cast<platform::headless::HeadlessBackend&>(m_app->backend());
    }

    platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }

    // A note window taken into the controller's list, at the end.
    ZubWindow* addWindow(platform::Rect frame)
    {
        return controller.appendWindow(std::make_unique<ZubWindow>(frame));
    }

    // Links the windows into one chain, lowest first, both directions of
    // each link, the way the stacking code leaves them.
    static void stack(std::initializer_list<ZubWindow*> bottomToTop)
    {
        ZubWindow* below = nullptr;
        for (ZubWindow* w : bottomToTop) {
            if (below) {
                below->setChild(w);
                w->setParent(below);
            }
            below = w;
        }
    }

    static platform::AffineTransform transformOf(const platform::Window& w)
    {
        platform::AffineTransform t;
        platform::windowserver::getWindowTransform(platform::windowserver::defaultConnection(), w.windowNumber(), &t);
        return t;
    }

    void useSound(bool on) { defaults().setBoolForKey(on, "useSound"); }

    std::filesystem::path m_dir;
    // Declared before the controller so that the windows go before the application.
    std::unique_ptr<platform::Application> m_app;
    AppController controller;
};
