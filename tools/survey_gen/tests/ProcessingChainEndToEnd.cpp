// Generated pings of a sloped seabed sent on a simulated sonar data connection
// over loopback go through the receive thread, ping processing and the
// algorithm thread with the real detection library: the depths in the display
// frame, in the recorded REC_MULTIBEAM containers' REC_BATHYMETRY and in the
// REC_BATHYMETRY the network output sends lie within tolerance of the
// generator's seabed.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "core/output/DataOutput.h"
#include "core/output/tests/OutputTestSockets.h"
#include "core/processing/DisplayFrame.h"
#include "core/processing/PingRecords.h"
#include "core/recorders/tests/RecorderTap.h"
#include "platform/ByteOrder.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"
#include "tools/survey_gen/tests/SimSonarFeed.h"

namespace {

using survey_test::Bytes;
using platform::ReadF32LE;
using platform::ReadI16LE;
using platform::ReadU16LE;
using platform::ReadU32LE;

constexpr std::uint32_t kPings = 12;
constexpr std::uint32_t kFirstBeam = 64;  // the frame and the bathymetry carry beams 64..575
constexpr std::uint32_t kShownBeams = 512;
constexpr double kPi = 3.14159265358979;

// The seabed depth under a beam from its two-way time and angle.
double DepthOf(double twoWayTime, double soundSpeed, double angleDeg) {
    return twoWayTime * soundSpeed / 2.0 * std::cos(angleDeg * kPi / 180.0);
}

DisplayFrameView ParsedFrame(const Bytes& f) {
    DisplayFrameView v;
    EXPECT_TRUE(ParseDisplayFrame(f.data(), static_cast<std::uint32_t>(f.size()), v));
    return v;
}

// Compares measured depths of the shown beams with the generator's seabed;
// time(j) and angle(j) give beam 64 + j's two-way time after the sonar's delay
// and its angle. Beams whose seabed lies beyond the sonar's range (rangeM)
// find none. Returns how many beams were checked.
template <typename TimeOf, typename AngleOf>
int CheckDepths(const survey_gen::Ping& truth, const survey_gen::SeabedModel& model, double delay, double rangeM,
                TimeOf time, AngleOf angle, const char* where) {
    const double sampleM = model.soundSpeed / (2.0 * truth.packetSampleRate);
    const double lastTime = 0.98 * 2.0 * rangeM / model.soundSpeed;
    int checked = 0;
    for (std::uint32_t j = 0; j < kShownBeams; ++j) {
        const std::uint32_t b = kFirstBeam + j;
        if (truth.trueTime[b] <= 0.0 || truth.trueTime[b] > lastTime) continue;
        const double expected = DepthOf(truth.trueTime[b], model.soundSpeed, truth.beamAngle[b]);
        const double got = DepthOf(time(j) + delay, model.soundSpeed, angle(j));
        EXPECT_NEAR(got, expected, std::max(3.0 * sampleM, 0.005 * expected))
            << where << " ping " << truth.pingNumber << " beam " << b;
        ++checked;
    }
    return checked;
}

TEST(ProcessingChain, GeneratedPingsComeOutWithTheGeneratorsDepths) {
    survey_test::DetectionWorkFolder folder(TAMSEN_SOURCE_DIR);
    ASSERT_TRUE(folder.Ok());
    platform::DynLib detection;
    // The depth gates a surveyor sets around this survey's seabed.
    ASSERT_EQ(survey_test::BindDetection(detection, SONDREK_MODULE_PATH, 5.0f, 80.0f, 0), "");

    record_test::RecorderTap recorder(g_procRecorder, ".vrk");
    output_test::UdpReceiver receiver;
    OutputConfig config;
    config.DataOutSwitch = 1;
    config.Bathymeter.bOn = 1;
    config.Bathymeter.uIp = platform::Ipv4Loopback();
    config.Bathymeter.uPort = receiver.Port();
    g_dataOutput.ApplyConfig(config);

    survey_gen::SeabedModel model;
    model.depthM = 40.0;
    model.slopeDeg = 5.0;
    survey_gen::ImageryModel imagery;
    imagery.sideScanSamples = 0;  // no side-scan thread here
    const survey_test::GeneratedSurvey survey = survey_test::GenerateSurvey(model, imagery, kPings);
    const std::vector<survey_gen::Ping>& pings = survey.pings;

    const std::uint64_t before = g_algoCounters.pings.load();
    survey_test::SimSonarFeed feed;
    ASSERT_TRUE(feed.Start(true));
    ASSERT_TRUE(feed.Send(survey.stream));

    // The frame buffer keeps the latest frame: collect them while the pings pass.
    std::vector<Bytes> frames;
    Bytes frame(kDisplayFrameCapacity);
    auto takeFrame = [&] {
        const std::uint32_t n = g_frameBuf.TakeSingle(frame.data(), kDisplayFrameCapacity);
        if (n != 0) frames.emplace_back(frame.begin(), frame.begin() + n);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (g_algoCounters.pings.load() - before < kPings && std::chrono::steady_clock::now() < deadline) {
        takeFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    takeFrame();
    feed.Stop();
    ASSERT_EQ(g_algoCounters.pings.load() - before, kPings);
    const std::vector<Bytes> sent = receiver.All();
    const std::vector<Bytes> recorded = recorder.Records();
    g_dataOutput.ApplyConfig(OutputConfig{});
    g_pfnDetect[0] = nullptr;

    // The display frames: SR5 holds the times after the sonar's delay, SR1
    // the angles. Every ping of the survey has the same settings, so the same
    // delay, which the bathymetry below needs.
    ASSERT_FALSE(frames.empty());
    const PingParamHeader first = LoadPingParamHeader(ParsedFrame(frames[0]).pingHeader);
    const float delay = first.delaySec;
    const float rangeM = first.rangeM;
    EXPECT_GT(delay, 0.0f);
    for (const Bytes& f : frames) {
        const DisplayFrameView v = ParsedFrame(f);
        ASSERT_NE(v.pingHeader, nullptr);
        const PingParamHeader h = LoadPingParamHeader(v.pingHeader);
        ASSERT_GE(h.pingNumber, 1u);
        ASSERT_LE(h.pingNumber, kPings);
        EXPECT_EQ(h.delaySec, delay);
        EXPECT_EQ(h.rangeM, rangeM);
        ASSERT_EQ(v.pointCount, kShownBeams);
        ASSERT_EQ(v.angleCount, kShownBeams);
        const int checked = CheckDepths(
            pings[h.pingNumber - 1], model, h.delaySec, h.rangeM, [&](std::uint32_t j) { return ReadF32LE(v.points[0] + 4 * j); },
            [&](std::uint32_t j) { return ReadF32LE(v.angles + 4 * j); }, "frame");
        EXPECT_GT(checked, 400);
    }

    // REC_BATHYMETRY: ping number at 40, u16 time codes at 144 and i16 angle
    // codes three arrays further, with their scales at 132 and 136.
    std::vector<std::uint32_t> pingNumbers;
    auto checkBathymetry = [&](const std::uint8_t* r, const char* where) {
        ASSERT_EQ(ReadU32LE(r + kPhOffRecordType), static_cast<std::uint32_t>(REC_BATHYMETRY)) << where;
        const std::uint32_t n = ReadU16LE(r + 122);
        ASSERT_EQ(n, kShownBeams) << where;
        const std::uint32_t pingNumber = ReadU32LE(r + 40);
        ASSERT_GE(pingNumber, 1u) << where;
        ASSERT_LE(pingNumber, kPings) << where;
        pingNumbers.push_back(pingNumber);
        const float tScale = ReadF32LE(r + 132), aScale = ReadF32LE(r + 136);
        const std::uint32_t w = 4 * ((n + 1) / 2);
        const int checked = CheckDepths(
            pings[pingNumber - 1], model, delay, rangeM, [&](std::uint32_t j) { return ReadU16LE(r + 144 + 2 * j) * tScale; },
            [&](std::uint32_t j) { return ReadI16LE(r + 144 + 3 * w + 2 * j) * aScale; }, where);
        EXPECT_GT(checked, 400) << where;
    };

    // Every ping's container was recorded, its bathymetry inside.
    for (const Bytes& r : recorded) {
        ASSERT_EQ(ReadU32LE(r.data() + kPhOffRecordType), static_cast<std::uint32_t>(REC_MULTIBEAM));
        bool found = false;
        for (std::uint32_t at = kMultibeamHeadBytes; at + kRecordMinBytes <= r.size();) {
            const PacketHeader sub = ReadPacketHeader(&r[at]);
            if (sub.totalLength < kRecordMinBytes) break;
            if (sub.recordType == REC_BATHYMETRY) {
                checkBathymetry(&r[at], "recorded");
                found = true;
            }
            at += sub.totalLength;
        }
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(pingNumbers.size(), kPings);
    for (std::uint32_t i = 0; i < pingNumbers.size(); ++i) EXPECT_EQ(pingNumbers[i], i + 1);

    // And the network output sent the same bathymetry.
    pingNumbers.clear();
    for (const Bytes& r : sent) checkBathymetry(r.data(), "sent");
    EXPECT_EQ(pingNumbers.size(), kPings);
}

}  // namespace
