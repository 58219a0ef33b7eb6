// Replay against what the live path writes: a ping processed by the
// algorithm thread's processor (with a small detection library loaded like the
// real ones) and recorded by the real processed recorder is replayed from the
// file; the frame the replay hands to the view matches the live frame with the
// roll the writer added taken out again, and the bathymetry goes out as
// recorded. Processed-ping records whose sub-records or counts do not fit are
// refused without a byte read past them (each sits in a buffer of exactly its
// length), and the sensor, status and side-scan handlers are checked by type.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/app/App.h"
#include "core/app/MainLog.h"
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
#include "core/replay/ReplayControl.h"
#include "core/replay/ReplayRecords.h"
#include "core/replay/ReplayThread.h"
#include "core/runtime/DeviceState.h"
#include "core/sensors/AuxTimeAlign.h"
#include "core/sonar/PingProc.h"
#include "core/status/Packers.h"
#include "core/status/StatusBoard.h"
#include "platform/ByteOrder.h"
#include "platform/DynLib.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessage.h"
#include "shared/AlertConfig.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"
#include "shared/SonarFirstBlock.h"

namespace {

namespace fs = std::filesystem;
using record_test::Bytes;
using platform::ReadF32LE;
using platform::ReadU16LE;
using platform::ReadU32LE;
using platform::WriteU16LE;
using platform::WriteU32LE;

// The water column of the test ping: 16 beams of 20 samples in 24-byte
// sample records (16 row bytes, the trailer behind them).
constexpr uint32_t kWcBeams = 16, kWcSamples = 20, kWcRecordBytes = 24, kWcRowBytes = 16;
// Checks that replaying a recorded processed ping gives the view the same frame the live path
// made, minus the roll, and that malformed multibeam and sensor records are refused. The
// ReplayRoundTrip fixture opens the detection library once, points the global state at a fresh
// temporary directory, and records message boxes, notices and view posts. RecordPings runs
// synthetic first blocks and water columns through CAlgoProcessor while g_procRecorder writes to
// that directory; the tests then read back the one multibeam container and split it with
// SubRecordsOf. ContainerOf and the cut helpers build the malformed containers from those
// sub-records, and ReplayHandlers drives ReplayRecord with each sensor record type, whole and one
// byte short.
constexpr uint32_t kDetLen = 7;
// Written into the first block in hundredths of a degree (2.5 becomes 250); the tests expect the
// writer to store this value as the offset of the recorded angles and the replay to take it out
// again.
constexpr float kRollDeg = 2.5f;
// A default-constructed alert config, used as the "nothing set" value that the status case resets
// to and compares against.
const AlertConfig kNoAlert{};

// Fills a 512-byte first block at the firstblock offsets and a few raw offsets. beams, samples and
// recordBytes must match the WaterColumnOf call for the same ping, because the block's
// water-column size fields are what the processor reads the stream by.
std::array<uint8_t, 512> FirstBlockOf(uint32_t pingNumber, uint32_t beams, uint32_t samples, uint32_t recordBytes) {
    std::array<uint8_t, 512> fb{};
    // Status words the header carries over as they stand.
    for (std::size_t i = 0xD8; i < 0x104; ++i) fb[i] = static_cast<uint8_t>(7 * i + 3);
    WriteU32LE(&fb[firstblock::kBlockBytes], 512);
    WriteU32LE(&fb[firstblock::kModelCode], 10);
    WriteU32LE(&fb[firstblock::kPingNumber], pingNumber);
    WriteU16LE(&fb[firstblock::kPulseWidthUs], 200);
    fb[firstblock::kGain] = 20;
    WriteU32LE(&fb[firstblock::kRangeCm], 5000);
    fb[firstblock::kPower] = 60;
    WriteU32LE(&fb[firstblock::kSoundSpeedX100], 150000);
    platform::WriteF32LE(&fb[firstblock::kSampleRate], 48000.0f);
    fb[0x5D] = 0x03;  // roll stabilised but not applied by the sonar, pitch valid
    // The roll is stored as a signed 16-bit count of hundredths, so 2.5 degrees is written as 250.
    platform::WriteI16LE(&fb[0xD4], static_cast<int16_t>(kRollDeg * 100));
    platform::WriteI16LE(&fb[0xD6], -125);
    WriteU32LE(&fb[firstblock::kPingPeriodUs], 100000);
    WriteU16LE(&fb[firstblock::kYear], 2026);
    fb[firstblock::kMonth] = 12;
    fb[firstblock::kDay] = 15;
    fb[firstblock::kHour] = 16;
    fb[firstblock::kMinute] = 7;
    fb[firstblock::kSecond] = 9;
    WriteU32LE(&fb[firstblock::kMicroseconds], 250000);
    WriteU16LE(&fb[firstblock::kBeamCount], 640);
    fb[firstblock::kDecimWc] = 48;
    WriteU16LE(&fb[0x10E], static_cast<uint16_t>(beams));  // trailer offset
    WriteU16LE(&fb[0x110], static_cast<uint16_t>(beams));  // row bytes
    WriteU16LE(&fb[0x112], static_cast<uint16_t>(beams));
    // The sample record size and sample count written here give the stream length samples x
    // recordBytes, which is 20 x 24 = 480 bytes for the default ping.
    WriteU16LE(&fb[firstblock::kWcSampleBytes], static_cast<uint16_t>(recordBytes));
    WriteU32LE(&fb[firstblock::kWcSampleCount], samples);
    WriteU32LE(&fb[firstblock::kWcPresent], 1);
    return fb;
}

// Sample records: row byte 10 x sample + beam, trailer word 100 + sample,
// gain code 250 on even samples, byte B 7, flag 0x8000 + sample.
Bytes WaterColumnOf(uint32_t beams, uint32_t samples, uint32_t recordBytes) {
    // The size is computed in 64 bits. For the large test that is 70,000 x 264 = 18,480,000 bytes.
    Bytes wc(uint64_t{samples} * recordBytes);
    for (uint32_t i = 0; i < samples; ++i) {
        // For 16 beams the 24-byte record is laid out as: row bytes 0..15, two bytes left at zero,
        // the trailer word at 18, the gain code at 20, byte B at 21 and the flag at 22..23.
        uint8_t* r = &wc[uint64_t{i} * recordBytes];
        // The value wraps modulo 256. For example, sample 25 at beam 10 gives 260, which is stored
        // as 4.
        for (uint32_t b = 0; b < beams; ++b) r[b] = static_cast<uint8_t>(10 * i + b);
        WriteU16LE(r + beams + 2, static_cast<uint16_t>(100 + i));
        r[beams + 4] = i % 2 == 0 ? 250 : 1;
        r[beams + 5] = 7;
        WriteU16LE(r + beams + 6, static_cast<uint16_t>(0x8000 + i));
    }
    return wc;
}

// The sub-records of a container, in order.
std::vector<Bytes> SubRecordsOf(const Bytes& c) {
    std::vector<Bytes> out;
    for (uint32_t at = kMultibeamHeadBytes; at + kRecordMinBytes <= c.size() - kRecordTrailerBytes;) {
        const uint32_t length = ReadU32LE(&c[at + 8]);
        // Rejecting a length below the minimum also stops the walk from looping forever on a zero
        // length.
        if (length < kRecordMinBytes || at + length > c.size()) break;
        out.emplace_back(c.begin() + at, c.begin() + at + length);
        at += length;
    }
    return out;
}

// A container of the given sub-records, framed by the writer's own functions,
// in a buffer of exactly its length.
Bytes ContainerOf(uint32_t presence, const std::vector<Bytes>& subs) {
    // Head, trailer and every sub-record are added up, so the buffer has no slack and any read
    // past a sub-record goes past the allocation.
    uint64_t total = kMultibeamHeadBytes + kRecordTrailerBytes;
    for (const Bytes& s : subs) total += s.size();
    Bytes c(total);
    BeginMultibeamRecord(c.data());
    uint32_t end = kMultibeamHeadBytes;
    for (const Bytes& s : subs) {
        std::copy(s.begin(), s.end(), c.begin() + end);
        end += static_cast<uint32_t>(s.size());
    }
    // The presence bits are passed separately from the sub-records, so a case can set a bit whose
    // sub-record is missing. The returned total must equal the buffer size.
    EXPECT_EQ(FinishMultibeamRecord(c.data(), end, presence), total);
    return c;
}

// The record only points into r and does not own it, so r must stay alive while the record is
// replayed. The type is read from offset 20, the same place as each sub-record's type.
FramedRecord AsRecord(const Bytes& r) {
    FramedRecord rec;
    rec.data = r.data();
    rec.totalLength = static_cast<uint32_t>(r.size());
    rec.recordType = ReadU32LE(&r[20]);
    return rec;
}

// Reads float number i of an array of 4-byte floats, computing the offset in 64 bits.
float F32At(const uint8_t* p, uint32_t i) { return ReadF32LE(p + 4 * uint64_t{i}); }

class ReplayRoundTrip : public ::testing::Test {
protected:
    // The library is opened once for the whole suite and kept in a static, so every test's SetUp
    // can look its entry point up again. A failure here stops the suite.
    static void SetUpTestSuite() {
        ASSERT_TRUE(s_library.Open(TEST_SONDREK_PATH)) << s_library.Error();
    }

