/*
 * Tests the debug monitor channel, from parsing up to real loopback UDP sockets.
 * ParseMonitorCommand turns "$...debugmode," and "$...sysmode," datagrams into a command, and
 * IsMonitorSender accepts only the address 127.0.0.1. DebugMonitorChannel.Open binds a local port
 * and sets the tool's port. SendReport sends text that arrives as GBK bytes, and Poll takes at
 * most one waiting datagram, prints it, echoes it padded to kMonitorDatagramSize and parses it.
 * The Tool helper plays the tool's side, and PollArrived retries Poll briefly. ReportIntervalGate,
 * which decides when the next report is due, is tested last.
 */
#include "shared/MonitorChannel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Clock.h"

using namespace platform;

namespace {

struct CommandCase {
    std::string datagram;
    MonitorCommandKind kind;
    std::uint32_t mask;
    char sysMode;
};

MonitorCommand ParseExact(const std::string& text)
{
    // An exactly sized heap copy, so a read past the datagram's end shows under ASan.
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // The vector holds exactly the datagram's bytes with no terminating zero, so the parser may
    // rely only on the length passed.
    return ParseMonitorCommand(bytes.data(), bytes.size());
}

// The debug tool's side of the channel: a UDP socket on a loopback address.
struct Tool {
    Socket sock;
    Ipv4Endpoint at;
    // Port 0 lets the system pick a free port, and LocalEndpoint then reads back the address and
    // port actually bound into `at`.
    explicit Tool(std::uint32_t addr = Ipv4Loopback())
    {
        sock = Socket::Open(Socket::Kind::Udp);
        EXPECT_TRUE(Bind(sock, Ipv4Endpoint{addr, 0}).Ok());
        EXPECT_TRUE(LocalEndpoint(sock, at));
        // Non-blocking mode keeps a receive from hanging; Receive waits through WaitReadable
        // instead.
        EXPECT_TRUE(SetNonBlocking(sock));
    }
    void SendToChannel(const DebugMonitorChannel& ch, const std::string& bytes)
    {
        const IoResult r =
            SendTo(sock, bytes.data(), bytes.size(), Ipv4Endpoint{Ipv4Loopback(), ch.LocalPort()});
        // The ASSERT only leaves this helper, not the calling test, but it still records the
        // failure.
        ASSERT_EQ(r.bytes, bytes.size());
    }
    // One datagram, or an empty vector when none arrives within waitMs.
    std::vector<std::uint8_t> Receive(int waitMs = 1000)
    {
        // 70000 bytes is more than any UDP datagram over IPv4 can carry, so a received datagram is
        // never cut short.
        std::vector<std::uint8_t> buf(70000);
        // A timeout and a receive error both give an empty vector, which the tests read as nothing
        // arrived.
        if (!WaitReadable(sock, waitMs))
            return {};
        const DatagramResult d = RecvFrom(sock, buf.data(), buf.size());
        if (!d.Ok())
            return {};
        buf.resize(d.bytes);
        return buf;
    }
};

// Polls until the datagram sent just before has arrived (loopback delivery is
// immediate, but the poll itself never waits).
MonitorPollResult PollArrived(DebugMonitorChannel& ch)
{
    // Up to 200 tries 1 ms apart; if nothing arrives a default result is returned, with received
    // false.
    for (int i = 0; i < 200; ++i) {
        MonitorPollResult r = ch.Poll();
        if (r.received)
            return r;
        SleepMs(1);
    }
    return {};
}

}  // namespace

