// The side-scan thread's ping processing with a small side-scan library
// loaded like the real one and the real processed recorder: unpacking with
// the system delay, the sample count bounded by stream and library, angle
// codes from the index bytes, recording by the image-saving switch.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/output/DataOutput.h"
#include "core/output/tests/OutputTestSockets.h"
#include "core/processing/SideScanThread.h"
#include "core/app/App.h"
#include "core/recorders/Recorder.h"
#include "core/recorders/tests/RecordFileTestSupport.h"
#include "core/runtime/DeviceState.h"
#include "core/sonar/BeamAngles.h"
#include "core/sonar/PingProc.h"
#include "core/status/StatusBoard.h"
#include "platform/ByteOrder.h"
#include "platform/DynLib.h"
#include "platform/FloatConv.h"
#include "shared/RecordType.h"

namespace {

namespace fs = std::filesystem;
using record_test::Bytes;
using platform::ReadI16LE;
using platform::ReadU16LE;
using platform::ReadU32LE;

class SideScanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(s_library.Open(TEST_FLANKORA_PATH)) << s_library.Error(); }

    void SetUp() override {
        char tmpl[] = "/tmp/tamsen_sss_XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(tmpl));
        m_dir = tmpl;
        g_pfnSideScan = s_library.Function<FlankoraProc>("Flankora");
        ASSERT_NE(g_pfnSideScan, nullptr);
        g_app.m_bNormalMode = true;
        SetImageSave(true);
        // The image channel sends each record as stored to the output
        // server's client (the largest record is more than a datagram holds).
        OutputConfig config;
        config.DataOutSwitch = 1;
        config.ZorvikImage.bOn = 1;
        config.ZorvikImage.uPort = output_test::FreeLoopbackPort();
        config.ZorvikImage.eNetProtocol = 1;
        g_dataOutput.ApplyConfig(config);
        m_client = std::make_unique<output_test::TcpClient>(config.ZorvikImage.uPort);
        ASSERT_TRUE(output_test::WaitInstalled(g_dataOutput, *m_client));
        m_stream = std::make_unique<output_test::RecordStream>(*m_client);
        g_procRecorder.SetFreeSpaceQuery(record_test::PlentyOfSpace);
        ASSERT_TRUE(g_procRecorder.Start(m_dir.string(), kProcRecorderRingBytes, ".vrk"));
        ASSERT_EQ(g_procRecorder.BeginRecording(RecorderHeaderInfo{}), kOpenOk);
    }
    void TearDown() override {
        g_procRecorder.Stop();
        g_procRecorder.SetFreeSpaceQuery({});
        g_dataOutput.ApplyConfig(OutputConfig{});
        g_pfnSideScan = nullptr;
        SetImageSave(false);
        fs::remove_all(m_dir);
    }
    static void SetImageSave(bool on) { g_workParams.Update([on](WorkParams& w) { w.ZorvikImage = on ? 1 : 0; }); }

    // A ping of `samples` side-scan records (`streamSamples` of them in the
    // stream): port 100 + i, starboard 200 + i, shift 1, port index i % 256,
    // starboard index (i + 1) % 256.
    void Process(uint32_t samples, int32_t delay, uint32_t streamSamples) {
        PingParamHeader h{};
        h.pingNumber = 5;
        h.samplesSss = samples;
        h.delaySamplesSss = delay;
        h.beamCountMax = 640;
        std::array<uint8_t, 512> fb{};
        Bytes block(kImageBlockStreamOffset + 8 * uint64_t{streamSamples});
        for (uint32_t i = 0; i < streamSamples; ++i) {
            uint8_t* r = &block[kImageBlockStreamOffset + 8 * uint64_t{i}];
            platform::WriteU16LE(r, static_cast<uint16_t>(100 + i));
            platform::WriteU16LE(r + 2, static_cast<uint16_t>(200 + i));
            r[4] = 1;
            r[6] = static_cast<uint8_t>(i % 256);
            r[7] = static_cast<uint8_t>((i + 1) % 256);
        }
        WriteImageBlockHead(block.data(), h, fb.data(), 8 * streamSamples);
        m_processor.ProcessBlock(block.data(), static_cast<uint32_t>(block.size()));
        FillBeamAngles_KX310A(h, m_angles.data(), 640);
    }

    std::vector<Bytes> Recorded() {
        const fs::path file = g_procRecorder.GetFilePath();
        g_procRecorder.Stop();
        return record_test::ParseRecordFile(file).records;
    }
    // The record of the last ping; recording goes on into a new file.
    Bytes LastRecorded() {
        const fs::path file = g_procRecorder.GetFilePath();
        g_procRecorder.EndRecording();
        const std::vector<Bytes> records = record_test::ParseRecordFile(file).records;
        fs::remove(file);
        EXPECT_EQ(g_procRecorder.BeginRecording(RecorderHeaderInfo{}), kOpenOk);
        return records.empty() ? Bytes() : records.back();
    }

    static int16_t Code(float deg) { return platform::X86FloatToInt16(deg * 0.0174532925199433 / 9.5876726845745e-05); }

    static platform::DynLib s_library;
    fs::path m_dir;
    CSideScanProcessor m_processor;
    // What the image channel sent since the last call.
    std::vector<Bytes> Sent() { return m_stream->Records(); }
    std::unique_ptr<output_test::TcpClient> m_client;
    std::unique_ptr<output_test::RecordStream> m_stream;
    std::array<float, 640> m_angles{};
};

