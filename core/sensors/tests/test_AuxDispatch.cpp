// The sensor dispatch end to end through the receive threads' entry: how the
// pending text is cut into chunks, which records, status writes, view
// messages and output calls every kind of sentence yields on every
// configuration of ports and protocols, the time-stamp rules, the sound-speed
// bounds, the status dialog's queue and the failure boxes.

#include "core/sensors/AuxDispatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/app/WindowTargets.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/runtime/DeviceState.h"
#include "core/sensors/AuxTimeAlign.h"
#include "core/sensors/SampleFilter.h"
#include "core/sensors/SensorSeams.h"
#include "core/status/StatusBoard.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessage.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace {

using Bytes = std::vector<uint8_t>;
using platform::ReadF32LE;
using platform::ReadF64LE;
using platform::ReadU16LE;
using platform::ReadU32LE;

constexpr StatusEntry kSensorEntries[] = {SE_SVS, SE_PPS, SE_UTC, SE_HEADING, SE_ATT, SE_GNSS};
constexpr int32_t kUntouched = 99;

std::string Mark(const std::string& tag, const std::string& when = "2026,3,1,12,34,56,500000") {
    return "$MARKTIME," + tag + "," + when + "*00\r\n";
}

uint32_t TypeOf(const Bytes& record) { return ReadU32LE(record.data() + kPhOffRecordType); }