TEST(MonitorCommandParse, CommandsAsTheToolSendsThem)
{
    const CommandCase cases[] = {
        {"$abcddebugmode,111 000 101 000 111", MonitorCommandKind::DebugMode, 0x7147, 0},
        {"$abcddebugmode,111,111,111,111,111", MonitorCommandKind::DebugMode, 0x7FFF, 0},
        {"$abcddebugmode,000,000,000,000,000", MonitorCommandKind::DebugMode, 0x0000, 0},
        // Separators are not checked; bytes past the fifth group never count.
        {"$abcddebugmode,1111111111111111111111111", MonitorCommandKind::DebugMode, 0x7FFF, 0},
        // A short datagram: the missing flags read as zero.
        {"$abcddebugmode,11", MonitorCommandKind::DebugMode, 0x0003, 0},
        {"$abcddebugmode,", MonitorCommandKind::DebugMode, 0x0000, 0},
        {"$????sysmode,7", MonitorCommandKind::SysMode, 0, '7'},
        {"$????sysmode,", MonitorCommandKind::SysMode, 0, 0},
        {"$xsysmode,7", MonitorCommandKind::None, 0, 0},
        {"abcdedebugmode,111,111,111,111,111", MonitorCommandKind::None, 0, 0},
        {"$abcdDEBUGMODE,111,111,111,111,111", MonitorCommandKind::None, 0, 0},
        {"$abcddebugmode111,111,111,111,111", MonitorCommandKind::None, 0, 0},
        {"$", MonitorCommandKind::None, 0, 0},
        {"", MonitorCommandKind::None, 0, 0},
    };
    for (const CommandCase& c : cases) {
        const MonitorCommand cmd = ParseExact(c.datagram);
        EXPECT_EQ(cmd.kind, c.kind) << c.datagram;
        EXPECT_EQ(cmd.debugMask, c.mask) << c.datagram;
        EXPECT_EQ(cmd.sysModeChar, c.sysMode) << c.datagram;
    }
}

TEST(MonitorCommandParse, OnlyTheLocalToolIsASender)
{
    // The sender's port plays no part; only the address decides.
    EXPECT_TRUE(IsMonitorSender({Ipv4FromOctets(127, 0, 0, 1), 5678}));
    EXPECT_TRUE(IsMonitorSender({Ipv4FromOctets(127, 0, 0, 1), 40000}));
    EXPECT_FALSE(IsMonitorSender({Ipv4FromOctets(127, 0, 0, 2), 5678}));
    EXPECT_FALSE(IsMonitorSender({Ipv4FromOctets(192, 168, 1, 2), 5678}));
    EXPECT_FALSE(IsMonitorSender({Ipv4FromOctets(1, 0, 0, 127), 5678}));
    // A zero endpoint is rejected like any other address.
    EXPECT_FALSE(IsMonitorSender({0, 0}));
}

TEST(MonitorChannel, ReportArrivesAsGbkWithoutTerminatingZero)
{
    Tool tool;
    DebugMonitorChannel ch;
    // The first field is the local port to bind, with 0 for any, and the second is the tool's port
    // that reports go to.
    ASSERT_TRUE(ch.Open({0, tool.at.port}));
    // The text is written in the source as UTF-8, and the expected bytes below are what must
    // arrive on the wire, with no zero byte at the end.
    ASSERT_TRUE(ch.SendReport("ping_num =7 两次运行间隔时间：0.5 s\n"));
    const std::vector<std::uint8_t> got = tool.Receive();
    const std::string want = std::string("ping_num =7 ") +
                             "\xC1\xBD\xB4\xCE\xD4\xCB\xD0\xD0\xBC\xE4\xB8\xF4\xCA\xB1\xBC\xE4\xA3\xBA" +
                             "0.5 s\n";
    EXPECT_EQ(std::string(got.begin(), got.end()), want);
}

TEST(MonitorChannel, DebugModeDatagramIsPrintedEchoedAndParsed)
{
    Tool tool;
    DebugMonitorChannel ch;
    ASSERT_TRUE(ch.Open({0, tool.at.port}));
    // With nothing waiting, Poll must return at once with received false; the channel does not
    // block.
    EXPECT_FALSE(ch.Poll().received);  // nothing waiting: returns at once

    const std::string cmd = "$abcddebugmode,111 000 101 000 111";
    tool.SendToChannel(ch, cmd);
    // Capturing starts before the poll because Poll itself prints the datagram it takes.
    testing::internal::CaptureStdout();
    const MonitorPollResult r = PollArrived(ch);
    const std::string printed = testing::internal::GetCapturedStdout();

    ASSERT_TRUE(r.received);
    EXPECT_EQ(r.from, tool.at);
    EXPECT_EQ(r.length, cmd.size());
    EXPECT_EQ(r.command.kind, MonitorCommandKind::DebugMode);
    EXPECT_EQ(r.command.debugMask, 0x7147u);
    EXPECT_EQ(printed, "Received datagram from 127.0.0.1--" + cmd + "\n");

    const std::vector<std::uint8_t> echo = tool.Receive();
    // The echo is always a full kMonitorDatagramSize datagram: the received bytes, then zeros.
    ASSERT_EQ(echo.size(), kMonitorDatagramSize);
    EXPECT_EQ(std::string(echo.begin(), echo.begin() + cmd.size()), cmd);
    for (std::size_t i = cmd.size(); i < echo.size(); ++i)
        ASSERT_EQ(echo[i], 0) << i;
}

