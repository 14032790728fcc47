// The application's last moments and its activation, while a text is typed.

#include "../bodies/BodiesFixture.h"

#include "TextInputWindow.h"

namespace {

class WhileEditing : public BodiesFixture {
protected:
    // A click on the head, then typing into the editor it opens.
    void startTyping(const std::string& text)
    {
        // The order matters: launch, click, a short run of the backend, and only then the check
        // for an input target, because typing needs one.
        launch();
        ZubWindow* h = head();
        clickAt({h->frame().origin.x + 30, h->frame().origin.y + 75});
        backend().runFor(0.4);
        ASSERT_NE(controller.inputTarget(), nullptr);
        type(text);
    }
};

TEST_F(WhileEditing, TerminatingKeepsTheTextBeingTyped)
{
    startTyping("last words");
    m_app->terminate();
    // A second UserDefaults on the same path reads what was written out, so a value held only in
    // the application's memory would fail here.
    platform::UserDefaults reread(defaults().filePath());
    const platform::Value* docs = reread.objectForKey("SavedDocuments");
    ASSERT_TRUE(docs && docs->asList() && docs->asList()->size() == 1);
    EXPECT_EQ(docs->asList()->front().asDictionary()->at("content"), platform::Value("last words"));
}

TEST_F(WhileEditing, LosingTheWindowSystemKeepsTheTextBeingTypedWithoutTouchingAWindow)
{
    startTyping("typed as X went away");
    controller.applicationWillExitWithoutWindows();
    EXPECT_TRUE(controller.inputWindow()->isVisible()) << "no window is touched";
    platform::UserDefaults reread(defaults().filePath());
    const platform::Value* docs = reread.objectForKey("SavedDocuments");
    ASSERT_TRUE(docs && docs->asList() && docs->asList()->size() == 1);
    EXPECT_EQ(docs->asList()->front().asDictionary()->at("content"), platform::Value("typed as X went away"));
}

TEST_F(WhileEditing, ActivationLeavesTheEditorInFront)
{
    startTyping("x");
    controller.applicationDidBecomeActive();
    std::vector<int> order = backend().windowNumbersFrontToBack();
    // front() on an empty vector is undefined, so the test stops here if no window is listed.
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), controller.inputWindow()->windowNumber());
    // The note windows stand behind it in list order, the newest frontmost.
    auto at = [&](const ZubWindow* w) { return std::find(order.begin(), order.end(), w->windowNumber()) - order.begin(); };
    // The lambda turns a window into its index from the front, so smaller means nearer the front;
    // a window not listed would get order.size().
    EXPECT_LT(at(body(1)), at(head()));
}

}
