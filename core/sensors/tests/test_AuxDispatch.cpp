// The sensor dispatch end to end through the receive threads' entry, with the
// real network output on loopback sockets and the real processed-data
// recorder writing into a temporary folder: how the pending text is cut into
// chunks, which records, status writes, view messages and output every kind
// of sentence yields on every configuration of ports and protocols, the
// time-stamp rules, the sound-speed bounds, the status dialog's queue and the
// failure boxes.

#include "core/sensors/AuxDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/app/WindowTargets.h"
#include "core/commands/TextRecv.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/output/DataOutput.h"
#include "core/output/tests/OutputTestSockets.h"
#include "core/recorders/tests/RecorderTap.h"
#include "core/runtime/DeviceState.h"
#include "core/sensors/AuxTimeAlign.h"
#include "core/sensors/SampleFilter.h"
#include "core/sensors/SentenceFields.h"
#include "core/status/StatusBoard.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "core/app/MainLog.h"
#include "platform/WindowMessage.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace {

using output_test::Bytes;
using output_test::TcpClient;
using output_test::UdpReceiver;
using platform::ReadF32LE;
using platform::ReadF64LE;
using platform::ReadU16LE;
using platform::ReadU32LE;

// ChangedEntries and RestartedWatchdogs look at these six entries only.
constexpr StatusEntry kSensorEntries[] = {SE_SVS, SE_PPS, SE_UTC, SE_HEADING, SE_ATT, SE_GNSS};
// Forget writes this into every watched entry, so any other value read afterwards was set by the
// chunk under test.
constexpr int32_t kUntouched = 99;

// The default time is 2026-03-01 12:34:56.500000. The fixed "*00" is accepted because checksums go
// unchecked.
std::string Mark(const std::string& tag, const std::string& when = "2026,3,1,12,34,56,500000") {
    return "$MARKTIME," + tag + "," + when + "*00\r\n";
}

// The record must be at least a packet header long; OutputTypes checks the size before calling
// this.
uint32_t TypeOf(const Bytes& record) { return ReadU32LE(record.data() + kPhOffRecordType); }

std::string TextOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

// What the auxiliary receive threads do with a read: append it to the pending
// text and dispatch, under the pending-text lock.
void Feed(std::string_view text) {
    // The lock covers both the append and the dispatch, as on the receive threads. An incomplete
    // rest stays in g_auxPendingText for the next read.
    std::lock_guard<std::mutex> lock(g_auxPendingLock);
    g_auxPendingText.append(text);
    DispatchAuxLine(g_auxPendingText);
}

std::size_t PendingLength() {
    std::lock_guard<std::mutex> lock(g_auxPendingLock);
    return g_auxPendingText.size();
}

void ClearPending() {
    std::lock_guard<std::mutex> lock(g_auxPendingLock);
    g_auxPendingText.clear();
}

