/*
 * Drives a text view through the application's own event dispatch on a headless backend, so tests
 * can type, press shortcuts and read drawn pixels without a screen. The constructor puts the
 * editor into a key window and makes it first responder; the key helpers then build events with
 * that window's number and send them to the application. Results come back from the editor, the
 * delegate's counters or the window's image, which the ink scan reduces to a bounding box.
 */
#pragma once

#include "platform/Application.h"
#include "platform/Event.h"
#include "platform/Image.h"
#include "platform/TextView.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A key-capable window whose content view is an editor set up as the text
// input window's editor is: 172 wide, from 20 to 1000 high, growing
// downwards, plain text, a field editor.
class TextTest : public ::testing::Test {
protected:
    struct KeyWindow : platform::Window {
        using platform::Window::Window;
        bool canBecomeKeyWindow() override { return true; }
    };

    struct RecordingDelegate : platform::TextViewDelegate {
        void textDidEndEditing() override { ++endings; }
        void textViewDidChangeSelection() override { ++selectionChanges; }
        int endings = 0;
        int selectionChanges = 0;
    };

    TextTest()
        : app(std::make_unique<platform::headless::HeadlessBackend>())
        , backend(static_cast<platform::headless::HeadlessBackend&>(app.backend()))
    {
        window = std::make_unique<KeyWindow>(platform::makeRect(100, 300, 172, 20));
        auto editor = std::make_unique<platform::TextView>(platform::makeRect(0, 0, 172, 20));
        // The window takes ownership of the editor below, so this raw pointer stays valid only
        // while the window keeps it as content view.
        text = editor.get();
        text->setDelegate(&delegate);
        text->setMinSize({172, 20});
        text->setMaxSize({172, 1000});
        text->setHorizontallyResizable(false);
        text->setVerticallyResizable(true);
        text->setRichText(false);
        text->sizeToFit();
        text->setFieldEditor(true);
        window->setContentView(std::move(editor));
        window->makeKeyAndOrderFront();
        window->makeFirstResponder(text);
    }

    platform::Event keyEvent(platform::Key key, std::string characters = {}, std::uint32_t modifiers = 0) const
    {
        platform::Event e;
        e.type = platform::EventType::KeyDown;
        e.windowNumber = window->windowNumber();
        e.keyCode = int(key);
        e.characters = std::move(characters);
        e.modifierFlags = modifiers;
        return e;
    }

    void press(platform::Key key, std::uint32_t modifiers = 0) { app.sendEvent(keyEvent(key, {}, modifiers)); }
    void command(char letter) { app.sendEvent(keyEvent(platform::Key::None, std::string(1, letter), platform::controlKey)); }

    // One key event per character, as a keyboard sends them.
    void type(const std::string& utf8)
    {
        // The lead byte gives the length: é starts with 0xC3 and takes 2 bytes, 日 with 0xE6 takes
        // 3. Cutting inside a sequence would send broken UTF-8.
        for (std::size_t i = 0; i < utf8.size();) {
            std::size_t n = 1;
            unsigned char c = static_cast<unsigned char>(utf8[i]);
            if (c >= 0xf0)
                n = 4;
            else if (c >= 0xe0)
                n = 3;
            else if (c >= 0xc0)
                n = 2;
            app.sendEvent(keyEvent(platform::Key::None, utf8.substr(i, n)));
            i += n;
        }
    }

    const platform::Image& shownImage()
    {
        // Draw first, or the image could lag behind the latest text, caret or focus change.
        window->display();
        return backend.nativeState(window->windowNumber())->image;
    }

    // Declared first because the backend reference is taken from it. Destruction runs in reverse,
    // so the window and its editor go before the delegate and the application.
    platform::Application app;
    platform::headless::HeadlessBackend& backend;
    RecordingDelegate delegate;
    std::unique_ptr<KeyWindow> window;
    platform::TextView* text = nullptr;
};

// The smallest rectangle, in top-left-origin pixel rows, holding every pixel
// that is dark and mostly opaque: where glyphs or the caret were drawn.
struct Ink {
    // Inverted start values let the first dark pixel set all four edges; right stays -1 if there
    // is none. Edges are inclusive.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

inline Ink inkOf(const platform::Image& image, float darkerThan = 0.5f)
{
    Ink ink;
    for (int row = 0; row < image.pixelsHigh(); ++row) {
        for (int x = 0; x < image.pixelsWide(); ++x) {
            // Image y counts from the bottom, so row 0 reads y = pixelsHigh - 1.
            platform::Color c = image.colorAtXY(x, image.pixelsHigh() - 1 - row);
            if (c.alpha > 0.5f && (c.red + c.green + c.blue) / 3 < darkerThan) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, row);
                ink.bottom = std::max(ink.bottom, row);
            }
        }
    }
    return ink;
}
