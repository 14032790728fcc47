#include "QtEventLoop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <ctime>

namespace platform::desktop {

namespace {
// The run loop's clock starts at an arbitrary, comfortably positive value so
// that "no date" (0) never looks like a recent one.
constexpr double clockStart = 1000.0;
constexpr long nanosPerSecond = 1'000'000'000L;

// Watches for as long as it lives. It keeps a reference to the loop and uses it on destruction, so
// the loop must outlive it.
class QtDescriptorWatch final : public FileDescriptorWatch {
public:
    QtDescriptorWatch(QtEventLoop& loop, int fd, std::function<void()> onReadable)
        : m_loop(loop)
        , m_notifier(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read))
        , m_onReadable(std::move(onReadable))
    {
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
            // The reader may end this watch; its own copy keeps it whole.
            std::function<void()> reader = m_onReadable;
            reader();
        });
    }

    ~QtDescriptorWatch() override
    {
        // The notifier outlives this object, and its connected lambda captures `this`: it has to
        // be silenced and disconnected before being handed over.
        m_notifier->setEnabled(false);
        QObject::disconnect(m_notifier.get(), nullptr, nullptr, nullptr);
        m_loop.retireNotifier(std::move(m_notifier));
    }

private:
    QtEventLoop& m_loop;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_onReadable;
};

}

QtEventLoop::QtEventLoop()
    : m_epoch(std::chrono::steady_clock::now())
{
    // steady_clock is CLOCK_MONOTONIC, so the timerfd counts on the same clock.
    m_timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timerFd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_timerFd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
            std::uint64_t expirations = 0;
            (void)!read(m_timerFd, &expirations, sizeof expirations);
            // A timerfd fires once and is then disarmed by itself.
            m_armed = false;
        });
    }
}

QtEventLoop::~QtEventLoop()
{
    // The notifier goes before its descriptor is closed, so that the dispatcher never watches a
    // closed or reused number.
    m_notifier.reset();
    if (m_timerFd >= 0)
        close(m_timerFd);
}

Date QtEventLoop::now() const
{
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - m_epoch;
    return clockStart + elapsed.count();
}

void QtEventLoop::arm(Date deadline)
{
    if (m_armed && deadline == m_armedFor)
        return;
    const auto at = m_epoch + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(deadline - clockStart));
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    itimerspec due{};
    due.it_value.tv_sec = time_t(ns / nanosPerSecond);
    due.it_value.tv_nsec = long(ns % nanosPerSecond);
    if (due.it_value.tv_sec == 0 && due.it_value.tv_nsec == 0)
        due.it_value.tv_nsec = 1; // zero would disarm
    timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME, &due, nullptr);
    m_armed = true;
    m_armedFor = deadline;
}

void QtEventLoop::disarm()
{
    if (!m_armed)
        return;
    const itimerspec off{};
    timerfd_settime(m_timerFd, 0, &off, nullptr);
    // The descriptor is non-blocking, so this returns immediately when nothing has expired.
    std::uint64_t expirations = 0;
    (void)!read(m_timerFd, &expirations, sizeof expirations);
    m_armed = false;
}

std::unique_ptr<FileDescriptorWatch> QtEventLoop::watchForReading(int fd, std::function<void()> onReadable)
{
    return std::make_unique<QtDescriptorWatch>(*this, fd, std::move(onReadable));
}

void QtEventLoop::retireNotifier(std::unique_ptr<QSocketNotifier> notifier)
{
    m_retiredNotifiers.push_back(std::move(notifier));
}

void QtEventLoop::waitAndProcessEvents(Date deadline)
{
    m_retiredNotifiers.clear();
    if (m_beforeWaiting)
        m_beforeWaiting();
    if (deadline <= now()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // Events end a wait as often as the deadline does (a drag's every move):
    // the timer stays armed across waits for the same deadline, and is only
    // disarmed before a wait without one, which must not wake at all.
    if (std::isfinite(deadline) && m_timerFd >= 0)
        arm(deadline);
    else
        disarm();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// wakeUp() may be called from any thread. The application object must exist, since its thread is
// what leads to the dispatcher.
void QtEventLoop::wake()
{
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread()))
        dispatcher->wakeUp();
}

}
