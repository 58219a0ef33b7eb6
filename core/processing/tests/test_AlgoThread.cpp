// The algorithm thread's ping processing with a small detection library
// loaded like the real ones and the real processed recorder writing real
// files: which sub-records a container carries and in what order, their
// bytes, the display frame, the TVG curve, the advice queue and pings whose
// geometry does not fit their streams.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/app/App.h"
#include "core/app/WindowTargets.h"
#include "core/commands/AcqParams.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/output/DataOutput.h"
#include "core/output/tests/OutputTestSockets.h"
#include "core/processing/AlgoThread.h"
#include "core/processing/DisplayFrame.h"
#include "core/processing/PingRecords.h"
#include "core/processing/tests/TestSondrek.h"
#include "core/recorders/Recorder.h"
#include "core/recorders/tests/RecordFileTestSupport.h"
#include "core/runtime/DeviceState.h"
#include "core/sonar/BeamAngles.h"
#include "core/sonar/PingProc.h"
#include "platform/ByteOrder.h"
#include "platform/DynLib.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessage.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"
#include "shared/SonarFirstBlock.h"

namespace {

namespace fs = std::filesystem;
using record_test::Bytes;
using platform::ReadF32LE;
using platform::ReadU16LE;
using platform::ReadU32LE;

// A small ping: 4 water-column beams of 6 samples in 12-byte records (4 row
// bytes, trailer at 4), one sample of system delay, a 7-byte detection stream.
struct PingSpec {
    // Each water-column sample is one record of recordBytes: rowBytes row bytes, then an 8-byte
    // trailer at trailerOffset (4 + 8 = 12 here). detLen 0 or waterColumn false leaves that stream
    // empty.
    uint32_t pingNumber = 1;
    uint32_t wcBeams = 4, wcSamples = 6, recordBytes = 12, rowBytes = 4, trailerOffset = 4;
    int32_t delaySamples = 1;
    bool waterColumn = true;
    uint32_t detLen = 7;
    uint16_t beamCount = 640;
    uint32_t wcLenOverride = 0;  // non-zero: stream length regardless of the records
};

// The header agrees with the spec's geometry, and its fixed values are the ones the golden bytes
// and the frame checks depend on.
PingParamHeader HeaderOf(const PingSpec& p) {
    PingParamHeader h{};
    h.pingNumber = p.pingNumber;
    h.year = 2024;
    h.month = 5;
    h.day = 1;
    h.hour = 10;
    h.minute = 15;
    h.second = 30;
    h.microseconds = 250000;
    h.timeSec = 1714558530.25;
    h.pingRate = 10.0f;
    h.rangeM = 50.0f;
    h.soundSpeed = 1500.0f;
    h.tvgGain = 60;
    h.tvgSpreading = 30.0f;
    h.tvgAbsorption = 40.0f;
    h.sampleRateWc = 1000.0f;
    h.sampleRateSss = 2000.0f;
    h.sampleRateDet = 48000.0f;
    h.delaySec = 0.001f;
    h.delaySamplesWc = p.delaySamples;
    h.delaySamplesSss = 2;
    h.samplesWc = p.wcSamples;
    h.wcBeams = p.wcBeams;
    h.wcRowBytes = p.rowBytes;
    h.wcTrailerOffset = p.trailerOffset;
    h.beamCount = p.beamCount;
    h.beamCountMax = 640;
    h.openArcDeg = 120;
    h.tiltDeg = -3;
    h.depthGateAngle = 45;
    h.lowGateM = 1.5f;
    h.deepGateM = 80.0f;
    h.minRangeGateM = 0.5f;
    h.maxRangeGateM = 50.0f;
    h.extGate1 = 7.0f;
    h.extGate2 = 9.0f;
    h.stabFlags = 0x03;  // roll stabilised (applied here), pitch valid
    h.rollDeg = 2.5f;
    h.pitchDeg = -1.25f;
    h.autoGate = 1;
    std::memcpy(h.modelTag, "KX310A", 6);
    return h;
}

// The water-column records: row bytes 10 x sample + beam, trailer word
// 100 + sample, gain code 250 on even samples, byte B 7, flag 0x8000 + sample.
Bytes WaterColumnOf(const PingSpec& p) {
    // Row byte b of sample i is 10 x i + b, so sample 2, beam 3 holds 23, and a test can tell
    // where each sample landed after the delay shift.
    Bytes wc(uint64_t{p.wcSamples} * p.recordBytes);
    for (uint32_t i = 0; i < p.wcSamples; ++i) {
        uint8_t* r = &wc[uint64_t{i} * p.recordBytes];
        // Capping at recordBytes keeps the rows-longer-than-the-record case (13 > 12) inside its
        // record.
        for (uint32_t b = 0; b < std::min(p.rowBytes, p.recordBytes); ++b) r[b] = static_cast<uint8_t>(10 * i + b);
        // The trailer is written only when all 8 of its bytes fit; trailerOffset 8 needs 16 > 12
        // bytes, so that case has none.
        if (p.trailerOffset + 8 <= p.recordBytes) {
            platform::WriteU16LE(r + p.trailerOffset + 2, static_cast<uint16_t>(100 + i));
            r[p.trailerOffset + 4] = i % 2 == 0 ? 250 : 1;
            r[p.trailerOffset + 5] = 7;
            platform::WriteU16LE(r + p.trailerOffset + 6, static_cast<uint16_t>(0x8000 + i));
        }
    }
    // Shrinks or zero-extends the stream so its length disagrees with wcSamples x recordBytes.
    if (p.wcLenOverride) wc.resize(p.wcLenOverride);
    return wc;
}

class AlgoTest : public ::testing::Test {
protected:
    // The library is opened once for the suite; s_seen reads what it noted of its latest call.
    static void SetUpTestSuite() {
        ASSERT_TRUE(s_library.Open(TEST_SONDREK_PATH)) << s_library.Error();
        s_seen = s_library.Function<TestSondrekLastSeenFn>("TestSondrekLastSeen");
        ASSERT_NE(s_seen, nullptr);
    }

