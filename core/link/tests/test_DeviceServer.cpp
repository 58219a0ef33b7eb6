// The device and simulation servers: peer classification as a table, and the
// servers over loopback with clients bound to chosen 127.0.0.x source ports.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/config/tests/ConfigTestSupport.h"
#include "core/link/DeviceLinks.h"
#include "core/link/DeviceServer.h"
#include "core/runtime/DeviceState.h"
#include "core/app/MainLog.h"
#include "core/app/RunFlags.h"
#include "core/sonar/SonarRecv.h"
#include "core/status/StatusBoard.h"
#include "core/config/SystemConfig.h"
#include "platform/Clock.h"
#include "platform/Socket.h"
#include "shared/ThreadCtrl.h"

using platform::Ipv4Endpoint;
using platform::Ipv4FromOctets;
using platform::Socket;

namespace {

uint32_t Ip(const char* text) {
    uint32_t a = 0;
    EXPECT_TRUE(platform::ParseIpv4(text, a)) << text;
    return a;
}

const char* Name(PeerClass c) {
    switch (c) {
        case PeerClass::None: return "None";
        case PeerClass::SonarData: return "SonarData";
        case PeerClass::Aux: return "Aux";
        case PeerClass::Cmd: return "Cmd";
        case PeerClass::Peripheral: return "Peripheral";
        case PeerClass::NetRtk: return "NetRtk";
        case PeerClass::AttCfg: return "AttCfg";
        case PeerClass::GnssCfg: return "GnssCfg";
        case PeerClass::SimSonarData: return "SimSonarData";
        case PeerClass::SimAux: return "SimAux";
        case PeerClass::SimCmd: return "SimCmd";
    }
    return "?";
}

// The shipped defaults of the seven peer sections.
NetSettings DefaultPeers() {
    NetSettings n;
    n.SonarDataIp = Ip("192.168.1.2");
    n.SonarDataPortMin = 5100;
    n.SonarDataPortMax = 5199;
    n.AuxDataIp = Ip("192.168.1.14");
    n.AuxDataPortMin = 5001;
    n.AuxDataPortMax = 5099;
    n.CmdDataIp = Ip("192.168.1.2");
    n.CmdDataPortMin = 5000;
    n.CmdDataPortMax = 5099;
    n.PeripheralIp = Ip("192.168.1.2");
    n.PeripheralPortMin = 5200;
    n.PeripheralPortMax = 5299;
    n.NetRtkIp = Ip("192.168.1.14");
    n.NetRtkPortMin = 5300;
    n.NetRtkPortMax = 5399;
    n.AttCfgIp = Ip("192.168.1.14");
    n.AttCfgPortMin = 5100;
    n.AttCfgPortMax = 5199;
    n.GnssCfgIp = Ip("192.168.1.14");
    n.GnssCfgPortMin = 5200;
    n.GnssCfgPortMax = 5299;
    return n;
}

struct PeerCase {
    const char* ip;
    uint16_t port;
    PeerClass expected;
};

TEST(ClassifyPeer, DefaultSectionsFirstMatchWins) {
    const NetSettings n = DefaultPeers();
    const PeerCase cases[] = {
        {"192.168.1.2", 5050, PeerClass::Cmd},
        {"192.168.1.2", 5150, PeerClass::SonarData},
        {"192.168.1.2", 5250, PeerClass::Peripheral},
        {"192.168.1.2", 4999, PeerClass::None},
        {"192.168.1.2", 5300, PeerClass::None},
        {"192.168.1.14", 5150, PeerClass::AttCfg},  // AUXDATA ends at 5099
        {"192.168.1.14", 5050, PeerClass::Aux},
        {"192.168.1.14", 5000, PeerClass::None},
        {"192.168.1.14", 5250, PeerClass::GnssCfg},
        {"192.168.1.14", 5350, PeerClass::NetRtk},
        {"192.168.1.14", 5400, PeerClass::None},
        {"192.168.1.3", 5150, PeerClass::None},
        {"192.168.1.31", 5150, PeerClass::None},
    };
    for (const PeerCase& c : cases)
        EXPECT_STREQ(Name(c.expected), Name(ClassifyPeer(n, {Ip(c.ip), c.port}))) << c.ip << ":" << c.port;
}

// Each section on its own address: both bounds belong to it, one beyond does not.
TEST(ClassifyPeer, EverySectionHasInclusiveBounds) {
    struct Section {
        PeerClass cls;
        uint32_t NetSettings::*ip;
        uint16_t NetSettings::*min;
        uint16_t NetSettings::*max;
    };
    const Section sections[] = {
        {PeerClass::SonarData, &NetSettings::SonarDataIp, &NetSettings::SonarDataPortMin, &NetSettings::SonarDataPortMax},
        {PeerClass::Aux, &NetSettings::AuxDataIp, &NetSettings::AuxDataPortMin, &NetSettings::AuxDataPortMax},
        {PeerClass::Cmd, &NetSettings::CmdDataIp, &NetSettings::CmdDataPortMin, &NetSettings::CmdDataPortMax},
        {PeerClass::Peripheral, &NetSettings::PeripheralIp, &NetSettings::PeripheralPortMin, &NetSettings::PeripheralPortMax},
        {PeerClass::NetRtk, &NetSettings::NetRtkIp, &NetSettings::NetRtkPortMin, &NetSettings::NetRtkPortMax},
        {PeerClass::AttCfg, &NetSettings::AttCfgIp, &NetSettings::AttCfgPortMin, &NetSettings::AttCfgPortMax},
        {PeerClass::GnssCfg, &NetSettings::GnssCfgIp, &NetSettings::GnssCfgPortMin, &NetSettings::GnssCfgPortMax},
    };
    NetSettings n;
    uint8_t host = 1;
    for (const Section& s : sections) {
        n.*s.ip = Ipv4FromOctets(10, 0, 0, host);
        n.*s.min = static_cast<uint16_t>(6000 + host * 100);
        n.*s.max = static_cast<uint16_t>(6000 + host * 100 + 9);
        ++host;
    }
    for (const Section& s : sections) {
        const uint32_t ip = n.*s.ip;
        const uint16_t lo = n.*s.min;
        const uint16_t hi = n.*s.max;
        EXPECT_STREQ("None", Name(ClassifyPeer(n, {ip, static_cast<uint16_t>(lo - 1)}))) << Name(s.cls);
        EXPECT_STREQ(Name(s.cls), Name(ClassifyPeer(n, {ip, lo})));
        EXPECT_STREQ(Name(s.cls), Name(ClassifyPeer(n, {ip, hi})));
        EXPECT_STREQ("None", Name(ClassifyPeer(n, {ip, static_cast<uint16_t>(hi + 1)}))) << Name(s.cls);
    }
    // A one-port section and the full port range.
    n.SonarDataPortMin = n.SonarDataPortMax = 6105;
    EXPECT_STREQ("SonarData", Name(ClassifyPeer(n, {n.SonarDataIp, 6105})));
    EXPECT_STREQ("None", Name(ClassifyPeer(n, {n.SonarDataIp, 6104})));
    n.AuxDataPortMin = 0;
    n.AuxDataPortMax = 65535;
    EXPECT_STREQ("Aux", Name(ClassifyPeer(n, {n.AuxDataIp, 0})));
    EXPECT_STREQ("Aux", Name(ClassifyPeer(n, {n.AuxDataIp, 65535})));
}

// Every section on one address with overlapping ranges: the earlier section in
// the order SONARDATA, AUXDATA, CMDDATA, PERIPHERAL, NETRTK, ATTCFG, GNSSCFG wins.
TEST(ClassifyPeer, OverlappingRangesGoToTheEarlierSection) {
    NetSettings n;
    const uint32_t ip = Ipv4FromOctets(10, 1, 2, 3);
    n.SonarDataIp = n.AuxDataIp = n.CmdDataIp = n.PeripheralIp = n.NetRtkIp = n.AttCfgIp = n.GnssCfgIp = ip;
    // Nested ranges, each one wider at the top than the one before it.
    n.SonarDataPortMin = 7000, n.SonarDataPortMax = 7010;
    n.AuxDataPortMin = 7000, n.AuxDataPortMax = 7020;
    n.CmdDataPortMin = 7000, n.CmdDataPortMax = 7030;
    n.PeripheralPortMin = 7000, n.PeripheralPortMax = 7040;
    n.NetRtkPortMin = 7000, n.NetRtkPortMax = 7050;
    n.AttCfgPortMin = 7000, n.AttCfgPortMax = 7060;
    n.GnssCfgPortMin = 7000, n.GnssCfgPortMax = 7070;
    const std::pair<uint16_t, PeerClass> cases[] = {
        {7000, PeerClass::SonarData}, {7010, PeerClass::SonarData}, {7011, PeerClass::Aux},
        {7020, PeerClass::Aux},       {7021, PeerClass::Cmd},       {7035, PeerClass::Peripheral},
        {7045, PeerClass::NetRtk},    {7055, PeerClass::AttCfg},    {7070, PeerClass::GnssCfg},
        {7071, PeerClass::None},      {6999, PeerClass::None},
    };
    for (const auto& [port, cls] : cases) EXPECT_STREQ(Name(cls), Name(ClassifyPeer(n, {ip, port}))) << port;
}

// 10.20.30.40 read back to front is 40.30.20.10, and 5150 (0x141E) with its
// bytes swapped is 7700 (0x1E14): neither mix-up may match.
TEST(ClassifyPeer, AddressAndPortByteOrder) {
    NetSettings n;
    n.SonarDataIp = Ip("10.20.30.40");
    n.SonarDataPortMin = n.SonarDataPortMax = 5150;
    EXPECT_STREQ("SonarData", Name(ClassifyPeer(n, {Ipv4FromOctets(10, 20, 30, 40), 5150})));
    EXPECT_STREQ("None", Name(ClassifyPeer(n, {Ipv4FromOctets(40, 30, 20, 10), 5150})));
    EXPECT_STREQ("None", Name(ClassifyPeer(n, {Ipv4FromOctets(10, 20, 30, 40), 7700})));
    n.SonarDataPortMin = n.SonarDataPortMax = 7700;
    EXPECT_STREQ("None", Name(ClassifyPeer(n, {Ipv4FromOctets(10, 20, 30, 40), 5150})));
}

TEST(ClassifySimPeer, LoopbackSourcePortTable) {
    const uint32_t lo = Ipv4FromOctets(127, 0, 0, 1);
    const PeerCase cases[] = {
        {"127.0.0.1", 10799, PeerClass::None},      {"127.0.0.1", 10800, PeerClass::SimSonarData},
        {"127.0.0.1", 10899, PeerClass::SimSonarData}, {"127.0.0.1", 10900, PeerClass::SimAux},
        {"127.0.0.1", 10999, PeerClass::SimAux},    {"127.0.0.1", 11000, PeerClass::SimCmd},
        {"127.0.0.1", 11099, PeerClass::SimCmd},    {"127.0.0.1", 11100, PeerClass::None},
        {"127.0.0.2", 10850, PeerClass::None},      {"1.0.0.127", 10850, PeerClass::None},
        {"192.168.1.2", 10850, PeerClass::None},
    };
    for (const PeerCase& c : cases)
        EXPECT_STREQ(Name(c.expected), Name(ClassifySimPeer({Ip(c.ip), c.port}))) << c.ip << ":" << c.port;
    EXPECT_STREQ("SimAux", Name(ClassifySimPeer({lo, 10950})));
}

// ---- loopback servers ----

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        platform::SleepMs(1);
    }
    return true;
}