    // Each test gets its own mkdtemp directory, so the recorded file and the main log start empty.
    void SetUp() override {
        char tmpl[] = "/tmp/tamsen_replay_trip_XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(tmpl));
        m_dir = tmpl;
        // Slot 0 of the detection table gets the loaded MultiBeamSondrek, and TearDown clears it
        // again.
        g_pfnDetect[0] = s_library.Function<MultiBeamSondrekFn>("MultiBeamSondrek");
        ASSERT_NE(g_pfnDetect[0], nullptr);
        g_devState.SetDeviceModel(MODEL_KX310A);
        g_debugCfg = DebugCfg{};
        g_app.m_bNormalMode = true;
        g_acqParams.Update([](AcqParamBlock& a) { a.workMode = 0; });
        g_workParams.Update([](WorkParams& w) { w.AmSave = 1; });
        // Taking with no buffer empties the frame ring, so a frame left by an earlier test cannot
        // be taken as this one's.
        g_frameBuf.TakeSingle(nullptr, 0);
        // The main log is placed in the temporary directory so that
        // SubRecordsAndCountsThatDoNotFitAreRefused can read it back.
        g_mainLog.SetPath((m_dir / "Tamsen.vpj").string());
        g_mainLog.Open();
        // The box hook answers IDOK at once, so replay code that asks never waits for a user. Both
        // hooks store the text under m_lock because the tests read these vectors.
        platform::InstallMessageBoxService([this](std::string_view text, std::string_view, unsigned) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_boxes.emplace_back(text);
            return platform::IDOK;
        });
        platform::InstallMessageNoticeService([this](std::string_view text, std::string_view, unsigned) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_notices.emplace_back(text);
        });
        platform::RegisterWindowTarget(kViewWnd, [this](unsigned msg, std::uintptr_t, std::intptr_t) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_viewPosts.push_back(msg);
        });
    }

    // The recorder is stopped and the log closed before the directory is removed. The hooks and
    // the detection slot are cleared so no later test calls into this fixture.
    void TearDown() override {
        g_procRecorder.Stop();
        g_procRecorder.SetFreeSpaceQuery({});
        g_replayControl.CloseFile();
        g_dataOutput.ApplyConfig(OutputConfig{});
        g_pfnDetect[0] = nullptr;
        g_workParams.Update([](WorkParams& w) { w.AmSave = 0; });
        platform::UnregisterWindowTarget(kViewWnd);
        platform::InstallMessageBoxService(nullptr);
        platform::InstallMessageNoticeService(nullptr);
        g_mainLog.Close();
        g_mainLog.SetPath("");
        fs::remove_all(m_dir);
    }

    // Processes the pings with the algorithm thread's processor while the
    // processed recorder records; returns the recorded file (recorder stopped).
    // The live frame of the last ping is kept in m_liveFrame.
    fs::path RecordPings(const std::vector<std::array<uint8_t, 512>>& firstBlocks, const Bytes& waterColumn) {
        // Swaps in the record_test free-space query before Start, so the recording does not depend
        // on the disk the test runs on.
        g_procRecorder.SetFreeSpaceQuery(record_test::PlentyOfSpace);
        EXPECT_TRUE(g_procRecorder.Start(m_dir.string(), kProcRecorderRingBytes, ".vrk"));
        EXPECT_EQ(g_procRecorder.BeginRecording(RecorderHeaderInfo{}), kOpenOk);
        CAlgoProcessor processor;
        EXPECT_TRUE(processor.Ready());
        for (const auto& fb : firstBlocks) {
            PingParamHeader h{};
            BuildPingParamHeader(h, fb.data());
            Bytes det(kDetLen);
            for (uint32_t i = 0; i < kDetLen; ++i) det[i] = static_cast<uint8_t>(0xA0 + i);
            const auto wcLen = static_cast<uint32_t>(waterColumn.size());
            // For the default ping the block is kAlgoBlockStreamsOffset + 480 + 7 bytes.
            Bytes block(kAlgoBlockStreamsOffset + wcLen + kDetLen);
            WriteAlgoBlockHead(block.data(), h, fb.data(), wcLen, kDetLen);
            std::copy(waterColumn.begin(), waterColumn.end(), block.begin() + kAlgoBlockStreamsOffset);
            std::copy(det.begin(), det.end(), block.begin() + kAlgoBlockStreamsOffset + wcLen);
            processor.ProcessBlock(block.data(), static_cast<uint32_t>(block.size()));
            // The frame is taken after every ping so frames do not pile up in the ring. Only the
            // last ping's frame is kept.
            m_liveFrame = TakeFrame();
        }
        // The path is read before Stop, while the recorder still holds the file it wrote.
        const fs::path file = g_procRecorder.GetFilePath();
        g_procRecorder.Stop();
        return file;
    }

    // The one recorded container of a file.
    static Bytes OnlyContainer(const fs::path& file) {
        Bytes found;
        for (Bytes& r : record_test::ParseRecordFile(file).records) {
            if (ReadU32LE(&r[20]) != REC_MULTIBEAM) continue;
            EXPECT_TRUE(found.empty()) << "more than one container";
            found = std::move(r);
        }
        return found;
    }

    // The frame waiting for the view (empty when none), through one buffer
    // of the view's size kept for the whole test program.
    static Bytes TakeFrame() {
        static Bytes buffer(kDisplayFrameCapacity);
        const uint32_t n = g_frameBuf.TakeSingle(buffer.data(), kDisplayFrameCapacity);
        return Bytes(buffer.begin(), buffer.begin() + n);
    }

    static platform::DynLib s_library;
    fs::path m_dir;
    Bytes m_liveFrame;
    // Guards the three capture vectors below, which the installed hooks fill.
    std::mutex m_lock;
    std::vector<std::string> m_boxes;
    std::vector<std::string> m_notices;
    std::vector<unsigned> m_viewPosts;
};