    // Each test gets a fresh directory and a recorder already recording, so Containers can parse a
    // real file.
    void SetUp() override {
        char tmpl[] = "/tmp/tamsen_algo_XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(tmpl));
        m_dir = tmpl;
        g_pfnDetect[0] = s_library.Function<MultiBeamSondrekFn>("MultiBeamSondrek");
        ASSERT_NE(g_pfnDetect[0], nullptr);
        g_devState.SetDeviceModel(MODEL_KX310A);
        g_debugCfg = DebugCfg{};
        g_app.m_bNormalMode = true;
        SetWork(0, true);
        // Leftover advice and a leftover frame from earlier tests are taken away, so counts and
        // TakeFrame see only this test's pings.
        g_autoParaQueue.TakeAll();
        g_frameBuf.TakeSingle(nullptr, 0);
        g_procRecorder.SetFreeSpaceQuery(record_test::PlentyOfSpace);
        ASSERT_TRUE(g_procRecorder.Start(m_dir.string(), kProcRecorderRingBytes, ".vrk"));
        ASSERT_EQ(g_procRecorder.BeginRecording(RecorderHeaderInfo{}), kOpenOk);
        // Both services record their text instead of showing anything; a box is answered IDOK at
        // once so the processing call never blocks.
        platform::InstallMessageBoxService([this](std::string_view text, std::string_view, unsigned) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_boxes.emplace_back(text);
            return platform::IDOK;
        });
        platform::InstallMessageNoticeService([this](std::string_view text, std::string_view, unsigned) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_notices.emplace_back(text);
        });
    }
    // Undoes SetUp in reverse so globals do not leak into the next test.
    void TearDown() override {
        g_procRecorder.Stop();
        g_procRecorder.SetFreeSpaceQuery({});
        g_pfnDetect[0] = nullptr;
        g_debugCfg = DebugCfg{};
        SetWork(0, false);
        platform::InstallMessageBoxService(nullptr);
        platform::InstallMessageNoticeService(nullptr);
        fs::remove_all(m_dir);
    }

    // Mode 1 is imaging, which in these tests means no detection call; fiterRange is set to 250
    // for every ping.
    static void SetWork(uint32_t mode, bool amSave, int32_t autoWorkPara = 0) {
        g_acqParams.Update([mode](AcqParamBlock& a) { a.workMode = mode; });
        g_workParams.Update([&](WorkParams& w) {
            w.AmSave = amSave ? 1 : 0;
            w.autoWorkParaEnable = autoWorkPara;
            w.fiterRange = 250;
        });
    }

    // Builds one algorithm block: the head from WriteAlgoBlockHead, then the water-column stream
    // and the detection stream back to back from kAlgoBlockStreamsOffset. The first block carries
    // the record length and the beam count, and detection byte i is 0xA0 + i, so detLen 7 gives
    // a0..a6.
    void Process(const PingSpec& p, const PingParamHeader* header = nullptr) {
        const PingParamHeader h = header ? *header : HeaderOf(p);
        std::array<uint8_t, 512> fb{};
        platform::WriteU16LE(&fb[firstblock::kWcSampleBytes], static_cast<uint16_t>(p.recordBytes));
        platform::WriteU16LE(&fb[firstblock::kBeamCount], p.beamCount);
        const Bytes wc = p.waterColumn ? WaterColumnOf(p) : Bytes();
        Bytes det(p.detLen);
        for (uint32_t i = 0; i < p.detLen; ++i) det[i] = static_cast<uint8_t>(0xA0 + i);
        Bytes block(kAlgoBlockStreamsOffset + wc.size() + det.size());
        WriteAlgoBlockHead(block.data(), h, fb.data(), static_cast<uint32_t>(wc.size()), p.detLen);
        std::copy(wc.begin(), wc.end(), block.begin() + kAlgoBlockStreamsOffset);
        std::copy(det.begin(), det.end(), block.begin() + kAlgoBlockStreamsOffset + static_cast<std::ptrdiff_t>(wc.size()));
        m_processor.ProcessBlock(block.data(), static_cast<uint32_t>(block.size()));
    }

    // Every container recorded so far (stops the recorder).
    std::vector<Bytes> Containers() {
        const fs::path file = g_procRecorder.GetFilePath();
        g_procRecorder.Stop();
        std::vector<Bytes> out;
        for (Bytes& r : record_test::ParseRecordFile(file).records)
            if (ReadU32LE(&r[20]) == REC_MULTIBEAM) out.push_back(std::move(r));
        return out;
    }

    // Empty when no frame was waiting.
    Bytes TakeFrame() {
        Bytes f(kDisplayFrameCapacity);
        f.resize(g_frameBuf.TakeSingle(f.data(), kDisplayFrameCapacity));
        return f;
    }

    static platform::DynLib s_library;
    static TestSondrekLastSeenFn s_seen;
    fs::path m_dir;
    CAlgoProcessor m_processor;
    std::mutex m_lock;
    std::vector<std::string> m_boxes;    // boxes that wait for an answer
    std::vector<std::string> m_notices;  // notices shown without waiting
};

