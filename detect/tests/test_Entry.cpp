// The entry point: layout switch, post-conditions of every call, monitor
// report and commands over real loopback sockets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "detect/MultibeamSondrek.h"
#include "detect/tests/DetectTestSupport.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/Socket.h"
#include "platform/Text.h"
#include "shared/SonarFirstBlock.h"
#include "tools/survey_gen/SeabedPings.h"

using namespace sondrek;
using detect_test::BoundPing;
using detect_test::OutputArrays;
using detect_test::ScopedWorkFolder;

namespace {

// The clock counts in units of kMs per millisecond, so m_clock below starts at 1000 ms.
constexpr int64_t kMs = 1000000;

// A ping of the generator's default seabed; index selects which ping of its sequence is made.
survey_gen::Ping flat_ping(uint32_t index = 0)
{
    survey_gen::SeabedModel m;
    return survey_gen::SeabedPingGenerator(m).MakePing(index);
}

// A UDP socket on 127.0.0.1 that plays the outside monitor tool.
class MonitorTool {
public:
    // Binding to port 0 lets the system pick a free loopback port; LocalEndpoint reads it back so
    // Load can give it to the library as the report destination.
    MonitorTool()
    {
        m_socket = platform::Socket::Open(platform::Socket::Kind::Udp);
        EXPECT_TRUE(platform::Bind(m_socket, {platform::Ipv4Loopback(), 0}).Ok());
        platform::Ipv4Endpoint local;
        EXPECT_TRUE(platform::LocalEndpoint(m_socket, local));
        m_port = local.port;
    }
    uint16_t Port() const { return m_port; }

    // The next datagram within timeoutMs, empty when none came.
    std::string Receive(int timeoutMs = 2000)
    {
        // An empty string stands for both a timeout and a failed receive, so callers test
        // emptiness for "no datagram".
        if (!platform::WaitReadable(m_socket, timeoutMs)) return {};
        // 65536 bytes is larger than any UDP payload, so a datagram is never cut short.
        std::vector<char> buf(65536);
        const platform::DatagramResult r = platform::RecvFrom(m_socket, buf.data(), buf.size());
        if (!r.Ok()) return {};
        return std::string(buf.data(), r.bytes);
    }

    // Commands go out from the same socket the reports arrive on.
    void SendTo(uint16_t port, const std::string& text)
    {
        EXPECT_TRUE(platform::SendTo(m_socket, text.data(), text.size(), {platform::Ipv4Loopback(), port}).Ok());
    }

private:
    platform::Socket m_socket;
    uint16_t m_port = 0;
};

class EntryTest : public ::testing::Test {
protected:
    // The clock is installed before Load so the library times its reports and configuration reads
    // with m_clock; the configuration is installed first so that load finds it.
    void SetUp() override
    {
        platform::InstallClock(&m_clock);
        m_folder.InstallShippedConfig();
        Load();
    }
    // Uninstalling keeps later tests from reading m_clock after this fixture is destroyed.
    void TearDown() override { platform::InstallClock(nullptr); }

    // The first port is where the library binds its own monitor socket (0 lets the system choose);
    // the second is the report destination.
    void Load() { library_load({0, m_tool.Port()}); }

    // One call with the ping, in the current layout.
    void Call(BoundPing& ping, bool autoAdjust = true)
    {
        // m_in and m_out are rebuilt from the ping and m_arrays on every call, so a test's edits
        // to them last for one call only.
        m_in = ping.Bind(autoAdjust);
        m_out = m_arrays.Bind();
        multi_beam_sondrek(&m_in, &m_out);
    }

    // Reports sent by the last calls: the first datagram of each pair.
    std::string NextReport()
    {
        // Every report is followed by a second datagram giving the packet length; reading it here
        // keeps the next NextReport on a report, and a 200 ms wait returns empty when no report
        // was due.
        std::string r = m_tool.Receive(200);
        if (!r.empty()) m_tool.Receive(200);  // the packet-length datagram
        return r;
    }

    platform::ManualClock m_clock{1000 * kMs};
    ScopedWorkFolder m_folder;
    MonitorTool m_tool;
    OutputArrays m_arrays;
    DetectInput m_in{};
    DetectOutput m_out{};
};

}  // namespace

