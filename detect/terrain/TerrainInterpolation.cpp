/*
 * Smooths and gap-fills one across-track depth profile over its list of valid beams. The entry
 * point copies depth, snr and max into a working profile with horizontal distances and drops lone
 * beams. smooth_valid_beams and fill_gaps then read only that working copy and write a separate
 * output, so no new estimate feeds into another. Both ask insert_valid_judge_2d whether four
 * consecutive valid beams lie on smooth enough terrain, and the output replaces the profile at the
 * end.
 */
#include "detect/terrain/TerrainInterpolation.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdint>

#include "detect/terrain/SmallSort.h"
#include "detect/terrain/TerrainFunctions.h"

namespace sondrek {

namespace {

// Lists the beams whose depth is valid; returns how many.
int list_valid_beams(const float depth[kBeamCount], int valid[kBeamCount])
{
    return remove_zeros_compress_data(depth, kBeamCount, valid);
}

struct working_profile {
    float depth[kBeamCount];
    float snr[kBeamCount];
    uint16_t max[kBeamCount];
    float x[kBeamCount];          // horizontal distance of the input depth
};

struct output_profile {
    float depth[kBeamCount];
    float snr[kBeamCount];
    uint16_t max[kBeamCount];
};

// Weighted mean of the estimates at beam g from the given beam pairs.
float mean_of_pairs(const working_profile& w, int g, const int (*pairs)[2], int count)
{
    // Room for four estimates; the callers pass a count of 3 or 4.
    interpolated_depth values[4];
    for (int i = 0; i < count; ++i)
        values[i] = calc_interpolate_depth_2d(pairs[i][0], pairs[i][1], g, w.depth, w.snr);
    return weighted_mean(values, count);
}

void copy_beam(const working_profile& w, int beam, output_profile& out)
{
    out.depth[beam] = w.depth[beam];
    out.snr[beam] = w.snr[beam];
    out.max[beam] = w.max[beam];
}

// Depth from the estimates, snr and max from beam `source`.
void set_beam(const working_profile& w, int beam, float depth, int source, output_profile& out)
{
    out.depth[beam] = depth;
    out.snr[beam] = w.snr[source];
    out.max[beam] = w.max[source];
}

// Clears beams that stand alone far from the valid beams after them.
void clear_lone_beams(const int s[], int n, working_profile& w)
{
    // Runs from 2 to n - 2 so that s[j - 2] and s[j + 1] exist. Example: valid beams 100, 101,
    // 112, 125 give before = 10, and beam 112 is cleared because 11 and 13 both exceed it. s is
    // not rebuilt, so a cleared beam still serves as a neighbour for the next j.
    for (int j = 2; j <= n - 2; ++j) {
        const int before = 10 * (s[j - 1] - s[j - 2]);
        if (before < s[j] - s[j - 1] && before < s[j + 1] - s[j]) {
            w.depth[s[j]] = 0.0f;
            w.snr[s[j]] = 0.0f;
        }
    }
}

void smooth_valid_beams(const int s[], int n, const working_profile& w,
                        const interpolation_setting& setting, output_profile& out)
{
    for (int p = 0; p < n; ++p) {
        const int g = s[p];
        if (p == 0 || p == n - 1) {
            copy_beam(w, g, out);
        } else if (p == 1) {
            // The pair (s[0], s[1]) yields beam g's own value, so g's depth is blended with the
            // lines from s[0] through s[2] and s[3]; snr and max come from s[0].
            const int pairs[3][2] = {{s[0], s[1]}, {s[0], s[2]}, {s[0], s[3]}};
            set_beam(w, g, mean_of_pairs(w, g, pairs, 3), s[0], out);
        } else if (p == n - 2) {
            const int last = s[n - 1];
            const int pairs[3][2] = {{s[n - 4], last}, {s[n - 3], last}, {s[n - 2], last}};
            set_beam(w, g, mean_of_pairs(w, g, pairs, 3), s[n - 4], out);
        } else if (!insert_valid_judge_2d(s, p - 2, w.depth, w.x, setting)) {
            copy_beam(w, g, out);
        } else {
            // p2 is g itself, so the pairs (p0, p2) and (p1, p2) and the fifth entry each give g's
            // own depth at weight snr[g]. Only the lines p0-p3 and p1-p3 bring in other depths,
            // each weighted by the square root of its two SNRs' product.
            const int p0 = s[p - 2], p1 = s[p - 1], p2 = s[p], p3 = s[p + 1];
            interpolated_depth values[5] = {
                calc_interpolate_depth_2d(p0, p2, g, w.depth, w.snr),
                calc_interpolate_depth_2d(p0, p3, g, w.depth, w.snr),
                calc_interpolate_depth_2d(p1, p2, g, w.depth, w.snr),
                calc_interpolate_depth_2d(p1, p3, g, w.depth, w.snr),
                {w.depth[g], w.snr[g]},
            };
            set_beam(w, g, weighted_mean(values, 5), p0, out);
        }
    }
}

// The beam pairs whose interpolations fill the gap after valid position k, and
// the beam that gives the filled beams their snr and max. Returns the number of
// pairs.
int gap_pairs(const int s[], int n, int k, int pairs[4][2], int& source)
{
    if (k == 0) {
        const int first[3][2] = {{s[0], s[1]}, {s[0], s[2]}, {s[0], s[3]}};
        std::copy(&first[0][0], &first[0][0] + 6, &pairs[0][0]);
        source = s[0];
        return 3;
    }
    if (k == n - 2) {
        const int last = s[n - 1];
        const int end[3][2] = {{s[n - 4], last}, {s[n - 3], last}, {s[n - 2], last}};
        std::copy(&end[0][0], &end[0][0] + 6, &pairs[0][0]);
        source = s[n - 4];
        return 3;
    }
    // Each line runs from one of the two valid beams before the gap to one of the two after it.
    const int p0 = s[k - 1], p1 = s[k], p2 = s[k + 1], p3 = s[k + 2];
    const int inner[4][2] = {{p0, p2}, {p0, p3}, {p1, p2}, {p1, p3}};
    std::copy(&inner[0][0], &inner[0][0] + 8, &pairs[0][0]);
    source = p0;
    return 4;
}

void fill_gaps(const int s[], int n, const working_profile& w,
               const interpolation_setting& setting, output_profile& out)
{
    for (int k = 0; k <= n - 2; ++k) {
        if (s[k + 1] - s[k] < 2)
            continue;
        // The four valid beams around the gap; at the ends the first or last four.
        const int judged = k == 0 ? 0 : (k == n - 2 ? n - 4 : k - 1);
        if (!insert_valid_judge_2d(s, judged, w.depth, w.x, setting))
            continue;
        int pairs[4][2];
        int source = 0;
        const int count = gap_pairs(s, n, k, pairs, source);
        // Example: valid beams 50 and 53 fill beams 51 and 52. Only non-valid beams are written
        // here, so the smoothed values stay.
        for (int g = s[k] + 1; g < s[k + 1]; ++g)
            set_beam(w, g, mean_of_pairs(w, g, pairs, count), source, out);
    }
}

}  // namespace

void interpolate_weight_multi_TOA_ccccc_2d(TOA_ccccc& toa, const float tan_theta[kBeamCount],
                                           const interpolation_setting& setting)
{
    working_profile w;
    for (int i = 0; i < kBeamCount; ++i) {
        w.depth[i] = toa.depth[i];
        w.snr[i] = toa.snr[i];
        w.max[i] = toa.max[i];
        w.x[i] = -(toa.depth[i] * tan_theta[i]);
    }
    int s[kBeamCount];
    int n = list_valid_beams(w.depth, s);
    // Below 8 valid beams toa is returned untouched; the end cases need at least four valid beams
    // for s[3] and s[n - 4].
    if (n < 8)
        return;
    clear_lone_beams(s, n, w);
    n = list_valid_beams(w.depth, s);
    if (n < 8)
        return;

    output_profile out;
    // Beams that are neither valid nor filled end with depth 0, which is not a valid depth; a lone
    // beam cleared in w keeps its input snr and max here.
    std::fill(std::begin(out.depth), std::end(out.depth), 0.0f);
    std::copy(std::begin(toa.snr), std::end(toa.snr), out.snr);
    std::copy(std::begin(toa.max), std::end(toa.max), out.max);
    smooth_valid_beams(s, n, w, setting, out);
    fill_gaps(s, n, w, setting, out);

    std::copy(std::begin(out.depth), std::end(out.depth), toa.depth);
    std::copy(std::begin(out.snr), std::end(out.snr), toa.snr);
    std::copy(std::begin(out.max), std::end(out.max), toa.max);
}

bool insert_valid_judge_2d(int p0, int p1, int p2, int p3, const float depth[],
                           const float x[], const interpolation_setting& setting)
{
    if (p3 - p0 >= setting.span)
        return false;
    const float d[4] = {depth[p0], depth[p1], depth[p2], depth[p3]};
    const float second_smallest = kth_in_order<2>(d, 4, 2);
    // Shallow water gets twice the tolerance.
    const float ratio = depth[p0] > -8.0f ? setting.ratio * 2.0f : setting.ratio;
    // t is the allowed step in metres; a and h are the largest depth and horizontal steps, and
    // either may reach 5t while the other stays under t. Example: ratio 0.02 and a second-smallest
    // depth of -50 give t = 1; a = 0.8, h = 4 passes, a = 2, h = 0.5 passes, a = 2, h = 2 fails.
    const float t = ratio * std::fabs(second_smallest);
    const float a = std::max({std::fabs(depth[p0] - depth[p1]), std::fabs(depth[p1] - depth[p2]),
                              std::fabs(depth[p2] - depth[p3])});
    const float h = std::max({std::fabs(x[p0] - x[p1]), std::fabs(x[p1] - x[p2]),
                              std::fabs(x[p2] - x[p3])});
    return (a < t && h < 5.0f * t) || (a < 5.0f * t && h < t);
}

bool insert_valid_judge_2d(const int valid[], int first, const float depth[], const float x[],
                           const interpolation_setting& setting)
{
    return insert_valid_judge_2d(valid[first], valid[first + 1], valid[first + 2],
                                 valid[first + 3], depth, x, setting);
}

}  // namespace sondrek