// Formats of the four sensor channels and the target program type.
struct OutputSetup {
    // The defaults are target program type 1 and format 0 on every sensor channel, under which the
    // channels send framed records.
    int32_t cfgType = 1;
    int32_t gnssFormat = 0;
    int32_t attFormat = 0;
    int32_t syncFormat = 0;
    int32_t gyroFormat = 0;
};

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock goes in first, so the watchdogs and everything else set up below read
        // its time.
        platform::InstallClock(&m_clock);
        g_app.m_bNormalMode.store(true);
        g_portPara.Set(PortPara{});
        SetAuxOri(1);
        ClearPending();
        TakeAuxInfoQueue();
        // The aligner and the sound-speed filter are process-wide and would keep samples from an
        // earlier test. The filter is reset under g_svsFilterLock, as all its users must do.
        g_auxTimeAlign.Reset();
        {
            std::lock_guard<std::mutex> lock(g_svsFilterLock);
            g_svsFilter.Reset();
        }
        m_logPath = std::filesystem::path(::testing::TempDir()) / "sensors_dispatch_main.log";
        std::filesystem::remove(m_logPath);
        g_mainLog.SetPath(m_logPath.string());
        g_mainLog.Open();
        // Messages posted to the view window are kept by id, in the order posted; RoutingTable
        // compares that order.
        platform::RegisterWindowTarget(kViewWnd, [this](unsigned msg, std::uintptr_t, std::intptr_t) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_posts.push_back(msg);
        });
        ApplyOutput(OutputSetup{});
        Forget();
    }
    void TearDown() override {
        // Turning the output off stops its server while the fixture's sockets still exist.
        g_dataOutput.ApplyConfig(OutputConfig{});  // output off, server stopped
        platform::UnregisterWindowTarget(kViewWnd);
        g_mainLog.Close();
        g_mainLog.SetPath("");
        g_app.m_bNormalMode.store(true);
        g_portPara.Set(PortPara{});
        ClearPending();
        platform::InstallClock(nullptr);
    }

    // With AuxOri 0, the chunk's text record is neither recorded nor sent (see
    // RecordingSwitchesAndMode).
    static void SetAuxOri(int32_t on) {
        g_workParams.Update([on](WorkParams& w) { w.AuxOri = on; });
    }
    // Edits apply on top of the current port parameters; RoutingTable resets them before each row.
    static void Configure(const std::function<void(PortPara&)>& edit) { g_portPara.Update([&](PortPara& p) { edit(p); }); }

    // The four sensor channels send datagrams to one receiver; the bathymetry
    // channel's TCP protocol keeps the output server up for the client-only
    // records, which a fresh client takes.
    void ApplyOutput(const OutputSetup& setup) {
        OutputConfig c;
        c.DataOutSwitch = 1;
        c.CfgType = setup.cfgType;
        // Switches one channel on to loopback with the given transport (0 for the UDP datagrams, 1
        // for the TCP server) and format.
        auto route = [](OutputChannel& ch, int32_t protocol, uint16_t port, int32_t format) {
            ch.bOn = 1;
            ch.uIp = platform::Ipv4Loopback();
            ch.uPort = port;
            ch.eNetProtocol = protocol;
            ch.eOutputProtocol = format;
        };
        route(c.Gnss, 0, m_udp.Port(), setup.gnssFormat);
        route(c.Att, 0, m_udp.Port(), setup.attFormat);
        route(c.Sync, 0, m_udp.Port(), setup.syncFormat);
        route(c.Gyro, 0, m_udp.Port(), setup.gyroFormat);
        route(c.Bathymeter, 1, m_serverPort, 0);
        // The old client is closed before the new configuration, and a new one connects to the
        // server that configuration runs.
        m_client.reset();
        g_dataOutput.ApplyConfig(c);
        m_client = std::make_unique<TcpClient>(m_serverPort);
        // This waits until the output has taken the client, so no early record is missed. An
        // ASSERT in a void helper only leaves the helper, so the test goes on after a failure
        // here.
        ASSERT_TRUE(output_test::WaitInstalled(g_dataOutput, *m_client));
        // Bytes of a partial record from the old connection would misframe the first record of the
        // new one.
        m_stream.clear();
    }

    // Clears what was captured; every sensor entry to the sentinel code and
    // every watchdog long expired.
    void Forget() {
        m_tap.Forget();
        m_posts.clear();
        // The lines already written are counted, so NewLogLines returns only later ones.
        m_logLinesSeen = LogLines().size();
        for (StatusEntry e : kSensorEntries) g_statusBoard.Item(e).SetState(kUntouched);
        // Ten seconds on the manual clock leave every watchdog timed out, so RestartedWatchdogs
        // reports only those the next chunk restarts.
        m_clock.AdvanceMs(10000);
        // One record is taken out of each view ring, so a later ring check reads a record of the
        // chunk under test.
        for (CBlockRing* b : {&g_attBuf, &g_headingBuf, &g_gnssBuf, &g_soundSpeedBuf}) {
            uint8_t scratch[256];
            b->TakeSingle(scratch, sizeof scratch);
        }
    }

    // What the output sent: every datagram, and every whole record the TCP
    // client got. Waits for `expected` messages, then briefly for more.
    std::vector<Bytes> Output(std::size_t expected) {
        std::vector<Bytes> got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(output_test::kWaitMs);
        // Each poll takes every waiting datagram (the first read waits up to ms, the others do
        // not) and every TCP byte. It then cuts whole records off the byte stream by their
        // total-length field.
        auto poll = [&](int ms) {
            for (Bytes d = m_udp.Next(ms); !d.empty(); d = m_udp.Next(0)) got.push_back(std::move(d));
            const Bytes more = m_client->Read(1 << 16, ms);
            m_stream.insert(m_stream.end(), more.begin(), more.end());
            while (m_stream.size() >= kPacketHeaderBytes) {
                const uint32_t total = ReadU32LE(m_stream.data() + kPhOffTotalLength);
                // A total below the smallest record would never advance the stream, so framing
                // stops there, as it does for a record not yet complete.
                if (total < kRecordMinBytes || m_stream.size() < total) break;
                got.emplace_back(m_stream.begin(), m_stream.begin() + total);
                m_stream.erase(m_stream.begin(), m_stream.begin() + total);
            }
        };
        while (got.size() < expected && std::chrono::steady_clock::now() < deadline) poll(5);
        poll(5);
        return got;
    }
    // The types of the records the output sent, sorted.
    std::vector<uint32_t> OutputTypes(std::size_t expected) {
        std::vector<uint32_t> types;
        // Messages shorter than a packet header count as type 0.
        for (const Bytes& b : Output(expected)) types.push_back(b.size() >= kPacketHeaderBytes ? TypeOf(b) : 0);
        // The types are sorted because datagrams and TCP records arrive on different sockets in no
        // fixed order.
        std::sort(types.begin(), types.end());
        return types;
    }

    // The main log's lines (their text after the time stamp).
    std::vector<std::string> LogLines() const {
        std::ifstream in(m_logPath);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::size_t at = line.find("INFO:");
            // Lines without "INFO:" are kept whole; the 5 skips the tag itself.
            lines.push_back(at == std::string::npos ? line : line.substr(at + 5));
        }
        return lines;
    }
    // Lines written since the last Forget.
    std::vector<std::string> NewLogLines() const {
        std::vector<std::string> lines = LogLines();
        // min keeps the erase inside the vector if the log has fewer lines than were counted.
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(m_logLinesSeen, lines.size())));
        return lines;
    }

    // What reached the processed recorder's files since the last Forget.
    const std::vector<Bytes>& Recorded() {
        // Each call reads the files again and replaces m_recorded, which invalidates references
        // from earlier calls. That is why FindRecorded returns a copy.
        m_recorded = m_tap.Records();
        return m_recorded;
    }
    std::vector<uint32_t> RecordedTypes() {
        std::vector<uint32_t> types;
        for (const Bytes& r : Recorded()) types.push_back(TypeOf(r));
        return types;
    }
    // A copy: every reading back replaces what Recorded() holds.
    std::optional<Bytes> FindRecorded(uint32_t type) {
        for (const Bytes& r : Recorded())
            if (TypeOf(r) == type) return r;
        return std::nullopt;
    }
    std::map<StatusEntry, int32_t> ChangedEntries() const {
        std::map<StatusEntry, int32_t> changed;
        for (StatusEntry e : kSensorEntries) {
            const int32_t v = g_statusBoard.Item(e).GetState();
            if (v != kUntouched) changed[e] = v;
        }
        return changed;
    }
    std::set<StatusEntry> RestartedWatchdogs() const {
        std::set<StatusEntry> restarted;
        for (StatusEntry e : kSensorEntries)
            if (!g_statusBoard.Item(e).IsTimedOut()) restarted.insert(e);
        return restarted;
    }

    // Time moves only when a test or Forget advances it.
    platform::ManualClock m_clock{1'000'000'000};
    UdpReceiver m_udp;
    // The port is picked once per test and reused by every ApplyOutput.
    uint16_t m_serverPort = output_test::FreeLoopbackPort();
    std::unique_ptr<TcpClient> m_client;
    Bytes m_stream;
    std::mutex m_lock;
    // The tap reads g_procRecorder's ".vrk" files. Restart(n) gives it a ring of n bytes (see
    // PackingAndStorageFailuresAreLogged).
    record_test::RecorderTap m_tap{g_procRecorder, ".vrk"};
    std::vector<Bytes> m_recorded;  // the last Recorded()
    std::vector<unsigned> m_posts;
    std::filesystem::path m_logPath;
    std::size_t m_logLinesSeen = 0;
};

// ---- routing ----

