#pragma once

#include "LaunchLayout.h"
#include "MainMenu.h"
#include "StackLayout.h"
#include "TextInputWindow.h"
#include "ZubWindow.h"

#include "platform/Application.h"
#include "platform/Color.h"
#include "platform/Menu.h"
#include "platform/RunLoop.h"
#include "platform/ScrollView.h"
#include "platform/TextView.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// One named colour of the colour table.
struct ColorEntry {
    std::string name;
    platform::Color color;
};

// The application's delegate and the owner of everything: every note window,
// the text input window, the colour table and the colour menu. Windows and
// views reach it through the application object (`shared`).
class AppController : public platform::ApplicationDelegate, public platform::TextViewDelegate {
public:
    AppController();
    ~AppController() override;

    // The application's delegate as an AppController; null when there is none.
    static AppController* shared();

    // Application events.
    void applicationDidFinishLaunching() override;
    void applicationDidBecomeActive() override;
    void applicationWillTerminate() override;
    // Monitors came, went or changed: stacks left off every screen come back.
    void applicationDidChangeScreenParameters() override;
    // The X connection broke: saves, the editor's text included, without
    // touching a window.
    void applicationWillExitWithoutWindows() override;
    void gotoWebsite();
    // The application menu (tray icon, and a right-click on the about button).
    MainMenu* mainMenu() const { return m_mainMenu.get(); }
    // The tray shows the head's face in the head's colour.
    void updateTrayIcon();
    void showAbout();
    // Notes are ordinary windows that go behind another program's active
    // window, unless the user keeps them on top (saved in the defaults).
    bool keepsNotesOnTop() const;
    void setKeepsNotesOnTop(bool);

    // Text input.
    void setup();
    void startInputtingSender(const std::string& string, ZubWindow* sender);
    void inputting();
    // Ends any editing, the edited body taking the text, and saves. May be
    // entered again from inside (hiding the input window gives up the
    // keyboard); the inner call applies the text, the outer one only saves.
    void textDidEndEditing() override;
    // Escape: the editor closes and the body keeps the text it had when the
    // editing began; nothing is saved.
    void textDidCancelEditing() override;
    // Every change of the editor's selection, so every typed character.
    void textViewDidChangeSelection() override { inputting(); }
    TextInputWindow* inputWindow() const { return m_inputWindow.get(); }
    platform::TextView* text() const { return m_text; }

    // Saved state.
    void saveDocs();
    // For changes no save follows at once (a recolour, a fling, a setting):
    // saves within a second; a burst of changes writes once.
    void saveSoon();
    static constexpr double saveDelay = 0.5;
    // While saving fails, it is tried again this often (and at every change).
    static constexpr double saveRetryInterval = 3;

    // The notes flung off the screen, newest last, and bringing one back.
    static constexpr std::size_t keptFlungNotes = 20;
    bool hasFlungNotes() const;
    // The most recently flung note drops in under the head, as a new one does.
    void bringBackFlungNote();

    // Creating and stacking bodies.
    void add();
    void moveUpHeight(ZubWindow* window, float height);
    void selectLastCreatedField();
    // A note asked for from outside (the command line), made as a click on
    // the head makes it: with a text it takes the text as from the editor
    // and is saved at once; without one the editor opens on it.
    void addNote(const std::optional<std::string>& text);
    // Re-links as the stacking rules say; a stack that grows taller than
    // its screen by it sends the window, with what it carries, to a column
    // beside with room.
    void updateFamilyFor(ZubWindow* window);
    // A body grew: the windows above it that no longer fit below the top of
    // its screen go to a column beside with room.
    void keepStackOnScreen(ZubWindow* grown);
    int numberOfBodies() const { return int(m_zubArray.size()); }

    // Gravity.
    void fall(ZubWindow* window);
    void moving();
    // What the windows tell of themselves: one was set moving, or marked
    // for deletion. A tick walks the list only when something may move
    // since the last tick that found nothing moving, and the deletion sweep
    // only after a mark: at launch every restored body runs a chain of its
    // own, and each of them ends with a tick and a sweep.
    void windowStartedMoving() { m_allAtRest = false; }
    void windowMarkedForDeletion() { m_deletionMarked = true; }
    float groundLevelFor(const ZubWindow* window) const;
    std::optional<platform::Date> clickedDate() const { return m_clickedDate; }
    ZubWindow* clickedWindow() const { return m_clickedWindow; }
    void setClickedDateAndWindow(std::optional<platform::Date> date, ZubWindow* window);

    // Colour table and colour menu.
    void loadColorTable();
    platform::Menu* colorMenu() const { return m_colorMenu.get(); }
    // The colour menu made ready to open on `window`: aimed at it, with the
    // window's own colour checked.
    platform::Menu* colorMenuFor(ZubWindow* window);
    void menuSelected(platform::MenuItem& item);
    const std::vector<ColorEntry>& colorTable() const { return m_colorTable; }

