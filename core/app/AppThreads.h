// The worker threads of the main program as one ordered registry: start-up
// starts seven of them in a fixed order, shutdown stops fifteen in another
// fixed order and the UDP command listener last.
//
// Each thread has its fixed place (AppThread) whether or not its code exists
// yet; the code that owns a thread plugs its start and stop functions into
// that place (PlugAcquisitionThreads below is the one list of them). A place
// that nothing is plugged into is skipped by both sequences.
//
// Once shutdown has begun the registry starts nothing any more, so a control
// channel that stops and starts threads on its own thread (the data-source
// switch) cannot bring a thread back that shutdown has stopped or is about to
// stop: such code starts threads through CAppThreadRegistry::Start.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>

enum class AppThread : int {
    // In the order shutdown stops them.
    ExtCallListen,
    DeviceServer,
    AuxRecv,
    SonarRecv,
    CmdRecv,
    ExtCallRecv,
    SimAuxRecv,
    SimCmdRecv,
    SimSonarRecv,
    SimServer,
    Replay,
    PingProc,
    Algo,
    SideScan,
    RemoteCtrl,
    // Stopped as the last step of shutdown.
    UdpCmd,
    Count
};

inline constexpr std::size_t kAppThreadCount = static_cast<std::size_t>(AppThread::Count);

// The threads start-up starts, in order.
inline constexpr std::array<AppThread, 7> kStartupThreads = {
    AppThread::UdpCmd,   AppThread::DeviceServer, AppThread::ExtCallListen, AppThread::RemoteCtrl,
    AppThread::PingProc, AppThread::Algo,         AppThread::SideScan,
};

// The fifteen threads the shutdown stops in its thread step, in order.
inline constexpr std::array<AppThread, 15> kShutdownThreads = {
    AppThread::ExtCallListen, AppThread::DeviceServer, AppThread::AuxRecv,    AppThread::SonarRecv,
    AppThread::CmdRecv,       AppThread::ExtCallRecv,  AppThread::SimAuxRecv, AppThread::SimCmdRecv,
    AppThread::SimSonarRecv,  AppThread::SimServer,    AppThread::Replay,     AppThread::PingProc,
    AppThread::Algo,          AppThread::SideScan,     AppThread::RemoteCtrl,
};

// The name of a thread's procedure ("SonarRecvThreadProc"), for logs and tests.
const char* AppThreadProcName(AppThread t);

// What the owner of a thread plugs in.
struct AppThreadHooks {
    // Starts the thread (does nothing when it runs).
    std::function<void()> start;
    // The thread-control stop: asks the thread to leave and returns once it
    // has ended.
    std::function<void()> stop;
    // Whether the thread runs. Optional: without it the stop is always
    // called, and must itself do nothing for a thread that does not run (the
    // ThreadCtrl stop does that).
    std::function<bool()> isRunning;
};

class CAppThreadRegistry {
public:
    CAppThreadRegistry() = default;
    CAppThreadRegistry(const CAppThreadRegistry&) = delete;
    CAppThreadRegistry& operator=(const CAppThreadRegistry&) = delete;

    // Puts a thread's functions into its place, replacing what was there.
    // Done on the user-interface thread before start-up runs.
    void Plug(AppThread t, AppThreadHooks hooks);
    bool IsPlugged(AppThread t) const;

    // Starts a plugged thread; false (nothing started) when the place is empty
    // or shutdown has begun. Safe from any thread.
    bool Start(AppThread t);
    // Stops a plugged thread that runs; false when the place is empty or the
    // thread was known not to run (skipped).
    bool Stop(AppThread t);

    // Starts the start-up threads in their order.
    void StartAll();
    // Marks shutdown as begun; true only for the first call. A Start running
    // on another thread at that moment finishes first, later ones start nothing.
    bool BeginShutdown();
    bool ShutdownBegun() const { return m_shutdownBegun.load(); }

private:
    const AppThreadHooks& At(AppThread t) const { return m_hooks[static_cast<std::size_t>(t)]; }

    std::array<AppThreadHooks, kAppThreadCount> m_hooks;
    std::mutex m_startLock;  // orders every Start against BeginShutdown
    std::atomic<bool> m_shutdownBegun{false};
};

// The registry of the main program.
extern CAppThreadRegistry g_appThreads;

// Plugs every worker thread whose code exists into `registry`: the one place
// where a thread's owner adds its line.
void PlugAcquisitionThreads(CAppThreadRegistry& registry);