platform::DynLib ReplayRoundTrip::s_library;

// Records one ping, compares the stored sub-records with the live frame, then replays the file and
// compares the replayed frame part by part.
TEST_F(ReplayRoundTrip, TheReplayedFrameIsTheLiveFrameWithTheRollTakenOut) {
    const fs::path file =
        RecordPings({FirstBlockOf(7, kWcBeams, kWcSamples, kWcRecordBytes)},
                    WaterColumnOf(kWcBeams, kWcSamples, kWcRecordBytes));
    DisplayFrameView live;
    ASSERT_TRUE(ParseDisplayFrame(m_liveFrame.data(), static_cast<uint32_t>(m_liveFrame.size()), live));
    ASSERT_EQ(live.wcBeams, kWcBeams);
    // The 512 points are the fan of beams 64..575, as the angle check below relies on.
    ASSERT_EQ(live.pointCount, 512u);
    const Bytes container = OnlyContainer(file);
    const std::vector<Bytes> subs = SubRecordsOf(container);
    // SubRecordsOf returns sub-records in file order, so the indexes below depend on the writer's
    // order.
    ASSERT_EQ(subs.size(), 5u);  // water column, bathymetry, first block, ping header, ping info
    const Bytes& wcRecord = subs[0];
    const Bytes& bathymetry = subs[1];
    ASSERT_EQ(ReadU32LE(&wcRecord[20]), REC_WATER_COLUMN);
    ASSERT_EQ(ReadU32LE(&bathymetry[20]), REC_BATHYMETRY);
    // The writer added the roll to the stored angles.
    EXPECT_FLOAT_EQ(ReadF32LE(&bathymetry[96]), kRollDeg);
    EXPECT_FLOAT_EQ(ReadF32LE(&wcRecord[96]), kRollDeg);

    // The bathymetry goes out as recorded.
    output_test::UdpReceiver receiver;
    OutputConfig config;
    config.DataOutSwitch = 1;
    config.Bathymeter.bOn = 1;
    config.Bathymeter.uIp = platform::Ipv4Loopback();
    config.Bathymeter.uPort = receiver.Port();
    g_dataOutput.ApplyConfig(config);

    // Replayed from the file through the accumulator, as the thread reads it.
    ASSERT_TRUE(g_replayControl.OpenFile(file.string()));
    const uint64_t shownBefore = g_replayCounters.framesShown.load();
    CReplayAccumulator acc;
    // Everything after the data-file header is read as one group, so the single container is
    // replayed exactly once, which is what the framesShown +1 check expects.
    acc.ReadGroup(kDataFileHeaderBytes, static_cast<uint32_t>(fs::file_size(file) - kDataFileHeaderBytes));
    EXPECT_EQ(g_replayCounters.framesShown.load(), shownBefore + 1);
    const Bytes replayedFrame = TakeFrame();
    DisplayFrameView r;
    ASSERT_TRUE(ParseDisplayFrame(replayedFrame.data(), static_cast<uint32_t>(replayedFrame.size()), r));
    const std::vector<Bytes> sent = receiver.All();
    ASSERT_EQ(sent.size(), 1u);
    // What goes out is exactly the recorded bathymetry sub-record, with nothing rebuilt in
    // between.
    EXPECT_EQ(sent[0], bathymetry);

    // SR1: the bottom angles, their mid-swath offset (the roll) removed; the
    // fan of beams 64..575 is symmetric, so they are the live angles.
    const float aScale = ReadF32LE(&bathymetry[136]);
    ASSERT_EQ(r.angleCount, live.angleCount);
    // The midpoint of the first and last live angles is the roll for a symmetric fan. For example,
    // live angles from -57.5 to 62.5 have a midpoint of 2.5, and the replayed angles are expected
    // to run from -60 to 60.
    const float liveMid = (F32At(live.angles, 0) + F32At(live.angles, live.angleCount - 1)) / 2;
    for (uint32_t j = 0; j < r.angleCount; ++j)
        EXPECT_NEAR(F32At(r.angles, j), F32At(live.angles, j) - liveMid, 2.5f * aScale) << "angle " << j;
    // SR2: the gates.
    EXPECT_EQ(std::memcmp(r.gates, live.gates, 24), 0);
    // SR3: no curves are recorded.
    EXPECT_EQ(r.curveCount, 0u);
    EXPECT_EQ(r.curves, nullptr);
    // SR4: the water column, its half angles without the roll.
    EXPECT_EQ(r.workMode, live.workMode);
    ASSERT_EQ(r.wcBeams, live.wcBeams);
    ASSERT_EQ(r.wcSamples, live.wcSamples);
    // The water-column angle step, read from offset 152 of its sub-record, gives the tolerance for
    // the half angles in array 0.
    const float wcScale = ReadF32LE(&wcRecord[152]);
    const float wcMid = (F32At(live.wcArrays[0], 0) + F32At(live.wcArrays[0], kWcBeams - 1)) / 2;
    for (uint32_t k = 0; k < kWcBeams; ++k)
        EXPECT_NEAR(F32At(r.wcArrays[0], k), F32At(live.wcArrays[0], k) - wcMid, 2.5f * wcScale) << "beam " << k;
    const uint32_t n = live.wcSamples;
    // The byte size of each water-column array for n samples. For n = 20 these are 320, 40, 20,
    // 20, 40 and 40. Entry 0 is unused because array 0 is compared approximately above.
    const uint64_t arrayBytes[7] = {0, uint64_t{kWcBeams} * n, 2u * n, n, n, 2u * n, 2u * n};
    for (int a = 1; a < 7; ++a)
        EXPECT_EQ(std::memcmp(r.wcArrays[a], live.wcArrays[a], arrayBytes[a]), 0) << "water-column array " << a;
    // SR5: the bottom points, to the resolution of their codes.
    ASSERT_EQ(r.pointCount, live.pointCount);
    const float tScale = ReadF32LE(&bathymetry[132]);
    const float vScale = ReadF32LE(&bathymetry[140]);
    for (uint32_t j = 0; j < r.pointCount; ++j) {
        SCOPED_TRACE(j);
        // The first three point values are coded with the step at offset 132. Slightly more than
        // one step is allowed for rounding.
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(F32At(r.points[a], j), F32At(live.points[a], j), 1.01f * tScale);
        // The extra 1e-30 keeps the tolerance above zero if the stored step is zero.
        EXPECT_NEAR(F32At(r.points[3], j), F32At(live.points[3], j), 1.01f * vScale + 1e-30f);
        // Array 4 is compared as bytes, one per point, and must match exactly.
        EXPECT_EQ(r.points[4][j], live.points[4][j]);
    }
    // SR6: the ping header rebuilt from the first block and the ping-header
    // record is the live one.
    for (std::size_t i = 0; i < kPingParamHeaderSize; ++i)
        EXPECT_EQ(r.pingHeader[i], live.pingHeader[i]) << "ping header byte " << i;
}