int CountOpenFds() {
    int n = 0;
    DIR* d = ::opendir("/proc/self/fd");
    if (!d) return -1;
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') ++n;
    ::closedir(d);
    return n;
}

// A port on 127.0.0.1 that nothing listens on right now.
uint16_t FreeLoopbackPort() {
    Socket s = Socket::Open(Socket::Kind::Tcp);
    EXPECT_TRUE(platform::Bind(s, {platform::Ipv4Loopback(), 0}).Ok());
    Ipv4Endpoint ep;
    EXPECT_TRUE(platform::LocalEndpoint(s, ep));
    return ep.port;
}

// A client bound to a chosen source address and port, connected to `server`.
// A refused attempt is repeated for a while: the server may not listen yet.
Socket ConnectFrom(const char* srcIp, uint16_t srcPort, Ipv4Endpoint server) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        Socket s = Socket::Open(Socket::Kind::Tcp);
        if (!platform::Bind(s, {Ip(srcIp), srcPort}).Ok()) {
            ADD_FAILURE() << "cannot bind " << srcIp << ":" << srcPort;
            return Socket();
        }
        if (platform::ConnectWithTimeout(s, server, 3000).Ok()) return s;
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << "cannot connect from " << srcIp << ":" << srcPort;
            return Socket();
        }
        platform::SleepMs(5);
    }
}

