#include "QtEventLoop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace platform::desktop {

namespace {
// The run loop's clock starts at an arbitrary, comfortably positive value so
// that "no date" (0) never looks like a recent one.
constexpr double clockStart = 1000.0;
}

QtEventLoop::QtEventLoop()
    : m_epoch(std::chrono::steady_clock::now())
{
    m_deadline.setSingleShot(true);
    // Gravity ticks every 20 ms: a coarse timer's 5 % slack would show.
    m_deadline.setTimerType(Qt::PreciseTimer);
}

Date QtEventLoop::now() const
{
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - m_epoch;
    return clockStart + elapsed.count();
}

void QtEventLoop::waitAndProcessEvents(Date deadline)
{
    if (m_beforeWaiting)
        m_beforeWaiting();
    const double remaining = deadline - now();
    if (remaining <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    if (std::isfinite(remaining)) {
        // Rounded up: waking early would only cost another turn of the loop.
        const double ms = std::ceil(remaining * 1000.0);
        m_deadline.start(int(std::min(ms, double(std::numeric_limits<int>::max()))));
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    m_deadline.stop();
}

void QtEventLoop::wake()
{
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread()))
        dispatcher->wakeUp();
}

}