struct Sent {
    std::string what;
    std::string text;
    Bytes record;
};

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::InstallClock(&m_clock);
        g_app.m_bNormalMode.store(true);
        g_portPara.Set(PortPara{});
        SetAuxOri(1);
        ClearAuxPendingText();
        TakeAuxInfoQueue();
        g_auxTimeAlign.Reset();
        {
            std::lock_guard<std::mutex> lock(g_svsFilterLock);
            g_svsFilter.Reset();
        }
        InstallSeams();
        platform::InstallMessageBoxService([this](std::string_view text, std::string_view, unsigned) {
            m_boxes.emplace_back(text);
            return platform::IDOK;
        });
        platform::RegisterWindowTarget(kViewWnd, [this](unsigned msg, std::uintptr_t, std::intptr_t) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_posts.push_back(msg);
        });
        Forget();
    }
    void TearDown() override {
        platform::UnregisterWindowTarget(kViewWnd);
        platform::InstallMessageBoxService(nullptr);
        g_sensorSeams = SensorSeams{};
        g_app.m_bNormalMode.store(true);
        g_portPara.Set(PortPara{});
        ClearAuxPendingText();
        platform::InstallClock(nullptr);
    }

    static void SetAuxOri(int32_t on) {
        g_workParams.Update([on](WorkParams& w) { w.AuxOri = on; });
    }
    static void Configure(const std::function<void(PortPara&)>& edit) { g_portPara.Update([&](PortPara& p) { edit(p); }); }

    void InstallSeams() {
        g_sensorSeams.pushProcRecord = [this](const uint8_t* r, uint32_t n) {
            m_recorded.emplace_back(r, r + n);
            return m_pushResult;
        };
        g_sensorSeams.outputCfgType = [this] { return m_cfgType; };
        auto textAndRecord = [this](const char* what) {
            return [this, what](std::string_view text, const uint8_t* r, uint32_t n) {
                m_sent.push_back({what, std::string(text), Bytes(r, r + n)});
            };
        };
        auto record = [this](const char* what) {
            return [this, what](const uint8_t* r, uint32_t n) { m_sent.push_back({what, "", Bytes(r, r + n)}); };
        };
        g_sensorSeams.sendSync = textAndRecord("sync");
        g_sensorSeams.sendPosition = textAndRecord("position");
        g_sensorSeams.sendPositionText = [this](std::string_view text) { m_sent.push_back({"positionText", std::string(text), {}}); };
        g_sensorSeams.sendHeading = record("heading");
        g_sensorSeams.sendAttitude = record("attitude");
        g_sensorSeams.sendAttitudeText = [this](const AttSample& s) {
            m_sent.push_back({"attitudeText", "", {}});
            m_attitudeTexts.push_back(s);
        };
        g_sensorSeams.sendSoundSpeedToClient = record("soundSpeed");
        g_sensorSeams.sendRecordToClient = record("text");
        g_sensorSeams.sendSmallRecordToClient = record("pps");
    }

    // Clears what was captured; every sensor entry to the sentinel code and
    // every watchdog long expired.
    void Forget() {
        m_recorded.clear();
        m_sent.clear();
        m_attitudeTexts.clear();
        m_posts.clear();
        m_boxes.clear();
        for (StatusEntry e : kSensorEntries) g_statusBoard.Item(e).SetState(kUntouched);
        m_clock.AdvanceMs(10000);
        for (CBlockRing* b : {&g_attBuf, &g_headingBuf, &g_gnssBuf, &g_soundSpeedBuf}) {
            uint8_t scratch[256];
            b->TakeSingle(scratch, sizeof scratch);
        }
    }

    std::vector<uint32_t> RecordedTypes() const {
        std::vector<uint32_t> types;
        for (const Bytes& r : m_recorded) types.push_back(TypeOf(r));
        return types;
    }
    std::vector<std::string> SentNames() const {
        std::vector<std::string> names;
        for (const Sent& s : m_sent) names.push_back(s.what);
        return names;
    }
    const Sent* FindSent(const std::string& what) const {
        for (const Sent& s : m_sent)
            if (s.what == what) return &s;
        return nullptr;
    }
    const Bytes* FindRecorded(uint32_t type) const {
        for (const Bytes& r : m_recorded)
            if (TypeOf(r) == type) return &r;
        return nullptr;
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

    platform::ManualClock m_clock{1'000'000'000};
    std::mutex m_lock;
    std::vector<Bytes> m_recorded;
    int32_t m_pushResult = 0;
    int32_t m_cfgType = 1;
    std::vector<Sent> m_sent;
    std::vector<AttSample> m_attitudeTexts;
    std::vector<unsigned> m_posts;
    std::vector<std::string> m_boxes;
};

// ---- routing ----

constexpr const char* kZda = "$GPZDA,123456.789,01,03,2026,00,00*57\r\n";
constexpr const char* kGga = "$GPGGA,123456.50,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*6C\r\n";
constexpr const char* kGgk = "$GPGGK,123456.50,030126,4807.038,N,01131.000,W,3,08,0.9,EHT-12.5,M*43\r\n";
constexpr const char* kHdt = "$HEHDT,123.4,T*2B\r\n";
constexpr const char* kTss1 = ":1AFFF0 -0012F-0123  0456\r\n";
constexpr const char* kTss2 = ":12345 -0012 00150 -0020 \r\n";
constexpr const char* kHeapp = "$HEAPP,a,b,c,271.5,1.25,2.5,x,-0.3,y*00\r\n";
constexpr const char* kPashr = "$PASHR,123456.789,180.50,T,1.25,-2.50,0.10,0.01,0.02,0.03,1,1*00\r\n";
constexpr const char* kPhoctNoValidity = "$PHOCT,01,123456.500,,x,90.5,y,1.5,z,2.5,w,0.25,a,b,c,d,e,f,g,h*00\r\n";
constexpr const char* kSvsText = "$ 1500.12 15.3\r\n";
constexpr const char* kSvsFixed = " 1500123\r\n";

TEST_F(DispatchTest, RoutingTable) {
    using Edit = std::function<void(PortPara&)>;
    auto entry = [](int32_t port, uint16_t protocol) {
        PortEntry e;
        e.comPort = port;
        e.protocol = protocol;
        return e;
    };
    const struct Row {
        const char* name;
        Edit configure;
        std::string chunk;
        std::vector<uint32_t> recorded;
        std::vector<std::string> sent;
        std::vector<unsigned> posts;
        std::map<StatusEntry, int32_t> status;
        std::set<StatusEntry> watchdogs;
    } kRows[] = {
        {"zda", [&](PortPara& p) { p.SyncTime = entry(1, 0); }, kZda + Mark("COM1"),
         {REC_TEXT, REC_SYNC}, {"text", "sync"}, {}, {{SE_UTC, 2}}, {SE_UTC}},
        {"zda on another input", [&](PortPara& p) { p.SyncTime = entry(2, 0); }, kZda + Mark("COM1"),
         {REC_TEXT}, {"text"}, {}, {}, {}},
        {"zda not parsable", [&](PortPara& p) { p.SyncTime = entry(1, 0); }, "$GPZDA,123456,01,03,2026*00\r\n" + Mark("COM1"),
         {REC_TEXT}, {"text"}, {}, {{SE_UTC, 4}}, {}},
        {"gga", [&](PortPara& p) { p.Gnss = entry(3, 0); }, kGga + Mark("COM3"),
         {REC_TEXT, REC_GNSS}, {"text", "position"}, {WM_GNSS_UPDATE}, {{SE_GNSS, 8}}, {SE_GNSS}},
        {"gga on the ggk protocol", [&](PortPara& p) { p.Gnss = entry(3, 1); }, kGga + Mark("COM3"),
         {REC_TEXT}, {"text"}, {}, {}, {}},
        {"gga not usable still restarts the watchdog", [&](PortPara& p) { p.Gnss = entry(3, 0); },
         "$GPGGA,123456,4807.038,N,01131.000,E,1*00\r\n" + Mark("COM3"), {REC_TEXT}, {"text"}, {}, {{SE_GNSS, 4}}, {SE_GNSS}},
        {"gga not located", [&](PortPara& p) { p.Gnss = entry(3, 0); },
         "$GPGGA,,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00\r\n" + Mark("COM3"),
         {REC_TEXT}, {"text"}, {}, {{SE_GNSS, 7}}, {SE_GNSS}},
        {"ggk", [&](PortPara& p) { p.Gnss = entry(10, 1); }, kGgk + Mark("COM10"),
         {REC_TEXT, REC_GNSS}, {"text", "position"}, {WM_GNSS_UPDATE}, {{SE_GNSS, 11}}, {SE_GNSS}},
        {"ggk tagged COM1 with COM10 configured", [&](PortPara& p) { p.Gnss = entry(10, 1); }, kGgk + Mark("COM1"),
         {REC_TEXT}, {"text"}, {}, {}, {}},
        {"hdt", [&](PortPara& p) { p.Gyro = entry(4, 0); }, kHdt + Mark("COM4"),
         {REC_TEXT, REC_GYRO}, {"text", "heading"}, {WM_HEADING_UPDATE}, {{SE_HEADING, 2}}, {SE_HEADING}},
        {"hdt on the gyro's tss2 protocol", [&](PortPara& p) { p.Gyro = entry(4, 1); }, kHdt + Mark("COM4"),
         {REC_TEXT}, {"text"}, {}, {}, {}},
        {"hdt on the attitude block", [&](PortPara& p) { p.Att = entry(4, 0); }, kHdt + Mark("COM4"),
         {REC_TEXT}, {"text"}, {}, {}, {}},
        {"hdt not parsable", [&](PortPara& p) { p.Gyro = entry(4, 0); }, "$HEHDT,,T*00\r\n" + Mark("COM4"),
         {REC_TEXT}, {"text"}, {}, {{SE_HEADING, 4}}, {}},
        {"tss1", [&](PortPara& p) { p.Att = entry(5, 0); }, kTss1 + Mark("COM5"),
         {REC_TEXT, REC_ATT}, {"text", "attitude"}, {WM_ATT_UPDATE}, {{SE_ATT, 2}}, {SE_ATT}},
        {"tss2 attitude and gyro", [&](PortPara& p) { p.Att = entry(5, 1); p.Gyro = entry(5, 1); }, kTss2 + Mark("COM5"),
         {REC_TEXT, REC_GYRO, REC_ATT}, {"text", "heading", "attitudeText", "attitude"},
         {WM_HEADING_UPDATE, WM_ATT_UPDATE}, {{SE_ATT, 2}, {SE_HEADING, 2}}, {SE_ATT, SE_HEADING}},
        {"tss2 gyro only", [&](PortPara& p) { p.Gyro = entry(5, 1); }, kTss2 + Mark("COM5"),
         {REC_TEXT, REC_GYRO}, {"text", "heading"}, {WM_HEADING_UPDATE}, {{SE_HEADING, 2}}, {SE_HEADING}},
        {"tss2 on the attitude's tss1 protocol", [&](PortPara& p) { p.Att = entry(5, 0); }, kTss2 + Mark("COM5"),
         {REC_TEXT}, {"text"}, {}, {}, {}},
        {"heapp attitude only", [&](PortPara& p) { p.Att = entry(6, 2); }, kHeapp + Mark("COM6"),
         {REC_TEXT, REC_ATT}, {"text", "attitude"}, {WM_ATT_UPDATE}, {{SE_ATT, 2}}, {SE_ATT}},
        {"pashr attitude and gyro", [&](PortPara& p) { p.Att = entry(11, 3); p.Gyro = entry(11, 3); }, kPashr + Mark("COM11"),
         {REC_TEXT, REC_GYRO, REC_ATT}, {"text", "heading", "attitudeText", "attitude"},
         {WM_HEADING_UPDATE, WM_ATT_UPDATE}, {{SE_ATT, 2}, {SE_HEADING, 2}}, {SE_ATT, SE_HEADING}},
        {"phoct failure, both roles", [&](PortPara& p) { p.Att = entry(2, 4); p.Gyro = entry(2, 4); },
         kPhoctNoValidity + Mark("COM2"), {REC_TEXT}, {"text"}, {}, {{SE_ATT, 4}, {SE_HEADING, 4}}, {}},
        {"svs text", [&](PortPara& p) { p.Svs = entry(6, 0); }, kSvsText + Mark("COM6"),
         {REC_TEXT, REC_SOUNDSPEED}, {"text", "soundSpeed"}, {WM_SOUNDSPEED_UPDATE}, {{SE_SVS, 2}}, {SE_SVS}},
        {"svs fixed", [&](PortPara& p) { p.Svs = entry(6, 1); }, kSvsFixed + Mark("COM6"),
         {REC_TEXT, REC_SOUNDSPEED}, {"text", "soundSpeed"}, {WM_SOUNDSPEED_UPDATE}, {{SE_SVS, 2}}, {SE_SVS}},
        {"svs fixed on the text protocol", [&](PortPara& p) { p.Svs = entry(6, 0); }, kSvsFixed + Mark("COM6"),
         {REC_TEXT}, {"text"}, {}, {}, {}},
        {"pps present", [&](PortPara& p) { p.ppsSrc = 0; }, "$GPPPS,1*00\r\n" + Mark("PPSI"),
         {REC_TEXT}, {"text", "pps"}, {}, {{SE_PPS, 2}}, {SE_PPS}},
        {"pps absent", [&](PortPara& p) { p.ppsSrc = 0; }, "$GPPPS,0*00\r\n" + Mark("PPSI"),
         {REC_TEXT}, {"text"}, {}, {{SE_PPS, 4}}, {}},
        {"pps on the other pulse input", [&](PortPara& p) { p.ppsSrc = 0; }, "$GPPPS,1*00\r\n" + Mark("PPSO"),
         {REC_TEXT}, {"text"}, {}, {}, {}},
        {"pps output selected", [&](PortPara& p) { p.ppsSrc = 1; }, "$GPPPS,1*00\r\n" + Mark("PPSO"),
         {REC_TEXT}, {"text", "pps"}, {}, {{SE_PPS, 2}}, {SE_PPS}},
        {"pps on a serial input", [&](PortPara& p) { p.SyncTime = entry(1, 0); }, "$GPPPS,1*00\r\n" + Mark("COM1"),
         {REC_TEXT}, {"text"}, {}, {}, {}},
        {"unknown input tag", [&](PortPara& p) { p.SyncTime = entry(7, 0); }, kZda + Mark("COM7"),
         {REC_TEXT}, {"text"}, {}, {}, {}},
        {"mark year 2014", [&](PortPara& p) { p.SyncTime = entry(1, 0); }, kZda + Mark("COM1", "2014,3,1,12,34,56,0"),
         {}, {}, {}, {}, {}},
        {"mark line with missing fields", [&](PortPara& p) { p.SyncTime = entry(1, 0); }, kZda + Mark("COM1", "2026,3,1,12,34"),
         {}, {}, {}, {}, {}},
    };
    for (const Row& row : kRows) {
        g_portPara.Set(PortPara{});
        Configure(row.configure);
        Forget();
        AppendAuxReceived(row.chunk);
        EXPECT_EQ(RecordedTypes(), row.recorded) << row.name;
        EXPECT_EQ(SentNames(), row.sent) << row.name;
        EXPECT_EQ(m_posts, row.posts) << row.name;
        EXPECT_EQ(ChangedEntries(), row.status) << row.name;
        EXPECT_EQ(RestartedWatchdogs(), row.watchdogs) << row.name;
        EXPECT_EQ(AuxPendingTextLength(), 0u) << row.name;
        const auto queued = TakeAuxInfoQueue();
        const bool dropped = row.recorded.empty();
        ASSERT_EQ(queued.size(), dropped ? 0u : 1u) << row.name;
        if (!dropped) {
            EXPECT_EQ(queued[0].chunk, row.chunk) << row.name;
        }
        EXPECT_TRUE(m_boxes.empty()) << row.name;
    }
}

TEST_F(DispatchTest, RecordingSwitchesAndMode) {
    Configure([](PortPara& p) { p.SyncTime.comPort = 1; });
    SetAuxOri(0);
    AppendAuxReceived(kZda + Mark("COM1"));
    EXPECT_EQ(RecordedTypes(), std::vector<uint32_t>{REC_SYNC});
    EXPECT_EQ(SentNames(), std::vector<std::string>{"sync"});

    Forget();
    SetAuxOri(1);
    g_app.m_bNormalMode.store(false);  // the hidden mode records nothing
    AppendAuxReceived(kZda + Mark("COM1"));
    EXPECT_TRUE(m_recorded.empty());
    EXPECT_EQ(SentNames(), std::vector<std::string>{"sync"});
}

TEST_F(DispatchTest, RecordsCarryTheMarkTimeAndTheSampleValues) {
    Configure([](PortPara& p) {
        p.Att.comPort = 5;
        p.Att.protocol = 1;
        p.Gyro.comPort = 5;
        p.Gyro.protocol = 1;
        p.SyncTime.comPort = 1;
    });
    AppendAuxReceived(kTss2 + Mark("COM5", "2026,3,1,12,34,56,500000"));
    const Bytes* gyro = FindRecorded(REC_GYRO);
    const Bytes* att = FindRecorded(REC_ATT);
    ASSERT_TRUE(gyro && att);
    ASSERT_EQ(gyro->size(), 44u);
    EXPECT_EQ(ReadU16LE(gyro->data() + 24), 2026);
    EXPECT_EQ((*gyro)[27], 1);  // day
    EXPECT_EQ((*gyro)[30], 56);
    EXPECT_EQ(ReadU32LE(gyro->data() + 32), 500000u);
    EXPECT_FLOAT_EQ(ReadF32LE(gyro->data() + 36), 123.45f);
    EXPECT_FLOAT_EQ(ReadF32LE(att->data() + 36), 1.5f);   // roll
    EXPECT_FLOAT_EQ(ReadF32LE(att->data() + 40), -0.2f);  // pitch
    EXPECT_FLOAT_EQ(ReadF32LE(att->data() + 44), -0.12f); // heave
    ASSERT_EQ(m_attitudeTexts.size(), 1u);
    EXPECT_FLOAT_EQ(m_attitudeTexts[0].heading, 123.45f);

    // The view buffer holds the same record.
    uint8_t view[64];
    ASSERT_EQ(g_headingBuf.TakeSingle(view, sizeof view), 44u);
    EXPECT_EQ(Bytes(view, view + 44), *gyro);

    // The text record holds the chunk.
    const Bytes* text = FindRecorded(REC_TEXT);
    ASSERT_TRUE(text);
    const std::string chunk = kTss2 + Mark("COM5", "2026,3,1,12,34,56,500000");
    EXPECT_EQ(text->size(), chunk.size() + 28);
    EXPECT_EQ(std::string(text->begin() + 24, text->end() - 4), chunk);
    EXPECT_EQ(ReadU32LE(text->data() + text->size() - 4), kRecordTrailer);

    // ZDA: the date and time of the sentence, its text to the output.
    Forget();
    AppendAuxReceived(kZda + Mark("COM1"));
    const Sent* sync = FindSent("sync");
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->text, kZda);
    EXPECT_EQ(ReadU16LE(sync->record.data() + 24), 2026);
    EXPECT_EQ(sync->record[26], 3);
    EXPECT_EQ(sync->record[28], 12);
    EXPECT_EQ(ReadU32LE(sync->record.data() + 32), 789000u);
}