// True once the server has closed the client's connection.
bool ClosedByServer(const Socket& client, int timeoutMs = 5000) {
    if (!platform::WaitReadable(client, timeoutMs)) return false;
    char c;
    const platform::IoResult r = platform::Recv(client, &c, 1);
    return r.error == platform::SockErr::ConnectionLost;
}

// Still open: nothing to read and no hang-up.
bool StillOpen(const Socket& client) { return !platform::WaitReadable(client, 0); }

void SendText(const Socket& s, const std::string& text) {
    ASSERT_TRUE(platform::SendAll(s, text.data(), text.size(), 2000).Ok());
}

// A receive thread of a test: reads its connection under the connection's
// lock, like the program's receive threads, and keeps what it read.
class TestReceiver {
public:
    explicit TestReceiver(SonarConnection& conn) : m_conn(conn) {}
    ~TestReceiver() { Stop(); }

    void Start() {
        ++m_startCalls;
        m_ctrl.Start([this](ThreadCtrl& ctrl) {
            ++m_threadsBegun;
            char buf[256];
            while (ctrl.WaitForWork()) {
                const platform::IoResult r = m_conn.Recv(buf, sizeof buf);
                if (r.Ok() && r.bytes > 0) {
                    std::lock_guard<std::mutex> lock(m_lock);
                    m_text.append(buf, r.bytes);
                } else {
                    platform::SleepMs(1);
                }
            }
            m_conn.Close();
        });
    }
    void Stop() { m_ctrl.Stop(); }
    bool Running() const { return m_ctrl.IsRunning(); }
    std::string Text() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_text;
    }
    bool Got(const std::string& text) {
        return WaitUntil([&] { return Text().find(text) != std::string::npos; });
    }
    int StartCalls() const { return m_startCalls.load(); }
    int ThreadsBegun() const { return m_threadsBegun.load(); }

