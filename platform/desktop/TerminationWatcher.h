#pragma once

// Turns the ways a desktop ends a program into Application::terminate, so
// the delegate saves before the process goes: SIGTERM, SIGINT and SIGHUP (a
// self-pipe read from the event loop, since a signal handler may do almost
// nothing), and the end of the desktop session.

#include "platform/internal/BackendOnly.h"
#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace platform::desktop {

class TerminationWatcher {
public:
    TerminationWatcher();
    ~TerminationWatcher();
    TerminationWatcher(const TerminationWatcher&) = delete;
    TerminationWatcher& operator=(const TerminationWatcher&) = delete;

private:
    static void handleSignal(int);
    static void terminateApplication();

    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    QObject m_context;
};

}
