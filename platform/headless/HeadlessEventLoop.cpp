#include "HeadlessEventLoop.h"

#include "platform/Application.h"

#include <algorithm>

namespace platform::headless {

HeadlessEventLoop::HeadlessEventLoop(Date start, Delivery deliver)
    : m_now(start)
    , m_deliver(std::move(deliver))
{
}

void HeadlessEventLoop::waitAndProcessEvents(Date deadline)
{
    Date target = std::min(deadline, nextEventDate());
    if (target == distantFuture) {
        // Nothing could ever wake a real loop now. Blocking would hang the
        // test, so the loop is ended instead.
        if (Application::exists())
            Application::shared().mainRunLoop().stop();
        return;
    }
    m_now = std::max(m_now, target);
    deliverDue();
}

void HeadlessEventLoop::advanceClock(double seconds)
{
    if (seconds > 0)
        m_now += seconds;
}

void HeadlessEventLoop::post(Event event, Date at)
{
    m_queue.push_back({at < 0 ? m_now : at, m_nextSequence++, std::move(event)});
}

Date HeadlessEventLoop::nextEventDate() const
{
    Date next = distantFuture;
    for (const Queued& q : m_queue)
        next = std::min(next, q.at);
    return next;
}

void HeadlessEventLoop::deliverDue()
{
    // One at a time and in order: a delivered event may post more.
    for (;;) {
        auto due = std::min_element(m_queue.begin(), m_queue.end(), [](const Queued& l, const Queued& r) {
            return l.at < r.at || (l.at == r.at && l.sequence < r.sequence);
        });
        if (due == m_queue.end() || due->at > m_now)
            return;
        Event event = std::move(due->event);
        m_queue.erase(due);
        m_deliver(std::move(event));
    }
}

}
