// The three loadable detection libraries: each exports MultiBeamSondrek (and
// nothing else) and detects the seabed of a synthetic ping.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "detect/tests/DetectTestSupport.h"
#include "platform/DynLib.h"
#include "tools/survey_gen/SeabedPings.h"

using detect_test::BoundPing;
using detect_test::OutputArrays;
using detect_test::ScopedWorkFolder;

class Module : public ::testing::TestWithParam<const char*> {};

TEST_P(Module, ExportsTheEntryPointAndDetects)
{
    ScopedWorkFolder folder;
    folder.InstallShippedConfig();  // read at load: the current layouts
    platform::DynLib lib;
    const std::filesystem::path path = std::filesystem::path(SONDREK_MODULE_DIR) / (std::string(GetParam()) + ".so");
    ASSERT_TRUE(lib.Open(path)) << lib.Error();
    const auto detect = lib.Function<MultiBeamSondrekFn>("MultiBeamSondrek");
    ASSERT_NE(detect, nullptr) << lib.Error();
    // The pipeline's own functions stay inside the library.
    EXPECT_EQ(lib.Symbol("_ZN7sondrek18multi_beam_sondrekEP11DetectInputP12DetectOutput"), nullptr);
    EXPECT_EQ(lib.Symbol("_ZN7sondrek12library_loadE12MonitorPorts"), nullptr);

    survey_gen::SeabedModel model;
    model.depthM = 35.0;
    BoundPing ping(survey_gen::SeabedPingGenerator(model).MakePing(0));
    OutputArrays arrays;
    DetectInput in = ping.Bind();
    DetectOutput out = arrays.Bind();
    detect(&in, &out);

    EXPECT_EQ(out.ResultCode, 3u);
    EXPECT_EQ(out.BeamCount, 640u);
    for (int b : {100, 319, 320, 500}) {
        EXPECT_NEAR(arrays.beamTime[b], ping.ping.trueTime[b], 1.0 / ping.ping.packetSampleRate) << b;
    }
    EXPECT_EQ(out.AutoParaAdvice[0x14], 1);  // the current layout's advice area was written
}

INSTANTIATE_TEST_SUITE_P(Models, Module, ::testing::Values("SondrekKX310A", "SondrekKX7700", "SondrekKX310B"));