constexpr const char* kZda = "$GPZDA,123456.789,01,03,2026,00,00*57\r\n";
constexpr const char* kGga = "$GPGGA,123456.50,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*6C\r\n";
constexpr const char* kGgk = "$GPGGK,123456.50,030126,4807.038,N,01131.000,W,3,08,0.9,EHT-12.5,M*43\r\n";
constexpr const char* kHdt = "$HEHDT,123.4,T*2B\r\n";
// Twenty-seven characters with the digit "6" at index 24, so the line is classified as TSS1.
constexpr const char* kTss1 = ":1AFFF0 -0012F-0123  0456\r\n";
// Twenty-seven characters with a space at index 24, so the line is classified as TSS2. The tests
// below expect heading 123.45 from "12345", roll 1.5 from "00150", pitch -0.2 from "-0020" and
// heave -0.12 from "-0012".
constexpr const char* kTss2 = ":12345 -0012 00150 -0020 \r\n";
constexpr const char* kHeapp = "$HEAPP,a,b,c,271.5,1.25,2.5,x,-0.3,y*00\r\n";
constexpr const char* kPashr = "$PASHR,123456.789,180.50,T,1.25,-2.50,0.10,0.01,0.02,0.03,1,1*00\r\n";
// Field 3 is empty; with "F" there, PashrAndPhoctHourRule gets a not-valid time. Here RoutingTable
// expects the parse to fail.
constexpr const char* kPhoctNoValidity = "$PHOCT,01,123456.500,,x,90.5,y,1.5,z,2.5,w,0.25,a,b,c,d,e,f,g,h*00\r\n";
constexpr const char* kSvsText = "$ 1500.12 15.3\r\n";
// Ten characters: a space, then 1500123 mm/s (1500.123 m/s), then CR LF.
constexpr const char* kSvsFixed = " 1500123\r\n";

