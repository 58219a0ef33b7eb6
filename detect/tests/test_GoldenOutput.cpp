// Regression guard: the complete output of MultiBeamSondrek for a fixed set of
// synthetic pings must not change. Each scenario runs a few consecutive pings
// (the advice keeps state from ping to ping) and folds every byte the library
// hands back into checksums: the per-beam times, kinds and values, the twenty
// debug curves, and the remaining fields (result code, depth estimate, advice
// bytes, curve colours and the gates handed back). The expected values were
// recorded from the library as it stood before any speed work; a change of any
// bit in any result makes this test fail. The pings come from the survey
// generator: a change there (not in the library) needs the values recorded
// again, from a library known to give the same results.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "detect/MultibeamSondrek.h"
#include "detect/tests/DetectTestSupport.h"
#include "platform/Clock.h"
#include "tools/survey_gen/SeabedPings.h"

using detect_test::BoundPing;
using detect_test::OutputArrays;

namespace {

// FNV-1a, 64 bits.
class Checksum {
public:
    void Add(const void* data, std::size_t bytes)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i) {
            m_value ^= p[i];
            m_value *= 0x100000001B3ull;
        }
    }
    template <typename T>
    void AddValue(const T& v) { Add(&v, sizeof v); }
    uint64_t Value() const { return m_value; }

private:
    uint64_t m_value = 0xCBF29CE484222325ull;
};

struct OutputChecksums {
    uint64_t beams = 0;   // BeamTime, BeamKind, BeamValue
    uint64_t curves = 0;  // DebugCurves
    uint64_t rest = 0;    // scalars, advice, colours, gates handed back

    bool operator==(const OutputChecksums&) const = default;
};

std::string Hex(const OutputChecksums& c)
{
    char text[80];
    std::snprintf(text, sizeof text, "{0x%016" PRIX64 "ull, 0x%016" PRIX64 "ull, 0x%016" PRIX64 "ull}", c.beams,
                  c.curves, c.rest);
    return text;
}

// A small deterministic generator for the injected faults (independent of the
// standard library's distributions).
class Lcg {
public:
    explicit Lcg(uint32_t seed) : m_state(seed) {}
    double Uniform(double lo, double hi)
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * static_cast<double>(m_state >> 11) / 9007199254740992.0;
    }

private:
    uint64_t m_state;
};

// The ping's own seabed echoes with strong false echoes in some beams and runs
// of beams without any echo, so that the outlier removal and the gap filling
// have work to do.
std::vector<uint16_t> FaultyPacket(const survey_gen::SeabedModel& m, const survey_gen::Ping& ping, uint32_t seed)
{
    static constexpr int kSnr[3] = {60, 50, 40};
    static constexpr double kAmplitude[3] = {16000.0, 20000.0, 15000.0};
    Lcg rng(seed);
    std::vector<survey_gen::PacketEntry> entries;
    for (int b = 0; b < survey_gen::kBeams; ++b) {
        const double truth = ping.trueTime[b] * ping.packetSampleRate;
        if (truth <= 0.0 || (b >= 120 && b <= 124) || (b >= 361 && b <= 363) || b % 97 == 5) continue;
        const double g0 = std::floor(ping.gateStart[b] * ping.packetSampleRate) + 1.0;
        const double g1 = std::floor(ping.gateEnd[b] * ping.packetSampleRate) - 1.0;
        for (int set = 1; set <= 3; ++set) {
            survey_gen::PacketEntry e;
            e.set = set;
            e.beam = b;
            e.type = 1;
            e.qualityF = 12;
            e.qualityG = 11;
            e.position = truth + rng.Uniform(-0.3, 0.3);
            e.snr = kSnr[set - 1] + static_cast<int>(rng.Uniform(-5.0, 5.0));
            e.amplitude = kAmplitude[set - 1] * rng.Uniform(0.9, 1.1);
            entries.push_back(e);
            e.position = rng.Uniform(g0, std::max(g0, g1));
            e.snr = static_cast<int>(rng.Uniform(4.0, 15.0));
            e.amplitude = rng.Uniform(300.0, 2000.0);
            entries.push_back(e);
            if (b % 37 == 11) {  // a false echo stronger than the seabed
                e.position = truth * (b % 2 == 0 ? 0.8 : 1.25);
                e.snr = 120;
                e.amplitude = 60000.0;
                e.qualityF = 15;
                e.qualityG = 15;
                entries.push_back(e);
            }
        }
    }
    return survey_gen::EncodeDetectionPacket(entries, m.signalMode, m.pulseWidthUs);
}