private:
    SonarConnection& m_conn;
    ThreadCtrl m_ctrl;
    std::mutex m_lock;
    std::string m_text;
    std::atomic<int> m_startCalls{0};
    std::atomic<int> m_threadsBegun{0};
};

// Loopback addresses standing in for the ship's peers: 127.0.0.2 for the sonar
// head (192.168.1.2), 127.0.0.14 for the peripheral unit (192.168.1.14), with
// the shipped port layout moved up by 20000.
constexpr const char* kHead = "127.0.0.2";
constexpr const char* kUnit = "127.0.0.14";

class ServerTest : public config_test::ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        m_listenPort = FreeLoopbackPort();
        config_test::WriteText(Path("SystemCfg.ini"),
                               "[DEVICELISTEN]\nIP=127.0.0.1\nPORT=" + std::to_string(m_listenPort) +
                                   "\n"
                                   "[SONARDATA]\nIP=127.0.0.2\nPORTMIN=25100\nPORTMAX=25199\n"
                                   "[CMDDATA]\nIP=127.0.0.2\nPORTMIN=25000\nPORTMAX=25099\n"
                                   "[PERIPHERAL]\nIP=127.0.0.2\nPORTMIN=25200\nPORTMAX=25299\n"
                                   "[AUXDATA]\nIP=127.0.0.14\nPORTMIN=25001\nPORTMAX=25099\n"
                                   "[ATTCFG]\nIP=127.0.0.14\nPORTMIN=25100\nPORTMAX=25199\n"
                                   "[GNSSCFG]\nIP=127.0.0.14\nPORTMIN=25200\nPORTMAX=25299\n"
                                   "[NETRTK]\nIP=127.0.0.14\nPORTMIN=25300\nPORTMAX=25399\n");
        g_app.LoadSystemCfg();
        ASSERT_EQ(m_listenPort, g_netSettings.DeviceListenPort);
        for (PeerClass c : kServed) m_savedStarts.push_back(SetRecvThreadStart(c, [this, c] { Receiver(c).Start(); }));
        for (std::atomic<bool>* f : {&g_bSonarLinkUp, &g_bAuxLinkUp, &g_bCmdLinkUp}) f->store(false);
        g_devState.SetDataSource(DS_DEVICE);
        for (StatusEntry e : {SE_SONAR_NET, SE_AUX_NET, SE_CMD_NET}) g_statusBoard.Item(e).SetState(1);
    }

    void TearDown() override {
        StopDeviceServer();
        m_simServer.Stop();
        for (auto& r : m_receivers) r->Stop();
        for (std::size_t i = 0; i < kServed.size(); ++i) SetRecvThreadStart(kServed[i], m_savedStarts[i]);
        StopSonarRecv();
        for (SonarConnection* c : {&g_sockConn_SONAR, &g_sockConn_AUX, &g_sockConn_CONTROL, &g_sockSimConn_SONAR,
                                   &g_sockSimConn_AUX, &g_sockSimConn_CONTROL})
            c->Close();
        g_devState.SetDataSource(DS_DEVICE);
        ConfigTest::TearDown();
    }

    TestReceiver& Receiver(PeerClass c) {
        const std::size_t i = Index(c);
        return *m_receivers[i];
    }

    static std::size_t Index(PeerClass c) {
        for (std::size_t i = 0; i < kServed.size(); ++i)
            if (kServed[i] == c) return i;
        return 0;
    }

    Ipv4Endpoint DeviceServer() const { return {platform::Ipv4Loopback(), m_listenPort}; }

    void StartSim() {
        m_simPort = FreeLoopbackPort();
        m_simServer.Start([port = m_simPort](ThreadCtrl& ctrl) { SimServerThreadProc(ctrl, port); });
    }
    Ipv4Endpoint SimServer() const { return {platform::Ipv4Loopback(), m_simPort}; }

    static constexpr std::array<PeerClass, 6> kServed = {PeerClass::SonarData,    PeerClass::Aux,    PeerClass::Cmd,
                                                         PeerClass::SimSonarData, PeerClass::SimAux, PeerClass::SimCmd};

    uint16_t m_listenPort = 0;
    uint16_t m_simPort = 0;
    ThreadCtrl m_simServer;
    std::vector<std::unique_ptr<TestReceiver>> m_receivers = [] {
        std::vector<std::unique_ptr<TestReceiver>> v;
        for (SonarConnection* c : {&g_sockConn_SONAR, &g_sockConn_AUX, &g_sockConn_CONTROL, &g_sockSimConn_SONAR,
                                   &g_sockSimConn_AUX, &g_sockSimConn_CONTROL})
            v.push_back(std::make_unique<TestReceiver>(*c));
        return v;
    }();
    std::vector<std::function<void()>> m_savedStarts;
};