// GGA fixes take the mark's date; a fix of the last seconds before midnight
// under a mark just after it belongs to the day before.
TEST_F(DispatchTest, GgaDateAndTheMidnightRule) {
    Configure([](PortPara& p) { p.Gnss.comPort = 3; });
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
        AppendAuxReceived(gga + Mark("COM3", c.mark));
        const Bytes* r = FindRecorded(REC_GNSS);
        ASSERT_TRUE(r) << c.time << " " << c.mark;
        EXPECT_EQ(ReadU16LE(r->data() + 24), c.year) << c.mark;
        EXPECT_EQ((*r)[26], c.month) << c.mark;
        EXPECT_EQ((*r)[27], c.day) << c.mark;
        EXPECT_EQ((*r)[28], std::stoi(std::string(c.time, 2)));
        EXPECT_EQ(ReadU32LE(r->data() + 32), std::string(c.time).ends_with(".50") ? 500000u : 0u);
        EXPECT_NEAR(ReadF64LE(r->data() + 36), 48.1173, 1e-9);
        const Sent* s = FindSent("position");
        ASSERT_TRUE(s);
        EXPECT_EQ(s->text, gga);
    }
}

TEST_F(DispatchTest, PashrAndPhoctHourRule) {
    Configure([](PortPara& p) {
        p.Att.comPort = 1;
        p.Att.protocol = 3;
    });
    AppendAuxReceived(kPashr + Mark("COM1", "2026,3,1,12,59,59,0"));
    const Bytes* same = FindRecorded(REC_ATT);
    ASSERT_TRUE(same);
    EXPECT_EQ((*same)[27], 1);   // the mark's date
    EXPECT_EQ((*same)[28], 12);  // the sentence's time of day
    EXPECT_EQ((*same)[29], 34);
    EXPECT_EQ((*same)[30], 56);

    Forget();
    AppendAuxReceived(kPashr + Mark("COM1", "2026,3,1,13,0,1,250"));
    const Bytes* other = FindRecorded(REC_ATT);
    ASSERT_TRUE(other);
    EXPECT_EQ((*other)[28], 13);  // the whole mark time
    EXPECT_EQ((*other)[29], 0);
    EXPECT_EQ((*other)[30], 1);
    EXPECT_EQ(ReadU32LE(other->data() + 32), 250u);

    // PHOCT with its time marked not valid takes the mark time.
    Forget();
    Configure([](PortPara& p) { p.Att.protocol = 4; });
    AppendAuxReceived("$PHOCT,01,123456.500,F,x,90.5,y,1.5,z,2.5,w,0.25,a,b,c,d,e,f,g,h*00\r\n" +
                      Mark("COM1", "2026,3,1,12,0,7,0"));
    const Bytes* phoct = FindRecorded(REC_ATT);
    ASSERT_TRUE(phoct);
    EXPECT_EQ((*phoct)[29], 0);
    EXPECT_EQ((*phoct)[30], 7);
}

