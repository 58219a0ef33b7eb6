#include "core/link/DeviceServer.h"

#include <array>
#include <mutex>
#include <string>
#include <utility>

#include "core/link/DeviceLinks.h"
#include "core/link/RetryListener.h"
#include "core/runtime/DeviceState.h"
#include "core/app/MainLog.h"
#include "core/app/WorkerNotice.h"
#include "core/commands/TextRecv.h"
#include "core/sonar/SonarRecv.h"
#include "core/status/StatusBoard.h"
#include "platform/Clock.h"

namespace {

// ---- classification ----

struct PeerSection {
    PeerClass cls;
    uint32_t ip;
    uint16_t portMin;
    uint16_t portMax;
};

bool Matches(const PeerSection& s, platform::Ipv4Endpoint peer) {
    return peer.addr == s.ip && peer.port >= s.portMin && peer.port <= s.portMax;
}

PeerClass FirstMatch(const PeerSection* sections, std::size_t count, platform::Ipv4Endpoint peer) {
    for (std::size_t i = 0; i < count; ++i)
        if (Matches(sections[i], peer)) return sections[i].cls;
    return PeerClass::None;
}

// ---- receive-thread starts ----

constexpr std::size_t kServedCount = 6;

int ServedIndex(PeerClass cls) {
    switch (cls) {
        case PeerClass::SonarData: return 0;
        case PeerClass::Aux: return 1;
        case PeerClass::Cmd: return 2;
        case PeerClass::SimSonarData: return 3;
        case PeerClass::SimAux: return 4;
        case PeerClass::SimCmd: return 5;
        default: return -1;
    }
}

std::mutex g_recvStartsLock;
std::array<std::function<void()>, kServedCount> g_recvStarts = {
    StartSonarRecv, StartAuxRecv, StartCmdRecv, StartSimSonarRecv, StartSimAuxRecv, StartSimCmdRecv,
};

// Starts the class's receive thread; false when the class has none.
bool StartRecvThread(PeerClass cls) {
    const int index = ServedIndex(cls);
    if (index < 0) return false;
    std::function<void()> start;
    {
        std::lock_guard<std::mutex> lock(g_recvStartsLock);
        start = g_recvStarts[index];
    }
    if (!start) return false;
    start();
    return true;
}

// ---- installing a served connection ----

struct LinkSetup {
    PeerClass cls;
    const char* name;  // in the main log's buffer report
    SonarConnection& conn;
    int recvBuf;          // SO_RCVBUF
    const char* recvErr;  // its message when refused
    int sendBuf;          // SO_SNDBUF, 0: system default
    const char* sendErr;
};

LinkSetup SetupOf(PeerClass cls) {
    switch (cls) {
        case PeerClass::SonarData:
            return {cls, "SONAR", g_sockConn_SONAR, 104857600, "Err SONAR setsockopt SO_RCVBUF", 0, nullptr};
        case PeerClass::Aux:
            return {cls, "AUX", g_sockConn_AUX, 52428800, "Err SIM setsockopt SO_RCVBUF", 0, nullptr};
        case PeerClass::Cmd:
            return {cls, "CONTROL", g_sockConn_CONTROL, 1048576, "Err CONTROL setsockopt SO_RCVBUF", 1048576,
                    "Err CONTROL setsockopt SO_SNDBUF"};
        case PeerClass::SimSonarData:
            return {cls, "SimulationSonar", g_sockSimConn_SONAR, 104857600, "Err SimulationSonar setsockopt SO_RCVBUF", 0, nullptr};
        case PeerClass::SimAux:
            return {cls, "SimulationAux", g_sockSimConn_AUX, 10485760, "Err SimulationAux setsockopt SO_RCVBUF", 0, nullptr};
        default:  // PeerClass::SimCmd
            return {cls, "SimulationCmd", g_sockSimConn_CONTROL, 10485760, "Err SimulationCmd setsockopt SO_RCVBUF", 0, nullptr};
    }
}

// The status entry of a device link and its "normal" report.
void ReportDeviceLinkNormal(PeerClass cls) {
    switch (cls) {
        case PeerClass::SonarData:
            g_statusBoard.Item(SE_SONAR_NET).ResetWatchdog();
            g_statusBoard.LogSonarNetNormal();
            break;
        case PeerClass::Aux:
            g_statusBoard.Item(SE_AUX_NET).ResetWatchdog();
            g_statusBoard.LogAuxNetNormal();
            break;
        case PeerClass::Cmd:
            g_statusBoard.Item(SE_CMD_NET).ResetWatchdog();
            g_statusBoard.LogCmdNetNormal();
            break;
        default:
            break;
    }
}

// Writes what the system granted for a buffer request to the main log, e.g.
// "SONAR SO_RCVBUF asked 104857600, granted 16777216 (capped by
// net.core.rmem_max)". Linux reports twice what it sets aside for data.
void LogBufferGrant(const char* link, const char* option, int asked, const platform::BufferRequest& r,
                    const char* limit) {
    std::string line = std::string(link) + " " + option + " asked " + std::to_string(asked) + ", granted " +
                       std::to_string(r.granted);
    if (!r.forced && r.granted >= 0 && r.granted / 2 < asked) line += std::string(" (capped by ") + limit + ")";
    g_mainLog.WriteLine(line);
}

// Installs `s` as the connection of a served class: non-blocking and with its
// buffer sizes set (beyond the system's limit where the program may; the grant
// goes to the main log), the socket replaces the class's previous one (which
// is closed), and the class's receive thread is started. Only a connection
// that a receive thread reads is marked up (link-up flag, the device link's
// status report): that thread clears the flag again when the peer goes away. A
// refused buffer size is shown once the socket is installed (never under its
// lock); the connection is kept.
void InstallLink(PeerClass cls, platform::Socket s) {
    const LinkSetup link = SetupOf(cls);
    platform::SetNonBlocking(s);
    const platform::BufferRequest recv = platform::RequestRecvBuffer(s, link.recvBuf);
    LogBufferGrant(link.name, "SO_RCVBUF", link.recvBuf, recv, "net.core.rmem_max");
    const bool recvOk = recv.accepted;
    bool sendOk = true;
    if (link.sendBuf != 0) {
        const platform::BufferRequest send = platform::RequestSendBuffer(s, link.sendBuf);
        LogBufferGrant(link.name, "SO_SNDBUF", link.sendBuf, send, "net.core.wmem_max");
        sendOk = send.accepted;
    }
    link.conn.Install(std::move(s));

    // The server thread must keep accepting: the refusal is a notice.
    if (!recvOk) PostWorkerNotice(link.recvErr, "Tamsen");
    if (!sendOk) PostWorkerNotice(link.sendErr, "Tamsen");
    if (!StartRecvThread(cls)) return;
    link.conn.LinkUp().store(true);
    ReportDeviceLinkNormal(cls);
}

// ---- device server ----

// The unserved sections keep their newest connection open and unread.
class UnservedPeers {
public:
    void Keep(PeerClass cls, platform::Socket s) {
        platform::Socket& slot = m_sockets[Index(cls)];
        slot = std::move(s);  // closes the one it replaces
    }
    void CloseAll() {
        for (platform::Socket& s : m_sockets) s.Close();
    }

private:
    static std::size_t Index(PeerClass cls) {
        switch (cls) {
            case PeerClass::Peripheral: return 0;
            case PeerClass::NetRtk: return 1;
            case PeerClass::AttCfg: return 2;
            default: return 3;  // PeerClass::GnssCfg
        }
    }
    std::array<platform::Socket, 4> m_sockets;
};

bool IsServedDeviceClass(PeerClass cls) {
    return cls == PeerClass::SonarData || cls == PeerClass::Aux || cls == PeerClass::Cmd;
}

bool AnyDeviceLinkUp() { return g_bSonarLinkUp.load() || g_bAuxLinkUp.load() || g_bCmdLinkUp.load(); }

bool AllSimLinksUp() { return g_bSimSonarLinkUp.load() && g_bSimAuxLinkUp.load() && g_bSimCmdLinkUp.load(); }

// Blocks until a connection is pending on the listener (true) or the server is
// told to stop (false).
bool WaitForConnection(const RetryListener& listener, ThreadCtrl& ctrl) {
    return platform::WaitReadableOrAny(listener.Socket(), {&ctrl.StopEvent()}, platform::kInfinite) ==
           platform::kWaitReadable;
}

ThreadCtrl g_deviceServerCtrl;
ThreadCtrl g_simServerCtrl;

}  // namespace

