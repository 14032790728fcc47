#include "CommandHandler.h"

#include "AppController.h"

#include "platform/Application.h"

platform::CommandReply CommandHandler::perform(AppController& controller, const platform::CommandRequest& request)
{
    using Kind = platform::CommandRequest::Kind;
    switch (request.kind) {
    case Kind::Activate:
        // What the user meant by starting it again: the notes to the front.
        platform::Application::shared().activated();
        return {};
    case Kind::NewNote:
        // The user turned to Zub from the command line: the notes come in
        // front of the program they typed it in, the new one with them.
        platform::Application::shared().activated();
        controller.addNote(request.text);
        return {};
    case Kind::Quit:
        // As the menu's Quit: the application saves through its delegate.
        platform::Application::shared().terminate();
        return {};
    }
    return {false, "unknown command"};
}