TEST_F(DispatchTest, GgkAsGgaTextForCfgType5) {
    Configure([](PortPara& p) {
        p.Gnss.comPort = 1;
        p.Gnss.protocol = 1;
    });
    m_cfgType = 5;
    AppendAuxReceived(kGgk + Mark("COM1"));
    const Sent* text = FindSent("positionText");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "$GPGGA,123456.50,4807.038,N,01131.000,W,3,08,0.9,EHT-12.5,M,0.000000,M,,*3F\r\n");
    EXPECT_FALSE(FindSent("position"));
    EXPECT_TRUE(FindRecorded(REC_GNSS));

    // A GGA text longer than 255 characters is cut.
    Forget();
    const std::string longHeight = "EHT" + std::string(300, '1');
    AppendAuxReceived("$GPGGK,123456.50,030126,4807.038,N,01131.000,W,3,08,0.9," + longHeight + ",M*00\r\n" + Mark("COM1"));
    text = FindSent("positionText");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text.size(), 255u);
    EXPECT_TRUE(text->text.starts_with("$GPGGA,123456.50,"));

    // Any other target program gets the sentence itself.
    Forget();
    m_cfgType = 4;
    AppendAuxReceived(kGgk + Mark("COM1"));
    ASSERT_TRUE(FindSent("position"));
    EXPECT_EQ(FindSent("position")->text, kGgk);
}