PeerClass ClassifyPeer(const NetSettings& net, platform::Ipv4Endpoint peer) {
    const PeerSection sections[] = {
        {PeerClass::SonarData, net.SonarDataIp, net.SonarDataPortMin, net.SonarDataPortMax},
        {PeerClass::Aux, net.AuxDataIp, net.AuxDataPortMin, net.AuxDataPortMax},
        {PeerClass::Cmd, net.CmdDataIp, net.CmdDataPortMin, net.CmdDataPortMax},
        {PeerClass::Peripheral, net.PeripheralIp, net.PeripheralPortMin, net.PeripheralPortMax},
        {PeerClass::NetRtk, net.NetRtkIp, net.NetRtkPortMin, net.NetRtkPortMax},
        {PeerClass::AttCfg, net.AttCfgIp, net.AttCfgPortMin, net.AttCfgPortMax},
        {PeerClass::GnssCfg, net.GnssCfgIp, net.GnssCfgPortMin, net.GnssCfgPortMax},
    };
    return FirstMatch(sections, std::size(sections), peer);
}

PeerClass ClassifySimPeer(platform::Ipv4Endpoint peer) {
    const uint32_t loopback = platform::Ipv4Loopback();
    const PeerSection sections[] = {
        {PeerClass::SimSonarData, loopback, 10800, 10899},
        {PeerClass::SimAux, loopback, 10900, 10999},
        {PeerClass::SimCmd, loopback, 11000, 11099},
    };
    return FirstMatch(sections, std::size(sections), peer);
}

