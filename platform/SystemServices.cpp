/*
 * Passes sounds and key queries on to the application's backend; without an application there is
 * silence and no modifier.
 */
#include "SystemServices.h"

#include "Application.h"
#include "Backend.h"

namespace platform {

void SystemSoundPlay(int number)
{
    if (Application::exists())
        Application::shared().backend().playSystemSound(number);
}

std::uint32_t GetCurrentKeyModifiers()
{
    return Application::exists() ? Application::shared().backend().currentKeyModifiers() : 0;
}

}