platform::DynLib AlgoTest::s_library;
TestSondrekLastSeenFn AlgoTest::s_seen = nullptr;

struct SubRecord {
    uint32_t type, length;
    uint16_t sequence;
    const uint8_t* data;
};
// Walks the sub-records from byte 48; the loop stops before the container's own 4-byte trailer,
// and a length below kRecordMinBytes stops it so a bad length cannot loop or step back.
std::vector<SubRecord> SubRecordsOf(const Bytes& c) {
    std::vector<SubRecord> out;
    for (uint32_t at = kMultibeamHeadBytes; at + 4 < c.size();) {
        const PacketHeader h = ReadPacketHeader(&c[at]);
        out.push_back({h.recordType, h.totalLength, h.sequence, &c[at]});
        if (h.totalLength < kRecordMinBytes) break;
        at += h.totalLength;
    }
    return out;
}

// Two lowercase hex digits per byte, most significant nibble first.
std::string Hex(const uint8_t* p, std::size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += {d[p[i] >> 4], d[p[i] & 15]};
    return s;
}

TEST_F(AlgoTest, PresenceTableTypesOrderLengthsAndSequenceNumbers) {
    struct Combo {
        bool wc, imaging, det, amSave, sapred, sa6gd;
    };
    std::vector<Combo> combos;
    // Bit k of bits sets the k-th flag, so the 64 pings cover every combination; ping i uses
    // combination i.
    for (int bits = 0; bits < 64; ++bits)
        combos.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0,
                          (bits & 32) != 0});
    for (std::size_t i = 0; i < combos.size(); ++i) {
        const Combo& c = combos[i];
        SetWork(c.imaging ? 1 : 0, c.amSave);
        g_debugCfg.SAPRED = c.sapred;
        g_debugCfg.SA6GD = c.sa6gd;
        PingSpec p;
        p.pingNumber = static_cast<uint32_t>(i);
        p.waterColumn = c.wc;
        p.detLen = c.det ? 7 : 0;
        Process(p);
    }
    const std::vector<Bytes> containers = Containers();
    ASSERT_EQ(containers.size(), combos.size());
    for (std::size_t i = 0; i < combos.size(); ++i) {
        const Combo& c = combos[i];
        SCOPED_TRACE(::testing::Message() << "wc " << c.wc << " imaging " << c.imaging << " det " << c.det << " AmSave "
                                          << c.amSave << " SAPRED " << c.sapred << " SA6GD " << c.sa6gd);
        // Detection needs a detection stream and mode 0.
        const bool detection = c.det && !c.imaging;
        // Built in this order, each taking the next sequence number.
        struct Built {
            uint32_t type, length;
            bool appended;
            uint32_t bit;
        };
        std::vector<Built> built;
        // Every built record takes a sequence number, but some are appended only under a switch:
        // the water column only with AmSave, raw only with SAPRED, beam series only with SA6GD.
        // Ping info is appended only with detection and has no presence bit.
        if (c.wc) built.push_back({REC_WATER_COLUMN, 244, c.amSave, kHasWaterColumn});
        if (detection) built.push_back({REC_BATHYMETRY, 5780, true, kHasBathymetry});
        built.push_back({REC_PING_FIRST_BLOCK, 540, true, kHasFirstBlock});
        built.push_back({REC_PING_HEADER, 204, true, kHasPingHeader});
        if (detection) {
            built.push_back({REC_PING_RAW, 44, c.sapred, kHasPingRaw});
            built.push_back({REC_BEAM_SERIES, 7720, c.sa6gd, kHasBeamSeries});
        }
        built.push_back({REC_PING_INFO, 128, detection, 0});

        const Bytes& r = containers[i];
        const uint16_t base = ReadU16LE(&r[kPhOffSequence]);
        // Starts with the 48-byte head and the 4-byte trailer. Example: water column with AmSave
        // and no detection gives 52 + 244 + 540 + 204 = 1040 bytes.
        uint32_t presence = 0, length = kMultibeamHeadBytes + 4;
        std::vector<Built> expected;
        std::vector<uint16_t> expectedSeq;
        for (std::size_t k = 0; k < built.size(); ++k) {
            if (!built[k].appended) continue;
            expected.push_back(built[k]);
            // Numbers follow the built order, not the appended one, so a skipped record leaves a
            // gap; with the water column built but not appended, the first block gets base + 2.
            expectedSeq.push_back(static_cast<uint16_t>(base + 1 + k));
            presence |= built[k].bit;
            length += built[k].length;
        }
        EXPECT_EQ(ReadU32LE(&r[24]), presence);
        EXPECT_EQ(r.size(), length);
        // Bytes 28..47 of the head must all be zero.
        EXPECT_EQ(Hex(&r[28], 20), std::string(40, '0'));
        const std::vector<SubRecord> subs = SubRecordsOf(r);
        ASSERT_EQ(subs.size(), expected.size());
        for (std::size_t k = 0; k < subs.size(); ++k) {
            EXPECT_EQ(subs[k].type, expected[k].type) << k;
            EXPECT_EQ(subs[k].length, expected[k].length) << k;
            EXPECT_EQ(subs[k].sequence, expectedSeq[k]) << k;
            EXPECT_EQ(ReadU32LE(subs[k].data + subs[k].length - 4), kRecordTrailer);
        }
    }
}