void AddCall(const DetectOutput& out, const OutputArrays& arrays, const BoundPing& ping, Checksum& beams,
             Checksum& curves, Checksum& rest)
{
    beams.Add(arrays.beamTime.data(), sizeof arrays.beamTime);
    beams.Add(arrays.beamKind.data(), sizeof arrays.beamKind);
    beams.Add(arrays.beamValue.data(), sizeof arrays.beamValue);
    curves.Add(arrays.curves.data(), arrays.curves.size() * sizeof(float));
    rest.AddValue(out.BeamCount);
    rest.AddValue(out.ResultCode);
    rest.AddValue(out.EstimatedDepth);
    rest.AddValue(out.CurveCount);
    rest.AddValue(out.CurveLength);
    rest.Add(out.AutoParaAdvice, sizeof out.AutoParaAdvice);
    rest.Add(out.Untouched, sizeof out.Untouched);
    rest.Add(arrays.colours.data(), sizeof arrays.colours);
    rest.Add(arrays.gateStartOut.data(), sizeof arrays.gateStartOut);
    rest.Add(arrays.gateEndOut.data(), sizeof arrays.gateEndOut);
    rest.Add(ping.gateStart.data(), sizeof ping.gateStart);
    rest.Add(ping.gateEnd.data(), sizeof ping.gateEnd);
}