TEST_F(ServerTest, EachServedPeerIsInstalledAndItsReceiveThreadStarted) {
    const std::string log = File("main.log");
    g_mainLog.SetPath(log);
    g_mainLog.Open();
    StartDeviceServer();
    StartDeviceServer();  // a second start does nothing

    struct Link {
        const char* ip;
        uint16_t port;
        PeerClass cls;
        SonarConnection& conn;
        StatusEntry entry;
    };
    const Link links[] = {
        {kHead, 25150, PeerClass::SonarData, g_sockConn_SONAR, SE_SONAR_NET},
        {kUnit, 25050, PeerClass::Aux, g_sockConn_AUX, SE_AUX_NET},
        {kHead, 25050, PeerClass::Cmd, g_sockConn_CONTROL, SE_CMD_NET},
    };
    std::vector<Socket> clients;
    for (const Link& l : links) {
        clients.push_back(ConnectFrom(l.ip, l.port, DeviceServer()));
        // Marked up once its receive thread runs.
        // The flag goes up just before the status report, so wait for both.
        ASSERT_TRUE(WaitUntil([&] {
            return Receiver(l.cls).Running() && l.conn.LinkUp().load() && g_statusBoard.Item(l.entry).GetState() == 2;
        })) << Name(l.cls);
        EXPECT_TRUE(l.conn.IsInstalled());
        EXPECT_FALSE(g_statusBoard.Item(l.entry).IsTimedOut());
        // The installed socket is non-blocking and is the one this peer sent on.
        EXPECT_TRUE(l.conn.WithSocket([](const Socket& s) { return platform::IsNonBlocking(s); }));
        SendText(clients.back(), std::string("from ") + Name(l.cls));
        EXPECT_TRUE(Receiver(l.cls).Got(std::string("from ") + Name(l.cls)));
    }
    for (const Link& l : links) {
        EXPECT_EQ(std::string("from ") + Name(l.cls), Receiver(l.cls).Text());
        EXPECT_EQ(1, Receiver(l.cls).ThreadsBegun());
    }
    // The sonar command link asks for 1 MB in both directions, the sonar data
    // link for 100 MB of receive buffer: the system caps both unless the
    // program may lift its limit. What was granted is in the main log.
    const int cmdRecv = g_sockConn_CONTROL.WithSocket([](const Socket& s) { return platform::RecvBufferSize(s); });
    const int cmdSend = g_sockConn_CONTROL.WithSocket([](const Socket& s) { return platform::SendBufferSize(s); });
    const int dataRecv = g_sockConn_SONAR.WithSocket([](const Socket& s) { return platform::RecvBufferSize(s); });
    EXPECT_GT(cmdRecv, 65536);
    EXPECT_GE(dataRecv, cmdRecv);
    g_mainLog.Close();
    const std::string text = config_test::ReadText(log);
    for (const std::string& line :
         {"SONAR SO_RCVBUF asked 104857600, granted " + std::to_string(dataRecv),
          "CONTROL SO_RCVBUF asked 1048576, granted " + std::to_string(cmdRecv),
          "CONTROL SO_SNDBUF asked 1048576, granted " + std::to_string(cmdSend)})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    const bool capped = dataRecv / 2 < 104857600;
    EXPECT_EQ(capped, text.find("SO_RCVBUF asked 104857600, granted " + std::to_string(dataRecv) +
                                " (capped by net.core.rmem_max)") != std::string::npos);
    EXPECT_TRUE(Boxes().empty());
    // No simulated link was touched.
    EXPECT_FALSE(Receiver(PeerClass::SimSonarData).Running());
    EXPECT_FALSE(g_sockSimConn_SONAR.IsInstalled());

    StopDeviceServer();
    // The installed connections belong to their receive threads: the server's
    // stop leaves them open.
    for (const Socket& c : clients) EXPECT_TRUE(StillOpen(c));
}