TEST_F(AlgoTest, GoldenBytesOfTheWaterColumnAndPingHeaderRecords) {
    g_debugCfg.DTVGON = 1;
    Process(PingSpec{});
    const std::vector<Bytes> containers = Containers();
    ASSERT_EQ(containers.size(), 1u);
    const std::vector<SubRecord> subs = SubRecordsOf(containers[0]);
    ASSERT_GE(subs.size(), 4u);
    ASSERT_EQ(subs[0].type, REC_WATER_COLUMN);
    ASSERT_EQ(subs[3].type, REC_PING_HEADER);
    Bytes wc(subs[0].data, subs[0].data + subs[0].length);
    Bytes ph(subs[3].data, subs[3].data + subs[3].length);
    // The sequence counter belongs to the whole process, so its value depends on the tests that
    // ran before.
    wc[14] = wc[15] = ph[14] = ph[15] = 0;  // the process's sequence counter
    // Checked field by field against the layout: ping 1 of 2024-05-01
    // 10:15:30.25, period 0.1 s, range 50, gain 60, spreading 30, absorption
    // 40, 1500 m/s, roll 2.5 applied (flags 3 -> 2), pitch -1.25, 4 beams of
    // 6 samples shifted by one sample of delay (last row zero, flag 1), TVG of
    // the samples with gain code 250: 94 and 121.
    EXPECT_EQ(Hex(wc.data(), wc.size()),
              "52564e0018000201f40000000000000001000100d40700004b58333130410000000000000000000001000000e8070501"
              "0a0f1e0090d00300cdcccc3d0000484200000000000000000000000000000000000070420000f041000020420080bb44"
              "0000204000007a44060000000000803f0000803f0000a0bf02000400000040c00000f042000000000000000000000000"
              "0000000000010000e002b83902801f81598276830a0b0c0d141516171e1f202128292a2b323334350000000065006600"
              "670068006900000001fa01fa01000000070707070700000001800280038004800580010000005e000000790000000000"
              "77eeee77");
    EXPECT_EQ(Hex(ph.data(), ph.size()),
              "52564e0018000201cc0000000000000001000100e90300000100000000009090858cd941000000000000000000000000"
              "00000000000000000000000000000000000000000000000000000000000020414b583331304100000000000000000000"
              "0000000000000000000000000000000000000000000000000000000000000000fdffffff2d0000000000000080020000"
              "010000000000c03f0000a0420000003f000048420000e0400000104100007a44010000000000fa440200000000000000"
              "00803b476f12833a77eeee77");
}