struct GoldenCase {
    const char* name;
    survey_gen::SeabedModel model;
    bool faults;
    OutputChecksums expected;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

OutputChecksums RunCase(const GoldenCase& c)
{
    detect_test::ScopedWorkFolder folder;
    folder.InstallShippedConfig();
    platform::ManualClock clock(7'000'000'000);
    platform::InstallClock(&clock);
    sondrek::library_load({0, 0});

    Checksum beams, curves, rest;
    const survey_gen::SeabedPingGenerator gen(c.model);
    for (uint32_t k = 0; k < 3; ++k) {
        survey_gen::Ping p = gen.MakePing(k);
        if (c.faults) p.packet = FaultyPacket(c.model, p, 11 + k);
        BoundPing ping(std::move(p));
        OutputArrays arrays;
        DetectInput in = ping.Bind();
        DetectOutput out = arrays.Bind();
        sondrek::multi_beam_sondrek(&in, &out);
        AddCall(out, arrays, ping, beams, curves, rest);
        clock.AdvanceMs(100);
    }
    platform::InstallClock(nullptr);
    return {beams.Value(), curves.Value(), rest.Value()};
}

survey_gen::SeabedModel Model(double depth, double slope, uint32_t seed)
{
    survey_gen::SeabedModel m;
    m.depthM = depth;
    m.slopeDeg = slope;
    m.seed = seed;
    return m;
}

survey_gen::SeabedModel Chirp(double depth, double slope, uint16_t pulseUs, uint32_t seed)
{
    survey_gen::SeabedModel m = Model(depth, slope, seed);
    m.signalMode = 2;
    m.pulseWidthUs = pulseUs;
    return m;
}

survey_gen::SeabedModel Dense()
{
    survey_gen::SeabedModel m = Model(45.0, -5.0, 21);
    m.nearCandidates = 5;
    m.falseCandidates = 40;
    return m;
}

survey_gen::SeabedModel Fan(double edgeDeg, double slope, uint32_t seed)
{
    survey_gen::SeabedModel m = Model(35.0, slope, seed);
    m.edgeAngleDeg = edgeDeg;
    return m;
}

survey_gen::SeabedModel Level(uint8_t levelByte, uint32_t seed)
{
    survey_gen::SeabedModel m = Model(60.0, 4.0, seed);
    m.terrainLevelByte = levelByte;
    return m;
}

survey_gen::SeabedModel Narrow()
{
    survey_gen::SeabedModel m = Model(25.0, 2.0, 31);
    m.beamCount = 420;
    return m;
}

const GoldenCase kCases[] = {
    {"flat50", Model(50.0, 0.0, 1), false,
     {0xCEC5A3243E88591Cull, 0xDC45FF407994379Aull, 0x9AF37880BFB2B956ull}},
    {"flat12", Model(12.0, 0.0, 2), false,
     {0x7688FF8E7D13CFA8ull, 0xB1FF03F19D3208D6ull, 0x3EC4C790D115CEF7ull}},
    {"slope8", Model(40.0, 8.0, 3), false,
     {0x20EDEBC4EA22137Eull, 0x7785C8F0BBF3214Cull, 0x36EA4EE70A2396F4ull}},
    {"slopeMinus12", Model(70.0, -12.0, 4), false,
     {0x7317B6F42A7752C8ull, 0xE38BF43292E0C58Aull, 0xB37CA5FDB65B4DF3ull}},
    {"chirp200", Chirp(200.0, 3.0, 6000, 5), false,
     {0x18614E015438BED8ull, 0x7D460A8075AC076Aull, 0xE51CF94AAAE7C284ull}},
    {"chirp30", Chirp(30.0, 0.0, 2000, 6), false,
     {0xB1BC190A84552A43ull, 0x9A486B1E5EE16992ull, 0x59BA21DA712D0688ull}},
    {"dense", Dense(), false,
     {0x646CA3F267D97FC3ull, 0xAB8D35D31C45F298ull, 0x23F39A586FE21AB7ull}},
    {"fineFan", Fan(30.0, 3.0, 7), false,
     {0xEB68E53EAA389AB4ull, 0xBFAFCDBBDDAFA617ull, 0xE69CFC272484B825ull}},
    {"wideFan", Fan(75.0, -4.0, 8), false,
     {0xD17CAC0211367D87ull, 0xF85ECCFBF7577A85ull, 0xE8F1A62D376E8005ull}},
    {"level0", Level(0, 9), false,
     {0x7E9A18767209DB25ull, 0x1C6657E7D9A15346ull, 0x9E9F2EC549401B47ull}},
    {"level3", Level(255, 10), false,
     {0xECA92E1319B09E7Bull, 0x7D273FE016E1F123ull, 0xBECBB5819FD87379ull}},
    {"narrowSwath", Narrow(), false,
     {0x5820A200A70C2413ull, 0xE3FD3D6B567AA20Bull, 0x21A8344E9FD586E0ull}},
    {"faultsFlat", Model(50.0, 0.0, 12), true,
     {0x18C7E0D66A84E249ull, 0x700CA0D50BE505A8ull, 0x806F938086273EC8ull}},
    {"faultsSlope", Model(60.0, 10.0, 13), true,
     {0xAE9FB8881F82A861ull, 0x421A56C3023FD904ull, 0x6DEEB8781A3942B0ull}},
    {"faultsChirp", Chirp(120.0, -6.0, 6000, 14), true,
     {0xBC93A57B16B23CBBull, 0x51344CB51F37DA6Full, 0x3DE5DC96ED8B64A0ull}},
};

class GoldenOutput : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutput, EveryOutputByteAsRecorded)
{
    const OutputChecksums got = RunCase(GetParam());
    EXPECT_EQ(Hex(got), Hex(GetParam().expected)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Pings, GoldenOutput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
