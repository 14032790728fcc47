#include "MainMenu.h"

#include "AppController.h"
#include "LaunchLayout.h"

#include "platform/Application.h"
#include "platform/LoginItem.h"
#include "platform/UserDefaults.h"

namespace {

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

}

MainMenu::MainMenu(AppController& controller)
    : m_controller(controller)
    , m_menu("Zub")
{
    // As a click on the head: the editor opens on the new note.
    addItem("New Note", NewNoteTag, [this] { m_controller.addNote(std::nullopt); });
    addItem("Bring Back Flung Note", BringBackTag, [this] { m_controller.bringBackFlungNote(); });
    m_menu.addItem(platform::MenuItem::separatorItem());
    addItem("Sounds", SoundsTag, [this] { toggleSounds(); });
    addItem("Random Colours", RandomColorsTag, [this] { toggleRandomColors(); });
    addItem("Remember Layout", RememberLayoutTag, [this] { toggleRememberLayout(); });
    addItem("Keep Notes on Top", KeepOnTopTag, [this] { toggleKeepOnTop(); });
    addItem("Start at Login", StartAtLoginTag, [this] { toggleStartAtLogin(); });
    m_menu.addItem(platform::MenuItem::separatorItem());
    addItem("Visit Web Site", WebsiteTag, [this] { m_controller.gotoWebsite(); });
    addItem("About Zub", AboutTag, [this] { m_controller.showAbout(); });
    m_menu.addItem(platform::MenuItem::separatorItem());
    // Quitting goes through the application so that the delegate saves first.
    addItem("Quit Zub", QuitTag, [] { platform::Application::shared().terminate(); });
    updateItems();
}

MainMenu::~MainMenu()
{
    if (m_statusItem)
        m_statusItem->setMenu(nullptr);
}

platform::MenuItem& MainMenu::addItem(const char* title, Tag tag, std::function<void()> action)
{
    platform::MenuItem& item = m_menu.addItem(std::make_unique<platform::MenuItem>(
        title, [action = std::move(action)](platform::MenuItem&) { action(); }));
    item.setTag(tag);
    return item;
}

platform::Menu& MainMenu::menu()
{
    updateItems();
    return m_menu;
}

bool MainMenu::showInTray(const platform::Image& icon)
{
    // Asked for even where no tray exists yet: a desktop may put the icon
    // in a tray that appears later.
    if (!m_statusItem)
        m_statusItem = std::make_unique<platform::StatusItem>();
    m_statusItem->setImage(icon);
    m_statusItem->setToolTip("Zub");
    m_statusItem->setMenu(&m_menu);
    return m_statusItem->setVisible(true);
}

void MainMenu::updateItems()
{
    // Sounds play only while "useSound" is yes; "colorSetting" 0 gives each
    // new note a random colour, anything else the last chosen one.
    m_menu.itemWithTag(SoundsTag)->setChecked(defaults().boolForKey("useSound"));
    m_menu.itemWithTag(RandomColorsTag)->setChecked(defaults().integerForKey("colorSetting") == 0);
    m_menu.itemWithTag(RememberLayoutTag)->setChecked(LaunchLayout::remembersLayout());
    m_menu.itemWithTag(KeepOnTopTag)->setChecked(m_controller.keepsNotesOnTop());
    m_menu.itemWithTag(StartAtLoginTag)->setChecked(platform::LoginItem::isEnabled());
    m_menu.itemWithTag(BringBackTag)->setEnabled(m_controller.hasFlungNotes());
}

void MainMenu::toggleSounds()
{
    defaults().setBoolForKey(!defaults().boolForKey("useSound"), "useSound");
    // Settings are kept at once, and a failure to keep them is told.
    m_controller.saveDocs();
    updateItems();
}

void MainMenu::toggleRandomColors()
{
    defaults().setIntegerForKey(defaults().integerForKey("colorSetting") == 0 ? 1 : 0, "colorSetting");
    m_controller.saveDocs();
    updateItems();
}

void MainMenu::toggleRememberLayout()
{
    defaults().setBoolForKey(!LaunchLayout::remembersLayout(), LaunchLayout::rememberLayoutKey);
    // The places go with the notes: saved now, so that a launch after a
    // crash already finds them (or no longer finds them).
    m_controller.saveDocs();
    updateItems();
}

void MainMenu::toggleKeepOnTop()
{
    m_controller.setKeepsNotesOnTop(!m_controller.keepsNotesOnTop());
    updateItems();
}

void MainMenu::toggleStartAtLogin()
{
    platform::LoginItem::setEnabled(!platform::LoginItem::isEnabled(), platform::LoginItem::currentProgram());
    updateItems();
}