// The fan angles the thread uses for a header (model 10).
std::array<float, 640> FanOf(const PingParamHeader& h) {
    std::array<float, 640> a{};
    FillBeamAngles_KX310A(h, a.data(), 640);
    return a;
}

float F32At(const uint8_t* p, uint32_t i) { return ReadF32LE(p + 4 * uint64_t{i}); }

TEST_F(AlgoTest, DetectionResultsReachTheFrameTheBathymetryAndTheAdvice) {
    // The bathymetry channel sends the record as stored to a loopback receiver.
    output_test::UdpReceiver receiver;
    OutputConfig config;
    config.DataOutSwitch = 1;
    config.Bathymeter.bOn = 1;
    config.Bathymeter.uIp = platform::Ipv4Loopback();
    config.Bathymeter.uPort = receiver.Port();
    g_dataOutput.ApplyConfig(config);
    SetWork(0, true, 1);
    const uint32_t callsBefore = s_seen()->calls;
    const PingSpec p;
    Process(p);
    const TestSondrekSeen seen = *s_seen();
    EXPECT_EQ(seen.calls, callsBefore + 1);
    EXPECT_EQ(seen.beamCount, 640u);
    // The library sees the beams of the frame window: 512 beams, beam 64 onward, in the angle loop
    // further down.
    EXPECT_EQ(seen.packetWords, 3u);
    EXPECT_EQ(seen.filterRange, 2);
    EXPECT_EQ(seen.autoAdjust, 1);
    EXPECT_EQ(seen.ampBytes, 72u);
    // Byte 7 of the padded packet is the zero pad after detLen 7, and the host must leave every
    // byte up to 1200 zero except the one counted.
    EXPECT_EQ(seen.packetPadNonZero, 1u);  // the stream's odd last byte; zeros up to 1200 bytes
    EXPECT_EQ(seen.staleOutputBytes, 0u);
    EXPECT_EQ(seen.outputBeamCount, 512u);
    EXPECT_EQ(seen.curveLength, 512u);
    EXPECT_EQ(Hex(seen.packetHead, 8), "a0a1a2a3a4a5a600");  // detLen 7, then zeros
    EXPECT_GT(seen.gateStart100, 0.001f);

    const Bytes frame = TakeFrame();
    DisplayFrameView v;
    ASSERT_TRUE(ParseDisplayFrame(frame.data(), static_cast<uint32_t>(frame.size()), v));
    const PingParamHeader h = HeaderOf(p);
    const std::array<float, 640> fan = FanOf(h);
    ASSERT_EQ(v.angleCount, 512u);
    for (uint32_t j = 0; j < 512; j += 37) EXPECT_EQ(F32At(v.angles, j), fan[64 + j]);
    ASSERT_EQ(v.colourCount, 20u);
    ASSERT_EQ(v.curveCount, 20u);
    ASSERT_EQ(v.curvePoints, 512u);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(ReadU32LE(v.colours + 4 * i), 0x10 + i);
    // Curve row 3, point 10 is beam 64 + 10 = 74, also shifted by 0.001.
    EXPECT_FLOAT_EQ(F32At(v.curves, 3 * 512 + 10), TestSondrekCurve(3, 74) - 0.001f);
    ASSERT_EQ(v.pointCount, 512u);
    for (uint32_t j = 0; j < 512; ++j) {
        const uint32_t b = 64 + j;
        const float t = TestSondrekBeamTime(b);
        SCOPED_TRACE(b);
        // Frame times are the library's times less delaySec (0.001 s); a beam with no seabed time
        // stays 0 and gets kind 0.
        EXPECT_EQ(F32At(v.points[0], j), t > 0.001f ? t - 0.001f : 0.0f);
        EXPECT_EQ(F32At(v.points[1], j), TestSondrekGateStart(b) - 0.001f);
        EXPECT_EQ(F32At(v.points[2], j), 0.05f - 0.001f);
        EXPECT_EQ(ReadU32LE(v.points[3] + 4 * j), b);
        EXPECT_EQ(v.points[4][j], t == 0.0f ? 0 : 1 + b % 3);
    }
    EXPECT_EQ(v.wcBeams, 4u);
    EXPECT_EQ(v.wcSamples, 6u);
    // The frame carries the first 400 bytes of the ping header as given.
    EXPECT_EQ(std::memcmp(v.pingHeader, &h, 400), 0);

    const std::vector<Bytes> bathymetry = receiver.All();
    // The output is reset right after the packets are collected, so later tests send nothing.
    g_dataOutput.ApplyConfig(OutputConfig{});
    ASSERT_EQ(bathymetry.size(), 1u);
    EXPECT_EQ(ReadU32LE(&bathymetry[0][20]), REC_BATHYMETRY);
    EXPECT_EQ(bathymetry[0].size(), 5780u);

    // The advice the library wrote, then, with the advice off, zeros: the
    // host clears both records before every ping.
    std::vector<AutoParaAdvice> advice = g_autoParaQueue.TakeAll();
    ASSERT_EQ(advice.size(), 1u);
    for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(advice[0].bytes[i], i + 1);
    SetWork(0, true, 0);
    Process(p);
    EXPECT_EQ(s_seen()->staleOutputBytes, 0u);
    advice = g_autoParaQueue.TakeAll();
    ASSERT_EQ(advice.size(), 1u);
    EXPECT_EQ(advice[0].bytes, AutoParaAdvice{}.bytes);
}