// Each row starts from default port parameters, sets one or two roles, feeds one chunk and checks
// what that chunk touched. The checks cover recorded types in order, sent types, view posts,
// changed status entries, restarted watchdogs, the pending text, the status-dialog queue and the
// log.
TEST_F(DispatchTest, RoutingTable) {
    using Edit = std::function<void(PortPara&)>;
    auto entry = [](int32_t port, uint16_t protocol) {
        PortEntry e;
        e.comPort = port;
        e.protocol = protocol;
        return e;
    };
    // Across the rows, a sentence on another input or protocol yields only the text record, and
    // the PPS record is sent but not recorded. A mark of year 2014, or one with missing fields,
    // drops the chunk entirely.
    const struct Row {
        const char* name;
        Edit configure;
        std::string chunk;
        std::vector<uint32_t> recorded;
        std::vector<uint32_t> output;  // records sent (the attitude channel carries REC_ATT)
        std::vector<unsigned> posts;
        std::map<StatusEntry, int32_t> status;
        std::set<StatusEntry> watchdogs;
    } kRows[] = {
        {"zda", [&](PortPara& p) { p.SyncTime = entry(1, 0); }, kZda + Mark("COM1"),
         {REC_TEXT, REC_SYNC}, {REC_TEXT, REC_SYNC}, {}, {{SE_UTC, 2}}, {SE_UTC}},
        {"zda on another input", [&](PortPara& p) { p.SyncTime = entry(2, 0); }, kZda + Mark("COM1"),
         {REC_TEXT}, {REC_TEXT}, {}, {}, {}},
        {"zda not parsable", [&](PortPara& p) { p.SyncTime = entry(1, 0); }, "$GPZDA,123456,01,03,2026*00\r\n" + Mark("COM1"),
         {REC_TEXT}, {REC_TEXT}, {}, {{SE_UTC, 4}}, {}},
        {"gga", [&](PortPara& p) { p.Gnss = entry(3, 0); }, kGga + Mark("COM3"),
         {REC_TEXT, REC_GNSS}, {REC_TEXT, REC_GNSS}, {WM_GNSS_UPDATE}, {{SE_GNSS, 8}}, {SE_GNSS}},
        {"gga on the ggk protocol", [&](PortPara& p) { p.Gnss = entry(3, 1); }, kGga + Mark("COM3"),
         {REC_TEXT}, {REC_TEXT}, {}, {}, {}},
        {"gga not usable still restarts the watchdog", [&](PortPara& p) { p.Gnss = entry(3, 0); },
         "$GPGGA,123456,4807.038,N,01131.000,E,1*00\r\n" + Mark("COM3"), {REC_TEXT}, {REC_TEXT}, {}, {{SE_GNSS, 4}}, {SE_GNSS}},
        {"gga not located", [&](PortPara& p) { p.Gnss = entry(3, 0); },
         "$GPGGA,,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00\r\n" + Mark("COM3"),
         {REC_TEXT}, {REC_TEXT}, {}, {{SE_GNSS, 7}}, {SE_GNSS}},
        {"ggk", [&](PortPara& p) { p.Gnss = entry(10, 1); }, kGgk + Mark("COM10"),
         {REC_TEXT, REC_GNSS}, {REC_TEXT, REC_GNSS}, {WM_GNSS_UPDATE}, {{SE_GNSS, 11}}, {SE_GNSS}},
        {"ggk tagged COM1 with COM10 configured", [&](PortPara& p) { p.Gnss = entry(10, 1); }, kGgk + Mark("COM1"),
         {REC_TEXT}, {REC_TEXT}, {}, {}, {}},
        {"hdt", [&](PortPara& p) { p.Gyro = entry(4, 0); }, kHdt + Mark("COM4"),
         {REC_TEXT, REC_GYRO}, {REC_TEXT, REC_GYRO}, {WM_HEADING_UPDATE}, {{SE_HEADING, 2}}, {SE_HEADING}},
        {"hdt on the gyro's tss2 protocol", [&](PortPara& p) { p.Gyro = entry(4, 1); }, kHdt + Mark("COM4"),
         {REC_TEXT}, {REC_TEXT}, {}, {}, {}},
        {"hdt on the attitude block", [&](PortPara& p) { p.Att = entry(4, 0); }, kHdt + Mark("COM4"),
         {REC_TEXT}, {REC_TEXT}, {}, {}, {}},
        {"hdt not parsable", [&](PortPara& p) { p.Gyro = entry(4, 0); }, "$HEHDT,,T*00\r\n" + Mark("COM4"),
         {REC_TEXT}, {REC_TEXT}, {}, {{SE_HEADING, 4}}, {}},
        {"tss1", [&](PortPara& p) { p.Att = entry(5, 0); }, kTss1 + Mark("COM5"),
         {REC_TEXT, REC_ATT}, {REC_TEXT, REC_ATT}, {WM_ATT_UPDATE}, {{SE_ATT, 2}}, {SE_ATT}},
        {"tss2 attitude and gyro", [&](PortPara& p) { p.Att = entry(5, 1); p.Gyro = entry(5, 1); }, kTss2 + Mark("COM5"),
         {REC_TEXT, REC_GYRO, REC_ATT}, {REC_TEXT, REC_GYRO, REC_ATT},
         {WM_HEADING_UPDATE, WM_ATT_UPDATE}, {{SE_ATT, 2}, {SE_HEADING, 2}}, {SE_ATT, SE_HEADING}},
        {"tss2 gyro only", [&](PortPara& p) { p.Gyro = entry(5, 1); }, kTss2 + Mark("COM5"),
         {REC_TEXT, REC_GYRO}, {REC_TEXT, REC_GYRO}, {WM_HEADING_UPDATE}, {{SE_HEADING, 2}}, {SE_HEADING}},
        {"tss2 on the attitude's tss1 protocol", [&](PortPara& p) { p.Att = entry(5, 0); }, kTss2 + Mark("COM5"),
         {REC_TEXT}, {REC_TEXT}, {}, {}, {}},
        {"heapp attitude only", [&](PortPara& p) { p.Att = entry(6, 2); }, kHeapp + Mark("COM6"),
         {REC_TEXT, REC_ATT}, {REC_TEXT, REC_ATT}, {WM_ATT_UPDATE}, {{SE_ATT, 2}}, {SE_ATT}},
        {"pashr attitude and gyro", [&](PortPara& p) { p.Att = entry(11, 3); p.Gyro = entry(11, 3); }, kPashr + Mark("COM11"),
         {REC_TEXT, REC_GYRO, REC_ATT}, {REC_TEXT, REC_GYRO, REC_ATT},
         {WM_HEADING_UPDATE, WM_ATT_UPDATE}, {{SE_ATT, 2}, {SE_HEADING, 2}}, {SE_ATT, SE_HEADING}},
        {"phoct failure, both roles", [&](PortPara& p) { p.Att = entry(2, 4); p.Gyro = entry(2, 4); },
         kPhoctNoValidity + Mark("COM2"), {REC_TEXT}, {REC_TEXT}, {}, {{SE_ATT, 4}, {SE_HEADING, 4}}, {}},
        {"svs text", [&](PortPara& p) { p.Svs = entry(6, 0); }, kSvsText + Mark("COM6"),
         {REC_TEXT, REC_SOUNDSPEED}, {REC_TEXT, REC_SOUNDSPEED}, {WM_SOUNDSPEED_UPDATE}, {{SE_SVS, 2}}, {SE_SVS}},
        {"svs fixed", [&](PortPara& p) { p.Svs = entry(6, 1); }, kSvsFixed + Mark("COM6"),
         {REC_TEXT, REC_SOUNDSPEED}, {REC_TEXT, REC_SOUNDSPEED}, {WM_SOUNDSPEED_UPDATE}, {{SE_SVS, 2}}, {SE_SVS}},
        {"svs fixed on the text protocol", [&](PortPara& p) { p.Svs = entry(6, 0); }, kSvsFixed + Mark("COM6"),
         {REC_TEXT}, {REC_TEXT}, {}, {}, {}},
        {"pps present", [&](PortPara& p) { p.ppsSrc = 0; }, "$GPPPS,1*00\r\n" + Mark("PPSI"),
         {REC_TEXT}, {REC_TEXT, REC_PPS}, {}, {{SE_PPS, 2}}, {SE_PPS}},
        {"pps absent", [&](PortPara& p) { p.ppsSrc = 0; }, "$GPPPS,0*00\r\n" + Mark("PPSI"),
         {REC_TEXT}, {REC_TEXT}, {}, {{SE_PPS, 4}}, {}},
        {"pps on the other pulse input", [&](PortPara& p) { p.ppsSrc = 0; }, "$GPPPS,1*00\r\n" + Mark("PPSO"),
         {REC_TEXT}, {REC_TEXT}, {}, {}, {}},
        {"pps output selected", [&](PortPara& p) { p.ppsSrc = 1; }, "$GPPPS,1*00\r\n" + Mark("PPSO"),
         {REC_TEXT}, {REC_TEXT, REC_PPS}, {}, {{SE_PPS, 2}}, {SE_PPS}},
        {"pps on a serial input", [&](PortPara& p) { p.SyncTime = entry(1, 0); }, "$GPPPS,1*00\r\n" + Mark("COM1"),
         {REC_TEXT}, {REC_TEXT}, {}, {}, {}},
        {"unknown input tag", [&](PortPara& p) { p.SyncTime = entry(7, 0); }, kZda + Mark("COM7"),
         {REC_TEXT}, {REC_TEXT}, {}, {}, {}},
        {"mark year 2014", [&](PortPara& p) { p.SyncTime = entry(1, 0); }, kZda + Mark("COM1", "2014,3,1,12,34,56,0"),
         {}, {}, {}, {}, {}},
        {"mark line with missing fields", [&](PortPara& p) { p.SyncTime = entry(1, 0); }, kZda + Mark("COM1", "2026,3,1,12,34"),
         {}, {}, {}, {}, {}},
    };
    for (const Row& row : kRows) {
        // The reset keeps one row's roles from leaking into the next.
        g_portPara.Set(PortPara{});
        Configure(row.configure);
        // Forget runs after configuring, so the row's checks start from sentinel states and
        // timed-out watchdogs.
        Forget();
        Feed(row.chunk);
        EXPECT_EQ(RecordedTypes(), row.recorded) << row.name;
        std::vector<uint32_t> expected = row.output;
        // OutputTypes sorts, so the expected list is sorted too. Recorded types are compared in
        // the dispatch's order, with the text record first.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(OutputTypes(expected.size()), expected) << row.name;
        EXPECT_EQ(m_posts, row.posts) << row.name;
        EXPECT_EQ(ChangedEntries(), row.status) << row.name;
        EXPECT_EQ(RestartedWatchdogs(), row.watchdogs) << row.name;
        // Every chunk ends with its mark line, so nothing may stay pending.
        EXPECT_EQ(PendingLength(), 0u) << row.name;
        const auto queued = TakeAuxInfoQueue();
        // Rows with nothing recorded are the dropped chunks; they never reach the status-dialog
        // queue. Every other chunk is queued once, exactly as fed.
        const bool dropped = row.recorded.empty();
        ASSERT_EQ(queued.size(), dropped ? 0u : 1u) << row.name;
        if (!dropped) {
            EXPECT_EQ(queued[0].chunk, row.chunk) << row.name;
        }
        // Failed parses set status entries but write nothing to the log.
        EXPECT_TRUE(NewLogLines().empty()) << row.name;
    }
}

