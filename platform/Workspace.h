#pragma once

#include <string>

namespace platform {

// The desktop around the application: its handlers for addresses.
class Workspace {
public:
    static Workspace& sharedWorkspace();

    // Hands a web address to the desktop's URL handler, never to a shell.
    // Only absolute http and https addresses without spaces or control
    // characters are passed on; answers whether one was.
    bool openURL(const std::string& url);

    static bool isWebAddress(const std::string& url);

    // Tells the user something that needs them, through the desktop's
    // notifications or a small window of ours; a later notice replaces the
    // one before. Nothing happens without an application.
    void showNotice(const std::string& title, const std::string& message);
};

}
