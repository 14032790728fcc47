/*
 * Checks web addresses and passes them, like notices for the user, to the backend of the running
 * application.
 */
#include "Workspace.h"

#include "Application.h"
#include "Backend.h"

#include <algorithm>
#include <cctype>

namespace platform {

Workspace& Workspace::sharedWorkspace()
{
    static Workspace workspace;
    return workspace;
}

bool Workspace::isWebAddress(const std::string& url)
{
    std::string::size_type schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return false;
    std::string scheme = url.substr(0, schemeEnd);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (scheme != "http" && scheme != "https")
        return false;
    // A host must follow; anything a handler could split into more arguments
    // or misread (spaces, controls) disqualifies the address.
    std::string::size_type hostStart = schemeEnd + 3;
    if (hostStart >= url.size() || url[hostStart] == '/' || url[hostStart] == '?' || url[hostStart] == '#')
        return false;
    // Taken as unsigned, the bytes of UTF-8 letters are 0x80 or more and pass; as negative chars
    // they would count as controls.
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

bool Workspace::openURL(const std::string& url)
{
    if (!isWebAddress(url) || !Application::exists())
        return false;
    return Application::shared().backend().openURL(url);
}

void Workspace::showNotice(const Notice& notice)
{
    if (Application::exists())
        Application::shared().backend().showNotice(notice);
}

}
