#pragma once

#include "platform/RunLoop.h"

#include <QTimer>

#include <chrono>
#include <functional>

namespace platform::desktop {

// Waits in Qt's event dispatcher. The run loop's timers are not Qt timers: the
// only Qt timer is a single-shot wake-up at the run loop's next deadline, so a
// loop with no deadline sleeps without waking at all.
class QtEventLoop final : public EventLoopImplementation {
public:
    QtEventLoop();

    Date now() const override;
    void waitAndProcessEvents(Date deadline) override;
    void wake() override;

    // Runs before every wait, outside any Qt event handler: the backend
    // deletes closed windows' widgets here.
    void setBeforeWaiting(std::function<void()> f) { m_beforeWaiting = std::move(f); }

private:
    std::chrono::steady_clock::time_point m_epoch;
    QTimer m_deadline;
    std::function<void()> m_beforeWaiting;
};

}
