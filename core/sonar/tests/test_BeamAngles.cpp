// The 26 beam-angle tables, the table a ping's header selects, and the
// per-beam depth-gate times.

#include "core/sonar/BeamAngles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Radians per degree. The tables hold degrees, while std::tan and std::atan take and return
// radians.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// The order here is equidistant, equiangular, port tilt, then starboard tilt, and the "table t"
// index in failure messages counts in this order. The 26 expected below is twice kOpenArcTables
// plus twice kTiltTables.
std::vector<const BeamAngleTable*> AllTables() {
    std::vector<const BeamAngleTable*> all;
    for (int k = 0; k < kOpenArcTables; ++k) all.push_back(&EquidistantBeamTable(k));
    for (int k = 0; k < kOpenArcTables; ++k) all.push_back(&EquiangularBeamTable(k));
    for (int k = 0; k < kTiltTables; ++k) all.push_back(&PortTiltBeamTable(k));
    for (int k = 0; k < kTiltTables; ++k) all.push_back(&StarboardTiltBeamTable(k));
    return all;
}

TEST(BeamAngleTables, AllAreStrictlyAscendingWithTwoDecimals) {
    const auto all = AllTables();
    ASSERT_EQ(all.size(), 26u);
    for (std::size_t t = 0; t < all.size(); ++t) {
        const BeamAngleTable& a = *all[t];
        for (uint32_t i = 0; i < kBeamAngleCount; ++i) {
            // Each angle must have at most two decimals. Scaling by 100 must land within 1e-3 of a
            // whole number, which leaves room for float error only. For example, 17.32 gives
            // 1732.0, while 17.325 would miss by 0.5.
            EXPECT_NEAR(a[i] * 100.0, std::round(a[i] * 100.0), 1e-3) << "table " << t << " beam " << i;
            if (i > 0) {
                // Strict ordering means two equal neighbouring beams fail, not only a reversed
                // pair.
                EXPECT_LT(a[i - 1], a[i]) << "table " << t << " beam " << i;
            }
        }
    }
}

TEST(BeamAngleTables, SymmetricFamiliesFollowTheirRulesEdgesAndCentres) {
    // Entry k goes with table index k. The edges are the magnitudes at beams 0 and 639, and the
    // centres are the magnitudes at beams 319 and 320, on either side of the middle.
    const double equidistantEdges[] = {17.32, 31.94, 51.35, 62.11, 68.69, 75.02, 78.72, 80.76, 81.97, 83.59};
    const double equidistantCentres[] = {0.03, 0.06, 0.11, 0.17, 0.23, 0.34, 0.45, 0.55, 0.64, 0.80};
    const double equiangularEdges[] = {17.51, 33.14, 56.27, 70.65, 80.03, 89.41, 95.04, 98.16, 100.04, 102.54};
    for (int k = 0; k < kOpenArcTables; ++k) {
        SCOPED_TRACE(k);
        const BeamAngleTable& d = EquidistantBeamTable(k);
        const BeamAngleTable& a = EquiangularBeamTable(k);
        EXPECT_NEAR(d[0], -equidistantEdges[k], 1e-4);
        EXPECT_NEAR(d[639], equidistantEdges[k], 1e-4);
        EXPECT_NEAR(d[319], -equidistantCentres[k], 1e-4);
        EXPECT_NEAR(d[320], equidistantCentres[k], 1e-4);
        EXPECT_NEAR(a[0], -equiangularEdges[k], 1e-4);
        EXPECT_NEAR(a[639], equiangularEdges[k], 1e-4);
        // The equidistant rule spaces tan(angle) evenly, so the edge tangent sets the scale of the
        // whole table.
        const double tanEdge = std::tan(equidistantEdges[k] * kDeg);
        for (uint32_t i = 0; i < kBeamAngleCount; ++i) {
            // u runs from -1 at beam 0 to +1 at beam 639. Beam 320 gives 1/639, about 0.00156. For
            // k = 0, tan(17.32°) is about 0.312, and atan(0.312 × 0.00156) is about 0.028°, which
            // rounds to the 0.03 centre above.
            const double u = (2.0 * i - 639.0) / 639.0;
            // The 0.02 tolerance allows for the tables storing two-decimal values rather than the
            // exact arctangent.
            EXPECT_NEAR(d[i], std::atan(tanEdge * u) / kDeg, 0.02) << i;
            EXPECT_NEAR(a[i], equiangularEdges[k] * u, 0.01) << i;
            // Exact equality is needed because negation is exact in floating point, so each table
            // must store mirrored pairs with identical magnitudes.
            EXPECT_EQ(d[i], -d[639 - i]) << i;
            EXPECT_EQ(a[i], -a[639 - i]) << i;
        }
    }
}