// A record that is accepted but whose frame is too large for the view. The replay must report this
// with one notice, not a message box, and show nothing.
TEST_F(ReplayRoundTrip, AFrameOverTheDisplayBufferIsToldNotShown) {
    // 256 beams of 70,000 samples: a record under the replay's limit whose
    // frame is larger than the view's buffer.
    const uint32_t beams = 256, samples = 70000, recordBytes = 264;
    const fs::path file =
        RecordPings({FirstBlockOf(3, beams, samples, recordBytes)}, WaterColumnOf(beams, samples, recordBytes));
    const Bytes container = OnlyContainer(file);
    // The container must still be within the accumulator's record limit; otherwise the test would
    // exercise the size refusal instead of the display-buffer path.
    ASSERT_LE(container.size(), CReplayAccumulator::kMaxRecordBytes);
    m_notices.clear();
    const uint64_t shownBefore = g_replayCounters.framesShown.load();
    // The result is true: the record was carried out even though its frame was not shown.
    EXPECT_TRUE(ReplayMultibeamRecord(AsRecord(container)));
    EXPECT_EQ(g_replayCounters.framesShown.load(), shownBefore);
    EXPECT_TRUE(TakeFrame().empty());
    std::lock_guard<std::mutex> lock(m_lock);
    EXPECT_TRUE(m_boxes.empty());
    ASSERT_EQ(m_notices.size(), 1u);
    // rfind at position 0 checks that the notice begins with the expected text, whatever size
    // figures follow it.
    EXPECT_EQ(m_notices[0].rfind("显示缓冲区不够大 当前大小：", 0), 0u) << m_notices[0];
}

