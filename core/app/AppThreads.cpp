/*
 * Holds the worker threads' start and stop hooks in a fixed array indexed by AppThread. Start and
 * Stop look up a place and call its hooks, skipping empty ones. The mutex orders every Start
 * against BeginShutdown, so once shutdown has begun no thread can be started again.
 * PlugAcquisitionThreads fills the places before StartAll runs.
 */
#include "core/app/AppThreads.h"

#include <utility>

#include "core/commands/TextRecv.h"
#include "core/control/ExtCall.h"
#include "core/control/RemoteCtrl.h"
#include "core/control/UdpCommand.h"
#include "core/link/DeviceServer.h"
#include "core/processing/AlgoThread.h"
#include "core/processing/SideScanThread.h"
#include "core/replay/ReplayThread.h"
#include "core/sonar/PingProc.h"
#include "core/sonar/SonarRecv.h"

CAppThreadRegistry g_appThreads;

const char* AppThreadProcName(AppThread t) {
    // The names follow the enum order one for one, so a new AppThread needs its name at the same
    // index.
    static constexpr const char* kNames[kAppThreadCount] = {
        "ExtCallListenThreadProc", "DeviceServerThreadProc", "AuxRecvThreadProc",    "SonarRecvThreadProc",
        "CmdRecvThreadProc",       "ExtCallRecvThreadProc",  "SimAuxRecvThreadProc", "SimCmdRecvThreadProc",
        "SimSonarRecvThreadProc",  "SimServerThreadProc",    "ReplayThreadProc",     "PingProcThreadProc",
        "AlgoThreadProc",          "SideScanThreadProc",     "RemoteCtrlThreadProc", "UdpCmdThreadProc",
    };
    const auto i = static_cast<std::size_t>(t);
    // Count or any other out-of-range value gives an empty name.
    return i < kAppThreadCount ? kNames[i] : "";
}

void CAppThreadRegistry::Plug(AppThread t, AppThreadHooks hooks) {
    m_hooks[static_cast<std::size_t>(t)] = std::move(hooks);
}

bool CAppThreadRegistry::IsPlugged(AppThread t) const {
    const AppThreadHooks& h = At(t);
    // A place with only a start is plugged, but Stop skips it.
    return h.start || h.stop;
}

bool CAppThreadRegistry::Start(AppThread t) {
    const AppThreadHooks& h = At(t);
    if (!h.start) return false;
    std::lock_guard<std::mutex> lock(m_startLock);
    // The shutdown flag is checked under the lock, so BeginShutdown cannot slip in between this
    // check and the start.
    if (m_shutdownBegun.load()) return false;
    h.start();
    return true;
}

bool CAppThreadRegistry::Stop(AppThread t) {
    const AppThreadHooks& h = At(t);
    if (!h.stop) return false;
    // isRunning is used only when it is given; without it the stop is always called.
    if (h.isRunning && !h.isRunning()) return false;
    h.stop();
    return true;
}

void CAppThreadRegistry::StartAll() {
    // Results are ignored: empty places, and starts refused after shutdown, are skipped without
    // notice.
    for (AppThread t : kStartupThreads) Start(t);
}

bool CAppThreadRegistry::BeginShutdown() {
    std::lock_guard<std::mutex> lock(m_startLock);
    // exchange returns the earlier value, so only the first call returns true; taking the lock
    // first waits for any Start already in progress.
    return !m_shutdownBegun.exchange(true);
}

void PlugAcquisitionThreads(CAppThreadRegistry& registry) {
    // An empty third member means Stop always calls the stop function; here only ExtCallListen,
    // ExtCallRecv and Replay have a running check.
    registry.Plug(AppThread::DeviceServer, {StartDeviceServer, StopDeviceServer, {}});
    registry.Plug(AppThread::AuxRecv, {StartAuxRecv, StopAuxRecv, {}});
    registry.Plug(AppThread::SonarRecv, {StartSonarRecv, StopSonarRecv, {}});
    registry.Plug(AppThread::CmdRecv, {StartCmdRecv, StopCmdRecv, {}});
    registry.Plug(AppThread::SimAuxRecv, {StartSimAuxRecv, StopSimAuxRecv, {}});
    registry.Plug(AppThread::SimCmdRecv, {StartSimCmdRecv, StopSimCmdRecv, {}});
    registry.Plug(AppThread::SimSonarRecv, {StartSimSonarRecv, StopSimSonarRecv, {}});
    registry.Plug(AppThread::SimServer, {StartSimServer, StopSimServer, {}});
    registry.Plug(AppThread::PingProc, {StartPingProc, StopPingProc, {}});
    registry.Plug(AppThread::UdpCmd, {[] { StartUdpCmd(); }, StopUdpCmd, {}});
    registry.Plug(AppThread::Algo, {StartAlgo, StopAlgo, {}});
    registry.Plug(AppThread::SideScan, {StartSideScan, StopSideScan, {}});
    registry.Plug(AppThread::ExtCallListen, {StartExtCallListen, StopExtCallListen, ExtCallListenRunning});
    registry.Plug(AppThread::ExtCallRecv, {StartExtCallRecv, StopExtCallRecv, ExtCallRecvRunning});
    registry.Plug(AppThread::RemoteCtrl, {StartRemoteCtrl, StopRemoteCtrl, {}});
    registry.Plug(AppThread::Replay, {StartReplay, StopReplay, ReplayRunning});
}
