// SIGINT and SIGTERM as close requests: the signal handler only writes a byte
// to a pipe; the GUI thread reads it and runs the given close request, so the
// program ends through its normal, ordered close path.
#pragma once

#include <functional>

class QSocketNotifier;

namespace ui {

class CCloseSignals {
public:
    // Installs the handlers; `onCloseRequest` runs on the GUI thread for each
    // signal that arrives. One object at a time.
    explicit CCloseSignals(std::function<void()> onCloseRequest);
    ~CCloseSignals();  // restores the default handlers
    CCloseSignals(const CCloseSignals&) = delete;
    CCloseSignals& operator=(const CCloseSignals&) = delete;

private:
    void Drain();

    std::function<void()> m_onCloseRequest;
    int m_readFd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace ui
