#pragma once

#include "platform/internal/BackendOnly.h"
#include "platform/RunLoop.h"

#include <QSocketNotifier>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace platform::desktop {

// Waits in Qt's event dispatcher. The run loop's timers are not Qt timers: the
// only wake-up is a timerfd armed at the run loop's next deadline, to the
// nanosecond (Qt's own timers round to milliseconds, which would stretch every
// 20 ms gravity tick), so a loop with no deadline sleeps without waking at all.
class QtEventLoop final : public EventLoopImplementation {
public:
    QtEventLoop();
    ~QtEventLoop() override;

    Date now() const override;
    void waitAndProcessEvents(Date deadline) override;
    void wake() override;
    std::unique_ptr<FileDescriptorWatch> watchForReading(int fd, std::function<void()> onReadable) override;

    // Runs before every wait, outside any Qt event handler: the backend
    // deletes closed windows' widgets here.
    void setBeforeWaiting(std::function<void()> f) { m_beforeWaiting = std::move(f); }

    // An ended watch's notifier may be the one whose signal is being
    // handled; it is deleted before the next wait, outside every handler.
    void retireNotifier(std::unique_ptr<QSocketNotifier>);

private:
    void arm(Date deadline);
    void disarm();

    std::chrono::steady_clock::time_point m_epoch;
    int m_timerFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_armed = false;
    Date m_armedFor = 0;
    std::function<void()> m_beforeWaiting;
    std::vector<std::unique_ptr<QSocketNotifier>> m_retiredNotifiers;
};

}