    // Every note window: the head at index 0, then the bodies in creation order.
    const std::vector<std::unique_ptr<ZubWindow>>& zubArray() const { return m_zubArray; }
    ZubWindow* head() const { return m_zubArray.empty() ? nullptr : m_zubArray.front().get(); }
    // Takes a new note window into the list, at its end.
    ZubWindow* appendWindow(std::unique_ptr<ZubWindow>);
    ZubWindow* inputTarget() const { return m_inputTarget; }

private:
    void fillEditor(const std::string& text);
    // Puts a text still waiting into the editor now, then the typing held
    // for it; `keepTyping` false drops both.
    void finishOpening(bool keepTyping);
    void scheduleTick();
    // parentsHeight and lastParent, remembered through one pass of the
    // gravity timer.
    float heightBelow(const ZubWindow* window) const;
    const ZubWindow* lowestBelow(const ZubWindow* window) const;
    void sweepDeletedWindows();
    void keepFlungNote(const platform::Dictionary& record);
    platform::List documents(bool withEditorText) const;
    // Puts the note records and the head's colour into the defaults.
    void storeState(platform::List documents);
    void synchronizeAndTell();
    // At the end, with saving still failing.
    void writeRescueCopy(bool showNotice);
    // A notice for the user, kept off the head where the screen has room.
    void tell(const std::string& title, const std::string& message, bool allClear = false);
    void tellAboutRescueCopies();
    void forgetWindow(const ZubWindow* gone);
    void createHead();
    void restoreBodies();
    std::vector<std::optional<LaunchLayout::Place>> makeSavedBodies();
    void relinkFamilyFor(ZubWindow* window);
    void forgetHeightsBelow();
    void hopHeadIfItsStackIsFull(float growth);
    void moveAside(ZubWindow* window, const ZubWindow* stackBottom);
    void standOnTheBottomBeside(ZubWindow* window, const ZubWindow* stackBottom);
    float restingBottomOf(const ZubWindow* window) const;
    float restingTopOf(const ZubWindow* window) const;
    platform::Rect screenOfStackOf(const ZubWindow* window) const;
    // A column beside a stack and the top of what already stands in it.
    struct ColumnTop {
        StackLayout::Column column;
        float top = 0;
    };
    std::optional<ColumnTop> columnWithRoom(const ZubWindow* stackBottom, float height, const ZubWindow* moving,
                                            bool emptyOnly) const;
    void moveIntoColumn(ZubWindow* window, const ColumnTop& target);
    void createMainMenu();
    platform::Color savedHeadColor();
    static void keepAside(const platform::Value& value, const char* key);
    static void reportKeptAside(const char* key);
    platform::Color colorForNewBody();
    void bringBackStranded(ZubWindow* lowest, const std::vector<platform::Screen>&);

    std::unique_ptr<TextInputWindow> m_inputWindow;
    // Owned by the input window: its content view scrolls the editor once
    // the text is taller than the screen (or the editor's maximum) allows.
    platform::ScrollView* m_inputScroll = nullptr;
    platform::TextView* m_text = nullptr;
    ZubWindow* m_inputTarget = nullptr;
    // Where the input window's top edge belongs while editing, and the
    // screen it stays on.
    float m_inputTop = 0;
    std::optional<platform::Rect> m_inputScreen;
    bool m_cancellingEdit = false;
    // A long text waits a moment before it goes into the editor (see
    // startInputtingSender); the typing meanwhile is held.
    std::shared_ptr<platform::Timer> m_fillTimer;
    std::string m_pendingText;
    std::optional<platform::Date> m_clickedDate;
    ZubWindow* m_clickedWindow = nullptr;
    std::vector<std::unique_ptr<ZubWindow>> m_zubArray;
    // What a pass of the gravity tick found below each window, each value
    // with the pass it was found in: kept from pass to pass, so that a tick
    // allocates nothing, and a new pass (or a re-link) forgets it all by
    // counting on.
    struct Below {
        unsigned long heightPass = 0;
        unsigned long lowestPass = 0;
        float height = 0;
        const ZubWindow* lowest = nullptr;
    };
    mutable std::unordered_map<const ZubWindow*, Below> m_below;
    unsigned long m_belowPass = 1;
    bool m_summingHeightsBelow = false;
    std::unique_ptr<platform::Menu> m_colorMenu;
    std::vector<ColorEntry> m_colorTable;
    std::unique_ptr<MainMenu> m_mainMenu;
    // While the launch makes the saved bodies: they stand in one stack above
    // the screens until it shares them out, so no rule of the screen's room
    // applies yet.
    bool m_restoring = false;
    bool m_allAtRest = false;
    bool m_deletionMarked = false;
    std::shared_ptr<platform::Timer> m_saveTimer;
    std::shared_ptr<platform::Timer> m_retryTimer;
    // The save failure the user was last told of.
    std::optional<std::string> m_toldFailure;
};