std::function<void()> SetRecvThreadStart(PeerClass cls, std::function<void()> start) {
    const int index = ServedIndex(cls);
    if (index < 0) return {};
    std::lock_guard<std::mutex> lock(g_recvStartsLock);
    std::swap(g_recvStarts[index], start);
    return start;
}

void DeviceServerThreadProc(ThreadCtrl& ctrl) {
    // Whatever a previous run left installed goes; the links start down.
    g_sockConn_SONAR.Close();
    g_sockConn_AUX.Close();
    g_sockConn_CONTROL.Close();

    const NetSettings net = g_netSettings;
    RetryListener listener("Device server", net.DeviceListenIp, net.DeviceListenPort);
    UnservedPeers unserved;

    while (ctrl.WaitForWork()) {
        if (!listener.Ready()) continue;
        // The idle server sleeps until a connection is pending or it is stopped.
        if (!WaitForConnection(listener, ctrl)) continue;
        platform::AcceptResult a = platform::Accept(listener.Socket(), 0);
        if (!a.socket.IsValid()) {
            if (a.error != platform::SockErr::WouldBlock) platform::SleepMs(1);
            continue;
        }
        const PeerClass cls = ClassifyPeer(net, a.peer);
        if (IsServedDeviceClass(cls)) {
            InstallLink(cls, std::move(a.socket));
            platform::SleepMs(50);
        } else if (cls != PeerClass::None) {
            unserved.Keep(cls, std::move(a.socket));
            platform::SleepMs(50);
        }
        // A peer of no section is closed as `a` goes out of scope, with no
        // pause, so a flood of strangers cannot keep the sonar waiting.
    }
    listener.Close();
    unserved.CloseAll();
}

void SimServerThreadProc(ThreadCtrl& ctrl, uint16_t port) {
    RetryListener listener("Simulation server", platform::Ipv4Loopback(), port);

    while (ctrl.WaitForWork()) {
        if (!listener.Ready()) continue;
        // The idle server sleeps until a connection is pending or it is stopped.
        if (!WaitForConnection(listener, ctrl)) continue;
        // The device has priority, and a replay owns the data path: the
        // data-sending tool's connections wait in the backlog meanwhile.
        if (AnyDeviceLinkUp()) {
            platform::SleepMs(50);
            continue;
        }
        if (g_devState.GetDataSource() == DS_REPLAY) {
            platform::SleepMs(100);
            continue;
        }
        platform::AcceptResult a = platform::Accept(listener.Socket(), 0);
        if (!a.socket.IsValid()) {
            if (a.error != platform::SockErr::WouldBlock) platform::SleepMs(51);
            continue;
        }
        const PeerClass cls = ClassifySimPeer(a.peer);
        if (cls != PeerClass::None) InstallLink(cls, std::move(a.socket));
        // Any other peer is closed as `a` goes out of scope.
        if (AllSimLinksUp()) g_statusBoard.MarkAuxNetUp();
        platform::SleepMs(50);
    }
    listener.Close();
    g_sockSimConn_SONAR.Close();
    g_sockSimConn_AUX.Close();
    g_sockSimConn_CONTROL.Close();
}

void StartDeviceServer() { g_deviceServerCtrl.Start(DeviceServerThreadProc); }
void StopDeviceServer() { g_deviceServerCtrl.Stop(); }

void StartSimServer() {
    g_simServerCtrl.Start([](ThreadCtrl& ctrl) { SimServerThreadProc(ctrl, kSimServerPort); });
}
void StopSimServer() { g_simServerCtrl.Stop(); }
