/*
 * Replaces waiting with arithmetic on a fake clock. A wait first polls the watched descriptors; if
 * no reader ran, it moves the clock to the next queued event or the deadline and hands each due
 * event to the delivery callback. The clock moves only forward, through such a wait or
 * advanceClock.
 */
#include "HeadlessEventLoop.h"

#include "platform/Application.h"

#include <poll.h>

#include <algorithm>

namespace platform::headless {

HeadlessEventLoop::HeadlessEventLoop(Date start, Delivery deliver)
    : m_now(start)
    , m_deliver(std::move(deliver))
{
}

class HeadlessDescriptorWatch final : public FileDescriptorWatch {
public:
    HeadlessDescriptorWatch(HeadlessEventLoop& loop, std::uint64_t id)
        : m_loop(loop)
        , m_id(id)
    {
    }
    // The watch lasts as long as this handle, which must not outlive the loop it refers to.
    ~HeadlessDescriptorWatch() override { m_loop.unwatch(m_id); }

private:
    HeadlessEventLoop& m_loop;
    std::uint64_t m_id;
};

std::unique_ptr<FileDescriptorWatch> HeadlessEventLoop::watchForReading(int fd, std::function<void()> onReadable)
{
    const std::uint64_t id = m_nextWatchId++;
    m_watches.push_back({id, fd, std::move(onReadable)});
    return std::make_unique<HeadlessDescriptorWatch>(*this, id);
}

void HeadlessEventLoop::unwatch(std::uint64_t id)
{
    std::erase_if(m_watches, [id](const Watched& w) { return w.id == id; });
}

bool HeadlessEventLoop::runReadableWatches()
{
    if (m_watches.empty())
        return false;
    // Works on a snapshot, since readers may add or remove watches while the results are being
    // walked. The ids tie each result back to its watch.
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> ids;
    for (const Watched& w : m_watches) {
        fds.push_back({w.fd, POLLIN, 0});
        ids.push_back(w.id);
    }
    // A timeout of 0 returns at once; no ready descriptor and a failed poll both count as nothing
    // run.
    if (::poll(fds.data(), fds.size(), 0) <= 0)
        return false;
    bool ran = false;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        // Any reported condition counts, so a hang-up or an error reaches the reader as well as
        // data does.
        if (!fds[i].revents)
            continue;
        // An earlier reader may have ended this watch, or made new ones.
        auto it = std::find_if(m_watches.begin(), m_watches.end(), [&](const Watched& w) { return w.id == ids[i]; });
        if (it == m_watches.end())
            continue;
        // Called through a copy: the reader may end its own watch or add one that reallocates the
        // vector, either of which would destroy or move the function while it runs.
        std::function<void()> reader = it->onReadable;
        reader();
        ran = true;
    }
    return ran;
}

void HeadlessEventLoop::waitAndProcessEvents(Date deadline)
{
    if (runReadableWatches())
        return;
    Date target = std::min(deadline, nextEventDate());
    if (target == distantFuture) {
        // Nothing could ever wake a real loop now. Blocking would hang the
        // test, so the loop is ended instead.
        if (Application::exists())
            Application::shared().mainRunLoop().stop();
        return;
    }
    // At 1000 with a deadline of 1005 and an event due at 1002, the clock goes to 1002. The max
    // keeps an event posted for a past time from turning the clock back.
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
    // A negative time means now. The sequence number keeps events of equal time in posting order.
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
        // Moved out and erased before delivery, because the callback may post to the queue and
        // invalidate `due`. An event it posts for now is delivered in this same loop, after those
        // already due at that time.
        Event event = std::move(due->event);
        m_queue.erase(due);
        m_deliver(std::move(event));
    }
}

}