TEST(BeamAngleTables, TiltedTablesMeetTheirPointsAndMirrorEachOther) {
    // These are port-table points for tilt index k. The port tables are not symmetric about zero,
    // so each one needs its own first, centre and last value.
    const double first[] = {-102.53, -102.47, -102.43};
    const double centre[] = {-83.72, -85.35, -86.31};
    const double last[] = {71.20, 75.03, 77.58};
    for (int k = 0; k < kTiltTables; ++k) {
        SCOPED_TRACE(k);
        const BeamAngleTable& p = PortTiltBeamTable(k);
        const BeamAngleTable& s = StarboardTiltBeamTable(k);
        EXPECT_NEAR(p[0], first[k], 1e-4);
        EXPECT_NEAR(p[319], centre[k], 1e-4);
        EXPECT_NEAR(p[639], last[k], 1e-4);
        // Starboard is port mirrored. s[0] = -p[639] gives -last, s[320] = -p[319] gives -centre,
        // and s[639] = -p[0] gives -first.
        EXPECT_NEAR(s[0], -last[k], 1e-4);
        EXPECT_NEAR(s[320], -centre[k], 1e-4);
        EXPECT_NEAR(s[639], -first[k], 1e-4);
        for (uint32_t i = 0; i < kBeamAngleCount; ++i) EXPECT_EQ(s[i], -p[639 - i]) << i;
    }
}

using FillFn = void (*)(const PingParamHeader&, float*, uint32_t);

// Every fill function is held to the same cases. In fan group 0, mode 0 picks the equidistant
// table and mode 1 picks the equiangular table, both by the index of openArcDeg in the degree
// list. Fan group 1 with modes 4 to 6 picks tilt table mode − 4: port when tilt is above 0,
// starboard otherwise. Mode 7 uses equiangular index 4 less the tilt.
TEST(BeamAngleSelection, TableByFanGroupBeamModeAngleAndTilt) {
    struct Case {
        const char* name;
        uint32_t fanGroup, beamModeIdx;
        uint8_t openArcDeg;
        int32_t tiltDeg;
        std::function<float(uint32_t)> expected;  // null: the array is left alone
    };
    // The returned function reads the referenced table entry and adds the shift. A shift of 0
    // gives the table as it stands.
    auto from = [](const BeamAngleTable& t, float shift = 0.0f) {
        return [&t, shift](uint32_t i) { return t[i] + shift; };
    };
    const std::vector<Case> cases = {
        {"equidistant, 128 degrees", 0, 0, 128, 0, from(EquidistantBeamTable(4))},
        {"equidistant, 164 degrees", 0, 0, 164, 0, from(EquidistantBeamTable(9))},
        {"equiangular, 53 degrees", 0, 1, 53, 0, from(EquiangularBeamTable(1))},
        {"an angle outside the table selects index 0", 0, 1, 100, 0, from(EquiangularBeamTable(0))},
        {"beam mode 2 copies nothing", 0, 2, 128, 0, nullptr},
        {"beam mode 3 copies nothing", 0, 3, 128, 0, nullptr},
        {"tilted mode 4, tilt above 0: port table 0", 1, 4, 128, 5, from(PortTiltBeamTable(0))},
        {"tilted mode 6, tilt above 0: port table 2", 1, 6, 128, 1, from(PortTiltBeamTable(2))},
        {"tilted mode 5, tilt 0: starboard table 1", 1, 5, 128, 0, from(StarboardTiltBeamTable(1))},
        {"tilted mode 4, tilt below 0: starboard table 0", 1, 4, 128, -3, from(StarboardTiltBeamTable(0))},
        {"free tilt -10: equiangular index 4 plus 10", 1, 7, 28, -10, from(EquiangularBeamTable(4), 10.0f)},
        {"free tilt 25: equiangular index 4 minus 25", 1, 7, 28, 25, from(EquiangularBeamTable(4), -25.0f)},
        {"fan group 1 with an untilted mode copies nothing", 1, 1, 128, 0, nullptr},
        {"fan group 0 with a tilted mode copies nothing", 0, 4, 128, 5, nullptr},
        {"fan group 2 copies nothing", 2, 0, 128, 0, nullptr},
    };
    for (FillFn fill : {FillBeamAngles_KX310A, FillBeamAngles_KX7700, FillBeamAngles_KX310B}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            PingParamHeader h{};
            h.fanGroup = c.fanGroup;
            h.beamModeIdx = c.beamModeIdx;
            h.openArcDeg = c.openArcDeg;
            h.tiltDeg = c.tiltDeg;
            // The value 1234 is a sentinel. Any beam still holding it afterwards was not written,
            // which is how the "copies nothing" cases are detected.
            std::vector<float> angles(kBeamAngleCount, 1234.0f);
            fill(h, angles.data(), kBeamAngleCount);
            // ASSERT stops a failing case at its first wrong beam instead of reporting up to 640
            // failures.
            for (uint32_t i = 0; i < kBeamAngleCount; ++i)
                ASSERT_EQ(angles[i], c.expected ? c.expected(i) : 1234.0f) << i;
        }
    }
    // Only `count` angles are written.
    PingParamHeader h{};
    // A zeroed header has fan group 0, mode 0 and openArcDeg 0. Zero is not in the degree list, so
    // equidistant table 0 is selected. Sentinel 7 marks the entries beyond count.
    std::vector<float> angles(kBeamAngleCount, 7.0f);
    FillBeamAngles_KX310A(h, angles.data(), 512);
    EXPECT_EQ(angles[511], EquidistantBeamTable(0)[511]);
    EXPECT_EQ(angles[512], 7.0f);
}

