#include "vcl/Signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "vcl/Application.h"

namespace {

const int TerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Self-pipe: the handler may only do async-signal-safe work, so it writes one byte that the
// message loop reads.
int SignalPipe[2] = {-1, -1};

void RestoreDefaultActions() {
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int s : TerminationSignals) sigaction(s, &dfl, nullptr);
}

void OnSignal(int ASignal) {
    const int savedErrno = errno;
    RestoreDefaultActions();
    const unsigned char byte = static_cast<unsigned char>(ASignal);
    [[maybe_unused]] const ssize_t n = write(SignalPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

void TerminateOnSignals() {
    if (SignalPipe[0] >= 0 || !Application) return;
    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("TerminateOnSignals: pipe");
        return;
    }
    // Goes with the toolkit's application; from then on nobody reads the pipe, so the signals get
    // their default action again.
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QObject::destroyed, [] {
        RestoreDefaultActions();
        close(SignalPipe[0]);
        close(SignalPipe[1]);
        SignalPipe[0] = SignalPipe[1] = -1;
    });
    QObject::connect(notifier, &QSocketNotifier::activated, [notifier] {
        unsigned char byte = 0;
        while (read(SignalPipe[0], &byte, 1) == 1) {
        }
        notifier->setEnabled(false);
        SafeDispatch(Application, [] {
            if (Application) Application->Terminate();
        });
    });
    struct sigaction act = {};
    act.sa_handler = OnSignal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    for (int s : TerminationSignals) sigaction(s, &act, nullptr);
}
