/*
 * Reaches a window's transform and tags by connection and window number instead of by object.
 * Getters and setters look the window up first and answer illegalArgument, changing nothing, when
 * the lookup or an argument check fails; the state itself lives in the Window.
 */
#include "WindowServer.h"

#include "Application.h"
#include "Window.h"

namespace platform::windowserver {

namespace {

// The one connection of this process; any other number is refused.
constexpr ConnectionID processConnection = 1;
constexpr int tagBits = 32;

Window* windowFor(ConnectionID connection, int windowNumber)
{
    // The existence check must come before shared(): without an application the lookup ends here
    // with null.
    if (connection != processConnection || !Application::exists())
        return nullptr;
    return Application::shared().windowWithNumber(windowNumber);
}

}

ConnectionID defaultConnection()
{
    return processConnection;
}

Error getWindowTransform(ConnectionID connection, int windowNumber, AffineTransform* out)
{
    Window* w = windowFor(connection, windowNumber);
    if (!w || !out)
        return illegalArgument;
    *out = w->serverTransform();
    return noError;
}

Error setWindowTransform(ConnectionID connection, int windowNumber, AffineTransform transform)
{
    Window* w = windowFor(connection, windowNumber);
    if (!w)
        return illegalArgument;
    w->setServerTransform(transform);
    return noError;
}

Error getWindowTags(ConnectionID connection, int windowNumber, std::uint32_t* tags, int tagSize)
{
    Window* w = windowFor(connection, windowNumber);
    // tagSize is the width of one word in bits, not a count of words: 32 passes, 2 or 64 is
    // refused.
    if (!w || !tags || tagSize != tagBits)
        return illegalArgument;
    tags[0] = w->tags(0);
    tags[1] = w->tags(1);
    return noError;
}

Error setWindowTags(ConnectionID connection, int windowNumber, const std::uint32_t* tags, int tagSize)
{
    Window* w = windowFor(connection, windowNumber);
    if (!w || !tags || tagSize != tagBits)
        return illegalArgument;
    w->setTags(tags);
    return noError;
}

}
