/*
 * Queues typing while a hold is on, replays it in order on release, and tells the controller when
 * key status is lost.
 */
#include "TextInputWindow.h"

#include "AppController.h"

TextInputWindow::TextInputWindow(platform::Rect contentRect)
    : platform::Window(contentRect)
{
}

void TextInputWindow::resignKeyWindow()
{
    if (AppController* delegate = AppController::shared())
        delegate->textDidEndEditing();
}

void TextInputWindow::holdTyping()
{
    m_holding = true;
}

void TextInputWindow::releaseTyping()
{
    m_holding = false;
    // The replay walks a local list, so a handler that starts a new hold meanwhile cannot change
    // it.
    std::vector<platform::Event> held = std::move(m_heldTyping);
    m_heldTyping.clear();
    for (const platform::Event& e : held) {
        // A held Return may end the editing, and the rest then goes nowhere.
        if (!isVisible())
            break;
        platform::Window::sendEvent(e);
    }
}

void TextInputWindow::sendEvent(const platform::Event& e)
{
    const bool typing = e.type == platform::EventType::KeyDown || e.type == platform::EventType::TextInput
        || e.type == platform::EventType::MarkedText;
    // Other events, such as mouse presses, pass at once and may overtake held typing.
    if (m_holding && typing) {
        m_heldTyping.push_back(e);
        return;
    }
    platform::Window::sendEvent(e);
}
