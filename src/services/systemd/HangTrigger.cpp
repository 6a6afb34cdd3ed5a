/*
 * Blocks the GUI thread on request through a pipe: the signal handler writes one byte, and a
 * socket notifier on the read end wakes the event loop, where the endless pause runs. The pipe and
 * notifier exist before the handler is installed, so a signal always has somewhere to write.
 */
#include "HangTrigger.h"

#include "core/Diagnostics.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int s_pipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the GUI thread does the rest.
    [[maybe_unused]] auto written = ::write(s_pipe[1], &byte, 1);
}

} // namespace

namespace HangTrigger {

void installFromEnvironment()
{
    // A descriptor of 0 or more shows that an earlier call made the pipe.
    if (qEnvironmentVariableIntValue("ORVEK_HANG_ON_SIGUSR2") != 1 || s_pipe[0] >= 0)
        return;
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        diagnostic(QStringLiteral("SIGUSR2: blocking the GUI thread as ORVEK_HANG_ON_SIGUSR2 asks"));
        // Signals still arrive (the watchdog's SIGABRT ends the process).
        for (;;)
            ::pause();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR2, &action, nullptr);
}

} // namespace HangTrigger
