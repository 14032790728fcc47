/*
 * Holds a tray icon's menu, image and tool tip and passes itself to the backend, keeping apart
 * whether the icon was asked for and whether a tray shows it now.
 */
#include "StatusItem.h"

#include "Application.h"
#include "Backend.h"

namespace platform {

StatusItem::StatusItem() = default;

StatusItem::~StatusItem()
{
    // The backend was given a reference to this object, so it has to let go before the object is
    // gone.
    setVisible(false);
}

bool StatusItem::isSystemTrayAvailable()
{
    return Application::exists() && Application::shared().backend().isSystemTrayAvailable();
}

void StatusItem::setMenu(Menu* menu)
{
    m_menu = menu;
    changed();
}

void StatusItem::setImage(Image image)
{
    m_image = std::move(image);
    changed();
}

void StatusItem::setToolTip(std::string toolTip)
{
    m_toolTip = std::move(toolTip);
    changed();
}

bool StatusItem::setVisible(bool visible)
{
    if (!Application::exists()) {
        m_requested = m_visible = false;
        return false;
    }
    Backend& backend = Application::shared().backend();
    if (!visible) {
        // Also when no tray took it: the backend may still hold it, waiting.
        if (m_requested)
            backend.removeStatusItem(*this);
        m_requested = m_visible = false;
        return false;
    }
    m_requested = true;
    m_visible = backend.showStatusItem(*this);
    return m_visible;
}

// While the icon is asked for, a change shows it again, which also gives a tray that has appeared
// since a chance to take it.
void StatusItem::changed()
{
    if (m_requested && Application::exists())
        m_visible = Application::shared().backend().showStatusItem(*this);
}

}
