#include "AppController.h"

#include "HeadView.h"
#include "CheckboxTextView/ColorCheckbox/ColorCheckbox.h"
#include "LaunchLayout.h"
#include "ScreenUtil.h"

#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/RichText/AttributedString.h"
#include "platform/RichText/RtfReader.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// One tick of every gravity chain; 50 motion steps a second per chain.
constexpr double tickInterval = 0.02;

constexpr platform::Size headSize{200, 150};
constexpr platform::Size bodySize{200, 40};
// How many equal steps a lift is made of.
constexpr int liftSteps = 5;

// The editor is as wide as a body's text and grows downwards with its text,
// up to a thousand units; a longer text scrolls in it. The text view inside
// is as tall as its whole text.
constexpr platform::Size editorMinSize{172, 20};
constexpr platform::Size editorMaxSize{172, 1000};
constexpr platform::Size editorTextMaxSize{172, 1e7f};
// The input window lies this far inside the body's left and top edges and is
// this much narrower and lower than the body.
constexpr float inputInset = 10;
constexpr float inputWidthLoss = 28;
constexpr float inputHeightLoss = 20;
// A text this long (UTF-8 bytes) takes a noticeable time to lay out: the
// editor takes the keyboard first and lays it out this much later.
constexpr std::size_t longTextBytes = 200 * 1024;
constexpr double keyboardFirstDelay = 0.05;

// The maker's web site; a setting, so a packager or user can point it elsewhere.
constexpr const char* websiteKey = "WebsiteURL";
constexpr const char* defaultWebsiteAddress = "https://zub.example.org/";

// Saved values that restoring could not use are kept under these keys, so
// that the next save, which rewrites "SavedDocuments" and "headColor", never
// destroys them.
constexpr const char* unreadableDocumentsKey = "SavedDocuments.unreadable";
constexpr const char* unreadableHeadColorKey = "headColor.unreadable";
// The last flung notes, newest last: note records, as saved.
constexpr const char* flungNotesKey = "FlungNotes";

const platform::LogCategory logSave("save");
// The defaults store tells of values kept aside in this category too, with
// the same keys, so that each is told once a launch.
const platform::LogCategory logDefaults("defaults");

// Whether the notes stay in front of other programs' windows.
constexpr const char* keepOnTopKey = "keepNotesOnTop";

// A resting window counts as on its ground this close to it.
constexpr float groundTolerance = 0.5f;

// Pixels of the tray icon; trays scale it to their own size.
constexpr float trayIconSide = 64;

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// The frame of the screen that holds most of `r` (the main screen when none
// does); none without screens.
std::optional<platform::Rect> screenFrameHolding(platform::Rect r)
{
    if (!platform::Application::exists())
        return std::nullopt;
    std::optional<platform::Rect> best;
    float bestArea = -1;
    for (const platform::Screen& screen : platform::Application::shared().screens()) {
        const platform::Rect& f = screen.frame;
        float w = std::min(f.maxX(), r.maxX()) - std::max(f.minX(), r.minX());
        float h = std::min(f.maxY(), r.maxY()) - std::max(f.minY(), r.minY());
        float area = w > 0 && h > 0 ? w * h : 0;
        if (area > bestArea) {
            best = f;
            bestArea = area;
        }
    }
    return best;
}

}

AppController::AppController() = default;

AppController::~AppController()
{
    // Their actions would reach a controller that is gone.
    for (const auto& timer : {m_saveTimer, m_retryTimer, m_fillTimer}) {
        if (timer)
            timer->invalidate();
    }
}

AppController* AppController::shared()
{
    if (!platform::Application::exists())
        return nullptr;
    return dynamic_cast<AppController*>(platform::Application::shared().delegate());
}

void AppController::applicationDidFinishLaunching()
{
    // Before anything is saved: the file as it was, and a rescue copy newer
    // than it, are what the user may want back.
    tellAboutRescueCopies();
    defaults().backUpDaily();
    if (!defaults().objectForKey("useSound"))
        defaults().setBoolForKey(true, "useSound");
    setup();
    m_zubArray.clear();
    loadColorTable();
    createHead();
    fall(head());
    restoreBodies();
    createMainMenu();
}

void AppController::createMainMenu()
{
    m_mainMenu = std::make_unique<MainMenu>(*this);
    updateTrayIcon();
}

void AppController::updateTrayIcon()
{
    auto* face = dynamic_cast<HeadView*>(head() ? head()->contentView() : nullptr);
    if (m_mainMenu && face)
        m_mainMenu->showInTray(face->iconImage(trayIconSide));
}

void AppController::showAbout()
{
    if (auto* face = dynamic_cast<HeadView*>(head() ? head()->contentView() : nullptr))
        face->showAboutView();
}

void AppController::createHead()
{
    std::vector<platform::Screen> screens = platform::Application::shared().screens();
    platform::Rect main = screens.empty() ? platform::Rect{} : screens.front().frame;

    auto window = std::make_unique<ZubWindow>(platform::Rect{{0, 0}, headSize});
    auto view = std::make_unique<HeadView>(platform::Rect{{0, 0}, headSize});
    HeadView* headView = view.get();
    window->setContentView(std::move(view));
    headView->updateBgImage();
    window->setHasShadow(false);

    // Only the horizontal part of centring counts: the head starts with its
    // bottom edge on the main screen's top edge, out of sight.
    window->center();
    window->setFrameOrigin({window->frame().origin.x, main.origin.y + main.size.height});

    window->setColor(savedHeadColor());

    window->makeKeyAndOrderFront();
    window->setTitle("Head");
    appendWindow(std::move(window));
}

platform::Color AppController::savedHeadColor()
{
    const platform::Value* saved = defaults().objectForKey("headColor");
    if (!saved)
        return platform::Color::redColor();
    if (const platform::Data* data = saved->asData()) {
        if (std::optional<platform::Color> color = platform::unarchiveColorWithData(*data))
            return *color;
    }
    keepAside(*saved, unreadableHeadColorKey);
    return platform::Color::redColor();
}

