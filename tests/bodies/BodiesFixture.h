#pragma once

// A launched system with the head at rest on the bottom of the 1440 x 900
// main screen, and the gestures a person makes on it: presses, drags,
// releases and typing, each delivered at a time of the fake clock.

#include "../core/CoreFixture.h"

#include "ZubContentView.h"

#include "platform/Event.h"
#include "platform/TextView.h"

#include <string>

class BodiesFixture : public CoreFixture {
protected:
    void launch()
    {
        useSound(false);
        controller.applicationDidFinishLaunching();
        backend().runUntilIdle();
    }

    ZubWindow* head() { return controller.head(); }
    ZubWindow* body(std::size_t i) { return controller.zubArray().at(i).get(); }
    ZubWindow* newBody()
    {
        controller.add();
        return controller.zubArray().back().get();
    }
    // Makes a body and lets everything come to rest.
    ZubWindow* restingBody()
    {
        ZubWindow* b = newBody();
        backend().runUntilIdle();
        return b;
    }

    // A free-standing body placed at a frame, linked to nothing.
    ZubWindow* looseBody(platform::Rect frame)
    {
        ZubWindow* b = newBody();
        backend().runUntilIdle();
        if (ZubWindow* below = b->parent())
            below->setChild(b->child());
        if (ZubWindow* above = b->child())
            above->setParent(b->parent());
        ZubWindow* above = b->child();
        b->setParent(nullptr);
        b->setChild(nullptr);
        b->setFrameDisplay(frame, false);
        // What stood on it comes down into the gap.
        controller.fall(above);
        backend().runUntilIdle();
        return b;
    }

    void mouse(platform::EventType type, platform::Point at, double delay = 0)
    {
        platform::Event e;
        e.type = type;
        e.locationOnScreen = at;
        backend().postEvent(e, backend().now() + delay);
    }
    // A press and a release `held` seconds later, then the loop runs past it.
    void clickAt(platform::Point at, double held = 0.05, platform::Point releaseAt = {-1, -1})
    {
        if (releaseAt.x < 0)
            releaseAt = at;
        mouse(platform::EventType::LeftMouseDown, at);
        mouse(platform::EventType::LeftMouseUp, releaseAt, held);
        backend().runFor(held + 0.001);
    }
    void dragFromTo(platform::Point from, platform::Point to)
    {
        mouse(platform::EventType::LeftMouseDown, from);
        mouse(platform::EventType::LeftMouseDragged, {(from.x + to.x) / 2, (from.y + to.y) / 2}, 0.05);
        mouse(platform::EventType::LeftMouseDragged, to, 0.1);
        mouse(platform::EventType::LeftMouseUp, to, 0.15);
        backend().runFor(0.151);
    }

    void key(platform::Key k, const std::string& characters = {}, std::uint32_t modifiers = 0)
    {
        platform::Event e;
        e.type = platform::EventType::KeyDown;
        e.windowNumber = controller.inputWindow()->windowNumber();
        e.keyCode = int(k);
        e.characters = characters;
        e.modifierFlags = modifiers;
        backend().postEvent(e);
        backend().runFor(0.001);
    }
    void type(const std::string& text)
    {
        for (char c : text)
            key(platform::Key::None, std::string(1, c));
    }

    // Every fall starts a chain, and a release sends updateFamilyFor: and
    // fall: in pairs: until the first tick the pending timers count the pairs.
    std::size_t pendingChains() { return m_app->mainRunLoop().timerCount(); }

    static platform::Point centreOf(const ZubWindow* w) { return {w->frame().midX(), w->frame().midY()}; }
    std::string savedContent(std::size_t record)
    {
        const platform::Value* docs = defaults().objectForKey("SavedDocuments");
        if (!docs || !docs->asList() || record >= docs->asList()->size())
            return "<none>";
        const platform::Dictionary* d = docs->asList()->at(record).asDictionary();
        auto it = d ? d->find("content") : platform::Dictionary::const_iterator{};
        return d && it != d->end() && it->second.asString() ? *it->second.asString() : "<none>";
    }
};