TEST_F(ServerTest, ASecondConnectionOfAClassClosesTheFirst) {
    StartDeviceServer();
    Socket first = ConnectFrom(kHead, 25110, DeviceServer());
    ASSERT_TRUE(WaitUntil([&] { return Receiver(PeerClass::SonarData).Running(); }));
    SendText(first, "one;");
    ASSERT_TRUE(Receiver(PeerClass::SonarData).Got("one;"));

    g_bSonarLinkUp.store(false);  // as after a lost link
    Socket second = ConnectFrom(kHead, 25111, DeviceServer());
    EXPECT_TRUE(ClosedByServer(first));
    EXPECT_TRUE(WaitUntil([] { return g_bSonarLinkUp.load(); }));
    SendText(second, "two;");
    EXPECT_TRUE(Receiver(PeerClass::SonarData).Got("two;"));
    // The running thread went on with the new socket.
    EXPECT_EQ(2, Receiver(PeerClass::SonarData).StartCalls());
    EXPECT_EQ(1, Receiver(PeerClass::SonarData).ThreadsBegun());
    EXPECT_TRUE(StillOpen(second));
}

TEST_F(ServerTest, UnservedSectionKeepsOnlyItsNewestConnectionAndStrangersAreClosed) {
    StartDeviceServer();
    Socket perA = ConnectFrom(kHead, 25250, DeviceServer());
    Socket att = ConnectFrom(kUnit, 25150, DeviceServer());  // [ATTCFG], not [AUXDATA]
    Socket stranger = ConnectFrom("127.0.0.3", 25150, DeviceServer());
    // The server handles connections in order: once the stranger is closed,
    // the two before it have been handled.
    EXPECT_TRUE(ClosedByServer(stranger));
    EXPECT_TRUE(StillOpen(perA));
    EXPECT_TRUE(StillOpen(att));

    Socket perB = ConnectFrom(kHead, 25251, DeviceServer());
    EXPECT_TRUE(ClosedByServer(perA));
    Socket stranger2 = ConnectFrom("127.0.0.1", 25050, DeviceServer());
    EXPECT_TRUE(ClosedByServer(stranger2));
    EXPECT_TRUE(StillOpen(perB));
    EXPECT_TRUE(StillOpen(att));
    // Nothing was served.
    for (PeerClass c : kServed) EXPECT_EQ(0, Receiver(c).StartCalls()) << Name(c);
    EXPECT_FALSE(g_sockConn_AUX.IsInstalled());
    EXPECT_FALSE(g_bAuxLinkUp.load());

    // The server's stop closes the connections it kept.
    StopDeviceServer();
    EXPECT_TRUE(ClosedByServer(perB));
    EXPECT_TRUE(ClosedByServer(att));
}