TEST(LayoutVersion, PackingAndParsing)
{
    struct Case {
        const char* text;
        uint32_t packed;
        bool current;
    } cases[] = {
        {"6.3.0.14", 0x0603000E, false}, {"6.3.0.15", 0x0603000F, true}, {"6.3.1.0", 0x06030100, true},
        {"7", 0x07000000, true},         {"", 0, false},                 {"6.3.x.20", 0x06030000, false},
        {"6.3.0.15junk", 0x0603000F, true}, {" 6. 3.0.99", 0x06030063, true}, {"6 .3.0.99", 0x06000000, false},
        {"-1.0.0.0", 0xFF000000, true},
    };
    for (const Case& c : cases) {
        layout_version v;
        parse_version_text(c.text, v);
        EXPECT_EQ(pack_version(v), c.packed) << c.text;
        EXPECT_EQ(uses_current_layout(v), c.current) << c.text;
    }
    // Numbers that do not parse keep their previous values.
    layout_version v;
    parse_version_text("6.3.0.20", v);
    parse_version_text("7.x", v);
    EXPECT_EQ(pack_version(v), 0x07030014u);
}

TEST_F(EntryTest, VersionFromTheConfigurationFile)
{
    struct Case {
        const char* text;  // nullptr: no file
        bool current;
    } cases[] = {{"6.3.0.14", false}, {"6.3.0.15", true}, {"6.3.1.0", true}, {"7", true}, {nullptr, false},
                 {"6.3", false}};
    for (const Case& c : cases) {
        // Removing first makes the nullptr case run with no file; removing a file that is not
        // there does nothing.
        std::filesystem::remove(m_folder.Path() / "MbAlgorithmCfg.ini");
        if (c.text) m_folder.WriteVersion(c.text);
        Load();
        EXPECT_EQ(uses_current_layout(current_layout_version()), c.current) << (c.text ? c.text : "no file");
    }
    // The shipped file selects the current layouts.
    m_folder.InstallShippedConfig();
    Load();
    EXPECT_TRUE(uses_current_layout(current_layout_version()));
}

// The edit made 1.5 s after the first read is not seen, but at 2.1 s it is.
TEST_F(EntryTest, ConfigurationIsReadAgainAtMostEveryTwoSeconds)
{
    BoundPing ping(flat_ping());
    Call(ping);  // the first call reads it again
    m_folder.WriteVersion("6.3.0.14");
    m_clock.AdvanceMs(1500);
    Call(ping);
    EXPECT_TRUE(uses_current_layout(current_layout_version()));
    m_clock.AdvanceMs(600);  // 2.1 s after the first read
    Call(ping);
    EXPECT_FALSE(uses_current_layout(current_layout_version()));
}

// A good ping, a ping with zero sound speed and an all-zero 600-byte packet must leave the same
// fixed values: gates in both output and input arrays, beam values, the colour table and the
// header fields.
TEST_F(EntryTest, PostConditionsAfterEveryCall)
{
    survey_gen::Ping noSpeed = flat_ping();
    platform::WriteU32LE(&noSpeed.firstBlock[firstblock::kSoundSpeedX100], 0);
    survey_gen::Ping emptyPacket = flat_ping();
    emptyPacket.packet.assign(600, 0);
    std::vector<BoundPing> pings;
    pings.emplace_back(flat_ping());
    pings.emplace_back(noSpeed);
    pings.emplace_back(emptyPacket);
    for (std::size_t k = 0; k < pings.size(); ++k) {
        // Markers in colour entries 18 and 19 show the call writes entries 0 to 17 only.
        m_arrays.colours[18] = 0xABCDEF01;
        m_arrays.colours[19] = 0x12345678;
        Call(pings[k]);
        for (uint32_t i = 0; i < kDetectBeams; ++i) {
            ASSERT_EQ(m_arrays.gateStartOut[i], 0.0033333334f) << k;
            ASSERT_EQ(m_arrays.gateEndOut[i], 0.0046666665f) << k;
            // The input gate arrays of the ping are overwritten too, with values different from
            // the output gates.
            ASSERT_EQ(pings[k].gateStart[i], 0.0026666666f) << k;
            ASSERT_EQ(pings[k].gateEnd[i], 0.006f) << k;
        }
        const auto* valueBytes = reinterpret_cast<const uint8_t*>(m_arrays.beamValue.data());
        // Every byte of every 4-byte beam value must be 2, so each value has the bit pattern
        // 0x02020202.
        for (std::size_t b = 0; b < kDetectBeams * 4; ++b) ASSERT_EQ(valueBytes[b], 2) << k;
        const uint32_t colours[18] = {0x00FF00FF, 0x00FF00FF, 0x00FF00FF, 0x00FF00FF, 0x0000FFFF, 0x0000FFFF,
                                      0x0000FFFF, 0x0000FFFF, 0x0000FF00, 0x0000FF00, 0x0000FF00, 0x0000FF00,
                                      0x00FF0000, 0x00FF0000, 0x00FF0000, 0x00FFFF00, 0x0000FF00, 0x0000FFFF};
        for (int c = 0; c < 18; ++c) EXPECT_EQ(m_arrays.colours[c], colours[c]) << k;
        EXPECT_EQ(m_arrays.colours[18], 0xABCDEF01u);
        EXPECT_EQ(m_arrays.colours[19], 0x12345678u);
        EXPECT_EQ(m_out.BeamCount, 640u);
        EXPECT_EQ(m_out.CurveLength, 640u);
        EXPECT_EQ(m_out.CurveCount, 20u);
        EXPECT_EQ(m_out.ResultCode, 3u);
        EXPECT_EQ(m_out.AmplitudeRef, 0.0f);
    }
}

