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
};

}
