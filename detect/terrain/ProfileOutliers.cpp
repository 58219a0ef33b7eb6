// Outlier removal along an across-track depth profile: tracking walk, median
// test, straight-line fit test and across-track order (slope) check.

#include <algorithm>
#include <cmath>

#include "detect/terrain/LineFit.h"
#include "detect/terrain/SmallSort.h"
#include "detect/terrain/TerrainFunctions.h"
#include "platform/FloatConv.h"

namespace sondrek {

namespace {

// Relative step below which consecutive valid beams form a smooth run.
constexpr float kSmoothStep = 0.15f;
// Tolerance of the tracking walk back from the end of the smooth run.
constexpr float kBackwardTolerance = 0.3f;
// Relative depth resolution of the single-precision profiles. Residuals below
// it are rounding, not scatter: a point on a smooth line must not be reported
// because its neighbours happen to round even closer to the line.
constexpr double kDepthResolution = 1e-5;

// Median of count (1 to 10) values; the mean of the two middle ones for an
// even count. Reorders the values.
float median_of(float values[], int count)
{
    sort_few(values, count);
    const int mid = count / 2;
    if (count % 2 == 1)
        return values[mid];
    return (values[mid - 1] + values[mid]) / 2.0f;
}

// The valid depths among beams [first, last] into out; returns how many.
int valid_depths_in(const float depth[], int first, int last, float out[])
{
    int count = 0;
    for (int i = first; i <= last; ++i)
        if (is_valid_depth(depth[i]))
            out[count++] = depth[i];
    return count;
}

// Whether more than five of the 20 beams around b lie within 5 % of its depth
// d. The nearest are looked at first and the count stops at six: on a smooth
// profile that settles it after the first few.
bool has_many_close_neighbours(const float depth[], int b, float d)
{
    const float tolerance = 0.05f * std::fabs(d);
    int close = 0;
    for (int k = 1; k <= 10; ++k) {
        close += std::fabs(d - depth[b - k]) < tolerance;
        close += std::fabs(d - depth[b + k]) < tolerance;
        if (close > 5)
            return true;
    }
    return false;
}

// Walks from beam `start` (exclusive) in direction `step` to the profile end,
// keeping valid beams within `tolerance` of the running reference and clearing
// the others.
void track_from(TOA_ccccc& toa, int length, int start, int step, float tolerance)
{
    float ref = toa.depth[start];
    for (int i = start + step; i >= 0 && i < length; i += step) {
        const float d = toa.depth[i];
        if (!is_valid_depth(d))
            continue;
        if (std::fabs((d - ref) / ref) <= tolerance)
            ref = 0.7f * ref + 0.3f * d;
        else
            clear_beam(toa, i);
    }
}

// The valid points of a profile side by side, in beam order.
struct valid_points {
    int count;
    int beam[kBeamCount];
    float x[kBeamCount];
    float depth[kBeamCount];
    float samples[kBeamCount];
};

void list_valid_points(const float x[], const float depth[], const float sample_num[], int length,
                       valid_points& v)
{
    v.count = 0;
    for (int i = 0; i < length; ++i) {
        if (is_valid_depth(depth[i])) {
            v.beam[v.count] = i;
            v.x[v.count] = x[i];
            v.depth[v.count] = depth[i];
            v.samples[v.count] = sample_num[i];
            ++v.count;
        }
    }
}

// The six points a valid point is checked against.
struct fit_window {
    float x[6];
    float depth[6];
    float samples[6];
};

// The six valid neighbours of valid point p (of v.count >= 7): three on each
// side, or the six nearest on one side at the ends.
void neighbours_of(const valid_points& v, int p, fit_window& w)
{
    const int start = std::clamp(p - 3, 0, v.count - 7);
    int k = 0;
    for (int q = start; q < start + 7; ++q) {
        if (q == p)
            continue;
        w.x[k] = v.x[q];
        w.depth[k] = v.depth[q];
        w.samples[k] = v.samples[q];
        ++k;
    }
}

// Whether profile index `index` (of `length`) lies in the outer beams, where
// neighbours much shallower in samples count against a point.
bool is_outer_beam(int index, int length)
{
    const int number = index + 1;
    return number < 100 || number > length - 100;
}

void remove_abnormal_core(TOA_ccccc& toa, int length, const float tan_theta[],
                          const abnormal_setting& setting, neighbour_fit_memo* memo,
                          bool removed[])
{
    bool valid_before[kBeamCount];
    for (int i = 0; i < length; ++i)
        valid_before[i] = is_valid_depth(toa.depth[i]);

    if (setting.tracking)
        remove_abnormal_tracking(toa, length, setting.tolerance);
    remove_abnormal_median(toa, length);

    float x[kBeamCount];
    for (int i = 0; i < length; ++i)
        x[i] = -(tan_theta[i] * toa.depth[i]);
    bool reported[kBeamCount];
    remove_abnormal_polyfit(x, toa.depth, toa.sample_num, length, setting.slope_first,
                            setting.ratio, reported, memo);
    for (int i = 0; i < length; ++i)
        if (reported[i])
            clear_beam(toa, i);

    for (int i = 0; i < length; ++i)
        removed[i] = valid_before[i] && !is_valid_depth(toa.depth[i]);
}

}  // namespace

int remove_zeros_compress_data(const float depth[], int length, int positions[])
{
    int count = 0;
    for (int i = 0; i < length; ++i)
        if (is_valid_depth(depth[i]))
            positions[count++] = i;
    return count;
}

int multibeam_remove_slope(const float x[], float depth[], int length)
{
    int pos[kBeamCount];
    const int n = remove_zeros_compress_data(depth, length, pos);
    if (n < 20)
        return 0;
    const int half = length / 2;
    // The points' x side by side, with 0.9 x and 1.1 x of each.
    float xs[kBeamCount];
    float x09[kBeamCount];
    float x11[kBeamCount];
    for (int k = 0; k < n; ++k) {
        xs[k] = x[pos[k]];
        x09[k] = 0.9f * xs[k];
        x11[k] = 1.1f * xs[k];
    }
    // Both directions judge the points as listed on entry: a point removed by
    // one comparison still serves as a neighbour in the others.
    // Forward: port x[p] > 0.9 x[q], starboard x[p] > 1.1 x[q]; backward: port
    // x[p] < 1.1 x[q], starboard x[p] < 0.9 x[q].
    bool remove[kBeamCount] = {};
    for (int p = 0; p + 5 < n; ++p) {
        const float* scaled = pos[p] < half ? x09 : x11;
        int holds = 0;
        for (int q = p + 1; q <= p + 5; ++q)
            holds += xs[p] > scaled[q];
        if (holds >= 4)
            remove[p] = true;
    }
    for (int p = 5; p < n; ++p) {
        const float* scaled = pos[p] < half ? x11 : x09;
        int holds = 0;
        for (int q = p - 5; q < p; ++q)
            holds += xs[p] < scaled[q];
        if (holds >= 4)
            remove[p] = true;
    }
    int removed = 0;
    for (int p = 0; p < n; ++p) {
        if (remove[p]) {
            depth[pos[p]] = 0.0f;
            ++removed;
        }
    }
    return removed;
}

int remove_abnormal_polyfit(const float x[], const float depth[], const float sample_num[],
                            int length, bool slope_first, float ratio, bool reported[],
                            neighbour_fit_memo* memo)
{
    std::fill(reported, reported + length, false);
    float d[kBeamCount];
    std::copy(depth, depth + length, d);
    if (slope_first) {
        // Each pass lists the points left by the one before; after a pass that
        // removed nothing the second would see the same points and remove
        // nothing either. Points out of the across-track order are reported
        // so that the caller clears them.
        if (multibeam_remove_slope(x, d, length) > 0)
            multibeam_remove_slope(x, d, length);
        for (int i = 0; i < length; ++i)
            reported[i] = is_valid_depth(depth[i]) && !is_valid_depth(d[i]);
    }

    valid_points v;
    list_valid_points(x, d, sample_num, length, v);
    if (v.count >= 20) {
        const double limit_deep = slope_first ? ratio : 0.2;
        for (int p = 0; p < v.count; ++p) {
            fit_window w;
            neighbours_of(v, p, w);
            const int beam = v.beam[p];
            const line_fit_result line = memo ? memo->fit(beam, w.x, w.depth) : fit_line(w.x, w.depth);
            double largest_residual = 0.0;
            for (int i = 0; i < 6; ++i)
                largest_residual = std::max(largest_residual, std::fabs(w.depth[i] - line.at(w.x[i])));
            const double e = line.at(v.x[p]);
            const double deviation = std::fabs(e - v.depth[p]);

            int shallower = 0;
            if (is_outer_beam(beam, length)) {
                const double s = v.samples[p];
                const double margin = platform::RoundHalfAway(0.2 * platform::RoundHalfAway(s));
                for (int i = 0; i < 6; ++i)
                    if (s - w.samples[i] > margin)
                        ++shallower;
            }
            const double limit = e > -2.0 ? 0.4 : limit_deep;
            const double scatter = std::max(largest_residual, kDepthResolution * std::fabs(e));
            if (deviation > 4.0 * scatter || deviation / std::fabs(e) > limit ||
                shallower > 3)
                reported[beam] = true;
        }
    }
    return static_cast<int>(std::count(reported, reported + length, true));
}

void remove_abnormal_tracking(TOA_ccccc& toa, int length, float tolerance)
{
    // The longest run of valid beams whose relative step from the previous
    // valid beam is in (0, 0.15); of equally long runs the first is taken.
    int run = 0;
    int longest = 0;
    int end = -1;
    float previous = toa.depth[0];
    for (int i = 0; i < length; ++i) {
        const float d = toa.depth[i];
        if (!is_valid_depth(d))
            continue;
        const float step = std::fabs((d - previous) / d);
        previous = d;
        if (step > 0.0f && step < kSmoothStep) {
            ++run;
            if (run > longest) {
                longest = run;
                end = i;
            }
        } else {
            run = 0;
        }
    }
    if (longest < 3)
        return;
    track_from(toa, length, end, +1, tolerance);
    track_from(toa, length, end, -1, kBackwardTolerance);
}

void remove_abnormal_median(TOA_ccccc& toa, int length)
{
    // Every beam is judged against the profile as it was before the test, so
    // the result does not depend on the order of the beams.
    bool clear[kBeamCount] = {};
    const float* depth = toa.depth;
    for (int b = 10; b <= length - 11; ++b) {
        const float d = depth[b];
        if (!is_valid_depth(d))
            continue;
        // A beam with more than five close neighbours is kept whatever the
        // medians say, so they are only taken for the others.
        if (has_many_close_neighbours(depth, b, d))
            continue;
        float left[10];
        float right[10];
        const int nl = valid_depths_in(depth, b - 10, b - 1, left);
        const int nr = valid_depths_in(depth, b + 1, b + 10, right);
        if (nl == 0 || nr == 0)
            continue;
        const float m1 = median_of(left, nl);
        const float m2 = median_of(right, nr);
        const bool keep = std::fabs((d - m1) / m1) <= 0.3f || std::fabs((d - m2) / m2) <= 0.3f;
        if (!keep)
            clear[b] = true;
    }
    for (int b = 0; b < length; ++b)
        if (clear[b])
            clear_beam(toa, b);
}

void TOA_ccccc_remove_abnormal(TOA_ccccc& toa, const float tan_theta[kBeamCount],
                               const abnormal_setting& setting, neighbour_fit_memo* memo)
{
    bool removed[kBeamCount];
    remove_abnormal_core(toa, kBeamCount, tan_theta, setting, memo, removed);
}

int TOA_ccccc_remove_abnormal(TOA_ccccc& toa, int length, const float tan_theta[],
                              const abnormal_setting& setting, int removed[])
{
    bool flags[kBeamCount];
    remove_abnormal_core(toa, length, tan_theta, setting, nullptr, flags);
    int count = 0;
    for (int i = 0; i < length; ++i)
        if (flags[i])
            removed[count++] = i;
    return count;
}

}  // namespace sondrek