// Each spoiler makes the sound speed or the sample rate unusable. 1e-42 is subnormal, and 1 /
// 1e-42 = 1e42 exceeds the largest float, so the period is infinite.
TEST_F(EntryTest, UnusableRatesGiveAPingWithoutDetectionsOrAdvice)
{
    struct Case {
        const char* what;
        void (*spoil)(survey_gen::Ping&);
    } cases[] = {
        {"zero sound speed", [](survey_gen::Ping& p) { platform::WriteU32LE(&p.firstBlock[firstblock::kSoundSpeedX100], 0); }},
        {"zero sample rate", [](survey_gen::Ping& p) { platform::WriteF32LE(&p.firstBlock[firstblock::kSampleRate], 0.0f); }},
        {"negative sample rate", [](survey_gen::Ping& p) { platform::WriteF32LE(&p.firstBlock[firstblock::kSampleRate], -96000.0f); }},
        {"NaN sample rate", [](survey_gen::Ping& p) { platform::WriteF32LE(&p.firstBlock[firstblock::kSampleRate], std::nanf("")); }},
        {"infinite sample rate", [](survey_gen::Ping& p) { platform::WriteF32LE(&p.firstBlock[firstblock::kSampleRate], INFINITY); }},
        {"sample rate without a finite period", [](survey_gen::Ping& p) { platform::WriteF32LE(&p.firstBlock[firstblock::kSampleRate], 1e-42f); }},
    };
    for (const Case& c : cases) {
        survey_gen::Ping p = flat_ping();
        // Saturated amplitudes would give advice after a few pings.
        for (std::size_t k = 0; k + survey_gen::kAmpBlockBytes <= p.ampBuffer.size(); k += survey_gen::kAmpBlockBytes)
            platform::WriteU16LE(&p.ampBuffer[k + survey_gen::kAmpBlockMaxOffset], 40000);
        c.spoil(p);
        BoundPing ping(p);
        // Five pings are more than the four after which saturation gives advice with a usable
        // rate.
        for (int n = 0; n < 5; ++n) Call(ping);
        for (uint32_t i = 0; i < kDetectBeams; ++i) {
            ASSERT_EQ(m_arrays.beamTime[i], 0.0f) << c.what;
            ASSERT_EQ(m_arrays.beamKind[i], 0) << c.what;
        }
        for (float v : m_arrays.curves) ASSERT_EQ(v, 0.0f) << c.what;
        EXPECT_EQ(m_out.EstimatedDepth, 0.0f) << c.what;
        // Byte 0x14 is the only nonzero advice byte; read as a little-endian 32-bit value it is 1,
        // as CurrentLayoutKeepsTheUntouchedBytes shows.
        for (int b = 0; b < 64; ++b) EXPECT_EQ(m_out.AutoParaAdvice[b], b == 0x14 ? 1 : 0) << c.what << " byte " << b;
    }
}