TEST(MonitorChannel, DatagramWithoutDollarIsOnlyEchoedAndOnePollTakesOne)
{
    Tool tool;
    DebugMonitorChannel ch;
    ASSERT_TRUE(ch.Open({0, tool.at.port}));
    // Two datagrams are queued so that the test can check that one Poll takes only the first of
    // them.
    tool.SendToChannel(ch, "debugmode,111,111,111,111,111");
    tool.SendToChannel(ch, "$????sysmode,2");

    testing::internal::CaptureStdout();
    const MonitorPollResult first = PollArrived(ch);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(first.received);
    EXPECT_EQ(first.command.kind, MonitorCommandKind::None);
    EXPECT_EQ(printed, "Received datagram from 127.0.0.1--debugmode,111,111,111,111,111\n");
    const std::vector<std::uint8_t> echo = tool.Receive();
    ASSERT_EQ(echo.size(), kMonitorDatagramSize);
    EXPECT_EQ(0, std::memcmp(echo.data(), "debugmode,", 10));
    // A second echo that does not arrive within 30 ms shows that the first Poll handled only one
    // datagram.
    EXPECT_TRUE(tool.Receive(30).empty());  // one datagram handled, one echo

    testing::internal::CaptureStdout();
    const MonitorPollResult second = PollArrived(ch);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(second.received);
    EXPECT_EQ(second.command.kind, MonitorCommandKind::SysMode);
    EXPECT_EQ(second.command.sysModeChar, '2');
    EXPECT_EQ(tool.Receive().size(), kMonitorDatagramSize);
}

TEST(MonitorChannel, FullSizeDatagramStaysInBoundsAndLongerOneIsDropped)
{
    Tool tool;
    DebugMonitorChannel ch;
    ASSERT_TRUE(ch.Open({0, tool.at.port}));

    // 1024 bytes and no zero byte: printing must stop at the datagram's end.
    const std::string full(kMonitorDatagramSize, 'x');
    tool.SendToChannel(ch, full);
    testing::internal::CaptureStdout();
    const MonitorPollResult r = PollArrived(ch);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r.received);
    EXPECT_EQ(r.length, kMonitorDatagramSize);
    EXPECT_EQ(printed, "Received datagram from 127.0.0.1--" + full + "\n");
    const std::vector<std::uint8_t> echo = tool.Receive();
    EXPECT_EQ(std::string(echo.begin(), echo.end()), full);

    // A zero byte inside ends the printed text, the echo still carries all of it.
    std::string withZero = "$ab";
    withZero += '\0';
    withZero += "tail";
    tool.SendToChannel(ch, withZero);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(PollArrived(ch).received);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Received datagram from 127.0.0.1--$ab\n");
    const std::vector<std::uint8_t> echo2 = tool.Receive();
    ASSERT_EQ(echo2.size(), kMonitorDatagramSize);
    EXPECT_EQ(0, std::memcmp(echo2.data(), withZero.data(), withZero.size()));

    // Longer than the receive buffer: dropped unanswered, the next one is handled.
    tool.SendToChannel(ch, std::string(kMonitorDatagramSize + 1, '$'));
    tool.SendToChannel(ch, "$abcddebugmode,111,111,111,111,111");
    testing::internal::CaptureStdout();
    const MonitorPollResult after = PollArrived(ch);
    const std::string printedAfter = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(after.received);
    EXPECT_EQ(after.command.debugMask, 0x7FFFu);
    EXPECT_EQ(printedAfter,
              "Received datagram from 127.0.0.1--$abcddebugmode,111,111,111,111,111\n");
    const std::vector<std::uint8_t> echo3 = tool.Receive();
    // The echo received first belongs to the second datagram, which shows that the dropped one got
    // no answer.
    EXPECT_EQ(echo3[0], '$');
    EXPECT_EQ(echo3[1], 'a');
    EXPECT_TRUE(tool.Receive(30).empty());
}