TEST_F(DispatchTest, RecordingSwitchesAndMode) {
    Configure([](PortPara& p) { p.SyncTime.comPort = 1; });
    // With AuxOri 0, the sync record alone reaches the recorder and the output.
    SetAuxOri(0);
    Feed(kZda + Mark("COM1"));
    EXPECT_EQ(RecordedTypes(), std::vector<uint32_t>{REC_SYNC});
    EXPECT_EQ(OutputTypes(1), std::vector<uint32_t>{REC_SYNC});

    Forget();
    SetAuxOri(1);
    // With normal mode off nothing is recorded and the text record is not sent, but the sync
    // record still is.
    g_app.m_bNormalMode.store(false);  // the hidden mode records nothing
    Feed(kZda + Mark("COM1"));
    EXPECT_TRUE(Recorded().empty());
    EXPECT_EQ(OutputTypes(1), std::vector<uint32_t>{REC_SYNC});
}

TEST_F(DispatchTest, RecordsCarryTheMarkTimeAndTheSampleValues) {
    Configure([](PortPara& p) {
        p.Att.comPort = 5;
        p.Att.protocol = 1;
        p.Gyro.comPort = 5;
        p.Gyro.protocol = 1;
        p.SyncTime.comPort = 1;
    });
    // TSS2 carries no time, so both records take the mark's time.
    Feed(kTss2 + Mark("COM5", "2026,3,1,12,34,56,500000"));
    const std::optional<Bytes> gyro = FindRecorded(REC_GYRO);
    const std::optional<Bytes> att = FindRecorded(REC_ATT);
    ASSERT_TRUE(gyro && att);
    // The layout read below: year u16 at 24, month 26, day 27, hour 28, minute 29, second 30,
    // microseconds u32 at 32, first value at 36.
    ASSERT_EQ(gyro->size(), 44u);
    EXPECT_EQ(ReadU16LE(gyro->data() + 24), 2026);
    EXPECT_EQ((*gyro)[27], 1);  // day
    EXPECT_EQ((*gyro)[30], 56);
    EXPECT_EQ(ReadU32LE(gyro->data() + 32), 500000u);
    EXPECT_FLOAT_EQ(ReadF32LE(gyro->data() + 36), 123.45f);
    EXPECT_FLOAT_EQ(ReadF32LE(att->data() + 36), 1.5f);   // roll
    EXPECT_FLOAT_EQ(ReadF32LE(att->data() + 40), -0.2f);  // pitch
    EXPECT_FLOAT_EQ(ReadF32LE(att->data() + 44), -0.12f); // heave
    // The output sent the records as they were recorded.
    std::vector<Bytes> sent = Output(3);
    // Both sides are sorted byte-wise, since the sending order need not match the recording order.
    std::sort(sent.begin(), sent.end());
    std::vector<Bytes> recorded = Recorded();
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(sent, recorded);

    // The view buffer holds the same record.
    uint8_t view[64];
    // The heading view ring holds the same 44-byte record.
    ASSERT_EQ(g_headingBuf.TakeSingle(view, sizeof view), 44u);
    EXPECT_EQ(Bytes(view, view + 44), *gyro);

    // The text record holds the chunk.
    const std::optional<Bytes> text = FindRecorded(REC_TEXT);
    ASSERT_TRUE(text);
    const std::string chunk = kTss2 + Mark("COM5", "2026,3,1,12,34,56,500000");
    // The record puts 24 bytes in front of the chunk and a 4-byte trailer behind it, so a chunk of
    // L characters gives L + 28 bytes.
    EXPECT_EQ(text->size(), chunk.size() + 28);
    EXPECT_EQ(std::string(text->begin() + 24, text->end() - 4), chunk);
    EXPECT_EQ(ReadU32LE(text->data() + text->size() - 4), kRecordTrailer);

    // ZDA: the date and time of the sentence; its text to the output.
    Forget();
    Feed(kZda + Mark("COM1"));
    const std::optional<Bytes> sync = FindRecorded(REC_SYNC);
    ASSERT_TRUE(sync);
    // The record takes the ZDA's own date and time, not the mark's: 789000 µs comes from
    // "123456.789", while the mark says 500000.
    EXPECT_EQ(ReadU16LE(sync->data() + 24), 2026);
    EXPECT_EQ((*sync)[26], 3);
    EXPECT_EQ((*sync)[28], 12);
    EXPECT_EQ(ReadU32LE(sync->data() + 32), 789000u);
    // This drains this feed's text and sync records before the output is reconfigured.
    Output(2);
    // Sync format 4 forwards the ZDA text itself on the sync channel.
    ApplyOutput({.syncFormat = 4});
    Feed(kZda + Mark("COM1"));
    std::vector<std::string> texts;
    for (const Bytes& b : Output(2)) texts.push_back(TextOf(b));
    EXPECT_NE(std::find(texts.begin(), texts.end(), kZda), texts.end());
}

