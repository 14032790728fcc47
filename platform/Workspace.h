#pragma once

#include "Geometry.h"

#include <string>

namespace platform {

// Something the user should hear of.
struct Notice {
    std::string title;
    std::string message;
    // A notice that all is well again needs nothing of the user and goes by
    // itself after a few seconds; any other stays until the user closes it
    // or another takes its place.
    bool allClear = false;
    // Where it should not lie if the screen has room elsewhere (the head,
    // which the user looks at), in system coordinates; empty for nowhere.
    Rect keepClear;
};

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
    void showNotice(const Notice&);
};

}