TEST_F(DispatchTest, SoundSpeedBoundsAndFilter) {
    Configure([](PortPara& p) { p.Svs.comPort = 2; });
    const struct {
        const char* speed;
        bool accepted;
    } kCases[] = {{"1299.99", false}, {"1300.0", true}, {"1800.0", true}, {"1800.01", false}, {"1500.0", true}};
    for (const auto& c : kCases) {
        Forget();
        AppendAuxReceived(std::string("$ ") + c.speed + " 12.5\r\n" + Mark("COM2"));
        EXPECT_EQ(g_statusBoard.Item(SE_SVS).GetState(), c.accepted ? 2 : 4) << c.speed;
        EXPECT_EQ(FindRecorded(REC_SOUNDSPEED) != nullptr, c.accepted) << c.speed;
        EXPECT_EQ(m_posts.size(), c.accepted ? 1u : 0u) << c.speed;
    }
    // The filter saw the three accepted speeds only: median of 1300, 1800, 1500.
    float median = 0;
    {
        std::lock_guard<std::mutex> lock(g_svsFilterLock);
        ASSERT_TRUE(g_svsFilter.Read(median));
    }
    EXPECT_EQ(median, 1500.0f);

    // The record carries the speed as received and its temperature; the fixed
    // line's temperature is 20.
    Configure([](PortPara& p) { p.Svs.protocol = 1; });
    Forget();
    AppendAuxReceived(std::string(kSvsFixed) + Mark("COM2"));
    const Bytes* r = FindRecorded(REC_SOUNDSPEED);
    ASSERT_TRUE(r);
    EXPECT_FLOAT_EQ(ReadF32LE(r->data() + 36), 1500.123f);
    EXPECT_FLOAT_EQ(ReadF32LE(r->data() + 40), 20.0f);
}