// Every case is built from one recorded ping. Each malformed container sits in a buffer of exactly
// its length, so any read past a field is a read past the allocation.
TEST_F(ReplayRoundTrip, SubRecordsAndCountsThatDoNotFitAreRefused) {
    const fs::path file = RecordPings({FirstBlockOf(11, kWcBeams, kWcSamples, kWcRecordBytes)},
                                      WaterColumnOf(kWcBeams, kWcSamples, kWcRecordBytes));
    const std::vector<Bytes> recorded = SubRecordsOf(OnlyContainer(file));
    ASSERT_EQ(recorded.size(), 5u);
    const Bytes &wc = recorded[0], &bathy = recorded[1], &fb = recorded[2], &ph = recorded[3];
    // The fifth recorded sub-record, ping info, is left out of the rebuilt containers and has no
    // bit here, so "as recorded" is shown without it.
    const uint32_t all = kHasWaterColumn | kHasBathymetry | kHasFirstBlock | kHasPingHeader;
    // Each helper takes its buffer by value and returns the changed copy, so the recorded
    // sub-records stay intact for the next case.
    const auto withU32 = [](Bytes b, uint32_t at, uint32_t v) {
        WriteU32LE(&b[at], v);
        return b;
    };
    const auto withU16 = [](Bytes b, uint32_t at, uint16_t v) {
        WriteU16LE(&b[at], v);
        return b;
    };
    // A sub-record cut to `length` bytes, its length word saying so.
    const auto cut = [&](const Bytes& b, uint32_t length) { return withU32(Bytes(b.begin(), b.begin() + length), 8, length); };
    // The whole container cut after `length` bytes and framed again there.
    const auto cutContainer = [](const Bytes& c, uint32_t length) {
        Bytes out(c.begin(), c.begin() + length);
        WriteU32LE(&out[8], length);
        WriteRecordTrailer(out.data(), length);
        return out;
    };
    // kShown returns true and leaves a frame. kNoBathymetry returns false but does not count as a
    // rejection. kRefused returns false and adds exactly one rejection.
    enum Outcome { kShown, kNoBathymetry, kRefused };
    struct Case {
        const char* name;
        Bytes record;
        Outcome outcome;
    };
    // Later cases reuse full's size, so "cut inside the ping header" removes 100 bytes from the
    // end, inside a ping header that is longer than 200 bytes.
    const Bytes full = ContainerOf(all, {wc, bathy, fb, ph});
    const Case cases[] = {
        {"as recorded", full, kShown},
        {"without its water column", ContainerOf(all & ~kHasWaterColumn, {bathy, fb, ph}), kShown},
        {"without its bathymetry", ContainerOf(all & ~kHasBathymetry, {wc, fb, ph}), kNoBathymetry},
        {"head only", ContainerOf(0, {}), kNoBathymetry},
        {"without its first block", ContainerOf(all & ~kHasFirstBlock, {wc, bathy, ph}), kRefused},
        {"without its ping header", ContainerOf(all & ~kHasPingHeader, {wc, bathy, fb}), kRefused},
        {"a presence bit without its sub-record", ContainerOf(all, {bathy, fb, ph}), kRefused},
        {"sub-records out of order", ContainerOf(all, {bathy, wc, fb, ph}), kRefused},
        {"container cut inside the ping header", cutContainer(full, static_cast<uint32_t>(full.size() - 100)), kRefused},
        {"container cut after the first block", cutContainer(full, static_cast<uint32_t>(full.size() - ph.size())), kRefused},
        {"sub-record length past the container", ContainerOf(all, {withU32(wc, 8, 0x7FFFFFF0u), bathy, fb, ph}), kRefused},
        {"sub-record length below 28", ContainerOf(all, {withU32(wc, 8, 27), bathy, fb, ph}), kRefused},
        {"water column shorter than its head", ContainerOf(all, {cut(wc, 100), bathy, fb, ph}), kRefused},
        {"water-column beams past the sub-record", ContainerOf(all, {withU16(wc, 122, kWcBeams + 1), bathy, fb, ph}), kRefused},
        {"water-column beams 65535", ContainerOf(all, {withU16(wc, 122, 0xFFFF), bathy, fb, ph}), kRefused},
        {"water-column samples past the sub-record", ContainerOf(all, {withU32(wc, 104, kWcSamples + 1), bathy, fb, ph}), kRefused},
        {"water-column samples 2^32 - 1", ContainerOf(all, {withU32(wc, 104, 0xFFFFFFFFu), bathy, fb, ph}), kRefused},
        {"bathymetry shorter than its head", ContainerOf(all, {wc, cut(bathy, 140), fb, ph}), kRefused},
        {"bathymetry count past the sub-record", ContainerOf(all, {wc, withU16(bathy, 122, 513), fb, ph}), kRefused},
        {"bathymetry count 65535", ContainerOf(all, {wc, withU16(bathy, 122, 0xFFFF), fb, ph}), kRefused},
        {"first block short", ContainerOf(all, {wc, bathy, cut(fb, 500), ph}), kRefused},
        {"ping header short", ContainerOf(all, {wc, bathy, fb, cut(ph, 200)}), kRefused},
        {"wrong sub-record type", ContainerOf(all, {wc, withU32(bathy, 20, REC_SIDESCAN), fb, ph}), kRefused},
    };
    // The frame ring is emptied before each case, so the check at the end of the loop sees only
    // that case's frame.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_frameBuf.TakeSingle(nullptr, 0);
        const uint64_t rejectedBefore = g_replayCounters.rejectedRecords.load();
        const uint64_t shownBefore = g_replayCounters.framesShown.load();
        const bool carriedOut = ReplayMultibeamRecord(AsRecord(c.record));
        EXPECT_EQ(carriedOut, c.outcome == kShown);
        EXPECT_EQ(g_replayCounters.rejectedRecords.load() - rejectedBefore, c.outcome == kRefused ? 1u : 0u);
        EXPECT_EQ(g_replayCounters.framesShown.load() - shownBefore, c.outcome == kShown ? 1u : 0u);
        EXPECT_EQ(TakeFrame().empty(), c.outcome != kShown);
    }
    // A container without bathymetry is logged by its ping number.
    g_mainLog.Close();
    const Bytes logBytes = record_test::ReadBytes(m_dir / "Tamsen.vpj");
    const std::string log(logBytes.begin(), logBytes.end());
    // Ping 11 comes from the container without bathymetry. The PingNum:0 line is expected from the
    // head-only container, which carries no first block to take a number from.
    EXPECT_NE(log.find("No Bathymeter result data! PingNum:11"), std::string::npos) << log;
    EXPECT_NE(log.find("No Bathymeter result data! PingNum:0"), std::string::npos) << log;
}