// The imaging ping must not reach the library; the next two pings run with no library entry at
// all.
TEST_F(AlgoTest, ImagingModeAndAMissingLibraryGoWithoutDetection) {
    const uint32_t callsBefore = s_seen()->calls;
    SetWork(1, true);
    Process(PingSpec{});
    EXPECT_EQ(s_seen()->calls, callsBefore);
    g_pfnDetect[0] = nullptr;
    SetWork(0, true);
    Process(PingSpec{});
    Process(PingSpec{});
    // Only one frame is taken because TakeSingle returns one frame however many pings ran; it has
    // water-column rows but no curves or points.
    for (const Bytes& frameBytes : {TakeFrame()}) {
        DisplayFrameView v;
        ASSERT_TRUE(ParseDisplayFrame(frameBytes.data(), static_cast<uint32_t>(frameBytes.size()), v));
        EXPECT_EQ(v.curves, nullptr);
        EXPECT_EQ(v.pointCount, 0u);
        EXPECT_NE(v.wcArrays[1], nullptr);
    }
    // No container has a bathymetry bit, because none of the three pings ran detection.
    for (const Bytes& c : Containers()) EXPECT_EQ(ReadU32LE(&c[24]), kHasWaterColumn | kHasFirstBlock | kHasPingHeader);
}

TEST_F(AlgoTest, AFullAdviceQueueIsEmptiedBeforeTheNextAdvice) {
    // 600 waiting advice records must be gone after one ping, leaving only that ping's advice.
    for (int i = 0; i < 600; ++i) g_autoParaQueue.Append(AutoParaAdvice{});
    Process(PingSpec{});
    EXPECT_EQ(g_autoParaQueue.Size(), 1u);
}

