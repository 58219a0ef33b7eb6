// The side-scan library's monitor channel over real loopback sockets: the
// timing report of every call, the echo and the two commands. The channel is
// opened on free ports here (the module test covers the fixed ones).
#include <gtest/gtest.h>

#include <clocale>
#include <cctype>
#include <string>

#include "platform/Socket.h"
#include "platform/Text.h"
#include "sidescan/tests/PingFixture.h"

namespace {

using namespace flankora_test;
using platform::Ipv4Endpoint;
using platform::Socket;

Socket BoundUdp() {
    Socket s = Socket::Open(Socket::Kind::Udp);
    EXPECT_TRUE(platform::Bind(s, Ipv4Endpoint{platform::Ipv4Loopback(), 0}).Ok());
    return s;
}

std::uint16_t PortOf(const Socket& s) {
    Ipv4Endpoint local;
    EXPECT_TRUE(platform::LocalEndpoint(s, local));
    return local.port;
}

struct Datagram {
    std::string bytes;
    Ipv4Endpoint from;
};

// The next datagram on `s`, waiting up to two seconds; empty when none came.
Datagram Receive(const Socket& s) {
    Datagram d;
    if (!platform::WaitReadable(s, 2000)) return d;
    char buf[4096];
    const platform::DatagramResult r = platform::RecvFrom(s, buf, sizeof buf);
    if (r.Ok()) {
        d.bytes.assign(buf, r.bytes);
        d.from = r.from;
    }
    return d;
}

// Reads one "%.8f" figure at `at`; false when the text there is not one.
bool ReadFigure(const std::string& text, std::size_t& at, double& value) {
    const std::size_t start = at;
    if (at < text.size() && text[at] == '-') ++at;
    const std::size_t intStart = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    if (at == intStart || at >= text.size() || text[at] != '.') return false;
    for (int i = 0; i < 8; ++i) {
        if (++at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
    }
    ++at;
    value = std::stod(text.substr(start, at - start));
    return true;
}

bool Expect(const std::string& text, std::size_t& at, const std::string& literal) {
    if (text.compare(at, literal.size(), literal) != 0) return false;
    at += literal.size();
    return true;
}

// The twenty figures of a report of the shape
// "单次耗时=" ten figures each followed by " ", " \n 算法内部耗时 = ", ten figures
// separated by " ", "\n "; empty when the text has another shape.
std::vector<double> ReportFigures(const std::string& text) {
    std::vector<double> figures(20);
    std::size_t at = 0;
    if (!Expect(text, at, "单次耗时=")) return {};
    for (int k = 0; k < 10; ++k) {
        if (!ReadFigure(text, at, figures[k]) || !Expect(text, at, " ")) return {};
    }
    if (!Expect(text, at, "\n 算法内部耗时 = ")) return {};
    for (int k = 10; k < 20; ++k) {
        if (!ReadFigure(text, at, figures[k]) || !Expect(text, at, k < 19 ? " " : "\n ")) return {};
    }
    return at == text.size() ? figures : std::vector<double>{};
}

class Monitor : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_reports = new Socket(BoundUdp());
        flankora::OnLibraryLoad(MonitorPorts{0, PortOf(*s_reports)});
    }
    static void TearDownTestSuite() {
        delete s_reports;
        s_reports = nullptr;
    }

    // One ping through the library; returns its report.
    static Datagram Ping() {
        flankora_test::Ping ping(2000);
        FillSide(ping.port, 500, 300, 1);
        FillSide(ping.stbd, 600, 300, 2);
        ping.Process();
        return Receive(*s_reports);
    }

    // Sends `text` to the library's channel from a tool socket, runs one ping
    // and returns the echo the tool received.
    static std::string SendCommand(const std::string& text) {
        Socket tool = BoundUdp();
        const Ipv4Endpoint channel{platform::Ipv4Loopback(), flankora::Monitor().LocalPort()};
        EXPECT_TRUE(platform::SendTo(tool, text.data(), text.size(), channel).Ok());
        Ping();
        return Receive(tool).bytes;
    }

    static Socket* s_reports;
};

Socket* Monitor::s_reports = nullptr;

