// The deep-outlier test: a beam is cleared when, among the beams within 20 %
// of the swath's largest across-track distance of it, more than eight are
// found and over 70 % of them are more than 10 % shallower.
//
// The plain form compares every beam with every other. This form gets the same
// counts in O(n log n): the beams in reach of a beam form one contiguous run of
// the beams sorted by across-track distance, and the run slides one way as the
// beam moves across; a counter over the ranks of the neighbours' depths says
// how many in the run are shallower enough.

#include <algorithm>
#include <cmath>

#include "detect/terrain/TerrainFunctions.h"

namespace sondrek {

namespace {

// How many members of a changing set have a rank below a bound (a Fenwick
// tree over ranks 0..size-1).
class rank_counter {
public:
    explicit rank_counter(int size) : size_(size) { std::fill(tree_, tree_ + size + 1, 0); }

    void add(int rank, int delta)
    {
        for (int i = rank + 1; i <= size_; i += i & -i)
            tree_[i] += delta;
    }

    int count_below(int rank) const
    {
        int count = 0;
        for (int i = rank; i > 0; i -= i & -i)
            count += tree_[i];
        return count;
    }

private:
    int size_;
    int tree_[kBeamCount + 1];
};

struct deep_outlier_profile {
    float x[kBeamCount];        // across-track distance, depth x tan(theta)
    float depth[kBeamCount];    // |depth|
    float reach;                // 0.2 x the largest |x|
};

void make_profile(const TOA_ccccc& toa, const float tan_theta[kBeamCount], deep_outlier_profile& p)
{
    float widest = 0.0f;
    for (int i = 0; i < kBeamCount; ++i) {
        p.depth[i] = std::fabs(toa.depth[i]);
        p.x[i] = toa.depth[i] * tan_theta[i];
        widest = std::max(widest, std::fabs(p.x[i]));
    }
    p.reach = 0.2f * widest;
}

// Only beams off the centre line (|x| > 0) count as neighbours.
bool is_neighbour(const deep_outlier_profile& p, int beam) { return std::fabs(p.x[beam]) > 0.0f; }

// A beam and the value it is ordered by.
struct keyed_beam {
    float key;
    int beam;
};

void sort_by_key(keyed_beam beams[], int count)
{
    std::sort(beams, beams + count, [](const keyed_beam& l, const keyed_beam& r) { return l.key < r.key; });
}

// Beams with a finite across-track distance in ascending order of it; returns
// how many. A beam at an infinite or undefined distance is in reach of no beam
// (the difference is never below the reach), so it has no neighbours and
// counts as nobody's neighbour.
int beams_across(const deep_outlier_profile& p, keyed_beam across[kBeamCount])
{
    int count = 0;
    for (int i = 0; i < kBeamCount; ++i)
        if (std::isfinite(p.x[i]))
            across[count++] = {p.x[i], i};
    sort_by_key(across, count);
    return count;
}

// Beam j is "more than 10 % deeper" than neighbour n when depth[j] > 1.1 x
// depth[n]. The neighbours get ranks in ascending order of depth, and so of
// 1.1 x depth (rounding keeps the order); below[j] is how many of them have
// 1.1 x depth < depth[j], so the neighbours ranked below below[j] are exactly
// the ones j is deeper than. One walk over the beams in ascending depth gives
// both.
void rank_by_depth(const deep_outlier_profile& p, const keyed_beam judged[], int judged_count,
                   int rank[kBeamCount], int below[kBeamCount])
{
    keyed_beam by_depth[kBeamCount];
    for (int k = 0; k < judged_count; ++k)
        by_depth[k] = {p.depth[judged[k].beam], judged[k].beam};
    sort_by_key(by_depth, judged_count);

    float threshold[kBeamCount];  // 1.1 x depth of the neighbours by rank, ascending
    int m = 0;
    for (int k = 0; k < judged_count; ++k) {
        const int beam = by_depth[k].beam;
        if (is_neighbour(p, beam)) {
            rank[beam] = m;
            threshold[m++] = 1.1f * by_depth[k].key;
        }
    }
    int q = 0;
    for (int k = 0; k < judged_count; ++k) {
        while (q < m && threshold[q] < by_depth[k].key)
            ++q;
        below[by_depth[k].beam] = q;
    }
}

}  // namespace

void remove_deep_outliers(TOA_ccccc& toa, const float tan_theta[kBeamCount])
{
    deep_outlier_profile p;
    make_profile(toa, tan_theta, p);
    // With no reach no beam is near any other.
    if (!(p.reach > 0.0f))
        return;

    keyed_beam judged[kBeamCount];
    const int judged_count = beams_across(p, judged);
    // The neighbours keep the across-track order.
    keyed_beam neighbours[kBeamCount];
    int m = 0;
    for (int k = 0; k < judged_count; ++k)
        if (is_neighbour(p, judged[k].beam))
            neighbours[m++] = judged[k];
    int rank[kBeamCount];
    int below[kBeamCount];
    rank_by_depth(p, judged, judged_count, rank, below);

    // Neighbour n is in reach of j when |x[j] - x[n]| < reach. The rounded
    // difference x[j] - x[n] falls as x[n] grows, so over the neighbours in
    // ascending x the test holds on one run [lo, hi): from the first with
    // x[j] - x[n] < reach to the first with x[j] - x[n] <= -reach. Both ends
    // only move right as x[j] grows, and lo <= hi because reach > 0.
    bool clear[kBeamCount] = {};
    rank_counter in_reach(m);
    int lo = 0;
    int hi = 0;
    for (int k = 0; k < judged_count; ++k) {
        const int j = judged[k].beam;
        const float xj = judged[k].key;
        while (hi < m && xj - neighbours[hi].key > -p.reach)
            in_reach.add(rank[neighbours[hi++].beam], +1);
        while (lo < hi && !(xj - neighbours[lo].key < p.reach))
            in_reach.add(rank[neighbours[lo++].beam], -1);
        const int near = hi - lo;
        const int shallower = in_reach.count_below(below[j]);
        if (near > 8 && static_cast<float>(near - shallower) / static_cast<float>(near) < 0.3f)
            clear[j] = true;
    }
    for (int j = 0; j < kBeamCount; ++j)
        if (clear[j])
            clear_beam(toa, j);
}

}  // namespace sondrek