TEST_F(AlgoTest, TvgCurveByGainTimeBaseAndSwitch) {
    struct Case {
        const char* name;
        bool on;
        uint16_t gain;
        uint32_t startUs;
        // The one-sample delay moves sample k's TVG to place k - 1; odd samples carry gain code 1,
        // so sample 3 stays 0 in every case.
        uint16_t sample2, sample3, sample4;  // tvg of samples 2..4, stored one place earlier
    };
    const Case cases[] = {
        {"off", false, 60, 0, 0, 0, 0},
        {"gain 60", true, 60, 0, 94, 0, 121},        // sample 3 has another gain code
        {"250 or below gives 0", true, 40, 0, 0, 0, 21},
        {"limited to 750", true, 200, 0, 500, 0, 500},
        {"time base at sample 2", true, 60, 2000, 0, 0, 94},
        {"time base after the samples", true, 60, 9000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_debugCfg.DTVGON = c.on;
        const PingSpec p;
        PingParamHeader h = HeaderOf(p);
        h.tvgGain = c.gain;
        h.tvgStartUs = c.startUs;
        Process(p, &h);
        const Bytes frame = TakeFrame();
        DisplayFrameView v;
        ASSERT_TRUE(ParseDisplayFrame(frame.data(), static_cast<uint32_t>(frame.size()), v));
        const uint8_t* tvg = v.wcArrays[6];
        ASSERT_NE(tvg, nullptr);
        EXPECT_EQ(ReadU16LE(tvg + 2), c.sample2);
        EXPECT_EQ(ReadU16LE(tvg + 4), c.sample3);
        EXPECT_EQ(ReadU16LE(tvg + 6), c.sample4);
        // Place 5, the last, has no sample after the shift and must read 0.
        EXPECT_EQ(ReadU16LE(tvg + 10), 0);  // the tail freed by the shift
    }
}

TEST_F(AlgoTest, GeometryThatDoesNotFitItsStreamsIsHandledSafely) {
    struct Case {
        const char* name;
        PingSpec spec;
        bool waterColumnKept;
    };
    std::vector<Case> cases;
    const auto with = [](auto edit) {
        PingSpec p;
        edit(p);
        return p;
    };
    // 300 beams with 300-byte rows: a geometry this thread refuses; the rest of the ping is still
    // recorded.
    cases.push_back({"300 beams", with([](PingSpec& p) { p.wcBeams = 300; p.rowBytes = 300; p.recordBytes = 308; p.trailerOffset = 300; }), false});
    cases.push_back({"no beams", with([](PingSpec& p) { p.wcBeams = 0; }), false});
    cases.push_back({"more beams than row bytes", with([](PingSpec& p) { p.wcBeams = 8; }), false});
    cases.push_back({"trailer beyond the record", with([](PingSpec& p) { p.trailerOffset = 8; }), false});
    cases.push_back({"rows longer than the record", with([](PingSpec& p) { p.rowBytes = 13; }), false});
    cases.push_back({"stream shorter than its records", with([](PingSpec& p) { p.wcLenOverride = 50; }), false});
    // The header claims 2,000,000 samples while the stream has only 72 bytes.
    cases.push_back({"2,000,000 samples", with([](PingSpec& p) { p.wcLenOverride = 72; }), false});
    cases.push_back({"1000 beams in the first block", with([](PingSpec& p) { p.beamCount = 1000; }), true});
    cases.push_back({"delay beyond the samples", with([](PingSpec& p) { p.delaySamples = 100; }), true});
    cases.push_back({"negative delay", with([](PingSpec& p) { p.delaySamples = -5; }), true});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Case& c = cases[i];
        SCOPED_TRACE(c.name);
        c.spec.pingNumber = static_cast<uint32_t>(i);
        PingParamHeader h = HeaderOf(c.spec);
        if (std::string(c.name) == "2,000,000 samples") h.samplesWc = 2000000;
        const uint64_t droppedBefore = g_algoCounters.waterColumnDropped.load();
        Process(c.spec, &h);
        // Each case with a refused water column adds exactly one to waterColumnDropped, and its
        // frame is not built.
        EXPECT_EQ(g_algoCounters.waterColumnDropped.load() - droppedBefore, c.waterColumnKept ? 0u : 1u);
        const Bytes frame = TakeFrame();
        EXPECT_EQ(frame.empty(), !c.waterColumnKept);
        // A first-block beam count of 1000 still reaches the library as 640.
        if (std::string(c.name) == "1000 beams in the first block") EXPECT_EQ(s_seen()->beamCount, 640u);
        if (!frame.empty()) {
            DisplayFrameView v;
            ASSERT_TRUE(ParseDisplayFrame(frame.data(), static_cast<uint32_t>(frame.size()), v));
            const uint8_t* rows = v.wcArrays[1];
            const uint8_t* flags = v.wcArrays[5];
            // A delay of 6 or more shifts every sample out: all 4 x 6 = 24 row bytes become 0 and
            // each flag becomes 1.
            if (c.spec.delaySamples >= 6) {
                for (uint32_t k = 0; k < 24; ++k) EXPECT_EQ(rows[k], 0);
                for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(ReadU16LE(flags + 2 * k), 1);
            }
            // A negative delay leaves sample 1 in place 1: row byte 4 is sample 1, beam 0, which
            // is 10.
            if (c.spec.delaySamples < 0) EXPECT_EQ(rows[4], 10);  // sample 1 in place 1
        }
    }
    // Every ping is recorded; the first block, the header and the bathymetry are present in each,
    // whatever happened to the water column.
    const std::vector<Bytes> containers = Containers();
    ASSERT_EQ(containers.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const uint32_t presence = ReadU32LE(&containers[i][24]);
        EXPECT_EQ((presence & kHasWaterColumn) != 0, cases[i].waterColumnKept) << cases[i].name;
        EXPECT_EQ(presence & (kHasFirstBlock | kHasPingHeader | kHasBathymetry),
                  kHasFirstBlock | kHasPingHeader | kHasBathymetry)
            << cases[i].name;
    }
}

