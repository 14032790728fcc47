/*
 * Gives each test derived from it an application whose backend is headless, so windows, events and
 * time are driven from the test itself. The application owns the backend, and the fixture keeps a
 * typed reference to reach the calls that exist for tests.
 */
#pragma once

#include "platform/Application.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <memory>

// One application on a fresh headless window server per test.
class PlatformTest : public ::testing::Test {
protected:
    PlatformTest()
        : app(std::make_unique<platform::headless::HeadlessBackend>())
        , backend(static_cast<platform::headless::HeadlessBackend&>(app.backend()))
    {
    }

    std::unique_ptr<platform::Window> makeWindow(platform::Rect frame)
    {
        return std::make_unique<platform::Window>(frame);
    }

    const platform::headless::HeadlessBackend::NativeState& native(const platform::Window& w)
    {
        const auto* s = backend.nativeState(w.windowNumber());
        EXPECT_NE(s, nullptr);
        return *s;
    }

    // Must stay declared before backend: members are initialized in this order, and the reference
    // is taken from app.
    platform::Application app;
    platform::headless::HeadlessBackend& backend;
};