// ---- the sensor, status and side-scan handlers ----

class ReplayHandlers : public ::testing::Test {
protected:
    // Empties the attitude and heading rings and resets the time alignment, so each test sees only
    // its own records.
    void SetUp() override {
        platform::RegisterWindowTarget(kViewWnd, [this](unsigned msg, std::uintptr_t, std::intptr_t) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_viewPosts.push_back(msg);
        });
        g_attBuf.TakeSingle(nullptr, 0);
        g_headingBuf.TakeSingle(nullptr, 0);
        g_auxTimeAlign.Reset();
    }
    void TearDown() override {
        platform::UnregisterWindowTarget(kViewWnd);
        g_dataOutput.ApplyConfig(OutputConfig{});
        g_auxTimeAlign.Reset();
    }
    // Returns a copy taken under the lock, because the window-target hook appends from the posting
    // side.
    std::vector<unsigned> ViewPosts() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_viewPosts;
    }
    std::mutex m_lock;
    std::vector<unsigned> m_viewPosts;
};

// Packs into a buffer of exactly kAttRecordBytes. room is passed by reference to the packer, and 0
// is the success code the test expects.
Bytes AttRecord() {
    AttSample a;
    a.time = {2026, 12, 15, 16, 7, 9, 0, 500000};
    a.roll = 1.5f;
    a.pitch = -0.75f;
    a.heave = 0.25f;
    Bytes r(kAttRecordBytes);
    uint32_t room = kAttRecordBytes;
    EXPECT_EQ(PackAtt(r.data(), room, a), 0);
    return r;
}