namespace {

// The part of a saved note record that a body can take over unchanged: a
// string "content" and a "color" that reads back as a colour.
platform::Dictionary readablePartOf(const platform::Dictionary& record)
{
    platform::Dictionary readable;
    auto content = record.find("content");
    if (content != record.end() && content->second.isString())
        readable.insert(*content);
    auto color = record.find("color");
    if (color != record.end() && color->second.isData() && platform::unarchiveColorWithData(*color->second.asData()))
        readable.insert(*color);
    return readable;
}

}

void AppController::restoreBodies()
{
    m_restoring = true;
    if (ZubWindow* h = head())
        h->holdDisplay();
    std::vector<std::optional<LaunchLayout::Place>> places = makeSavedBodies();
    m_restoring = false;

    std::vector<ZubWindow*> bodies;
    for (std::size_t i = 1; i < m_zubArray.size(); ++i)
        bodies.push_back(m_zubArray[i].get());
    for (const auto& window : m_zubArray)
        window->endDisplayHold();
    std::optional<LaunchLayout::Place> headPlace;
    if (LaunchLayout::remembersLayout()) {
        if (const platform::Value* saved = defaults().objectForKey(LaunchLayout::headPlaceKey))
            headPlace = LaunchLayout::placeFromValue(*saved);
    } else {
        places.clear();
    }
    if (ZubWindow* h = head())
        LaunchLayout::arrange(*h, bodies, places, headPlace, ScreenUtil::screenFrames());
}

std::vector<std::optional<LaunchLayout::Place>> AppController::makeSavedBodies()
{
    std::vector<std::optional<LaunchLayout::Place>> places;
    const platform::Value* saved = defaults().objectForKey("SavedDocuments");
    if (!saved)
        return places;
    if (!saved->asList()) {
        keepAside(*saved, unreadableDocumentsKey);
        return places;
    }
    // A copy: keeping values aside writes to the defaults while we walk.
    platform::List records = *saved->asList();
    for (const platform::Value& record : records) {
        const platform::Dictionary* dictionary = record.asDictionary();
        if (!dictionary) {
            keepAside(record, unreadableDocumentsKey);
            continue;
        }
        add();
        platform::Dictionary readable = readablePartOf(*dictionary);
        m_zubArray.back()->setProperty(readable);
        // The place is the layout's, not the body's: saving writes it anew.
        std::optional<LaunchLayout::Place> place;
        if (auto it = dictionary->find(LaunchLayout::placeKey); it != dictionary->end()) {
            place = LaunchLayout::placeFromValue(it->second);
            if (place)
                readable.insert(*it);
        }
        places.push_back(place);
        // What the body could not take (a colour that does not read back, a
        // text that is not a string, keys of another version) would be gone
        // after the next save: keep the whole record as it was.
        if (readable != *dictionary)
            keepAside(record, unreadableDocumentsKey);
    }
    return places;
}

void AppController::reportKeptAside(const char* key)
{
    const std::string original = std::string(key).substr(0, std::string(key).rfind('.'));
    platform::logWarningOnce(logDefaults, key,
                             "a saved value of \"" + original + "\" that cannot be used is kept under \"" + key + "\" in "
                                 + defaults().targetPath().string());
}

void AppController::keepAside(const platform::Value& value, const char* key)
{
    reportKeptAside(key);
    platform::List kept;
    if (const platform::Value* earlier = defaults().objectForKey(key)) {
        if (const platform::List* list = earlier->asList())
            kept = *list;
        else
            kept.push_back(*earlier);
    }
    // Every launch meets the same unreadable values again; keep each once.
    if (std::find(kept.begin(), kept.end(), value) != kept.end())
        return;
    kept.push_back(value);
    defaults().setObjectForKey(std::move(kept), key);
}

void AppController::applicationDidBecomeActive()
{
    for (const auto& window : m_zubArray)
        window->orderFront();
    // List order puts the head at the back; where other stacks reach over it
    // (more notes than the screens hold side by side) it must stay in sight.
    // The head's own stack never counts: at launch its notes still fall
    // into place through the head's frame.
    if (ZubWindow* h = head()) {
        platform::Rect face = h->frame();
        auto inHeadStack = [h](const ZubWindow* w) {
            for (const ZubWindow* below = h->parent(); below; below = below->parent()) {
                if (below == w)
                    return true;
            }
            return false;
        };
        bool covered = std::any_of(m_zubArray.begin() + 1, m_zubArray.end(), [&](const auto& w) {
            return !inHeadStack(w.get()) && !platform::intersection(face, w->frame()).isEmpty();
        });
        if (covered)
            h->orderFront();
    }
    // On X the application also becomes active when the input window takes
    // the keyboard, just as editing starts: the editor must stay in front of
    // the windows raised here, or the typing goes on out of sight.
    if (m_inputWindow && m_inputWindow->isVisible())
        m_inputWindow->orderFront();
}

bool AppController::keepsNotesOnTop() const
{
    return defaults().boolForKey(keepOnTopKey);
}

void AppController::setKeepsNotesOnTop(bool onTop)
{
    defaults().setBoolForKey(onTop, keepOnTopKey);
    // Kept at once, as the other settings are, and a failure to keep it is told.
    saveDocs();
    for (const auto& window : m_zubArray)
        window->setLevel(onTop ? platform::WindowLevel::Floating : platform::WindowLevel::Normal);
    // Kept on top from now on, so in front at once; put back to the normal
    // level they stay where they are until another program is activated.
    if (onTop)
        applicationDidBecomeActive();
}

void AppController::applicationDidChangeScreenParameters()
{
    std::vector<platform::Screen> screens = platform::Application::shared().screens();
    if (screens.empty())
        return;
    for (const auto& owned : m_zubArray) {
        ZubWindow* window = owned.get();
        // Each stack once, by its lowest window; flying windows leave anyway.
        if (window->parent() || window->horizontalVelocity() != 0 || window->deleteMe())
            continue;
        if (!window->screen())
            bringBackStranded(window, screens);
        // A monitor that moved or changed its height leaves stacks in the
        // air or under the edge: they fall onto the ground they have now.
        else if (!window->isMoving() && std::abs(window->frame().origin.y - groundLevelFor(window)) > groundTolerance)
            fall(window);
    }
}