TEST_F(EntryTest, ZeroBlockRateDivisorSkipsOnlyTheAdvice)
{
    // Saturated amplitudes give a gain decrease on the fourth ping when the
    // block rate is known; with divisor 0 the same pings are detected alike
    // and give no advice at all.
    survey_gen::Ping p = flat_ping();
    for (std::size_t k = 0; k + survey_gen::kAmpBlockBytes <= p.ampBuffer.size(); k += survey_gen::kAmpBlockBytes)
        platform::WriteU16LE(&p.ampBuffer[k + survey_gen::kAmpBlockMaxOffset], 40000);
    BoundPing usual(p);
    // Zeroing this byte makes the block rate divisor 0 while the rest of the ping is the same as
    // in usual.
    p.firstBlock[firstblock::kDecimWc] = 0;
    BoundPing noDivisor(p);

    // After four calls the outputs are copied so the second run can be compared with them.
    for (int n = 0; n < 4; ++n) Call(usual);
    const auto usualTimes = m_arrays.beamTime;
    const auto usualKinds = m_arrays.beamKind;
    const auto usualCurves = m_arrays.curves;
    const float usualDepth = m_out.EstimatedDepth;
    ASSERT_TRUE(m_out.AutoParaAdvice[3] == 1 || m_out.AutoParaAdvice[6] == 1)
        << "the saturated pings must give advice with a block rate";

    // Reloading lets the no-divisor run start after a fresh library_load, as the first run did.
    Load();
    for (int n = 0; n < 4; ++n) {
        Call(noDivisor);
        for (int b = 0; b < 64; ++b) ASSERT_EQ(m_out.AutoParaAdvice[b], b == 0x14 ? 1 : 0) << "ping " << n << " byte " << b;
    }
    // This guards against the two runs matching only because both detected nothing.
    EXPECT_GT(std::count_if(usualTimes.begin(), usualTimes.end(), [](float t) { return t > 0.0f; }), 500);
    EXPECT_EQ(m_arrays.beamTime, usualTimes);
    EXPECT_EQ(m_arrays.beamKind, usualKinds);
    EXPECT_EQ(m_arrays.curves, usualCurves);
    EXPECT_EQ(m_out.EstimatedDepth, usualDepth);
}

TEST_F(EntryTest, BeamCountBeyondTheArraysIsHarmless)
{
    BoundPing ping(flat_ping());
    m_in = ping.Bind();
    // BeamCount is far beyond the 640 beams the bound arrays hold; beam 639 still gets its gate,
    // and the call must not fail.
    m_in.BeamCount = 100000;
    m_out = m_arrays.Bind();
    multi_beam_sondrek(&m_in, &m_out);
    EXPECT_EQ(m_arrays.gateStartOut[639], 0.0033333334f);
}

TEST_F(EntryTest, LegacyLayoutWritesBackOnlyItsOwnBytes)
{
    m_folder.WriteVersion("6.3.0.14");
    Load();
    ASSERT_FALSE(uses_current_layout(current_layout_version()));

    BoundPing ping(flat_ping());
    const DetectInput current = ping.Bind();
    // The legacy caller's records, each followed by guard bytes.
    struct {
        DetectInputLegacy in;
        uint8_t guard[64];
    } in{};
    struct {
        DetectOutputLegacy out;
        uint8_t guard[128];
    } out{};
    in.in.Header = current.Header;
    in.in.BeamCount = current.BeamCount;
    in.in.GateStart = current.GateStart;
    in.in.GateEnd = current.GateEnd;
    in.in.BeamAngle = current.BeamAngle;
    in.in.PacketWords = current.PacketWords;
    in.in.Packet = current.Packet;
    std::memset(in.guard, 0x5A, sizeof in.guard);
    const DetectOutput bound = m_arrays.Bind();
    // The legacy output takes the first sizeof(DetectOutputLegacy) bytes of a bound current
    // record, so its pointers lead to m_arrays.
    std::memcpy(&out.out, &bound, sizeof out.out);
    std::memset(out.guard, 0xA5, sizeof out.guard);

    multi_beam_sondrek(reinterpret_cast<DetectInput*>(&in), reinterpret_cast<DetectOutput*>(&out));

    for (uint8_t g : out.guard) ASSERT_EQ(g, 0xA5);
    for (uint8_t g : in.guard) ASSERT_EQ(g, 0x5A);
    EXPECT_EQ(out.out.ResultCode, 3u);
    EXPECT_EQ(out.out.BeamCount, 640u);
    EXPECT_GT(out.out.EstimatedDepth, 40.0f);
    int detected = 0;
    for (float t : m_arrays.beamTime) detected += t > 0.0f;
    EXPECT_GT(detected, 500);
    // No advice in the legacy layout: the report shows the advice state 0.
    const std::string report = platform::GbkToUtf8(NextReport());
    EXPECT_NE(report.find("自动控制参数状态=0,0,0,rate=0.00,0.00,0.00,0.00"), std::string::npos) << report;
}