// Attitude-only and heading-only sentences reach the attitude-text output
// through the time alignment.
TEST_F(DispatchTest, SeparateAttitudeAndHeadingAreAligned) {
    Configure([](PortPara& p) {
        p.Att.comPort = 1;
        p.Gyro.comPort = 2;
    });
    AppendAuxReceived("$HEHDT,10.0,T*00\r\n" + Mark("COM2", "2026,3,1,12,0,0,0") +
                      kTss1 + Mark("COM1", "2026,3,1,12,0,0,500000") +
                      "$HEHDT,20.0,T*00\r\n" + Mark("COM2", "2026,3,1,12,0,1,0"));
    EXPECT_TRUE(m_attitudeTexts.empty());
    AppendAuxReceived(kTss1 + Mark("COM1", "2026,3,1,12,0,1,500000"));
    ASSERT_EQ(m_attitudeTexts.size(), 1u);
    EXPECT_NEAR(m_attitudeTexts[0].heading, 15.0f, 1e-4);
    EXPECT_FLOAT_EQ(m_attitudeTexts[0].roll, -1.23f);
    EXPECT_EQ(m_attitudeTexts[0].time.microseconds, 500000u);
}

// ---- chunking ----

TEST_F(DispatchTest, ChunksAcrossReadsAndTheLimitsOfThePendingText) {
    Configure([](PortPara& p) { p.Gyro.comPort = 1; });
    const std::string first = std::string(kHdt) + Mark("COM1");
    const std::string second = "$HEHDT,200.0,T*00\r\n" + Mark("COM1");

    // A whole chunk and the start of the next: the start waits.
    AppendAuxReceived(first + second.substr(0, 10));
    EXPECT_EQ(m_recorded.size(), 2u);
    EXPECT_EQ(AuxPendingTextLength(), 10u);
    AppendAuxReceived(second.substr(10));
    EXPECT_EQ(m_recorded.size(), 4u);
    EXPECT_EQ(AuxPendingTextLength(), 0u);

    // Zero bytes inside a read are left out.
    Forget();
    std::string withZeros = first;
    withZeros.insert(5, 1, '\0');
    withZeros.insert(withZeros.size() - 3, 2, '\0');
    AppendAuxReceived(withZeros);
    ASSERT_NE(FindRecorded(REC_TEXT), nullptr);
    EXPECT_EQ(FindRecorded(REC_TEXT)->size(), first.size() + 28);

    // Text without "$MARKTIME": kept up to 4800 characters, dropped beyond.
    AppendAuxReceived(std::string(4800, 'x'));
    EXPECT_EQ(AuxPendingTextLength(), 4800u);
    AppendAuxReceived("x");
    EXPECT_EQ(AuxPendingTextLength(), 0u);

    // A "$MARKTIME" without its line feed: 50 characters from it wait,
    // 51 drop everything pending.
    Forget();
    const std::string waiting = "$HEHDT,1.0,T*00\r\n";
    AppendAuxReceived(waiting + std::string("$MARKTIME,COM1,2026,3,1,12,34,56,500000*00").append(50 - 42, ' '));
    EXPECT_EQ(AuxPendingTextLength(), waiting.size() + 50);
    AppendAuxReceived(" ");
    EXPECT_EQ(AuxPendingTextLength(), 0u);
    AppendAuxReceived("\r\n");
    EXPECT_TRUE(m_recorded.empty());
}

