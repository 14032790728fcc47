#include "CommandHandler.h"

#include "AppController.h"

#include "platform/Application.h"
#include "platform/UserDefaults.h"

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
    case Kind::Quit: {
        // As the menu's Quit: the application saves through its delegate.
        // Saved here first too, so that whoever asked hears of a failure:
        // a notice of ours would go with the program.
        controller.textDidEndEditing();
        const auto& failure = platform::UserDefaults::standardUserDefaults().saveFailure();
        const std::string reason = failure ? failure->reason : std::string();
        platform::Application::shared().terminate();
        if (failure)
            return {false, "quits, but cannot save the notes (" + reason + "); it tries a rescue copy and says where on its stderr"};
        return {};
    }
    }
    return {false, "unknown command"};
}