TEST_F(EntryTest, CurrentLayoutKeepsTheUntouchedBytes)
{
    BoundPing ping(flat_ping());
    m_in = ping.Bind();
    m_out = m_arrays.Bind();
    // Markers in Untouched and Reserved10 must survive the call, while advice byte 0x14 is still
    // written.
    std::memset(m_out.Untouched, 0x77, sizeof m_out.Untouched);
    m_out.Reserved10 = 0x11223344;
    multi_beam_sondrek(&m_in, &m_out);
    for (uint8_t b : m_out.Untouched) ASSERT_EQ(b, 0x77);
    EXPECT_EQ(m_out.Reserved10, 0x11223344u);
    EXPECT_EQ(platform::ReadU32LE(&m_out.AutoParaAdvice[0x14]), 1u);
}

// Lengths below 600 words rise to 600 and those above 9999900 fall to it; the cases also fix the
// results just under the top bound.
TEST(PacketLength, Clamps)
{
    struct Case {
        uint32_t words, clamped;
    } cases[] = {{0, 600},           {599, 600},          {600, 600},          {601, 601},
                 {9999898, 9999898}, {9999899, 9999900}, {9999900, 9999900}, {10000000, 9999900}};
    for (const Case& c : cases) EXPECT_EQ(clamp_packet_length(c.words), c.clamped) << c.words;
}

TEST_F(EntryTest, ReportsAreSentAtMostEveryHalfSecond)
{
    BoundPing ping(flat_ping());
    Call(ping);  // the first call after load reports
    const std::string first = m_tool.Receive(2000);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(platform::GbkToUtf8(m_tool.Receive(2000)), "检波包长度=" + std::to_string(ping.ping.packet.size()) + "\n");

    // 0.3 s after the last report no report is due, so nothing arrives within 100 ms.
    m_clock.AdvanceMs(300);
    Call(ping);
    EXPECT_TRUE(m_tool.Receive(100).empty());

    m_clock.AdvanceMs(300);  // 0.6 s after the last report
    Call(ping);
    const std::string third = platform::GbkToUtf8(m_tool.Receive(2000));
    EXPECT_EQ(third.rfind("ping_num =1 两次运行间隔时间：0.30000000 s\n单次耗时=", 0), 0u) << third;
    EXPECT_EQ(platform::GbkToUtf8(m_tool.Receive(2000)).rfind("检波包长度=", 0), 0u);

    // The text is GBK on the wire and lists the valid beams of 64..575.
    EXPECT_EQ(platform::Utf8ToGbk(platform::GbkToUtf8(first)), first);
    // Beams 64 to 575 inclusive count 575 - 64 + 1 = 512, all of them valid on this flat seabed.
    EXPECT_NE(third.find(" 非零值百分比 = 100.00000000% 有效波束=512\n"), std::string::npos) << third;
    EXPECT_NE(third.find(" 估计深度="), std::string::npos);
    // Each report ends with a newline followed by one space.
    EXPECT_EQ(third.substr(third.size() - 2), "\n ");
}

TEST_F(EntryTest, PacketLengthReportShowsTheClampedLength)
{
    BoundPing ping(flat_ping());
    m_in = ping.Bind();
    // A length of 0 words clamps to 600, and the second datagram reports that clamped length.
    m_in.PacketWords = 0;  // read as 600 words: the packet buffer holds at least that
    m_out = m_arrays.Bind();
    multi_beam_sondrek(&m_in, &m_out);
    ASSERT_FALSE(m_tool.Receive(2000).empty());
    EXPECT_EQ(platform::GbkToUtf8(m_tool.Receive(2000)), "检波包长度=600\n");
}