TEST_F(AlgoTest, AFrameOverTheDisplayBufferIsNotBuiltButThePingIsRecorded) {
    PingSpec p;
    p.wcBeams = 256;
    p.rowBytes = 256;
    p.recordBytes = 264;
    p.trailerOffset = 256;
    // 256 x 70000 = 17,920,000 row bytes, above 16,777,216.
    p.wcSamples = 70000;  // 256 x 70000 bytes of rows: more than 16 MB
    const uint64_t before = g_algoCounters.framesTooLarge.load();
    Process(p);
    EXPECT_EQ(g_algoCounters.framesTooLarge.load() - before, 1u);
    EXPECT_TRUE(TakeFrame().empty());
    {
        std::lock_guard<std::mutex> lock(m_lock);
        EXPECT_TRUE(m_boxes.empty());  // the thread must keep reading its ring
        ASSERT_EQ(m_notices.size(), 1u);
        // A notice, not a box: the thread does not wait for an answer while its ring fills.
        EXPECT_EQ(m_notices[0].rfind("显示缓冲区不够大 当前大小：", 0), 0u);
    }
    const std::vector<Bytes> containers = Containers();
    ASSERT_EQ(containers.size(), 1u);
    // The recorded water column keeps its full size even though no frame was built.
    EXPECT_EQ(SubRecordsOf(containers[0])[0].length, WaterColumnRecordBytes(256, 70000));
}

TEST(DisplayFrame, TheDefaultFrameHasItsFixedOffsetsAndIsAnnouncedToTheView) {
    std::vector<std::pair<unsigned, std::uintptr_t>> posted;
    std::mutex lock;
    platform::RegisterWindowTarget(kViewWnd, [&](unsigned msg, std::uintptr_t w, std::intptr_t) {
        std::lock_guard<std::mutex> g(lock);
        posted.emplace_back(msg, w);
    });
    InitDisplayFrame();
    platform::UnregisterWindowTarget(kViewWnd);
    const DisplayFrameView& v = g_viewWorkFrame.view;
    EXPECT_EQ(v.totalLength, 1734312u);
    // 2120 + 28 + 41040 = 43188 and 43188 + 68 + 1690624 = 1733880, so each of these offsets lies
    // just past the data length read at the previous one plus 28 or 68 bytes.
    const uint32_t offsets[6] = {28, 2092, 2120, 43188, 1733880, 1733912};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(v.offsets[k], offsets[k]) << k;
    const uint8_t* f = g_viewWorkFrame.buffer.Data();
    EXPECT_EQ(ReadU32LE(f + 2120 + 24), 41040u);      // SR3 data length
    EXPECT_EQ(ReadU32LE(f + 43188 + 64), 1690624u);   // SR4 data length
    EXPECT_EQ(v.wcBeams, 256u);
    EXPECT_EQ(v.wcSamples, 6400u);
    EXPECT_EQ(v.pointCount, 0u);
    EXPECT_EQ(v.points[0], nullptr);
    EXPECT_EQ(F32At(v.angles, 0), EquidistantBeamTable(4)[64]);
    // The view gets exactly two messages, refresh then adjust, in that order.
    EXPECT_EQ(posted, (std::vector<std::pair<unsigned, std::uintptr_t>>{{WM_VIEW_REFRESH, 1}, {WM_VIEW_ADJUST, 3}}));
}

}  // namespace