TEST_F(ServerTest, ThousandsOfStrangersLeaveTheDescriptorCountBounded) {
    StartDeviceServer();
    // One served connection first, so the listener is known to be up.
    Socket cmd = ConnectFrom(kHead, 25000, DeviceServer());
    ASSERT_TRUE(WaitUntil([&] { return Receiver(PeerClass::Cmd).Running(); }));
    const int before = CountOpenFds();

    constexpr int kTotal = 2000;
    constexpr int kBatch = 8;  // within the listen backlog
    int maxSeen = before;
    for (int done = 0; done < kTotal; done += kBatch) {
        std::vector<Socket> batch;
        for (int i = 0; i < kBatch; ++i) {
            Socket s = Socket::Open(Socket::Kind::Tcp);
            ASSERT_TRUE(platform::ConnectWithTimeout(s, DeviceServer(), 3000).Ok()) << done + i;
            batch.push_back(std::move(s));
        }
        for (const Socket& s : batch) ASSERT_TRUE(ClosedByServer(s)) << "connection " << done;
        maxSeen = std::max(maxSeen, CountOpenFds());
    }
    EXPECT_LE(maxSeen, before + kBatch + 4);
    EXPECT_TRUE(WaitUntil([&] { return CountOpenFds() <= before + 2; })) << CountOpenFds() << " vs " << before;

    // The sonar still gets in.
    Socket sonar = ConnectFrom(kHead, 25199, DeviceServer());
    EXPECT_TRUE(WaitUntil([&] { return Receiver(PeerClass::SonarData).Running(); }));
}

TEST_F(ServerTest, AFailedListenIsLoggedAndRetried) {
    const std::string log = File("main.log");
    g_mainLog.SetPath(log);
    g_mainLog.Open();

    // Something else holds the port.
    Socket squatter;
    ASSERT_EQ(platform::ListenFailure::None, platform::TcpListen(squatter, DeviceServer()));
    StartDeviceServer();
    const std::string where = "127.0.0.1:" + std::to_string(m_listenPort);
    EXPECT_TRUE(WaitUntil([&] {
        return config_test::ReadText(log).find("Device server cannot listen on " + where + ": bind failed") !=
               std::string::npos;
    }));
    squatter.Close();
    EXPECT_TRUE(WaitUntil([&] {
        return config_test::ReadText(log).find("Device server listening on " + where) != std::string::npos;
    }));
    // The first failure was written once, not once a second.
    const std::string text = config_test::ReadText(log);
    EXPECT_EQ(text.find("cannot listen"), text.rfind("cannot listen"));

    Socket aux = ConnectFrom(kUnit, 25099, DeviceServer());
    EXPECT_TRUE(WaitUntil([&] { return Receiver(PeerClass::Aux).Running(); }));
    StopDeviceServer();
    g_mainLog.Close();
}