TEST_F(EntryTest, MonitorCommands)
{
    // Commands go to the library's own monitor port, which the system chose because Load passed 0.
    const uint16_t libraryPort = monitor_channel().LocalPort();
    ASSERT_NE(libraryPort, 0);
    survey_gen::SeabedModel m;
    m.falseCandidates = 4;  // at least four ranks in every set
    BoundPing ping(survey_gen::SeabedPingGenerator(m).MakePing(0));
    // True when every beam of the given curve row is 0.
    auto rowIsZero = [&](int row) {
        for (uint32_t b = 0; b < kDetectBeams; ++b)
            if (m_arrays.Curve(row, b) != 0.0f) return false;
        return true;
    };
    Call(ping);
    NextReport();
    // With the default mask 0xFFFFFFFF, rows 0 to 18 carry data and row 19 stays zero.
    for (int r = 0; r <= 18; ++r) EXPECT_FALSE(rowIsZero(r)) << r;
    EXPECT_TRUE(rowIsZero(19));

    // "sysmode," is echoed as a whole 1024-byte buffer and changes nothing.
    m_tool.SendTo(libraryPort, "$abcdsysmode,1");
    Call(ping);
    std::string echo = m_tool.Receive(2000);
    ASSERT_EQ(echo.size(), 1024u);
    EXPECT_EQ(echo.substr(0, 14), "$abcdsysmode,1");
    EXPECT_EQ(echo.find_first_not_of('\0', 14), std::string::npos);
    EXPECT_EQ(debug_curve_mask(), 0xFFFFFFFFu);

    // Each digit of the five groups sets one bit from bit 0 upward: "110" in the first group
    // clears bit 2, giving 0x7FFB and zeroing rows 8 to 11. "011,101" clears bits 0 and 4, giving
    // 0x7FEE.
    struct Case {
        const char* command;
        uint32_t mask;
        std::vector<int> zeroRows;
    } cases[] = {
        {"$wxyzdebugmode,111,111,111,111,111", 0x7FFF, {19}},
        {"$----debugmode,110,111,111,111,111", 0x7FFB, {8, 9, 10, 11, 19}},
        // Bits 9 and 10 govern rows 18 and 19; bits 11-14 nothing.
        {"$----debugmode,111,111,111,000,000", 0x01FF, {18, 19}},
        {"$----debugmode,011,101,111,111,111", 0x7FEE, {0, 1, 2, 3, 13, 19}},  // bits 0 and 4
        {"$----debugmode,000,000,000,000,000", 0x0000,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    };
    for (const Case& c : cases) {
        m_tool.SendTo(libraryPort, c.command);
        // The call that receives a command echoes it; the two later calls show the rows the new
        // mask zeroes.
        Call(ping);  // takes the command after its own post-processing
        echo = m_tool.Receive(2000);
        ASSERT_EQ(echo.size(), 1024u) << c.command;
        EXPECT_EQ(debug_curve_mask(), c.mask) << c.command;
        for (int later = 0; later < 2; ++later) {
            Call(ping);
            for (int r = 0; r < 20; ++r) {
                const bool expectZero = std::find(c.zeroRows.begin(), c.zeroRows.end(), r) != c.zeroRows.end();
                EXPECT_EQ(rowIsZero(r), expectZero) << c.command << " row " << r;
            }
        }
    }
}

TEST_F(EntryTest, FailedMonitorBindStillSendsReports)
{
    // Another socket holds the port: the library logs that once, reports from
    // another loopback port, and detection goes on unaffected.
    platform::Socket holder = platform::Socket::Open(platform::Socket::Kind::Udp);
    // holder keeps this port bound for the whole test, so the library's bind to it fails.
    ASSERT_TRUE(platform::Bind(holder, {platform::Ipv4Loopback(), 0}).Ok());
    platform::Ipv4Endpoint taken;
    ASSERT_TRUE(platform::LocalEndpoint(holder, taken));
    testing::internal::CaptureStderr();
    library_load({taken.port, m_tool.Port()});
    BoundPing ping(flat_ping());
    Call(ping);
    const std::string first = NextReport();
    m_clock.AdvanceMs(600);
    Call(ping);
    const std::string second = NextReport();
    const std::string log = testing::internal::GetCapturedStderr();
    // The channel is still open after the failed bind, which lets the reports be sent.
    EXPECT_TRUE(monitor_channel().IsOpen());
    EXPECT_NE(first.find("ping_num ="), std::string::npos);
    EXPECT_NE(second.find("ping_num ="), std::string::npos);
    // One stderr line over two calls shows the failure is logged once, not on every call.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("bind to 127.0.0.1:" + std::to_string(taken.port) + " failed"), std::string::npos) << log;
    EXPECT_EQ(m_out.ResultCode, 3u);
    EXPECT_GT(std::count_if(m_arrays.beamTime.begin(), m_arrays.beamTime.end(), [](float t) { return t > 0.0f; }), 500);
}