void AppController::bringBackStranded(ZubWindow* lowest, const std::vector<platform::Screen>& screens)
{
    // Onto the nearest screen, sideways only: falling does the rest, and its
    // ground is the bottom of the screen it is over now.
    const platform::Rect f = lowest->frame();
    float bestDistance = 0;
    float bestShift = 0;
    bool found = false;
    for (const platform::Screen& s : screens) {
        const platform::Rect& r = s.frame;
        const float left = r.origin.x;
        const float right = std::max(left, r.origin.x + r.size.width - f.size.width);
        const float x = std::clamp(f.origin.x, left, right);
        const float dy = std::max({r.origin.y - (f.origin.y + f.size.height), f.origin.y - (r.origin.y + r.size.height), 0.0f});
        const float distance = std::hypot(x - f.origin.x, dy);
        if (!found || distance < bestDistance) {
            found = true;
            bestDistance = distance;
            bestShift = x - f.origin.x;
        }
    }
    lowest->moveXAndY(bestShift, 0);
    if (lowest->isMoving())
        lowest->setMoving(true);
    else
        fall(lowest);
}

void AppController::applicationWillTerminate()
{
    // A signal or the end of the session can come while a text is being
    // typed; the body takes it first, so the last edit is saved too.
    textDidEndEditing();
    saveDocs();
    if (defaults().saveFailure())
        writeRescueCopy(true);
}

void AppController::applicationWillExitWithoutWindows()
{
    // No notice, no timer: either would need the window system that is gone.
    storeState(documents(true));
    if (!defaults().synchronize())
        writeRescueCopy(false);
}

void AppController::writeRescueCopy(bool showNotice)
{
    const auto& failure = defaults().saveFailure();
    const std::string reason = failure ? failure->reason : std::string("unknown");
    // The last chance: what is in memory goes where it can be found.
    std::optional<std::filesystem::path> rescue = defaults().writeRescueCopy();
    const std::string where = rescue ? "a rescue copy of everything is in " + rescue->string()
                                     : std::string("no rescue copy could be written either");
    platform::logWarning(logSave, "quitting while the notes cannot be saved to " + defaults().targetPath().string() + " ("
                                      + reason + "); " + where);
    if (showNotice) {
        tell("Zub could not save your notes",
            "Saving failed: " + reason + ". " + (rescue ? "A rescue copy is in " + rescue->string() + "." : where + "."));
    }
}

void AppController::tell(const std::string& title, const std::string& message, bool allClear)
{
    platform::Notice notice{title, message, allClear, {}};
    if (const ZubWindow* h = head())
        notice.keepClear = h->frame();
    platform::Workspace::sharedWorkspace().showNotice(notice);
}

void AppController::tellAboutRescueCopies()
{
    std::optional<std::filesystem::path> rescue = defaults().newerRescueCopy();
    if (!rescue)
        return;
    const std::string message = "a rescue copy newer than the defaults file is in " + rescue->string()
        + "; to use it, quit Zub and copy it over " + defaults().targetPath().string();
    platform::logWarning(logSave, message);
    tell("Zub found a rescue copy of your notes", message);
}

void AppController::gotoWebsite()
{
    std::string address = defaults().stringForKey(websiteKey).value_or(defaultWebsiteAddress);
    platform::Workspace::sharedWorkspace().openURL(address);
}

void AppController::setup()
{
    m_inputTarget = nullptr;
    platform::Rect editorFrame{{0, 0}, editorMinSize};
    m_inputWindow = std::make_unique<TextInputWindow>(editorFrame);
    auto scroll = std::make_unique<platform::ScrollView>(editorFrame);
    m_inputScroll = scroll.get();
    m_inputWindow->setContentView(std::move(scroll));
    m_inputWindow->orderFront();

    auto editor = std::make_unique<platform::TextView>(editorFrame);
    m_text = editor.get();
    m_inputScroll->setDocumentView(std::move(editor));
    m_inputTop = editorFrame.maxY();
    m_text->setDelegate(this);
    m_text->setMinSize(editorMinSize);
    m_text->setMaxSize(editorTextMaxSize);
    m_text->setHorizontallyResizable(false);
    m_text->setVerticallyResizable(true);
    m_text->setRichText(false);
    m_text->sizeToFit();
    m_text->setFieldEditor(true);

    inputting();
    m_inputWindow->orderOut();
}

void AppController::startInputtingSender(const std::string& string, ZubWindow* sender)
{
    // Only a body has a text to edit; the head has no field.
    if (!sender || !sender->field() || !m_inputWindow)
        return;
    m_inputTarget = sender;
    platform::Rect f = sender->frame();
    platform::Rect start{{f.origin.x + inputInset, f.origin.y + inputInset},
                         {f.size.width - inputWidthLoss, f.size.height - inputHeightLoss}};
    m_inputTop = start.maxY();
    m_inputScreen = screenFrameHolding(start);
    m_inputWindow->setFrameDisplay(start, false);
    // An earlier opening still waiting for its text is superseded.
    finishOpening(false);
    // The keyboard first, with an empty editor on show: keys typed while a
    // long text is laid out then wait for the editor instead of going to
    // whatever window had the focus.
    m_text->setString("");
    inputting();
    m_inputWindow->makeKeyAndOrderFront();
    m_inputWindow->makeFirstResponder(m_text);
    sender->setHideText(true);
    sender->display();
    if (string.size() < longTextBytes) {
        fillEditor(string);
        return;
    }
    // A window manager hands out the keyboard only once it has shown the
    // window, and we hear of that only from the loop: laying out a long text
    // first would keep the keyboard elsewhere for as long. So the loop turns
    // a moment before; what is typed meanwhile waits for the text.
    m_pendingText = string;
    m_inputWindow->holdTyping();
    m_fillTimer = platform::Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
        keyboardFirstDelay, [this] { finishOpening(true); }, false);
}