TEST_F(ServerTest, SimulationServerServesLoopbackTwinsOnlyWhileNoDeviceLinkIsUp) {
    g_bSonarLinkUp.store(true);
    StartSim();

    // A device link is up: the twin's connection waits in the backlog.
    Socket simSonar = ConnectFrom("127.0.0.1", 10850, SimServer());
    platform::SleepMs(300);
    EXPECT_FALSE(g_sockSimConn_SONAR.IsInstalled());
    EXPECT_TRUE(StillOpen(simSonar));
    g_bSonarLinkUp.store(false);
    ASSERT_TRUE(WaitUntil([] { return g_sockSimConn_SONAR.IsInstalled(); }));
    EXPECT_TRUE(WaitUntil([] { return g_bSimSonarLinkUp.load(); }));
    EXPECT_TRUE(WaitUntil([&] { return Receiver(PeerClass::SimSonarData).Running(); }));

    // The command link holds it too, and so does a replay.
    g_bCmdLinkUp.store(true);
    Socket simAux = ConnectFrom("127.0.0.1", 10950, SimServer());
    platform::SleepMs(200);
    EXPECT_FALSE(g_sockSimConn_AUX.IsInstalled());
    g_devState.SetDataSource(DS_REPLAY);
    g_bCmdLinkUp.store(false);
    platform::SleepMs(200);
    EXPECT_FALSE(g_sockSimConn_AUX.IsInstalled());
    g_devState.SetDataSource(DS_SIMULATION);
    ASSERT_TRUE(WaitUntil([] { return g_sockSimConn_AUX.IsInstalled(); }));
    SendText(simAux, "$GPZDA");
    EXPECT_TRUE(Receiver(PeerClass::SimAux).Got("$GPZDA"));

    // Peers the twins do not serve are closed and do not count toward the
    // three links that make the auxiliary entry show the simulation link.
    Socket other = ConnectFrom("127.0.0.1", 11100, SimServer());
    EXPECT_TRUE(ClosedByServer(other));
    EXPECT_EQ(1, g_statusBoard.Item(SE_AUX_NET).GetState());
    Socket simCmd = ConnectFrom("127.0.0.1", 11050, SimServer());
    EXPECT_TRUE(WaitUntil([] { return g_statusBoard.Item(SE_AUX_NET).GetState() == 2; }));
    EXPECT_TRUE(g_bSimCmdLinkUp.load());
    // The device links and their entries were not touched.
    EXPECT_FALSE(g_sockConn_SONAR.IsInstalled());
    EXPECT_EQ(1, g_statusBoard.Item(SE_SONAR_NET).GetState());

    // A second twin of a class replaces the first.
    Socket simSonar2 = ConnectFrom("127.0.0.1", 10851, SimServer());
    EXPECT_TRUE(ClosedByServer(simSonar));

    // The listener is bound to 127.0.0.1 only: another loopback address finds
    // nobody listening.
    {
        Socket s = Socket::Open(Socket::Kind::Tcp);
        EXPECT_FALSE(platform::ConnectWithTimeout(s, {Ip("127.0.0.2"), m_simPort}, 1000).Ok());
    }

    // The stop closes the three twins and clears their flags.
    for (auto& r : m_receivers) r->Stop();  // the test threads would close them too
    m_simServer.Stop();
    EXPECT_FALSE(g_bSimSonarLinkUp.load() || g_bSimAuxLinkUp.load() || g_bSimCmdLinkUp.load());
    EXPECT_FALSE(g_sockSimConn_SONAR.IsInstalled() || g_sockSimConn_AUX.IsInstalled() ||
                 g_sockSimConn_CONTROL.IsInstalled());
    EXPECT_TRUE(ClosedByServer(simSonar2));
    EXPECT_TRUE(ClosedByServer(simAux));
    EXPECT_TRUE(ClosedByServer(simCmd));
}

// With the shipped receive-thread start, a sonar data peer's ping reaches the
// sonar ring through the real sonar receive thread.
TEST_F(ServerTest, SonarDataPeerFeedsTheSonarReceiveThread) {
    SetRecvThreadStart(PeerClass::SonarData, m_savedStarts[Index(PeerClass::SonarData)]);
    ASSERT_TRUE(g_sonarRing.InitRing(1 << 20));
    g_sonarRunning.store(1);
    StartDeviceServer();
    Socket sonar = ConnectFrom(kHead, 25100, DeviceServer());
    ASSERT_TRUE(WaitUntil([] { return g_sockConn_SONAR.IsInstalled(); }));

    std::vector<uint8_t> ping(1024, 0);
    std::memcpy(&ping[0], "QJXK", 4);
    ping[8] = 0x00, ping[9] = 0x02;  // 512, little-endian
    std::memcpy(&ping[512], "QJND", 4);
    const uint8_t endMark[4] = {0x55, 0xAA, 0xAA, 0x55};
    std::memcpy(&ping[1020], endMark, 4);
    ASSERT_TRUE(platform::SendAll(sonar, ping.data(), ping.size(), 2000).Ok());
    EXPECT_TRUE(WaitUntil([] { return g_sonarRing.Count() == 1; }));
    uint8_t* block = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(g_sonarRing.PeekFront(block, size));
    EXPECT_EQ(1024u, size);
    EXPECT_EQ(0, std::memcmp(block, ping.data(), 1024));
    g_sonarRing.PopFront();
    g_sonarRunning.store(0);
}

}  // namespace