// Runs first in this program: the first report after loading.
TEST_F(Monitor, EveryCallReportsItsTimingsInGbkFirstGroupZeroOnTheFirst) {
    ASSERT_TRUE(flankora::Monitor().IsOpen());
    const Datagram first = Ping();
    ASSERT_FALSE(first.bytes.empty());
    EXPECT_EQ(first.from, (Ipv4Endpoint{platform::Ipv4Loopback(), flankora::Monitor().LocalPort()}));
    EXPECT_EQ(first.bytes.substr(0, 9), "\xB5\xA5\xB4\xCE\xBA\xC4\xCA\xB1=");  // GBK "单次耗时="
    EXPECT_EQ(first.bytes.find('\0'), std::string::npos);                    // no terminating zero
    const std::string text = platform::GbkToUtf8(first.bytes);
    const std::vector<double> f1 = ReportFigures(text);
    ASSERT_EQ(f1.size(), 20u) << text;
    for (int k = 0; k < 10; ++k) EXPECT_EQ(f1[k], 0.0) << k;  // nothing measured before the first call
    // The per-side stamps: slot 1 is 0, 2-5 belong to the pre-filter, 6-10 rise.
    EXPECT_EQ(f1[10], 0.0);
    for (int k = 11; k <= 14; ++k) EXPECT_EQ(f1[k], 0.0) << k;
    for (int k = 16; k < 20; ++k) EXPECT_GE(f1[k], f1[k - 1]) << k;

    // The next report carries the first call's own stage times: slot 1 is the
    // start (0), slots 2-7 rise from packing to the end, 8-10 are 0.
    const std::vector<double> f2 = ReportFigures(platform::GbkToUtf8(Ping().bytes));
    ASSERT_EQ(f2.size(), 20u);
    EXPECT_EQ(f2[0], 0.0);
    for (int k = 2; k < 7; ++k) EXPECT_GE(f2[k], f2[k - 1]) << k;
    EXPECT_GT(f2[6], 0.0);
    for (int k = 7; k < 10; ++k) EXPECT_EQ(f2[k], 0.0) << k;
}

TEST_F(Monitor, ReportUsesAPointUnderACommaLocale) {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    const std::string text = platform::GbkToUtf8(Ping().bytes);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(ReportFigures(text).size(), 20u) << text;
}

TEST_F(Monitor, DebugModeDatagramSetsTheMaskAndIsEchoedWhole) {
    const std::string command = "$abcddebugmode,111 000 101 000 111";
    const std::string echo = SendCommand(command);
    ASSERT_EQ(echo.size(), 1024u);
    EXPECT_EQ(echo.substr(0, command.size()), command);
    EXPECT_EQ(echo.find_first_not_of('\0', command.size()), std::string::npos);
    EXPECT_EQ(flankora::DebugCurveMask(), 0x7147u);
}

TEST_F(Monitor, SysModeDatagramSetsTheCharacterOnly) {
    SendCommand("$abcddebugmode,111 000 101 000 111");
    EXPECT_EQ(SendCommand("$....sysmode,7").size(), 1024u);
    EXPECT_EQ(flankora::SystemModeChar(), '7');
    EXPECT_EQ(flankora::DebugCurveMask(), 0x7147u);
}

TEST_F(Monitor, DatagramNotStartingWithDollarIsOnlyEchoed) {
    SendCommand("$abcddebugmode,111 000 101 000 111");
    SendCommand("$abcdsysmode,3");
    const std::string echo = SendCommand("xabcddebugmode,000 000 000 000 000");
    ASSERT_EQ(echo.size(), 1024u);
    EXPECT_EQ(echo.substr(0, 5), "xabcd");
    EXPECT_EQ(flankora::DebugCurveMask(), 0x7147u);
    EXPECT_EQ(flankora::SystemModeChar(), '3');
}

TEST_F(Monitor, FullSizeDatagramWithoutAZeroIsHandledWithinItsBytes) {
    std::string full = "$abcddebugmode,000 111 000 111 000";
    full.resize(1024, 'A');
    const std::string echo = SendCommand(full);
    EXPECT_EQ(echo, full);
    EXPECT_EQ(flankora::DebugCurveMask(), 0x0E38u);  // groups 2 and 4: bits 3-5 and 9-11
}

}  // namespace
