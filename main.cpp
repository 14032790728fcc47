#include "AppController.h"

#include "platform/Application.h"
#include "platform/desktop/DesktopBackend.h"

int main(int argc, char** argv)
{
    platform::Application app(platform::createDesktopBackend(argc, argv));
    // What the main interface file does: one controller, the application's delegate.
    AppController controller;
    app.setDelegate(&controller);
    app.run();
    return 0;
}
