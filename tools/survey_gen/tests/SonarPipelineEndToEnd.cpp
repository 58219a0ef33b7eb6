// Generated pings sent on a simulated sonar data connection over loopback
// reach the algorithm and image rings complete and in order, through the
// receive thread, the block framer and the ping-processing thread.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/sonar/BeamAngles.h"
#include "core/runtime/DeviceState.h"
#include "core/sonar/PingProc.h"
#include "tools/survey_gen/tests/SimSonarFeed.h"

namespace {

using survey_test::Bytes;
using survey_test::Drain;

TEST(SonarPipeline, GeneratedPingsReachTheAlgorithmAndImageRingsWholeAndInOrder) {
    // The rings are set up before the feed starts, so the receive and ping-processing threads have
    // somewhere to write.
    ASSERT_TRUE(g_sonarRing.InitRing(kSonarRingSize));
    ASSERT_TRUE(g_algoRing.InitRing(kAlgoRingSize));
    ASSERT_TRUE(g_imageRing.InitRing(kImageRingSize));

    survey_gen::SeabedModel model;
    model.depthM = 40.0;
    model.slopeDeg = 5.0;
    survey_gen::ImageryModel imagery;
    // Side scan at another decimation than the detection packet.
    imagery.sideScanDecimation = 4;
    constexpr std::uint32_t kPings = 25;
    // Every fifth ping carries no side scan and so gives no image block.
    const survey_test::GeneratedSurvey survey =
        survey_test::GenerateSurvey(model, imagery, kPings, [](std::uint32_t i, survey_gen::ImageryModel& m) {
            // With 25 pings, indices 4, 9, 14, 19 and 24 get no side scan; the others grow by 10
            // samples per ping from 1500.
            m.sideScanSamples = i % 5 == 4 ? 0 : 1500 + 10 * i;
        });
    const std::vector<survey_gen::Ping>& pings = survey.pings;
    const std::vector<survey_gen::SonarPing>& sent = survey.sent;

    survey_test::SimSonarFeed feed;
    ASSERT_TRUE(feed.Start(false));
    ASSERT_TRUE(feed.Send(survey.stream));

    std::vector<Bytes> algo, image;
    // 25 - 25/5 = 20 image blocks expected.
    const std::size_t images = kPings - kPings / 5;
    // Polls about once per millisecond for up to about 10 s, and stops early once both rings have
    // given the expected counts.
    for (int ms = 0; ms < 10000 && (algo.size() < kPings || image.size() < images); ++ms) {
        for (Bytes& b : Drain(g_algoRing)) algo.push_back(std::move(b));
        for (Bytes& b : Drain(g_imageRing)) image.push_back(std::move(b));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The feed is stopped before the count checks, so a failing ASSERT does not leave its threads
    // running.
    feed.Stop();
    ASSERT_EQ(algo.size(), kPings);
    ASSERT_EQ(image.size(), images);

    // Image blocks exist only for pings with side scan, so this index advances only past those
    // pings, and image[k] pairs with the k-th such ping.
    std::size_t nextImage = 0;
    for (std::uint32_t i = 0; i < kPings; ++i) {
        SCOPED_TRACE(i);
        const survey_gen::SonarPing& s = sent[i];
        AlgoBlockView v;
        ASSERT_TRUE(ParseAlgoBlock(algo[i].data(), static_cast<std::uint32_t>(algo[i].size()), v));
        const PingParamHeader h = LoadPingParamHeader(v.header);
        // Ping numbers in the header start at 1 for the first generated ping.
        EXPECT_EQ(h.pingNumber, i + 1);
        EXPECT_EQ(0, std::memcmp(v.firstBlock, s.firstBlock.data(), 512));
        EXPECT_EQ(Bytes(v.waterColumn, v.waterColumn + v.wcLen), s.waterColumn);
        EXPECT_EQ(Bytes(v.detection, v.detection + v.detLen), s.detection);
        // Each water-column record is 264 bytes, the same row size the stream tests read.
        EXPECT_EQ(h.samplesWc * 264, v.wcLen);
        EXPECT_EQ(h.wcBeams, 256u);
        EXPECT_FLOAT_EQ(h.sampleRateWc, 24000.0f);
        EXPECT_FLOAT_EQ(h.sampleRateSss, 24000.0f);
        EXPECT_FLOAT_EQ(h.sampleRateDet, static_cast<float>(pings[i].packetSampleRate));
        EXPECT_FLOAT_EQ(h.soundSpeed, 1500.0f);
        EXPECT_EQ(h.openArcDeg, 113);
        EXPECT_GT(h.delaySec, 0.0f);

        // The header selects the generator's fan.
        float angles[640];
        FillBeamAngles_KX310A(h, angles, 640);
        // Angles must agree with the generator's fan to within 0.006 degrees for every one of the
        // 640 beams.
        for (int b = 0; b < 640; ++b) EXPECT_NEAR(angles[b], pings[i].beamAngle[b], 0.006) << b;

        if (s.sideScan.empty()) continue;
        ImageBlockView iv;
        const Bytes& ib = image[nextImage++];
        ASSERT_TRUE(ParseImageBlock(ib.data(), static_cast<std::uint32_t>(ib.size()), iv));
        EXPECT_EQ(LoadPingParamHeader(iv.header).pingNumber, i + 1);
        EXPECT_EQ(Bytes(iv.sideScan, iv.sideScan + iv.sssLen), s.sideScan);
        // Each side-scan sample takes 8 bytes.
        EXPECT_EQ(LoadPingParamHeader(iv.header).samplesSss * 8, iv.sssLen);
    }
}

}  // namespace