PingParamHeader GateHeader() {
    PingParamHeader h{};
    h.soundSpeed = 1500.0f;
    h.rangeM = 150.0f;
    h.maxRangeGateM = 150.0f;
    h.minRangeGateM = 3.0f;
    h.lowGateM = 30.0f;
    h.deepGateM = 60.0f;
    return h;
}

// From the cases, the shallow limit is raised to the minimum range gate and capped at the range.
// The deep limit is capped at both the range and the maximum range gate. A slant beam divides both
// times by the cosine of its angle. Negative limits put both times at the full range.
TEST(BeamGeometry, GateTimesPerBeam) {
    struct Case {
        const char* name;
        std::function<void(PingParamHeader&)> edit;
        float angle;
        float gateMin, gateMax;
    };
    const float c = 1500.0f;
    // The cosine is taken in float so the expected times round the same way as a single-precision
    // computation.
    const float cos40 = std::cos(40.0f * 0.0174532925199433f);
    const std::vector<Case> cases = {
        {"nadir: the depth limits", [](PingParamHeader&) {}, 0.0f, 30.0f * 2 / c, 60.0f * 2 / c},
        {"slant beam: limits over the cosine", [](PingParamHeader&) {}, 40.0f, 30.0f * 2 / c / cos40,
         60.0f * 2 / c / cos40},
        {"no sound speed: 1500 m/s", [](PingParamHeader& h) { h.soundSpeed = 0.0f; }, 0.0f, 30.0f * 2 / c,
         60.0f * 2 / c},
        {"shallow limit below the lower range gate", [](PingParamHeader& h) { h.lowGateM = 1.0f; }, 0.0f,
         3.0f * 2 / c, 60.0f * 2 / c},
        {"shallow limit beyond the range", [](PingParamHeader& h) { h.lowGateM = 200.0f; }, 0.0f, 150.0f * 2 / c,
         60.0f * 2 / c},
        {"deep limit beyond the range", [](PingParamHeader& h) { h.deepGateM = 400.0f; }, 0.0f, 30.0f * 2 / c,
         150.0f * 2 / c},
        {"deep limit beyond the upper range gate only",
         [](PingParamHeader& h) { h.maxRangeGateM = 50.0f; }, 0.0f, 30.0f * 2 / c, 50.0f * 2 / c},
        {"negative limits", [](PingParamHeader& h) { h.lowGateM = -1.0f, h.deepGateM = -1.0f; }, 0.0f,
         150.0f * 2 / c, 150.0f * 2 / c},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        PingParamHeader h = GateHeader();
        cs.edit(h);
        float gmin = 0, gmax = 0;
        // A single beam is enough here because no earlier beam's times are involved.
        ComputeBeamGeometry(h, &cs.angle, 1, &gmin, &gmax);
        EXPECT_FLOAT_EQ(gmin, cs.gateMin);
        EXPECT_FLOAT_EQ(gmax, cs.gateMax);
    }

    // A beam along the gate line (cosine 0) keeps the previous beam's times;
    // the first beam starts from 0 (the lower range gate and the deep end).
    PingParamHeader h = GateHeader();
    // With depthGateAngle 10, the 80° beams are the gate-line case described above. Beam 1 at 20°
    // is an ordinary beam, and beam 2 must repeat its times.
    h.depthGateAngle = 10;
    const float angles[] = {80.0f, 20.0f, 80.0f};
    float gmin[3], gmax[3];
    ComputeBeamGeometry(h, angles, 3, gmin, gmax);
    // Beam 0 has no previous beam. Its minimum is the 3 m lower range gate, 2 × 3 / 1500 = 0.004
    // s, and its maximum stays 0.
    EXPECT_FLOAT_EQ(gmin[0], 3.0f * 2 / c);
    EXPECT_FLOAT_EQ(gmax[0], 0.0f);
    // Exact equality checks that the times are copied from the previous beam, not recomputed.
    EXPECT_EQ(gmin[2], gmin[1]);
    EXPECT_EQ(gmax[2], gmax[1]);
}

}  // namespace