// GGA fixes take the mark's date; a fix of the last seconds before midnight
// under a mark just after it belongs to the day before.
TEST_F(DispatchTest, GgaDateAndTheMidnightRule) {
    Configure([](PortPara& p) { p.Gnss.comPort = 3; });
    ApplyOutput({.gnssFormat = 3});  // the position channel forwards the sentence text
    // The first three cases roll back a day across a month, a year and a leap day (2024-02-29). A
    // mark 5 s past midnight, or a fix at 23:59:54, keeps the mark's date.
    const struct {
        const char* time;
        const char* mark;
        int year, month, day;
    } kCases[] = {
        {"235958.50", "2026,3,1,0,0,1,0", 2026, 2, 28},
        {"235958.50", "2026,1,1,0,0,1,0", 2025, 12, 31},
        {"235958.50", "2024,3,1,0,0,4,999999", 2024, 2, 29},
        {"235958.50", "2026,3,1,0,0,5,0", 2026, 3, 1},    // the mark is 5 s past midnight
        {"235954.00", "2026,3,1,0,0,1,0", 2026, 3, 1},    // seconds not above 54
        {"123456.50", "2026,3,1,12,34,56,0", 2026, 3, 1},
    };
    for (const auto& c : kCases) {
        Forget();
        const std::string gga = std::string("$GPGGA,") + c.time + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00\r\n";
        Feed(gga + Mark("COM3", c.mark));
        const std::optional<Bytes> r = FindRecorded(REC_GNSS);
        ASSERT_TRUE(r) << c.time << " " << c.mark;
        EXPECT_EQ(ReadU16LE(r->data() + 24), c.year) << c.mark;
        EXPECT_EQ((*r)[26], c.month) << c.mark;
        EXPECT_EQ((*r)[27], c.day) << c.mark;
        // The hour is the fix time's first two digits: 23 or 12.
        EXPECT_EQ((*r)[28], std::stoi(std::string(c.time, 2)));
        // ".50" is half a second, so 500000 µs; "54.00" gives 0.
        EXPECT_EQ(ReadU32LE(r->data() + 32), std::string(c.time).ends_with(".50") ? 500000u : 0u);
        // 4807.038 is 48 degrees 7.038 minutes: 48 + 7.038 / 60 = 48.1173.
        EXPECT_NEAR(ReadF64LE(r->data() + 36), 48.1173, 1e-9);
        std::vector<std::string> texts;
        for (const Bytes& b : Output(2)) texts.push_back(TextOf(b));
        // Position format 3 sends the sentence text, which must arrive unchanged among the two
        // messages.
        EXPECT_NE(std::find(texts.begin(), texts.end(), gga), texts.end()) << c.mark;
    }
}

TEST_F(DispatchTest, PashrAndPhoctHourRule) {
    Configure([](PortPara& p) {
        p.Att.comPort = 1;
        p.Att.protocol = 3;
    });
    // The mark's hour 12 matches the sentence's, so the record takes the mark's date with the
    // sentence's 12:34:56.
    Feed(kPashr + Mark("COM1", "2026,3,1,12,59,59,0"));
    const std::optional<Bytes> same = FindRecorded(REC_ATT);
    ASSERT_TRUE(same);
    EXPECT_EQ((*same)[27], 1);   // the mark's date
    EXPECT_EQ((*same)[28], 12);  // the sentence's time of day
    EXPECT_EQ((*same)[29], 34);
    EXPECT_EQ((*same)[30], 56);

    Forget();
    // The mark's hour 13 differs from the sentence's 12, so date and time come from the mark, 250
    // µs included.
    Feed(kPashr + Mark("COM1", "2026,3,1,13,0,1,250"));
    const std::optional<Bytes> other = FindRecorded(REC_ATT);
    ASSERT_TRUE(other);
    EXPECT_EQ((*other)[28], 13);  // the whole mark time
    EXPECT_EQ((*other)[29], 0);
    EXPECT_EQ((*other)[30], 1);
    EXPECT_EQ(ReadU32LE(other->data() + 32), 250u);

    // PHOCT with its time marked not valid takes the mark time.
    Forget();
    Configure([](PortPara& p) { p.Att.protocol = 4; });
    // Validity "F" marks the sentence's time not valid, so minute 0 and second 7 come from the
    // mark, not 34 and 56.
    Feed("$PHOCT,01,123456.500,F,x,90.5,y,1.5,z,2.5,w,0.25,a,b,c,d,e,f,g,h*00\r\n" +
                      Mark("COM1", "2026,3,1,12,0,7,0"));
    const std::optional<Bytes> phoct = FindRecorded(REC_ATT);
    ASSERT_TRUE(phoct);
    EXPECT_EQ((*phoct)[29], 0);
    EXPECT_EQ((*phoct)[30], 7);
}

TEST_F(DispatchTest, GgkAsGgaTextForCfgType5) {
    Configure([](PortPara& p) {
        p.Gnss.comPort = 1;
        p.Gnss.protocol = 1;
    });
    ApplyOutput({.cfgType = 5});
    Feed(kGgk + Mark("COM1"));
    // The GGK is still recorded as a fix.
    EXPECT_TRUE(FindRecorded(REC_GNSS));
    std::vector<Bytes> sent = Output(1);
    // For this target the position channel sends the re-encoded GGA text in place of both the fix
    // record and the text record.
    ASSERT_EQ(sent.size(), 1u);  // the GGA text alone: no record, no text record for this target
    // The GGK's fields carry over unchanged, the date "030126" aside, and the height field
    // "EHT-12.5" included. They are followed by "M", "0.000000", "M", two empty fields and a new
    // checksum.
    EXPECT_EQ(TextOf(sent[0]), "$GPGGA,123456.50,4807.038,N,01131.000,W,3,08,0.9,EHT-12.5,M,0.000000,M,,*3F\r\n");

    // A GGA text longer than 255 characters is cut.
    Forget();
    // A 303-character height field makes the re-encoded text longer than 255 characters, and the
    // sent text is cut to 255.
    const std::string longHeight = "EHT" + std::string(300, '1');
    Feed("$GPGGK,123456.50,030126,4807.038,N,01131.000,W,3,08,0.9," + longHeight + ",M*00\r\n" + Mark("COM1"));
    sent = Output(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 255u);
    EXPECT_TRUE(TextOf(sent[0]).starts_with("$GPGGA,123456.50,"));

    // Any other target program gets the sentence itself.
    Forget();
    // Type 4 with position format 3 forwards the GGK text as received.
    ApplyOutput({.cfgType = 4, .gnssFormat = 3});
    Feed(kGgk + Mark("COM1"));
    sent = Output(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TextOf(sent[0]), kGgk);
}