TEST(MonitorChannel, OtherLoopbackSenderIsIgnored)
{
    Tool report;
    DebugMonitorChannel ch;
    ASSERT_TRUE(ch.Open({0, report.at.port}));
    Tool stranger(Ipv4FromOctets(127, 0, 0, 2));
    stranger.SendToChannel(ch, "$abcddebugmode,000,000,000,000,000");

    testing::internal::CaptureStdout();
    MonitorPollResult r;
    for (int i = 0; i < 20; ++i) {
        r = ch.Poll();
        EXPECT_FALSE(r.received);
        SleepMs(1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(stranger.Receive(30).empty());
}

TEST(MonitorChannel, TakenPortStillReportsFromAnotherLoopbackPortAndLogsOnce)
{
    Tool tool;
    DebugMonitorChannel first;
    ASSERT_TRUE(first.Open({0, tool.at.port}));
    ASSERT_NE(first.LocalPort(), 0);

    testing::internal::CaptureStderr();
    DebugMonitorChannel second;
    // The requested port is taken by `first`; Open still succeeds by binding another loopback
    // port, and it writes one line to stderr.
    const bool opened = second.Open({first.LocalPort(), tool.at.port});
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(second.SendReport("report " + std::to_string(i)));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(second.IsOpen());
    EXPECT_NE(second.LocalPort(), 0);
    EXPECT_NE(second.LocalPort(), first.LocalPort());
    const std::string port = std::to_string(first.LocalPort());
    EXPECT_NE(log.find("bind to 127.0.0.1:" + port + " failed"), std::string::npos) << log;
    // The only newline is the last character, so exactly one line was logged even though three
    // reports were sent.
    EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line: " << log;

    // Its reports arrive from 127.0.0.1 and its poll answers the tool there.
    for (int i = 0; i < 3; ++i) {
        const std::vector<std::uint8_t> got = tool.Receive();
        EXPECT_EQ(std::string(got.begin(), got.end()), "report " + std::to_string(i));
    }
    tool.SendToChannel(second, "$abcddebugmode,000,000,000,000,000");
    testing::internal::CaptureStdout();
    const MonitorPollResult r = PollArrived(second);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(r.received);
    EXPECT_EQ(r.command.kind, MonitorCommandKind::DebugMode);
    EXPECT_EQ(tool.Receive().size(), kMonitorDatagramSize);

    // The channel on the port is unaffected and still reports.
    EXPECT_TRUE(first.SendReport("still here"));
    const std::vector<std::uint8_t> got = tool.Receive();
    EXPECT_EQ(std::string(got.begin(), got.end()), "still here");
}

TEST(ReportIntervalGate, FirstReportIsDueThenOnlyAfterMoreThanTheInterval)
{
    // Times are in nanoseconds, so ms converts milliseconds. A report is due only when more than
    // 500 ms has passed since the last report taken: 600 after 0 is due, 900 after 600 is not, and
    // 1101 after 600 is, by 501 ms.
    constexpr std::int64_t ms = 1000000;
    ReportIntervalGate gate(500 * ms);
    EXPECT_TRUE(gate.TakeIfDue(0));          // the first call always reports
    EXPECT_FALSE(gate.TakeIfDue(300 * ms));
    EXPECT_FALSE(gate.TakeIfDue(500 * ms));  // exactly the interval is not more
    EXPECT_TRUE(gate.TakeIfDue(600 * ms));
    EXPECT_FALSE(gate.TakeIfDue(900 * ms));  // measured from the last report taken
    EXPECT_TRUE(gate.TakeIfDue(1101 * ms));
}
