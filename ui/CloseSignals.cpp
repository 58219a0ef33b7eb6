/*
 * Turns SIGINT and SIGTERM into a callback on the GUI thread through a self-pipe. The handler
 * writes one byte to the non-blocking write end. A socket notifier on the read end calls Drain,
 * which empties the pipe and runs the callback. The destructor restores default handlers before
 * closing either end of the pipe.
 */
#include "ui/CloseSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace ui {

namespace {

// The write end, shared with the signal handler; -1 means no pipe and the handler writes nothing.
volatile std::sig_atomic_t g_writeFd = -1;

void OnSignal(int) {
    // write may change errno, so it is saved and restored for whatever code the signal
    // interrupted.
    const int saved = errno;
    const char byte = 1;
    if (g_writeFd >= 0) {
        // A full pipe already holds a pending request.
        [[maybe_unused]] ssize_t n = ::write(g_writeFd, &byte, 1);
    }
    errno = saved;
}

void SetHandler(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART restarts system calls the signal interrupted, instead of failing them with EINTR.
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
}

}  // namespace

CCloseSignals::CCloseSignals(std::function<void()> onCloseRequest) : m_onCloseRequest(std::move(onCloseRequest)) {
    int fds[2];
    // The pipe is non-blocking so the handler never waits on a full pipe and Drain's read loop
    // ends once the pipe is empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("Tamsen: close signals");
        // With no pipe, no handlers are installed and m_readFd stays -1, so the destructor does
        // nothing.
        return;
    }
    m_readFd = fds[0];
    g_writeFd = fds[1];
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, [this] { Drain(); });
    SetHandler(SIGINT, OnSignal);
    SetHandler(SIGTERM, OnSignal);
}

CCloseSignals::~CCloseSignals() {
    if (m_readFd < 0) return;
    SetHandler(SIGINT, SIG_DFL);
    SetHandler(SIGTERM, SIG_DFL);
    delete m_notifier;
    // The handlers are already reset and the shared descriptor is cleared before the close, so no
    // handler writes to a closed or reused descriptor.
    const int writeFd = g_writeFd;
    g_writeFd = -1;
    ::close(writeFd);
    ::close(m_readFd);
}

void CCloseSignals::Drain() {
    char bytes[64];
    bool any = false;
    while (::read(m_readFd, bytes, sizeof bytes) > 0) any = true;
    // However many bytes one drain reads, the callback runs once for that drain.
    if (any && m_onCloseRequest) m_onCloseRequest();
}

}  // namespace ui