void AppController::fillEditor(const std::string& text)
{
    m_text->setString(text);
    inputting();
    m_text->selectAll();
}

void AppController::finishOpening(bool keepTyping)
{
    if (!m_fillTimer)
        return;
    m_fillTimer->invalidate();
    m_fillTimer.reset();
    std::string text = std::move(m_pendingText);
    m_pendingText.clear();
    if (!keepTyping) {
        m_inputWindow->releaseTyping();
        return;
    }
    fillEditor(text);
    m_inputWindow->releaseTyping();
}

void AppController::inputting()
{
    if (!m_inputWindow)
        return;
    m_text->sizeToFit();
    platform::Rect e = m_text->frame();
    platform::Rect w = m_inputWindow->frame();
    // The width stays and the window follows the text at its bottom, its top
    // edge fixed, until the bottom reaches the screen's: then the window
    // moves up, at most to the screen's top, and past that the editor
    // scrolls.
    float height = std::min(e.size.height, editorMaxSize.height);
    float bottom = m_inputTop - height;
    if (m_inputTarget && m_inputScreen) {
        height = std::min(height, m_inputScreen->size.height);
        bottom = std::max(m_inputTop - height, m_inputScreen->minY());
    }
    m_inputWindow->setFrameDisplay({{w.origin.x, bottom}, {w.size.width, height}}, true);
    m_inputScroll->setFrame({{0, 0}, {w.size.width, height}});
    // The caret's line shows, wherever the typing or the moving took it.
    platform::TextRange selection = m_text->selectedRange();
    m_text->scrollRangeToVisible({selection.length > 0 ? selection.location : selection.end(), 0});
    m_inputWindow->display();
}

void AppController::textDidEndEditing()
{
    // Hiding the window while cancelling gives up the keyboard too; that
    // must neither apply the text nor save.
    if (m_cancellingEdit)
        return;
    // Ending before a long text went in: it goes in now, with what was
    // typed for it, so that the body takes that and not an empty editor.
    finishOpening(true);
    // Hiding the window may give up the keyboard and bring us back in here
    // before the target is read: the inner call applies the text.
    if (m_inputWindow)
        m_inputWindow->orderOut();
    if (ZubWindow* target = m_inputTarget) {
        try {
            target->setContent(m_text->textStorage().string());
            target->setHideText(false);
        } catch (const std::exception&) {
            // A failure of the platform while the body takes its text must
            // not keep the edit from being saved.
        }
    }
    saveDocs();
    m_inputTarget = nullptr;
}

void AppController::textDidCancelEditing()
{
    ZubWindow* target = m_inputTarget;
    if (!target)
        return;
    finishOpening(false);
    m_inputTarget = nullptr;
    m_cancellingEdit = true;
    if (m_inputWindow)
        m_inputWindow->orderOut();
    m_cancellingEdit = false;
    // The body never took the typed text: it shows its own again, and the
    // editor lets go of what was typed.
    m_text->setString("");
    target->setHideText(false);
    target->display();
}

void AppController::saveDocs()
{
    storeState(documents(false));
    synchronizeAndTell();
}

platform::List AppController::documents(bool withEditorText) const
{
    bool remember = LaunchLayout::remembersLayout();
    std::vector<LaunchLayout::Place> places;
    if (remember) {
        std::vector<ZubWindow*> windows;
        for (const auto& window : m_zubArray)
            windows.push_back(window.get());
        places = LaunchLayout::placesOf(windows);
    }
    platform::List documents;
    for (std::size_t i = 0; i < m_zubArray.size(); ++i) {
        const ZubWindow* window = m_zubArray[i].get();
        if (window->isHead())
            continue;
        platform::Dictionary record = window->property();
        if (withEditorText && window == m_inputTarget && m_text)
            record["content"] = m_text->textStorage().string();
        if (remember)
            record[LaunchLayout::placeKey] = LaunchLayout::valueOfPlace(places[i]);
        documents.emplace_back(std::move(record));
    }
    return documents;
}

void AppController::storeState(platform::List documents)
{
    defaults().setObjectForKey(std::move(documents), "SavedDocuments");
    if (ZubWindow* h = head()) {
        defaults().setObjectForKey(platform::archivedDataWithRootObject(h->color()), "headColor");
        // The head leads the list, so its stack is the first one counted
        // there too. Switched off, the layout is forgotten with the next save.
        if (LaunchLayout::remembersLayout())
            defaults().setObjectForKey(LaunchLayout::valueOfPlace(LaunchLayout::placesOf({h}).front()),
                                       LaunchLayout::headPlaceKey);
        else
            defaults().removeObjectForKey(LaunchLayout::headPlaceKey);
    }
}

void AppController::saveSoon()
{
    if (m_saveTimer && m_saveTimer->isValid())
        return;
    m_saveTimer = platform::Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
        saveDelay, [this] { saveDocs(); }, false);
}

void AppController::synchronizeAndTell()
{
    if (defaults().synchronize()) {
        if (m_retryTimer) {
            m_retryTimer->invalidate();
            m_retryTimer.reset();
        }
        if (m_toldFailure) {
            m_toldFailure.reset();
            tell("Zub saves your notes again", "Everything is saved in " + defaults().targetPath().string() + ".", true);
        }
        return;
    }
    const auto& failure = defaults().saveFailure();
    const std::string reason = failure ? failure->reason : std::string("unknown");
    if (m_toldFailure != reason) {
        m_toldFailure = reason;
        tell("Zub cannot save your notes",
            "Saving to " + (failure ? failure->path.string() : defaults().targetPath().string()) + " fails: " + reason
                + ". Your notes are kept while Zub runs, and saving is tried again every few seconds.");
    }
    if (!m_retryTimer) {
        m_retryTimer = platform::Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
            saveRetryInterval, [this] { saveDocs(); }, true);
    }
}

ZubWindow* AppController::appendWindow(std::unique_ptr<ZubWindow> window)
{
    window->setLevel(keepsNotesOnTop() ? platform::WindowLevel::Floating : platform::WindowLevel::Normal);
    m_zubArray.push_back(std::move(window));
    return m_zubArray.back().get();
}