platform::DynLib SideScanTest::s_library;

TEST_F(SideScanTest, ItemsCarryTheSamplesAfterTheDelayAndTheAngleCodesOfTheirBeams) {
    Process(10, 2, 10);
    const std::vector<Bytes> recs = Recorded();
    ASSERT_EQ(recs.size(), 1u);
    const Bytes& r = recs[0];
    EXPECT_EQ(ReadU32LE(&r[20]), REC_SIDESCAN);
    ASSERT_EQ(r.size(), 148u + 8 * 10);
    for (uint32_t j = 0; j < 10; ++j) {
        SCOPED_TRACE(j);
        const uint8_t* item = &r[144 + 8 * j];
        if (j < 8) {
            const uint32_t i = j + 2;  // two samples of delay
            EXPECT_EQ(ReadU16LE(item), 100 + i + 1);
            EXPECT_EQ(ReadI16LE(item + 2), Code(m_angles[i % 256]));
            EXPECT_EQ(ReadU16LE(item + 4), 200 + i);
            EXPECT_EQ(ReadI16LE(item + 6), Code(m_angles[384 + (i + 1) % 256]));
        } else {
            // The freed tail: zero samples, index 0: the angles of beams 0 and 384.
            EXPECT_EQ(ReadU16LE(item), 0);
            EXPECT_EQ(ReadI16LE(item + 2), Code(m_angles[0]));
            EXPECT_EQ(ReadI16LE(item + 6), Code(m_angles[384]));
        }
    }
    EXPECT_EQ(g_statusBoard.Item(SE_IMAGE_SAVE).GetState(), 2);
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], r);
}

TEST_F(SideScanTest, SampleCountBoundedByTheStreamAndTheLibrary) {
    const auto lastCount = s_library.Function<uint32_t (*)()>("TestFlankoraLastCount");
    struct Case {
        uint32_t samples, stream;
        int32_t delay;
        uint32_t expected;
    };
    for (const Case c : {Case{1000, 10, 0, 10}, Case{100000, 100000, 0, kSideScanMaxSamples}, Case{10, 10, 10, 10},
                         Case{10, 10, 50, 10}, Case{10, 10, -3, 10}}) {
        SCOPED_TRACE(::testing::Message() << c.samples << " samples, " << c.stream << " in the stream, delay " << c.delay);
        Process(c.samples, c.delay, c.stream);
        EXPECT_EQ(lastCount(), c.expected);
        const std::vector<Bytes> sent = Sent();
        const uint32_t bytes = 148u + 8 * c.expected;
        // The image channel's buffer holds 64 KiB: a longer record is only recorded.
        if (bytes < 65536) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].size(), bytes);
            if (c.delay >= static_cast<int32_t>(c.samples)) EXPECT_EQ(ReadU16LE(&sent[0][144]), 0);
            if (c.delay < 0) EXPECT_EQ(ReadU16LE(&sent[0][144]), 101);  // a negative delay drops no sample
        } else {
            EXPECT_TRUE(sent.empty());
        }
        EXPECT_EQ(LastRecorded().size(), bytes);
    }
}

TEST_F(SideScanTest, WithImageSavingOffTheRecordIsSentButNotRecorded) {
    SetImageSave(false);
    Process(10, 0, 10);
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_EQ(g_statusBoard.Item(SE_IMAGE_SAVE).GetState(), 3);
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(SideScanTest, WithoutTheLibraryNothingIsBuilt) {
    g_pfnSideScan = nullptr;
    Process(10, 0, 10);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Recorded().empty());
}

}  // namespace