Bytes GyroRecord() {
    Bytes r(kGyroRecordBytes);
    uint32_t room = kGyroRecordBytes;
    EXPECT_EQ(PackGyro(r.data(), room, {2026, 12, 15, 16, 7, 9, 0, 400000}, 271.5f), 0);
    return r;
}

// The board is local, so packing it does not touch g_statusBoard. The replay is expected to carry
// these states into the global board.
Bytes StatusRecord(const AlertConfig& alert) {
    CStatusBoard board;
    board.Item(SE_GNSS).SetState(8);  // field value 4 in bits 18-20
    board.Item(SE_ATT).SetState(6);
    Bytes r(kQmvStatusRecordBytes);
    uint32_t room = kQmvStatusRecordBytes;
    EXPECT_EQ(PackQmvStatus(r.data(), room, board, alert), 0);
    return r;
}

// PackSideScan sets record to its own output and room to that output's length, starting from a 1
// MiB allowance. The bytes are copied out right away.
Bytes SideScanRecord() {
    PingParamHeader h{};
    h.pingNumber = 5;
    SideScanItem items[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    SideScanPackInput in;
    in.header = &h;
    in.n = 3;
    in.itemScale = 1.0f;
    in.angleScale = 1.0f;
    in.items = items;
    const uint8_t* record = nullptr;
    uint32_t room = 1u << 20;
    EXPECT_EQ(PackSideScan(record, room, in), 0);
    return Bytes(record, record + room);
}

// The same record cut to `length` bytes and framed again there.
Bytes Shortened(const Bytes& r, uint32_t length) {
    Bytes out(r.begin(), r.begin() + length);
    WriteU32LE(&out[8], length);
    WriteRecordTrailer(out.data(), length);
    return out;
}

// Each record type is replayed one byte short of its minimum and then whole. The short run must
// reach no consumer and count one rejection, and the whole run must reach every consumer.
TEST_F(ReplayHandlers, EachTypeReachesItsConsumersAndAShortRecordNone) {
    output_test::UdpReceiver att, gyro, image;
    OutputConfig config;
    config.DataOutSwitch = 1;
    // Points the attitude, heading and image channels at their own loopback receivers.
    for (auto [channel, receiver] : {std::pair{&config.Att, &att}, {&config.Gyro, &gyro}, {&config.ZorvikImage, &image}}) {
        channel->bOn = 1;
        channel->uIp = platform::Ipv4Loopback();
        channel->uPort = receiver->Port();
    }
    g_dataOutput.ApplyConfig(config);
    AlertConfig alert;
    alert.Gnss = 3;
    alert.Att = 2;
    alert.DepthOn = 1;
    alert.DepthLimit = 4.5f;

    struct Case {
        const char* name;
        Bytes record;
        uint32_t needed;  // the shortest record the handler takes
        std::function<void(bool taken)> check;
    };
    // Takes at most 256 bytes from the ring, which is enough for the attitude and heading records.
    // The ring must hold exactly the record, or be empty when the record was refused.
    const auto sameBytes = [](CBlockRing& buffer, const Bytes& expected, bool taken) {
        Bytes held(256);
        held.resize(buffer.TakeSingle(held.data(), static_cast<uint32_t>(held.size())));
        EXPECT_EQ(held, taken ? expected : Bytes());
    };
    const Bytes attRecord = AttRecord(), gyroRecord = GyroRecord(), status = StatusRecord(alert),
                sideScan = SideScanRecord();
    const Case cases[] = {
        {"attitude", attRecord, kAttRecordBytes,
         [&](bool taken) {
             sameBytes(g_attBuf, attRecord, taken);
             EXPECT_EQ(att.All(), taken ? std::vector<Bytes>{attRecord} : std::vector<Bytes>{});
             EXPECT_EQ(ViewPosts(), taken ? std::vector<unsigned>{WM_ATT_UPDATE} : std::vector<unsigned>{});
         }},
        {"heading", gyroRecord, kGyroRecordBytes,
         [&](bool taken) {
             sameBytes(g_headingBuf, gyroRecord, taken);
             EXPECT_EQ(gyro.All(), taken ? std::vector<Bytes>{gyroRecord} : std::vector<Bytes>{});
             EXPECT_EQ(ViewPosts(), taken ? std::vector<unsigned>{WM_HEADING_UPDATE} : std::vector<unsigned>{});
         }},
        {"status", status, 68 + kRecordTrailerBytes,
         [&](bool taken) {
             const AlertConfig now = g_alertConfig.Get();
             EXPECT_EQ(std::memcmp(&now, taken ? &alert : &kNoAlert, sizeof now), 0);
             EXPECT_EQ(g_statusBoard.Item(SE_GNSS).GetState(), taken ? 8 : 0);
             EXPECT_EQ(g_statusBoard.Item(SE_ATT).GetState(), taken ? 6 : 0);
         }},
        {"side-scan line", sideScan, kRecordMinBytes,
         [&](bool taken) {
             EXPECT_EQ(image.All(), taken ? std::vector<Bytes>{sideScan} : std::vector<Bytes>{});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The short run comes first, so a refused record leaves the receivers, rings and view
        // posts empty before the whole record arrives.
        for (const bool full : {false, true}) {
            SCOPED_TRACE(full ? "whole record" : "one byte short");
            if (c.needed <= kRecordMinBytes && !full) continue;  // nothing shorter is a record
            // The alert config and both board states are reset before every run, so the status
            // check tells a taken record from a refused one.
            g_alertConfig.Set(kNoAlert);
            g_statusBoard.Item(SE_GNSS).SetState(0);
            g_statusBoard.Item(SE_ATT).SetState(0);
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_viewPosts.clear();
            }
            // The short record is one byte below the handler's minimum and framed again at that
            // length.
            const Bytes r = full ? c.record : Shortened(c.record, c.needed - 1);
            const uint64_t rejectedBefore = g_replayCounters.rejectedRecords.load();
            // ReplayRecord picks the handler by the record's type and must return true only for
            // the whole record.
            EXPECT_EQ(ReplayRecord(AsRecord(r)), full);
            EXPECT_EQ(g_replayCounters.rejectedRecords.load() - rejectedBefore, full ? 0u : 1u);
            c.check(full);
        }
    }
}

}  // namespace