platform::Color AppController::colorForNewBody()
{
    int count = int(m_colorTable.size());
    // An empty table leaves the new body in its light grey.
    if (count == 0)
        return platform::Color::lightGrayColor();
    if (defaults().integerForKey("colorSetting") != 0) {
        std::int64_t index = defaults().integerForKey("LastColorIndex");
        // An index outside the table falls back to its first colour.
        if (index < 0 || index >= count)
            index = 0;
        return m_colorTable[std::size_t(index)].color;
    }
    int index = int(float(std::rand()) * (1.0f / 2147483648.0f) * float(count));
    if (index >= count)
        index = 0;
    defaults().setIntegerForKey(index, "LastColorIndex");
    return m_colorTable[std::size_t(index)].color;
}

void AppController::add()
{
    ZubWindow* h = head();
    if (!h)
        return;
    if (!m_restoring)
        hopHeadIfItsStackIsFull(bodySize.height);
    auto window = std::make_unique<ZubWindow>(platform::Rect{{0, 0}, bodySize});
    if (m_restoring)
        window->holdDisplay();
    window->setupForBody();
    window->setColor(colorForNewBody());
    window->setHasShadow(false);

    platform::Rect headFrame = h->frame();
    moveUpHeight(h, bodySize.height);
    ZubWindow* body = appendWindow(std::move(window));
    ZubWindow* below = h->parent();
    body->setParent(below);
    body->setChild(h);
    // Behind the lower part of the lifted head, so it drops out of the gap.
    body->setFrameOrigin({headFrame.origin.x, headFrame.origin.y + bodySize.height});
    body->orderWindowRelativeTo(platform::WindowOrderingMode::Below, h->windowNumber());
    fall(body);
    body->setTitle(std::to_string(int(m_zubArray.size()) + 1));
    if (below)
        below->setChild(body);
    h->setParent(body);
}

void AppController::moveUpHeight(ZubWindow* window, float height)
{
    if (!window || !(height > 0))
        return;
    float step = height / liftSteps;
    for (int i = 0; i < liftSteps; ++i)
        window->moveXAndY(0, step);
}

void AppController::selectLastCreatedField()
{
    // The newest body may be gone already: the head then answers, and does nothing.
    if (!m_zubArray.empty())
        m_zubArray.back()->doubleClick();
}

namespace {

// Touching edges count as overlapping.
bool apart(const platform::Rect& a, const platform::Rect& b)
{
    return a.origin.x > b.origin.x + b.size.width || b.origin.x > a.origin.x + a.size.width;
}

// A window standing less than this far below a stack top still stands on it.
constexpr float supportTolerance = 3;

}

void AppController::updateFamilyFor(ZubWindow* window)
{
    if (!window)
        return;
    relinkFamilyFor(window);
    // The windows above re-link to the ones they rest on, so only the whole
    // stack's top can have grown past the screen's.
    ZubWindow* support = window->parent();
    if (support && !m_restoring && restingTopOf(window->lastChild()) > screenOfStackOf(window).maxY())
        moveAside(window, support->lastParent());
}

void AppController::forgetHeightsBelow()
{
    // Links change: what a pass of the gravity tick summed no longer holds.
    ++m_belowPass;
}

void AppController::relinkFamilyFor(ZubWindow* window)
{
    forgetHeightsBelow();
    if (ZubWindow* below = window->parent())
        below->setChild(nullptr);
    window->setParent(nullptr);

    // Each window of the chain from W up is re-linked in turn, as though the
    // rule were applied to it anew once the one below it found its place.
    // Nothing moves meanwhile, so one look at every window's frame and stack
    // top serves the whole chain: a stack's top changes only when a window of
    // the chain settles on it, and then that window is its top.
    std::vector<ZubWindow*> chain;
    for (ZubWindow* w = window; w; w = w->child())
        chain.push_back(w);
    std::unordered_map<const ZubWindow*, int> chainIndex;
    for (std::size_t i = 0; i < chain.size(); ++i)
        chainIndex.emplace(chain[i], int(i));

    struct Stack {
        ZubWindow* top;
        platform::Rect topFrame;
    };
    std::vector<Stack> stacks;
    std::unordered_map<ZubWindow*, int> stackOfWindow;
    struct Candidate {
        platform::Rect frame;
        int chainIndex;  // -1 outside the chain
        int stack;       // for windows outside the chain
    };
    std::vector<Candidate> candidates;
    candidates.reserve(m_zubArray.size());
    std::vector<ZubWindow*> path;
    for (const auto& owned : m_zubArray) {
        ZubWindow* k = owned.get();
        auto inChain = chainIndex.find(k);
        if (inChain != chainIndex.end()) {
            candidates.push_back({k->frame(), inChain->second, -1});
            continue;
        }
        // The stack top, found once for every window that leads to it.
        path.clear();
        ZubWindow* w = k;
        int stack = -1;
        for (;;) {
            auto known = stackOfWindow.find(w);
            if (known != stackOfWindow.end()) {
                stack = known->second;
                break;
            }
            path.push_back(w);
            if (!w->child()) {
                stack = int(stacks.size());
                stacks.push_back({w, w->frame()});
                break;
            }
            w = w->child();
        }
        for (ZubWindow* p : path)
            stackOfWindow.emplace(p, stack);
        candidates.push_back({k->frame(), -1, stack});
    }

    std::vector<int> stackOfChain(chain.size(), -1);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        ZubWindow* w = chain[i];
        if (i > 0) {
            // Detach from the window below, which becomes the top of the
            // stack it settled on.
            ZubWindow* below = chain[i - 1];
            below->setChild(nullptr);
            w->setParent(nullptr);
            if (stackOfChain[i - 1] < 0) {
                stackOfChain[i - 1] = int(stacks.size());
                stacks.push_back({below, below->frame()});
            } else {
                stacks[std::size_t(stackOfChain[i - 1])] = {below, below->frame()};
            }
        }
        const platform::Rect f = w->frame();
        int best = -1;
        float bestTop = 0;
        for (const Candidate& k : candidates) {
            if (k.chainIndex >= int(i) || apart(k.frame, f))
                continue;
            const int stack = k.chainIndex >= 0 ? stackOfChain[std::size_t(k.chainIndex)] : k.stack;
            const platform::Rect& t = stacks[std::size_t(stack)].topFrame;
            if (apart(t, f) || !(t.origin.y + t.size.height < f.origin.y + supportTolerance))
                continue;
            float topEdge = t.origin.y + t.size.height;
            // On equal tops the earlier stack in the list keeps the window.
            if (best < 0 || topEdge > bestTop) {
                best = stack;
                bestTop = topEdge;
            }
        }
        if (best < 0)
            continue;
        ZubWindow* support = stacks[std::size_t(best)].top;
        w->setParent(support);
        support->setChild(w);
        stackOfChain[i] = best;
    }
}

