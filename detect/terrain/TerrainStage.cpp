/*
 * Runs the terrain stage of one ping on its three detection sets a, b and c3, which the code
 * treats as sets 1, 2 and 3. Sample numbers become depths through the per-beam geometry, a seabed
 * estimate from set 1 sets a depth window for all three, and set 1 then screens set 2 beam by
 * beam. A hard-cleaned, widely filled copy of set 2 serves as the reference for sets 2 and 3. Each
 * set then passes weak-beam and outlier removal with its own settings, and set 3 is re-selected
 * among its detector's candidates. Finally every set is interpolated and turned back into sample
 * numbers, with the terrain flags taken from set 2 before its interpolation.
 */
#include "detect/terrain/TerrainStage.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "detect/terrain/LineFit.h"
#include "detect/terrain/SmallSort.h"
#include "detect/terrain/TerrainFunctions.h"
#include "detect/terrain/TerrainInterpolation.h"
#include "platform/FloatConv.h"

namespace sondrek {

namespace {

constexpr float kPi = 3.1415927f;

// Geometry that gives finite depths: a positive, finite metres-per-sample and a
// finite vertical scale on every beam. A ping with a zero or broken sample rate
// or sound speed gives none.
bool geometry_usable(const terrain_geometry& geometry)
{
    // The negated test also rejects NaN; fs = 0 makes r infinite or NaN.
    if (!(geometry.r > 0.0f) || !std::isfinite(geometry.r))
        return false;
    for (int i = 0; i < kBeamCount; ++i)
        if (!std::isfinite(geometry.rc[i]) || !std::isfinite(geometry.rc_inv[i]))
            return false;
    return true;
}

void clear_all(TOA_ccccc& toa)
{
    for (int i = 0; i < kBeamCount; ++i)
        clear_beam(toa, i);
}

// Beams without a depth after the interpolation lose their snr and max too, so
// that the later choice between the detectors cannot pick a beam by the score
// of a detection that was removed.
void clear_beams_without_depth(TOA_ccccc& toa)
{
    for (int i = 0; i < kBeamCount; ++i)
        if (!is_valid_depth(toa.depth[i]))
            clear_beam(toa, i);
}

// Keeps set-2 beams within 2 % and set-3 beams within 10 % of the reference
// profile's sample numbers (set 3 only where the reference lies beyond the
// two-way travel of 1 m, 2 / c x fs samples).
void compare_with_reference(const TOA_ccccc& reference, float c, float fs, TOA_ccccc& set2,
                            TOA_ccccc& set3)
{
    const float min_samples = 2.0f / c * fs;
    for (int i = 0; i < kBeamCount; ++i) {
        const float rs = reference.sample_num[i];
        // Example: c = 1500 and fs = 30000 give min_samples = 40, and a reference of 1000 samples
        // keeps set 2 within 980..1020 and set 3 within 900..1100. Where the reference is 0, any
        // set-2 beam with a nonzero sample number is cleared, so set 2 survives only where the
        // reference has a depth.
        if (std::fabs(set2.sample_num[i] - rs) > 0.02f * rs)
            clear_beam(set2, i);
        if (rs > min_samples && std::fabs(set3.sample_num[i] - rs) > 0.1f * rs)
            clear_beam(set3, i);
    }
}

// The set-2 profile cleaned hard and filled wide: the reference that sets 2 and
// 3 are checked against.
void build_reference_profile(const TOA_ccccc& set2, const terrain_geometry& geometry,
                             TOA_ccccc& reference, neighbour_fit_memo& set2_fits)
{
    reference = set2;
    // 0.15 clears harder than the 0.05 applied to set 2 itself later.
    remove_weak_beams(reference, 0.15f);
    // This fills set2_fits first; the later check of set 2 reuses its lines wherever a beam's
    // neighbours are unchanged.
    TOA_ccccc_remove_abnormal(reference, geometry.tan_theta, kAbnormalPlain, &set2_fits);
    interpolate_weight_multi_TOA_ccccc_2d(reference, geometry.tan_theta, kInterpolationReference);
    // The interpolation changes depths only, so the sample numbers are recomputed for the
    // comparison.
    samples_from_depths(reference, geometry);
}

struct energy_sum {
    float sum = 0.0f;
    int count = 0;
};

// Adds the energies above 1e-9 of beams first..last, in beam order. The others
// add +0, which leaves the sum exactly as it is (it starts at +0 and never
// turns negative), so the choice needs no branch.
void add_energies(const float energy[], int first, int last, energy_sum& total)
{
    for (int j = first; j <= last; ++j) {
        const bool counted = energy[j] > 1e-9f;
        total.sum += counted ? energy[j] : 0.0f;
        total.count += counted;
    }
}

}  // namespace

void compute_terrain_geometry(const float beam_angle[kBeamCount], float c, float fs,
                              terrain_geometry& geometry)
{
    // Example: c = 1500 and fs = 30000 give r = 0.025 m per sample, and rc = 0.0125 at 60 degrees.
    geometry.r = c / (2.0f * fs);
    for (int i = 0; i < kBeamCount; ++i) {
        const float theta = beam_angle[i] / 180.0f * kPi;
        geometry.theta[i] = theta;
        geometry.cos_theta[i] = static_cast<float>(std::cos(static_cast<double>(theta)));
        geometry.tan_theta[i] = static_cast<float>(std::tan(static_cast<double>(theta)));
        geometry.rc[i] = geometry.r * geometry.cos_theta[i];
        geometry.rc_inv[i] = 1.0f / geometry.rc[i];
    }
}

int beam_spacing_factor(const float beam_angle[kBeamCount])
{
    const float spacing = beam_angle[319] - beam_angle[318];
    if (spacing < 0.125f)
        return 8;
    if (spacing < 0.25f)
        return 4;
    if (spacing < 0.5f)
        return 2;
    return 1;
}

void depths_from_samples(TOA_ccccc& toa, const terrain_geometry& geometry)
{
    for (int i = 0; i < kBeamCount; ++i)
        toa.depth[i] = -(toa.sample_num[i] * geometry.rc[i]);
}

void samples_from_depths(TOA_ccccc& toa, const terrain_geometry& geometry)
{
    for (int i = 0; i < kBeamCount; ++i)
        toa.sample_num[i] = -toa.depth[i] * geometry.rc_inv[i];
}

float estimate_seabed_depth(const float depth[kBeamCount])
{
    float sorted[kBeamCount];
    std::copy(depth, depth + kBeamCount, sorted);
    std::sort(sorted, sorted + kBeamCount);
    int k = kBeamCount - 1;
    for (int i = 0; i < kBeamCount; ++i) {
        if (sorted[i] > kValidDepthLimit) {
            k = i;
            break;
        }
    }
    // After the ascending sort the valid negative depths come first, deepest first, and k is their
    // count. With more than 40, the 20 deepest and 20 shallowest are skipped: with 300 valid, the
    // mean of sorted[19] and sorted[279], negated. With fewer than 20 valid depths, sorted[19] is
    // not a valid depth.
    if (k > 40)
        return -(sorted[19] + sorted[k - 21]) / 2.0f;
    return -sorted[19];
}

void apply_depth_window(TOA_ccccc& toa, float estimate, const float g0[kBeamCount],
                        const float g1[kBeamCount], const terrain_geometry& geometry,
                        int terrain_level)
{
    float dmin = g0[0] * geometry.rc[0];
    float dmax = g1[0] * geometry.rc[0];
    for (int i = 1; i < kBeamCount; ++i) {
        dmin = std::min(dmin, g0[i] * geometry.rc[i]);
        dmax = std::max(dmax, g1[i] * geometry.rc[i]);
    }
    // With terrain_level 1 or more and an estimate inside the gates, w covers the whole span, so
    // the window becomes the gates' span. Example: gates 10..110 m and level 1 keep 10..110 m.
    const float w = (dmax - dmin) * static_cast<float>(terrain_level);
    const float upper = std::min(estimate + w, dmax);
    const float lower = std::max(estimate - w, dmin);
    // Depths are negative, so a beam is kept when -upper <= depth <= -lower.
    for (int i = 0; i < kBeamCount; ++i)
        if (toa.depth[i] < -upper || toa.depth[i] > -lower)
            clear_beam(toa, i);
}

void local_median_check(const TOA_ccccc& set1, TOA_ccccc& set2)
{
    for (int b = 3; b <= 636; ++b) {
        if (!(set1.sample_num[b] > 0.0f))
            continue;
        // m: of the seven sorted descending, the one at position
        // max(positive / 2, 1), at most the third.
        const float* window = set1.sample_num + b - 3;
        const int positive = static_cast<int>(
            std::count_if(window, window + 7, [](float v) { return v > 0.0f; }));
        const float m = kth_in_order<3>(window, 7, std::max(positive / 2, 1),
                                        [](float l, float r) { return l > r; });
        // Example: m = 500 keeps set 2 between 400 and 600 samples.
        if (set2.sample_num[b] < 0.8f * m || set2.sample_num[b] > 1.2f * m)
            clear_beam(set2, b);
    }
}

void remove_weak_beams(TOA_ccccc& toa, float factor)
{
    // The energies are taken once: a beam cleared here still counts in the
    // means of the beams after it.
    float energy[kBeamCount];
    for (int i = 0; i < kBeamCount; ++i)
        energy[i] = static_cast<float>(toa.max[i]) * toa.snr[i];
    // 9..629 keeps the 18-beam neighbourhood inside the arrays; beams outside this range are never
    // cleared.
    for (int i = 9; i <= 629; ++i) {
        if (toa.sample_num[i] == 0.0f)
            continue;
        energy_sum around;
        add_energies(energy, i - 9, i - 1, around);
        add_energies(energy, i + 1, i + 9, around);
        const float mean = around.count > 0 ? around.sum / static_cast<float>(around.count) : 0.0f;
        // Example: factor 0.05 and a neighbourhood mean of 2000 give a threshold of 100, so a beam
        // with max 50 and snr 1.5 (energy 75) is cleared.
        if (energy[i] < mean * factor)
            clear_beam(toa, i);
    }
}

void check_interleaved_profiles(TOA_ccccc& set1, const float tan_theta[kBeamCount], int spacing)
{
    const int length = kBeamCount / spacing;
    for (int k = 0; k < spacing; ++k) {
        TOA_ccccc sub;
        float sub_tan[kBeamCount];
        for (int j = 0; j < length; ++j) {
            const int beam = k + j * spacing;
            sub.sample_num[j] = set1.sample_num[beam];
            sub.snr[j] = set1.snr[beam];
            sub.max[j] = set1.max[beam];
            sub.depth[j] = set1.depth[beam];
            sub.horizontal[j] = set1.horizontal[beam];
            sub_tan[j] = tan_theta[beam];
        }
        int removed[kBeamCount];
        const int count = TOA_ccccc_remove_abnormal(sub, length, sub_tan, kAbnormalSubProfile,
                                                    removed);
        for (int r = 0; r < count; ++r)
            clear_beam(set1, k + removed[r] * spacing);
    }
}

void reselect_set3_and_clear_edges(TOA_ccccc& set3, const detect_debug_block& set3_debug,
                                   const terrain_geometry& geometry)
{
    // Emptiness and the reference depth are judged on the profile as it came
    // in; a beam re-selected here does not change the windows of the others.
    float samples[kBeamCount];
    float depths[kBeamCount];
    std::copy(std::begin(set3.sample_num), std::end(set3.sample_num), samples);
    std::copy(std::begin(set3.depth), std::end(set3.depth), depths);
    bool isolated[kBeamCount] = {};
    bool port_edge[kBeamCount] = {};
    bool starboard_edge[kBeamCount] = {};

    // 5..633 keeps b - 5 and b + 6 inside the arrays for the counts, the ten neighbours and the
    // four-beam edge clearing.
    for (int b = 5; b <= 633; ++b) {
        int e1 = 0;
        int e2 = 0;
        for (int i = 1; i <= 5; ++i) {
            e1 += samples[b - i] == 0.0f;
            e2 += samples[b + i] == 0.0f;
        }
        const bool present = samples[b] > 0.0f;
        if (e1 + e2 >= 9 && present)
            isolated[b] = true;
        // A port-side beam whose next beam is empty, with at least three more empties after it
        // than before, marks an edge; it and the three beams before it are cleared later. Beam 319
        // is never an edge.
        if (b < 319 && e2 - e1 >= 3 && present && samples[b + 1] == 0.0f)
            port_edge[b] = true;
        if (b >= 320 && e1 - e2 >= 3 && present && samples[b - 1] == 0.0f)
            starboard_edge[b] = true;

        const int candidates = std::min(platform::SaturatingCast<int>(set3_debug.count[b]),
                                        kDebugRanks);
        if (candidates < 2)
            continue;
        float around[10];
        std::copy(depths + b - 5, depths + b, around);
        std::copy(depths + b + 1, depths + b + 6, around + 5);
        const float ref = kth_in_order<5>(around, 10, 5);  // the fifth of the ten sorted
        if (ref == 0.0f)
            continue;
        // Picks the candidate nearest ref in depth, keeping the earlier rank on ties, and takes
        // it, even for an empty beam, only within 0.2 m. Example: ref -50.0 with candidates at
        // -53.1 and -50.15 picks rank 1.
        int best = 0;
        float best_distance = 0.0f;
        for (int r = 0; r < candidates; ++r) {
            const float depth =
                -(static_cast<float>(set3_debug.position[r][b]) * geometry.rc[b]);
            const float distance = std::fabs(depth - ref);
            if (r == 0 || distance < best_distance) {
                best = r;
                best_distance = distance;
            }
        }
        if (best_distance <= 0.2f) {
            set3.sample_num[b] = static_cast<float>(set3_debug.position[best][b]);
            set3.snr[b] = static_cast<float>(set3_debug.snr[best][b]);
            set3.max[b] = platform::SaturatingRound<uint16_t>(set3_debug.amplitude[best][b]);
            set3.depth[b] = -(set3.sample_num[b] * geometry.rc[b]);
        }
    }

    // Clearing comes after all re-selection, so a beam filled above is still cleared when its
    // incoming neighbourhood marked it.
    for (int b = 5; b <= 633; ++b) {
        if (isolated[b])
            clear_beam(set3, b);
        if (port_edge[b])
            for (int i = 0; i <= 3; ++i)
                clear_beam(set3, b - i);
        if (starboard_edge[b])
            for (int i = 0; i <= 3; ++i)
                clear_beam(set3, b + i);
    }
}

float multibeam_detection_terrain_base_beam(const float beam_angle[kBeamCount],
                                            const float g0[kBeamCount],
                                            const float g1[kBeamCount],
                                            float c, float fs, int terrain_level,
                                            const detect_debug_block& set3_debug,
                                            TOA_ccccc& a, TOA_ccccc& b, TOA_ccccc& c3,
                                            float theta[kBeamCount],
                                            uint8_t terrain_flag[kBeamCount])
{
    terrain_geometry geometry;
    compute_terrain_geometry(beam_angle, c, fs, geometry);
    const int spacing = beam_spacing_factor(beam_angle);
    std::copy(std::begin(geometry.theta), std::end(geometry.theta), theta);
    std::fill(terrain_flag, terrain_flag + kBeamCount, uint8_t{0});
    // Unusable geometry empties all three sets and returns 0 instead of an estimate; theta and the
    // flags are already set.
    if (!geometry_usable(geometry)) {
        clear_all(a);
        clear_all(b);
        clear_all(c3);
        return 0.0f;
    }

    depths_from_samples(a, geometry);
    depths_from_samples(b, geometry);
    depths_from_samples(c3, geometry);

    // The estimate comes from set 1 before any cleaning and is the value returned.
    const float estimate = estimate_seabed_depth(a.depth);
    apply_depth_window(a, estimate, g0, g1, geometry, terrain_level);
    apply_depth_window(b, estimate, g0, g1, geometry, terrain_level);
    apply_depth_window(c3, estimate, g0, g1, geometry, terrain_level);

    // Set 1 screens set 2 before set 1's own weak beams are removed.
    local_median_check(a, b);
    remove_weak_beams(a, 0.02f);

    // The fit tests' lines of sets 2 and 3, from one check of the profile to
    // the next (set 2: the reference profile made from it, then set 2 itself).
    neighbour_fit_memo set2_fits;
    neighbour_fit_memo set3_fits;
    TOA_ccccc reference;
    build_reference_profile(b, geometry, reference, set2_fits);
    compare_with_reference(reference, c, fs, b, c3);

    remove_weak_beams(b, 0.05f);
    remove_weak_beams(c3, 0.05f);

    TOA_ccccc_remove_abnormal(a, geometry.tan_theta, kAbnormalTrack01Fit01);
    if (spacing > 1)
        check_interleaved_profiles(a, geometry.tan_theta, spacing);
    TOA_ccccc_remove_abnormal(b, geometry.tan_theta, kAbnormalPlain, &set2_fits);
    TOA_ccccc_remove_abnormal(c3, geometry.tan_theta, kAbnormalTrack03Fit02, &set3_fits);

    // mirror_echo_search_angle reads these set-2 horizontal distances, taken from cleaned but not
    // yet interpolated depths.
    for (int i = 0; i < kBeamCount; ++i)
        b.horizontal[i] = -(geometry.tan_theta[i] * b.depth[i]);
    mirror_echo_search_angle(b, geometry.theta, terrain_flag);

    // Re-selection follows set 3's first check; the second check reuses that check's lines with
    // the tighter 0.05 ratio.
    reselect_set3_and_clear_edges(c3, set3_debug, geometry);
    TOA_ccccc_remove_abnormal(c3, geometry.tan_theta, kAbnormalTrack03Fit005, &set3_fits);

    interpolate_weight_multi_TOA_ccccc_2d(a, geometry.tan_theta, kInterpolationSet1);
    interpolate_weight_multi_TOA_ccccc_2d(b, geometry.tan_theta, kInterpolationSet23);
    interpolate_weight_multi_TOA_ccccc_2d(c3, geometry.tan_theta, kInterpolationSet23);

    // Interpolated depths become sample numbers again; beams left without a valid depth are
    // cleared before the deep outliers are removed.
    for (TOA_ccccc* toa : {&a, &b, &c3}) {
        samples_from_depths(*toa, geometry);
        clear_beams_without_depth(*toa);
        remove_deep_outliers(*toa, geometry.tan_theta);
    }
    return estimate;
}

}  // namespace sondrek
