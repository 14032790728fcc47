#include "TerminationWatcher.h"

#include "platform/Application.h"

#include <QGuiApplication>
#include <QSessionManager>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform::desktop {

namespace {

constexpr int watchedSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the self-pipe, for the handler; -1 while no watcher lives.
volatile sig_atomic_t signalPipe = -1;

}

TerminationWatcher::TerminationWatcher()
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        signalPipe = m_pipe[1];
        m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, &m_context, [this] {
            char drained[64];
            while (::read(m_pipe[0], drained, sizeof drained) > 0) {
            }
            terminateApplication();
        });
        struct sigaction action = {};
        action.sa_handler = handleSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int number : watchedSignals)
            ::sigaction(number, &action, nullptr);
    }
    // A logout asks first (commitData), then quits the application; saving at
    // the first of them means a session manager that kills us right after
    // still finds the last edit on disk.
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &m_context,
                     [](QSessionManager&) { terminateApplication(); });
    QObject::connect(qGuiApp, &QGuiApplication::aboutToQuit, &m_context, [] { terminateApplication(); });
}

TerminationWatcher::~TerminationWatcher()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : watchedSignals)
        ::sigaction(number, &action, nullptr);
    signalPipe = -1;
    m_notifier.reset();
    for (int fd : m_pipe) {
        if (fd >= 0)
            ::close(fd);
    }
}

void TerminationWatcher::handleSignal(int)
{
    int saved = errno;
    int fd = signalPipe;
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up; nothing is lost by dropping this one.
        [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

void TerminationWatcher::terminateApplication()
{
    // Application::terminate runs the delegate's save once, however many ways
    // the end is announced.
    if (Application::exists())
        Application::shared().terminate();
}

}