platform::Rect AppController::screenOfStackOf(const ZubWindow* window) const
{
    const ZubWindow* bottom = window;
    while (bottom->parent())
        bottom = bottom->parent();
    // The screen whose bottom the stack comes to rest on, as falling finds it.
    const platform::Application& app = platform::Application::shared();
    std::vector<platform::Screen> screens = app.screens();
    float centreX = bottom->frame().midX();
    float ground = ScreenUtil::groundBottom(screens, app.mouseLocation(), centreX);
    for (const platform::Screen& s : screens) {
        if (s.frame.minX() <= centreX && centreX < s.frame.maxX() && s.frame.minY() == ground)
            return s.frame;
    }
    std::vector<platform::Rect> frames = ScreenUtil::screenFrames();
    std::optional<std::size_t> index = ScreenUtil::screenOfStack(frames, bottom->frame());
    return index ? frames[*index] : platform::Rect{};
}

float AppController::restingBottomOf(const ZubWindow* window) const
{
    return groundLevelFor(window);
}

float AppController::restingTopOf(const ZubWindow* window) const
{
    return restingBottomOf(window) + window->frame().size.height;
}

namespace {

// Touching edges do not count: windows side by side share an edge line.
bool overlapsSideways(const platform::Rect& a, float x, float width)
{
    return a.minX() < x + width && x < a.maxX();
}

}

std::optional<AppController::ColumnTop> AppController::columnWithRoom(const ZubWindow* stackBottom, float height,
                                                                     const ZubWindow* moving, bool emptyOnly) const
{
    std::vector<platform::Rect> frames = ScreenUtil::screenFrames();
    std::optional<std::size_t> home = ScreenUtil::screenOfStack(frames, stackBottom->frame());
    if (!home)
        return std::nullopt;
    float x = stackBottom->frame().origin.x;
    std::size_t count = StackLayout::columnsThatFitBeside(frames, *home, x);
    for (const StackLayout::Column& column : StackLayout::columnsBeside(frames, *home, x, count)) {
        const platform::Rect& screen = frames[column.screen];
        float top = screen.minY();
        bool empty = true;
        for (const auto& each : m_zubArray) {
            const ZubWindow* k = each.get();
            bool carried = moving && (k == moving || moving->isChildMember(k));
            if (carried || k->deleteMe() || k->horizontalVelocity() != 0
                || !overlapsSideways(k->frame(), column.x, StackLayout::columnWidth))
                continue;
            empty = false;
            top = std::max(top, restingTopOf(k));
        }
        if (emptyOnly && !empty)
            continue;
        if (top + height <= screen.maxY())
            return ColumnTop{column, top};
    }
    return std::nullopt;
}

void AppController::moveIntoColumn(ZubWindow* window, const ColumnTop& target)
{
    // Never lower than what stands there: it falls onto it, not through it.
    platform::Point o = window->frame().origin;
    window->moveXAndY(target.column.x - o.x, std::max(0.0f, target.top - o.y));
    relinkFamilyFor(window);
}

void AppController::moveAside(ZubWindow* window, const ZubWindow* stackBottom)
{
    float height = 0;
    for (const ZubWindow* w = window; w; w = w->child())
        height += w->frame().size.height;
    std::optional<ColumnTop> column = columnWithRoom(stackBottom, height, window, false);
    if (ZubWindow* below = window->parent())
        below->setChild(nullptr);
    window->setParent(nullptr);
    forgetHeightsBelow();
    if (column) {
        moveIntoColumn(window, *column);
    } else {
        standOnTheBottomBeside(window, stackBottom);
    }
}

void AppController::standOnTheBottomBeside(ZubWindow* window, const ZubWindow* stackBottom)
{
    // No room anywhere (the screens full of stacks): on the bottom of the
    // screen in the first column beside, in front of what stands there, so
    // that nothing rests above the top and what moved can still be clicked.
    std::vector<platform::Rect> frames = ScreenUtil::screenFrames();
    if (std::optional<std::size_t> home = ScreenUtil::screenOfStack(frames, stackBottom->frame())) {
        float x = stackBottom->frame().origin.x;
        StackLayout::Column beside = StackLayout::columnsBeside(frames, *home, x, 1).front();
        window->moveXAndY(beside.x - window->frame().origin.x, 0);
    }
    window->orderFrontChildren();
}

void AppController::keepStackOnScreen(ZubWindow* grown)
{
    if (!grown || m_restoring)
        return;
    float top = screenOfStackOf(grown).maxY();
    for (ZubWindow* w = grown->child(); w; w = w->child()) {
        if (restingTopOf(w) > top) {
            moveAside(w, grown->lastParent());
            fall(w);
            return;
        }
    }
}