TEST_F(DispatchTest, ADroppedChunkLeavesTheNextIntact) {
    Configure([](PortPara& p) { p.Gyro.comPort = 1; });
    AppendAuxReceived(std::string(kHdt) + Mark("COM1", "2014,3,1,12,34,56,0") + kHdt + Mark("COM1"));
    EXPECT_EQ(RecordedTypes(), (std::vector<uint32_t>{REC_TEXT, REC_GYRO}));
    const auto queued = TakeAuxInfoQueue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].input, 1u);
    EXPECT_EQ(queued[0].chunk, std::string(kHdt) + Mark("COM1"));
}

TEST_F(DispatchTest, StatusDialogQueueEmptiesAtAThousand) {
    const std::string chunk = "x\r\n" + Mark("PPSI");
    std::string many;
    for (int i = 0; i < 1000; ++i) many += chunk;
    AppendAuxReceived(many);
    AppendAuxReceived("y\r\n" + Mark("COM11"));
    const auto queued = TakeAuxInfoQueue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].input, 11u);
    EXPECT_EQ(queued[0].chunk, "y\r\n" + Mark("COM11"));
    EXPECT_TRUE(TakeAuxInfoQueue().empty());
}

TEST(AuxInputCode, Table) {
    const struct {
        const char* tag;
        uint32_t code;
    } kCases[] = {{"COM1", 1}, {"COM6", 6}, {"COM10", 10}, {"COM11", 11}, {"PPSI", 200}, {"PPSO", 201},
                  {"COM7", 1000}, {"COM", 1000}, {"com1", 1000}, {"COM1 ", 1000}, {"", 1000}};
    for (const auto& c : kCases) EXPECT_EQ(AuxInputCodeOf(c.tag), c.code) << c.tag;
}

