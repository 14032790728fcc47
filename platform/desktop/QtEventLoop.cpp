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
        });
    }
}

QtEventLoop::~QtEventLoop()
{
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
}

void QtEventLoop::disarm()
{
    if (!m_armed)
        return;
    const itimerspec off{};
    timerfd_settime(m_timerFd, 0, &off, nullptr);
    std::uint64_t expirations = 0;
    (void)!read(m_timerFd, &expirations, sizeof expirations);
    m_armed = false;
}

void QtEventLoop::waitAndProcessEvents(Date deadline)
{
    if (m_beforeWaiting)
        m_beforeWaiting();
    if (deadline <= now()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    if (std::isfinite(deadline) && m_timerFd >= 0)
        arm(deadline);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    disarm();
}

void QtEventLoop::wake()
{
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread()))
        dispatcher->wakeUp();
}

}