void AppController::hopHeadIfItsStackIsFull(float growth)
{
    ZubWindow* h = head();
    ZubWindow* top = h->lastChild();
    if (restingTopOf(top) + growth <= screenOfStackOf(h).maxY())
        return;
    float height = growth;
    for (const ZubWindow* w = h; w; w = w->child())
        height += w->frame().size.height;
    const ZubWindow* bottom = h->lastParent();
    // The bottom of the screen first; a stack that still has room will do.
    std::optional<ColumnTop> column = columnWithRoom(bottom, height, h, true);
    if (!column)
        column = columnWithRoom(bottom, height, h, false);

    if (ZubWindow* below = h->parent())
        below->setChild(nullptr);
    h->setParent(nullptr);
    forgetHeightsBelow();
    if (column) {
        moveIntoColumn(h, *column);
    } else {
        standOnTheBottomBeside(h, bottom);
    }
    fall(h);
}

void AppController::fall(ZubWindow* window)
{
    if (ZubWindow* h = head())
        h->display();
    if (window)
        window->setMoving(true);
    scheduleTick();
}

void AppController::scheduleTick()
{
    // Every fall starts a chain of its own; chains end by themselves.
    platform::Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
        tickInterval, [this] { moving(); }, false);
}

void AppController::moving()
{
    if (m_allAtRest) {
        sweepDeletedWindows();
        return;
    }
    bool moved = false;
    // Within one pass only a topple re-links windows (and forgets what was
    // summed); heights do not change while windows fall.
    ++m_belowPass;
    m_summingHeightsBelow = true;
    // The length is read anew each turn: a step may set later windows moving.
    for (std::size_t i = 0; i < m_zubArray.size(); ++i) {
        ZubWindow* window = m_zubArray[i].get();
        if (window->isMoving()) {
            window->moving();
            moved = true;
        }
    }
    m_summingHeightsBelow = false;
    ++m_belowPass;
    if (moved) {
        scheduleTick();
        return;
    }
    m_allAtRest = true;
    sweepDeletedWindows();
}

void AppController::sweepDeletedWindows()
{
    if (!std::exchange(m_deletionMarked, false))
        return;
    bool swept = false;
    std::size_t i = 0;
    while (i < m_zubArray.size()) {
        ZubWindow* gone = m_zubArray[i].get();
        if (!gone->deleteMe()) {
            ++i;
            continue;
        }
        for (const auto& other : m_zubArray) {
            if (other->child() == gone)
                other->setChild(nullptr);
            if (other->parent() == gone)
                other->setParent(nullptr);
        }
        forgetWindow(gone);
        m_below.erase(gone);
        if (!gone->isHead())
            keepFlungNote(gone->property());
        swept = true;
        std::unique_ptr<ZubWindow> owned = std::move(m_zubArray[i]);
        m_zubArray.erase(m_zubArray.begin() + std::ptrdiff_t(i));
        owned->close();
        // The window is destroyed here; the next one now holds index i.
    }
    if (swept)
        saveSoon();
}

void AppController::keepFlungNote(const platform::Dictionary& record)
{
    platform::List flung;
    if (const platform::Value* kept = defaults().objectForKey(flungNotesKey); kept && kept->asList())
        flung = *kept->asList();
    flung.push_back(record);
    if (flung.size() > keptFlungNotes)
        flung.erase(flung.begin(), flung.end() - std::ptrdiff_t(keptFlungNotes));
    defaults().setObjectForKey(std::move(flung), flungNotesKey);
    if (m_mainMenu)
        m_mainMenu->updateItems();
}

bool AppController::hasFlungNotes() const
{
    const platform::Value* kept = defaults().objectForKey(flungNotesKey);
    return kept && kept->asList() && !kept->asList()->empty();
}

void AppController::bringBackFlungNote()
{
    const platform::Value* kept = defaults().objectForKey(flungNotesKey);
    if (!head() || !kept || !kept->asList() || kept->asList()->empty())
        return;
    platform::List flung = *kept->asList();
    platform::Value latest = std::move(flung.back());
    flung.pop_back();
    defaults().setObjectForKey(std::move(flung), flungNotesKey);
    // As a click on the head does: editing ends first.
    textDidEndEditing();
    add();
    if (const platform::Dictionary* record = latest.asDictionary())
        m_zubArray.back()->setProperty(readablePartOf(*record));
    saveDocs();
    if (m_mainMenu)
        m_mainMenu->updateItems();
}

void AppController::forgetWindow(const ZubWindow* gone)
{
    if (m_clickedWindow == gone)
        m_clickedWindow = nullptr;
    if (m_inputTarget == gone) {
        // The editor would otherwise stay open over nothing, and what was
        // typed into it would go nowhere.
        m_inputTarget = nullptr;
        finishOpening(false);
        if (m_inputWindow)
            m_inputWindow->orderOut();
    }
    if (m_colorMenu && m_colorMenu->delegate() == gone)
        m_colorMenu->setDelegate(nullptr);
}

float AppController::groundLevelFor(const ZubWindow* window) const
{
    // The stack stands on the bottom of the screen the user is looking at
    // where it is over that screen; its lowest window decides for all of it,
    // so that the windows above land on it and not beside it.
    const platform::Application& app = platform::Application::shared();
    float centreX = 0;
    if (window) {
        const platform::Rect base = lowestBelow(window)->frame();
        centreX = base.origin.x + base.size.width / 2;
    }
    float bottom = ScreenUtil::groundBottom(app.screens(), app.mouseLocation(), centreX);
    return bottom + (window ? heightBelow(window) : 0);
}

// Every window of a falling stack asks at every step for the heights of all
// below it and for the lowest of them: found once per pass, the same sums in
// the same order as the window's own parentsHeight.
float AppController::heightBelow(const ZubWindow* window) const
{
    if (!m_summingHeightsBelow)
        return window->parentsHeight();
    const ZubWindow* parent = window->parent();
    if (!parent)
        return 0;
    // The map's entries stay where they are as it grows.
    Below& known = m_below[window];
    if (known.heightPass == m_belowPass)
        return known.height;
    known.height = parent->frame().size.height + heightBelow(parent);
    known.heightPass = m_belowPass;
    return known.height;
}