TEST_F(DispatchTest, SoundSpeedBoundsAndFilter) {
    Configure([](PortPara& p) { p.Svs.comPort = 2; });
    // The bounds are inclusive: 1300.0 and 1800.0 pass, while 1299.99 and 1800.01 give state 4, no
    // record and no view post.
    const struct {
        const char* speed;
        bool accepted;
    } kCases[] = {{"1299.99", false}, {"1300.0", true}, {"1800.0", true}, {"1800.01", false}, {"1500.0", true}};
    for (const auto& c : kCases) {
        Forget();
        Feed(std::string("$ ") + c.speed + " 12.5\r\n" + Mark("COM2"));
        EXPECT_EQ(g_statusBoard.Item(SE_SVS).GetState(), c.accepted ? 2 : 4) << c.speed;
        EXPECT_EQ(FindRecorded(REC_SOUNDSPEED).has_value(), c.accepted) << c.speed;
        EXPECT_EQ(m_posts.size(), c.accepted ? 1u : 0u) << c.speed;
    }
    // The filter saw the three accepted speeds only: median of 1300, 1800, 1500.
    float median = 0;
    {
        // Only the three accepted speeds entered the window: sorted 1300, 1500, 1800, with 1500 in
        // the middle.
        std::lock_guard<std::mutex> lock(g_svsFilterLock);
        ASSERT_TRUE(g_svsFilter.Read(median));
    }
    EXPECT_EQ(median, 1500.0f);

    // The record carries the speed as received and its temperature; the fixed
    // line's temperature is 20.
    Configure([](PortPara& p) { p.Svs.protocol = 1; });
    Forget();
    Feed(std::string(kSvsFixed) + Mark("COM2"));
    const std::optional<Bytes> r = FindRecorded(REC_SOUNDSPEED);
    ASSERT_TRUE(r);
    // " 1500123" is read as 1500123 mm/s. The fixed line has no temperature field, and the record
    // holds 20.
    EXPECT_FLOAT_EQ(ReadF32LE(r->data() + 36), 1500.123f);
    EXPECT_FLOAT_EQ(ReadF32LE(r->data() + 40), 20.0f);
}

// The attitude-text output ("$PHOCT" on the attitude channel): attitude-only
// and heading-only sentences reach it through the time alignment, combined
// sentences directly.
TEST_F(DispatchTest, AttitudeTextThroughTheAlignmentOrDirectly) {
    // Format 6 makes the attitude channel send $PHOCT text instead of attitude records.
    ApplyOutput({.attFormat = 6});
    auto phoctFields = [this](std::size_t expected) {
        std::vector<std::string> phoct;
        for (const Bytes& b : Output(expected))
            if (TextOf(b).starts_with("$PHOCT")) phoct.push_back(TextOf(b));
        return phoct;
    };
    Configure([](PortPara& p) {
        p.Att.comPort = 1;
        p.Gyro.comPort = 2;
    });
    // Headings 10 at 12:00:00 and 20 at 12:00:01 bracket the attitude at 12:00:00.5. Still,
    // nothing is emitted until a later attitude closes the batch.
    Feed("$HEHDT,10.0,T*00\r\n" + Mark("COM2", "2026,3,1,12,0,0,0") +
                      kTss1 + Mark("COM1", "2026,3,1,12,0,0,500000") +
                      "$HEHDT,20.0,T*00\r\n" + Mark("COM2", "2026,3,1,12,0,1,0"));
    // Five messages arrive (three text records and two heading records) and no PHOCT.
    EXPECT_TRUE(phoctFields(5).empty());  // three text records and two headings
    // The attitude at 12:00:01.5 lies past heading 1 and closes the batch; it stays behind in the
    // aligner.
    Feed(kTss1 + Mark("COM1", "2026,3,1,12,0,1,500000"));
    std::vector<std::string> phoct = phoctFields(2);
    ASSERT_EQ(phoct.size(), 1u);
    {
        const CSentenceFields f(phoct[0]);
        EXPECT_TRUE(f[2].starts_with("120000.500")) << phoct[0];  // the attitude sample's time
        // Halfway between 10 and 20 gives 15.
        EXPECT_NEAR(std::stod(std::string(f[5])), 15.0, 1e-3) << phoct[0];
        // The expected -1.23 corresponds to the TSS1 line's "-0123".
        EXPECT_NEAR(std::stod(std::string(f[7])), -1.23, 1e-3) << phoct[0];
    }

    Forget();
    Configure([](PortPara& p) {
        // With attitude and gyro on one input and protocol, the combined TSS2 line reaches the
        // attitude text directly with its own heading, 123.45.
        p.Att = {3, 1};
        p.Gyro = {3, 1};
    });
    Feed(kTss2 + Mark("COM3", "2026,3,1,12,0,2,0"));
    // The three messages are the text record, the heading record and the PHOCT.
    phoct = phoctFields(3);
    ASSERT_EQ(phoct.size(), 1u);
    const CSentenceFields f(phoct[0]);
    EXPECT_NEAR(std::stod(std::string(f[5])), 123.45, 1e-3) << phoct[0];
}

// ---- chunking ----

TEST_F(DispatchTest, ChunksAcrossReadsAndTheLimitsOfThePendingText) {
    Configure([](PortPara& p) { p.Gyro.comPort = 1; });
    const std::string first = std::string(kHdt) + Mark("COM1");
    const std::string second = "$HEHDT,200.0,T*00\r\n" + Mark("COM1");

    // A whole chunk and the start of the next: the start waits.
    Feed(first + second.substr(0, 10));
    EXPECT_EQ(Recorded().size(), 2u);
    EXPECT_EQ(PendingLength(), 10u);
    Feed(second.substr(10));
    // Each chunk gives a text record and a heading record, four in all.
    EXPECT_EQ(Recorded().size(), 4u);
    EXPECT_EQ(PendingLength(), 0u);

    // Text without "$MARKTIME": kept up to 4800 characters, dropped beyond.
    Feed(std::string(4800, 'x'));
    EXPECT_EQ(PendingLength(), 4800u);
    Feed("x");
    EXPECT_EQ(PendingLength(), 0u);

    // A "$MARKTIME" without its line feed: 50 characters from it wait,
    // 51 drop everything pending.
    Forget();
    const std::string waiting = "$HEHDT,1.0,T*00\r\n";
    // The mark line without its LF is 42 characters; eight spaces pad it to 50.
    Feed(waiting + std::string("$MARKTIME,COM1,2026,3,1,12,34,56,500000*00").append(50 - 42, ' '));
    EXPECT_EQ(PendingLength(), waiting.size() + 50);
    // The 51st character from "$MARKTIME" drops the whole pending text, including the HDT in
    // front.
    Feed(" ");
    EXPECT_EQ(PendingLength(), 0u);
    // The line feed arrives after the drop and finds no mark, so nothing is recorded.
    Feed("\r\n");
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(DispatchTest, ADroppedChunkLeavesTheNextIntact) {
    Configure([](PortPara& p) { p.Gyro.comPort = 1; });
    // The first chunk's mark says 2014 and is dropped. The second chunk starts right after it and
    // is handled in full.
    Feed(std::string(kHdt) + Mark("COM1", "2014,3,1,12,34,56,0") + kHdt + Mark("COM1"));
    EXPECT_EQ(RecordedTypes(), (std::vector<uint32_t>{REC_TEXT, REC_GYRO}));
    const auto queued = TakeAuxInfoQueue();
    ASSERT_EQ(queued.size(), 1u);
    // The queue holds input code 1 for COM1, with the second chunk alone.
    EXPECT_EQ(queued[0].input, 1u);
    EXPECT_EQ(queued[0].chunk, std::string(kHdt) + Mark("COM1"));
}

TEST_F(DispatchTest, StatusDialogQueueEmptiesAtAThousand) {
    // Text that is no known sentence still makes a chunk for the queue, here on the pulse input.
    const std::string chunk = "x\r\n" + Mark("PPSI");
    std::string many;
    for (int i = 0; i < 1000; ++i) many += chunk;
    Feed(many);
    // After the 1000 chunks the queue is emptied, so only this COM11 chunk (input code 11) is
    // there when taken.
    Feed("y\r\n" + Mark("COM11"));
    const auto queued = TakeAuxInfoQueue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].input, 11u);
    EXPECT_EQ(queued[0].chunk, "y\r\n" + Mark("COM11"));
    // Taking the queue empties it.
    EXPECT_TRUE(TakeAuxInfoQueue().empty());
}