// ---- failures ----

TEST_F(DispatchTest, FailureBoxesAfterTheDispatchOncePerText) {
    Configure([](PortPara& p) { p.Gnss.comPort = 1; });
    m_pushResult = -1;  // the recorder's ring is full
    AppendAuxReceived(std::string(kGga) + Mark("COM1") + kGga + Mark("COM1"));
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"4000存储失败！", "Gnss存储失败！"}));
    EXPECT_EQ(SentNames(), (std::vector<std::string>{"text", "position", "text", "position"}));

    // A chunk too long for the text record.
    Forget();
    m_pushResult = 0;
    const std::string longText = std::string(kGga).insert(0, 4100 - std::string(kGga).size(), ' ');
    const std::string chunk = longText + Mark("COM1");
    AppendAuxReceived(chunk);
    EXPECT_EQ(m_boxes, std::vector<std::string>{"Pack 4000 Err " + std::to_string(chunk.size() + 28) + "!"});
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
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
    for (int round = 0; round < 400; ++round) {
        std::string damaged = stream;
        const int flips = 1 + static_cast<int>(next() % 6);
        for (int k = 0; k < flips; ++k) damaged[next() % damaged.size()] = static_cast<char>(next() % 256);
        damaged.resize(next() % (damaged.size() + 1));
        for (std::size_t at = 0; at < damaged.size();) {
            const std::size_t n = 1 + next() % 64;
            AppendAuxReceived(std::string_view(damaged).substr(at, n));
            at += n;
        }
        EXPECT_LE(AuxPendingTextLength(), 4800u + 64u);
    }
    EXPECT_GT(m_recorded.size(), 400u);  // the undamaged chunks still came through
    for (const Bytes& r : m_recorded) {
        ASSERT_GE(r.size(), kRecordMinBytes);
        EXPECT_EQ(ReadU32LE(r.data() + kPhOffTotalLength), r.size());
        EXPECT_EQ(ReadU32LE(r.data() + r.size() - 4), kRecordTrailer);
    }
}

}  // namespace