const ZubWindow* AppController::lowestBelow(const ZubWindow* window) const
{
    const ZubWindow* parent = window->parent();
    if (!parent)
        return window;
    if (!m_summingHeightsBelow) {
        while (parent->parent())
            parent = parent->parent();
        return parent;
    }
    Below& known = m_below[window];
    if (known.lowestPass == m_belowPass)
        return known.lowest;
    known.lowest = lowestBelow(parent);
    known.lowestPass = m_belowPass;
    return known.lowest;
}

void AppController::setClickedDateAndWindow(std::optional<platform::Date> date, ZubWindow* window)
{
    m_clickedDate = date;
    m_clickedWindow = window;
}

namespace {

// Tags of the colour menu's items: entry i carries colorTagBase + i; the
// last tag of the block stands for no entry.
constexpr int colorTagBase = 1000;
constexpr int colorTagNone = 1999;
constexpr platform::Size swatchSize{12, 12};
constexpr float swatchCurve = 4;

// Colours come back from the saved archive as floats of 8-bit values: equal
// within half a step of 255.
bool sameColor(const platform::Color& a, const platform::Color& b)
{
    constexpr float halfStep = 0.5f / 255;
    return std::abs(a.red - b.red) <= halfStep && std::abs(a.green - b.green) <= halfStep
        && std::abs(a.blue - b.blue) <= halfStep && std::abs(a.alpha - b.alpha) <= halfStep;
}

// What the table holds when its resource is missing or unreadable, and
// where a line without a colour of its own takes its colour from: the
// colours of resources/colorTable.rtf, so a broken install still looks right.
const ColorEntry builtInColorTable[] = {
    {"Cherry", {238 / 255.0f, 98 / 255.0f, 102 / 255.0f, 1}},
    {"Orange", {246 / 255.0f, 138 / 255.0f, 46 / 255.0f, 1}},
    {"Lemon", {244 / 255.0f, 204 / 255.0f, 62 / 255.0f, 1}},
    {"Lime", {150 / 255.0f, 202 / 255.0f, 72 / 255.0f, 1}},
    {"Mint", {72 / 255.0f, 196 / 255.0f, 160 / 255.0f, 1}},
    {"Sky", {86 / 255.0f, 172 / 255.0f, 232 / 255.0f, 1}},
    {"Blueberry", {120 / 255.0f, 142 / 255.0f, 236 / 255.0f, 1}},
    {"Lavender", {168 / 255.0f, 128 / 255.0f, 224 / 255.0f, 1}},
    {"Pink", {240 / 255.0f, 128 / 255.0f, 178 / 255.0f, 1}},
    {"Pebble", {158 / 255.0f, 164 / 255.0f, 176 / 255.0f, 1}},
};

// One entry per non-empty line, named by the line and coloured by its
// first character; a line with no colour of its own takes the built-in
// colour of its position.
std::vector<ColorEntry> readColorTable()
{
    auto path = platform::pathForResourceOfType("colorTable", "rtf");
    if (!path)
        platform::warnMissingResource("colorTable", "rtf");
    auto text = path ? platform::RtfReader::attributedStringWithRTFFile(*path) : std::nullopt;
    std::vector<ColorEntry> table;
    if (text) {
        const std::string& plain = text->string();
        std::size_t start = 0;
        while (start <= plain.size()) {
            std::size_t end = std::min(plain.find('\n', start), plain.size());
            if (end > start) {
                const ColorEntry& standIn = builtInColorTable[table.size() % std::size(builtInColorTable)];
                table.push_back({plain.substr(start, end - start), text->foregroundColorAtIndex(start).value_or(standIn.color)});
            }
            start = end + 1;
        }
    }
    if (table.empty())
        table.assign(std::begin(builtInColorTable), std::end(builtInColorTable));
    return table;
}

}

void AppController::loadColorTable()
{
    m_colorTable = readColorTable();
    m_colorMenu = std::make_unique<platform::Menu>();
    platform::Color frame = ColorCheckbox::convertColorSpace(platform::Color::darkGrayColor());
    for (std::size_t i = 0; i < m_colorTable.size(); ++i) {
        auto item = std::make_unique<platform::MenuItem>(
            m_colorTable[i].name, [this](platform::MenuItem& chosen) { menuSelected(chosen); });
        item->setTag(colorTagBase + int(i));
        item->setImage(ColorCheckbox::roundedBoxSizeCurveFrameColor(m_colorTable[i].color, swatchSize, swatchCurve, frame));
        m_colorMenu->addItem(std::move(item));
    }
}

platform::Menu* AppController::colorMenuFor(ZubWindow* window)
{
    if (!m_colorMenu)
        return nullptr;
    // One menu serves every window: point it at the one it opens on.
    m_colorMenu->setDelegate(window);
    std::optional<platform::Color> current;
    if (window)
        current = window->color();
    for (std::size_t i = 0; i < m_colorTable.size(); ++i) {
        if (platform::MenuItem* item = m_colorMenu->itemWithTag(colorTagBase + int(i)))
            item->setChecked(current && sameColor(*current, m_colorTable[i].color));
    }
    return m_colorMenu.get();
}

void AppController::menuSelected(platform::MenuItem& item)
{
    int tag = item.tag();
    if (tag == colorTagNone)
        return;
    int index = tag - colorTagBase;
    if (index < 0 || index >= int(m_colorTable.size()))
        return;
    // The views name the window the menu opened for as its delegate.
    platform::Menu* menu = item.menu();
    auto* window = dynamic_cast<ZubWindow*>(menu ? menu->delegate() : nullptr);
    if (window)
        window->setColor(m_colorTable[std::size_t(index)].color);
    defaults().setIntegerForKey(index, "LastColorIndex");
    saveSoon();
}

void AppController::addNote(const std::optional<std::string>& text)
{
    // A click on the head ends any editing first; so does this, or the note
    // being typed would lose its text to the new one.
    if (!head())
        return;
    textDidEndEditing();
    add();
    ZubWindow* body = m_zubArray.back().get();
    if (!text) {
        platform::Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
            HeadView::editDelay, [] {
                if (AppController* c = shared())
                    c->selectLastCreatedField();
            },
            false);
        return;
    }
    body->setContent(*text);
    saveDocs();
}