TEST(AuxInputCode, Table) {
    const struct {
        const char* tag;
        uint32_t code;
    } kCases[] = {{"COM1", 1}, {"COM6", 6}, {"COM10", 10}, {"COM11", 11}, {"PPSI", 200}, {"PPSO", 201},
                  {"COM7", 1000}, {"COM", 1000}, {"com1", 1000}, {"COM1 ", 1000}, {"", 1000}};
    // COM1 to COM6, COM10 and COM11 keep their numbers, PPSI gives 200 and PPSO 201. Any other
    // tag, including lower case, a trailing space or an empty tag, gives 1000.
    for (const auto& c : kCases) EXPECT_EQ(AuxInputCodeOf(c.tag), c.code) << c.tag;
}

// ---- failures ----

// Failures go to the main log (the receive thread holds the pending-text lock
// and must keep reading); the sentence is still handled.
TEST_F(DispatchTest, PackingAndStorageFailuresAreLogged) {
    Configure([](PortPara& p) { p.Gnss.comPort = 1; });
    // A 64-byte ring holds no record, so every push reports no room.
    m_tap.Restart(64);  // a ring too small for any record: every push finds it full
    // Each chunk logs two lines, the text record's first, and the output still sends all four
    // records.
    Feed(std::string(kGga) + Mark("COM1") + kGga + Mark("COM1"));
    EXPECT_EQ(NewLogLines(), (std::vector<std::string>{"4000存储失败！", "Gnss存储失败！", "4000存储失败！", "Gnss存储失败！"}));
    EXPECT_EQ(OutputTypes(4), (std::vector<uint32_t>{REC_TEXT, REC_TEXT, REC_GNSS, REC_GNSS}));

    // A chunk too long for the text record.
    Forget();
    m_tap.Restart(record_test::RecorderTap::kRingBytes);
    // kGga is padded with leading spaces to 4100 characters. With the mark line, the text record
    // would be chunk.size() + 28 bytes, too long to pack, and the log line shows that size.
    const std::string longText = std::string(kGga).insert(0, 4100 - std::string(kGga).size(), ' ');
    const std::string chunk = longText + Mark("COM1");
    Feed(chunk);
    EXPECT_EQ(NewLogLines(), std::vector<std::string>{"Pack 4000 Err " + std::to_string(chunk.size() + 28) + "!"});
    // The sentence is still recognised behind the spaces, so its fix is stored without a text
    // record.
    EXPECT_EQ(RecordedTypes(), std::vector<uint32_t>{REC_GNSS});
}

// Random damage to a stream of valid chunks: nothing crashes, the pending
// text stays bounded, and every record handed on is well framed.
TEST_F(DispatchTest, DamagedStreams) {
    Configure([](PortPara& p) {
        p.SyncTime = {1, 0};
        p.Gnss = {2, 0};
        p.Gyro = {3, 0};
        p.Att = {4, 1};
        p.Svs = {5, 0};
    });
    const std::string stream = kZda + Mark("COM1") + kGga + Mark("COM2") + kHdt + Mark("COM3") + kTss2 + Mark("COM4") +
                               kSvsText + Mark("COM5") + "$GPPPS,1*00\r\n" + Mark("PPSI");
    uint32_t seed = 7;
    // A linear congruential generator; the shift drops the low bits, whose cycles are short.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
    for (int round = 0; round < 400; ++round) {
        std::string damaged = stream;
        const int flips = 1 + static_cast<int>(next() % 6);
        // One to six bytes get random values, then the stream is cut at a random length.
        for (int k = 0; k < flips; ++k) damaged[next() % damaged.size()] = static_cast<char>(next() % 256);
        damaged.resize(next() % (damaged.size() + 1));
        // The stream is fed in reads of 1 to 64 characters. Left-over text carries into the next
        // round.
        for (std::size_t at = 0; at < damaged.size();) {
            const std::size_t n = 1 + next() % 64;
            Feed(std::string_view(damaged).substr(at, n));
            at += n;
        }
        // The bound allows one read of up to 64 characters on top of the 4800 kept without a mark.
        EXPECT_LE(PendingLength(), 4800u + 64u);
    }
    // 400 rounds of six chunks each feed 2400 chunks, and more than 400 records must come through.
    EXPECT_GT(Recorded().size(), 400u);  // the undamaged chunks still came through
    // m_recorded holds what the Recorded() call just above read.
    for (const Bytes& r : m_recorded) {
        ASSERT_GE(r.size(), kRecordMinBytes);
        // Each record's total-length field must match its size, and the record must end with the
        // trailer.
        EXPECT_EQ(ReadU32LE(r.data() + kPhOffTotalLength), r.size());
        EXPECT_EQ(ReadU32LE(r.data() + r.size() - 4), kRecordTrailer);
    }
}

}  // namespace
