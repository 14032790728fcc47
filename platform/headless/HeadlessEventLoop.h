#pragma once

#include "platform/Event.h"
#include "platform/RunLoop.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace platform::headless {

// The headless clock and input queue. Time moves only when a test moves it
// or when the run loop waits: a wait jumps straight to the next queued event
// or to its deadline, whichever comes first.
class HeadlessEventLoop final : public EventLoopImplementation {
public:
    using Delivery = std::function<void(Event)>;

    explicit HeadlessEventLoop(Date start, Delivery deliver);

    Date now() const override { return m_now; }
    void waitAndProcessEvents(Date deadline) override;
    void wake() override { }
    // Watched descriptors are polled, without waiting, at every wait of the
    // loop; the headless clock does not move for them.
    std::unique_ptr<FileDescriptorWatch> watchForReading(int fd, std::function<void()> onReadable) override;

    void advanceClock(double seconds);
    void post(Event event, Date at);
    // When the earliest queued event is due; distantFuture when none is.
    Date nextEventDate() const;
    std::size_t pendingEventCount() const { return m_queue.size(); }

private:
    struct Queued {
        Date at;
        std::uint64_t sequence;
        Event event;
    };
    void deliverDue();
    // Runs the reader of every watched descriptor that is readable now;
    // answers whether any ran.
    bool runReadableWatches();
    void unwatch(std::uint64_t id);
    friend class HeadlessDescriptorWatch;

    struct Watched {
        std::uint64_t id;
        int fd;
        std::function<void()> onReadable;
    };

    Date m_now;
    Delivery m_deliver;
    std::vector<Queued> m_queue;
    std::uint64_t m_nextSequence = 0;
    std::vector<Watched> m_watches;
    std::uint64_t m_nextWatchId = 1;
};

}
