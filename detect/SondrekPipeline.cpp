#include "detect/SondrekPipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "detect/AmplitudeDetectors.h"
#include "detect/DetectPacket.h"
#include "detect/terrain/TerrainStage.h"
#include "detect/terrain/ToaCcccc.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/FloatConv.h"
#include "shared/AutoParaAdvice.h"
#include "shared/SonarFirstBlock.h"

namespace sondrek {

namespace {

// Rows of the debug curves.
constexpr int kRowSet1Ranks = 0;      // rows 0-3: set-1 positions of ranks 0-3
constexpr int kRowSet2Ranks = 4;      // rows 4-7
constexpr int kRowSet3Ranks = 8;      // rows 8-11
constexpr int kRanksShown = 4;
constexpr int kRowDetectorA = 12;     // rows 12, 13, 14: A, B, C after the detectors
constexpr int kRowTerrainA = 15;      // rows 15, 16, 17: A', B', C after the terrain stage
constexpr int kRowDetectorACopy = 18;

constexpr float kPi = 3.1415927f;

// Everything the pipeline rebuilds on every ping. Static: the candidate
// tables can hold up to 17 MB (999 candidates on every beam of every set), and
// nothing may be allocated per ping.
struct pipeline_work {
    candidate_tables tables;
    TOA_ccccc a, b, c;       // detector results A, B, C
    TOA_ccccc a1, b1;        // A', B': the terrain stage's copies
    detect_debug_block debug1, debug2, debug3;
    float g0[kBeamCount];
    float g1[kBeamCount];
    float theta[kBeamCount];
    uint8_t terrain_flag[kBeamCount];
};
pipeline_work work;

int64_t checkpoint() { return platform::CurrentClock().NowNs(); }

float radians(float degrees) { return degrees / 180.0f * kPi; }

float* row(const sondrek_outputs& out, int r) { return out.debug_curves + r * kBeamCount; }

void clear_toa(TOA_ccccc& t) { std::memset(&t, 0, sizeof t); }
// Of a debug block only each beam's count and the ranks below it are read,
// besides the positions of the ranks the curves show, which must read 0 on a
// beam with fewer ranks; the detectors write the ranks below the count.
void clear_debug(detect_debug_block& d)
{
    std::fill(std::begin(d.count), std::end(d.count), 0.0);
    for (int r = 0; r < kRanksShown; ++r) std::fill(std::begin(d.position[r]), std::end(d.position[r]), 0.0);
}

void clear_advice(uint8_t* advice)
{
    AutoParaAdvice a;
    a.SetSignalShape(1);
    std::memcpy(advice, a.bytes.data(), autopara::kSize);
}

bool positive_finite(float v) { return std::isfinite(v) && v > 0.0f; }

// A sample rate the pipeline can work with: positive, finite, and with a
// finite sample period (a rate of 1e-42 has none; its times would be NaN).
bool usable_sample_rate(float fs) { return positive_finite(fs) && std::isfinite(1.0f / fs); }

void copy_rank_rows(const sondrek_outputs& out, int first_row, const detect_debug_block& d, int beam)
{
    for (int r = 0; r < kRanksShown; ++r) row(out, first_row + r)[beam] = static_cast<float>(d.position[r][beam]);
}

// A ping whose sound speed or sample rate is no usable number has no
// detections: every result stays empty and no advice is given.
void empty_ping(const sondrek_inputs& in, const sondrek_outputs& out)
{
    std::copy(in.gate_start, in.gate_start + kBeamCount, out.gate_start_out);
    std::copy(in.gate_end, in.gate_end + kBeamCount, out.gate_end_out);
    std::memset(out.beam_kind, 0, kBeamCount);
    std::memset(out.beam_value, 0, kBeamCount * sizeof(float));
    std::fill(out.debug_curves, out.debug_curves + kCurveRows * kBeamCount, 0.0f);
    std::fill(out.beam_time, out.beam_time + kBeamCount, 0.0f);
    *out.result_code = 3;
    *out.estimated_depth = 0.0f;
    *out.report = advice_report{};
}

}  // namespace

void apply_angle_limits(TOA_ccccc& a, TOA_ccccc& b, TOA_ccccc& c, const float theta[kBeamCount], float t8)
{
    const float lim15 = radians(15.0f), lim20 = radians(20.0f), lim25 = radians(25.0f);
    const float lim40 = radians(40.0f), lim70 = radians(70.0f), lim75 = radians(75.0f);
    for (int i = 0; i < kBeamCount; ++i) {
        const float th = std::fabs(theta[i]);
        if (c.sample_num[i] == 0.0f && (th < lim70 || b.depth[i] > -8.0f)) {
            c.sample_num[i] = b.sample_num[i];
            c.max[i] = b.max[i];
            c.depth[i] = b.depth[i];
            c.horizontal[i] = b.horizontal[i];
            c.snr[i] = b.snr[i] * 6.0f;
        }
        const float sa = a.sample_num[i];
        if ((sa < t8 && th > lim40) || (sa >= t8 && th > lim25)) clear_beam(a, i);
        const float sb = b.sample_num[i];
        if (th < lim15 || (sb < t8 && th > lim75) || (sb >= t8 && th > lim20)) clear_beam(b, i);
        if (c.sample_num[i] < t8 || th < lim25) clear_beam(c, i);
    }
}

void choose_beam_results(const TOA_ccccc& a, const TOA_ccccc& b, const TOA_ccccc& c, const TOA_ccccc& a1,
                         const TOA_ccccc& b1, const float theta[kBeamCount],
                         const uint8_t terrain_flag[kBeamCount], float inv_fs, float beam_time[kBeamCount],
                         float beam_value[kBeamCount], uint8_t beam_kind[kBeamCount])
{
    const float lim70 = radians(70.0f);
    for (int i = 0; i < kBeamCount; ++i) {
        const double sa = static_cast<double>(a.max[i]) * a.snr[i] * 0.5;
        const double sb = static_cast<double>(b.max[i]) * b.snr[i];
        const double sc = static_cast<double>(c.max[i]) * c.snr[i] * 6.0;
        float chosen = a.sample_num[i];
        beam_value[i] = a.snr[i];
        beam_kind[i] = 1;
        if (sb > sa && sb >= sc) {
            chosen = b.sample_num[i];
            beam_value[i] = b.snr[i];
            beam_kind[i] = 2;
        } else if (sc > sa && sc > sb) {
            chosen = c.sample_num[i];
            beam_value[i] = c.snr[i];
            beam_kind[i] = 3;
        }

        if (terrain_flag[i] == 2) {
            beam_time[i] = a1.sample_num[i] * inv_fs;
            beam_value[i] = a1.snr[i];
            beam_kind[i] = 1;
        } else if (terrain_flag[i] == 1) {
            beam_time[i] = b1.sample_num[i] * inv_fs;
            beam_value[i] = b1.snr[i];
            beam_kind[i] = 2;
        } else {
            beam_time[i] = chosen * inv_fs;
        }
        if (beam_time[i] == 0.0f && std::fabs(theta[i]) < lim70) {
            beam_time[i] = b1.sample_num[i] * inv_fs;
            beam_value[i] = b1.snr[i];
            beam_kind[i] = 2;
        }
    }
}

void Sondrek_m(const sondrek_inputs& in, const sondrek_outputs& out, advice_state& state)
{
    const uint8_t* fb = in.first_block;
    out.checkpoints[0] = 0;
    clear_advice(out.advice);

    const uint8_t mode_byte = fb[firstblock::kSignalMode];
    const mode_constants mode = mode_constants_for(mode_byte, platform::ReadU16LE(fb + firstblock::kPulseWidthUs));
    const float fs = platform::ReadF32LE(fb + firstblock::kSampleRate) * mode.sample_rate_factor;
    const float c = in.sound_speed;
    // The block rate serves the advice only, which skips a ping without one.
    if (!positive_finite(c) || !usable_sample_rate(fs)) {
        empty_ping(in, out);
        return;
    }

    std::copy(in.gate_start, in.gate_start + kBeamCount, out.gate_start_out);
    std::copy(in.gate_end, in.gate_end + kBeamCount, out.gate_end_out);
    for (int i = 0; i < kBeamCount; ++i) {
        work.g0[i] = std::floor(in.gate_start[i] * fs);
        work.g1[i] = std::floor(in.gate_end[i] * fs);
    }

    std::memset(out.beam_kind, 0, kBeamCount);
    std::memset(out.beam_value, 0, kBeamCount * sizeof(float));
    out.checkpoints[1] = checkpoint();
    detect_point_extract(in.packet, in.packet_length, mode, work.tables);
    out.checkpoints[2] = checkpoint();

    std::fill(out.debug_curves, out.debug_curves + kCurveRows * kBeamCount, 0.0f);
    clear_toa(work.a);
    clear_toa(work.b);
    clear_toa(work.c);
    clear_debug(work.debug1);
    clear_debug(work.debug2);
    clear_debug(work.debug3);

    for (int b = 0; b < kBeamCount; ++b) {
        const float g0 = work.g0[b], g1 = work.g1[b];
        detect_point_am_method_wmt(b, work.tables.set[0], g0, g1, work.a, work.debug1);
        detect_point_am_method(b, work.tables.set[1], g0, g1, kSet2Factor, work.b, work.debug2);
        detect_point_am_method(b, work.tables.set[2], g0, g1, kSet3Factor, work.c, work.debug3);
        copy_rank_rows(out, kRowSet1Ranks, work.debug1, b);
        copy_rank_rows(out, kRowSet2Ranks, work.debug2, b);
        copy_rank_rows(out, kRowSet3Ranks, work.debug3, b);
    }
    out.checkpoints[3] = checkpoint();
    out.checkpoints[4] = checkpoint();

    for (int i = 0; i < kBeamCount; ++i) {
        row(out, kRowDetectorA)[i] = work.a.sample_num[i];
        row(out, kRowDetectorA + 1)[i] = work.b.sample_num[i];
        row(out, kRowDetectorA + 2)[i] = work.c.sample_num[i];
        row(out, kRowDetectorACopy)[i] = work.a.sample_num[i];
        out.beam_time[i] = 0.0f;
        work.b.snr[i] *= 0.8f;
    }

    // Terrain stage on copies of A and B and on C itself; A and B then take
    // the cleaned copies back, while A' and B' stay for the final times.
    work.a1 = work.a;
    work.b1 = work.b;
    const int terrain_level = platform::RoundToInt32(fb[firstblock::kTerrainLevel] / 100.0);
    const float estimate = multibeam_detection_terrain_base_beam(in.beam_angle, work.g0, work.g1, c, fs,
                                                                 terrain_level, work.debug3, work.a1, work.b1,
                                                                 work.c, work.theta, work.terrain_flag);
    work.a = work.a1;
    work.b = work.b1;
    for (int i = 0; i < kBeamCount; ++i) {
        row(out, kRowTerrainA)[i] = work.a1.sample_num[i];
        row(out, kRowTerrainA + 1)[i] = work.b1.sample_num[i];
        row(out, kRowTerrainA + 2)[i] = work.c.sample_num[i];
    }

    apply_angle_limits(work.a, work.b, work.c, work.theta, 8.0f / c * fs);
    const float inv_fs = 1.0f / fs;
    choose_beam_results(work.a, work.b, work.c, work.a1, work.b1, work.theta, work.terrain_flag, inv_fs,
                        out.beam_time, out.beam_value, out.beam_kind);

    *out.result_code = 3;
    *out.estimated_depth = estimate;
    for (int k = 0; k < kCurveRows * kBeamCount; ++k) out.debug_curves[k] *= inv_fs;
    out.checkpoints[5] = checkpoint();

    *out.report = advice_report{};
    advice_inputs adv;
    adv.enable = in.auto_adjust;
    adv.amp_bytes = in.amp_bytes;
    adv.amp_buffer = in.amp_buffer;
    adv.mode = mode_byte;
    adv.gain = fb[firstblock::kGain];
    adv.power = fb[firstblock::kPower];
    adv.tvg_us = platform::ReadU32LE(fb + firstblock::kTvgStartUs);
    adv.block_rate = in.block_rate;
    adv.time_of_day = in.time_of_day;
    adv.sound_speed = c;
    adv.estimated_depth = estimate;
    gain_power_auto_adjust(adv, state, out.advice, *out.report);
}

}  // namespace sondrek
