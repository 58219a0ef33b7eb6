#include "detect/AmplitudeDetectors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/FloatConv.h"

namespace sondrek {

namespace {

enum class key_kind { snr, snr_times_amplitude };
enum class snr_rounding { half_away, toward_zero };

// The best candidates of a beam by descending key, ties in collection order
// (the order a stable sort gives): a short list kept sorted as candidates
// arrive, so only the ranks that are reported are ever ordered.
struct best_ranks {
    int count = 0;
    int index[kDebugRanks];  // into the collected candidates
    float key[kDebugRanks];

    void offer(int candidate, float k)
    {
        // A later candidate ranks after every earlier one with the same key.
        if (count == kDebugRanks && !(k > key[count - 1])) return;
        int j = count < kDebugRanks ? count++ : count - 1;
        for (; j > 0 && k > key[j - 1]; --j) {
            index[j] = index[j - 1];
            key[j] = key[j - 1];
        }
        index[j] = candidate;
        key[j] = k;
    }
};

void detect_beam(int beam, const candidate_table& t, float g0, float g1, key_kind kind, float factor,
                 snr_rounding rounding, TOA_ccccc& result, detect_debug_block& debug)
{
    // The beam's candidates inside the gate, in packet order.
    int pool[kMaxCounted];
    float keys[kMaxCounted];
    int n = 0;
    best_ranks best;
    const int first = t.first[beam];
    const int end = first + t.count[beam];
    for (int i = first; i < end; ++i) {
        const float pos = t.pool[i].position;
        // Written as "inside" so that a NaN gate end takes no candidate.
        if (!(pos >= g0 && pos <= g1)) continue;
        const float snr = static_cast<float>(t.pool[i].snr);
        const float key = kind == key_kind::snr ? snr : snr * t.pool[i].amplitude;
        pool[n] = i;
        keys[n] = key;
        best.offer(n, key);
        ++n;
    }
    if (n == 0) return;

    // The first candidate whose key is above the threshold, else the last.
    const float threshold = static_cast<float>(platform::RoundHalfAway(factor * best.key[0]));
    int chosen = n - 1;
    for (int k = 0; k < n; ++k) {
        if (keys[k] > threshold) {
            chosen = k;
            break;
        }
    }

    const candidate& c = t.pool[pool[chosen]];
    const float snr = static_cast<float>(c.snr);
    result.sample_num[beam] = c.position;
    result.snr[beam] = rounding == snr_rounding::half_away ? static_cast<float>(platform::RoundHalfAway(snr))
                                                           : std::trunc(snr);
    // Amplitudes reach 65535 x 2^7; the 16-bit field saturates.
    result.max[beam] = platform::SaturatingRound<uint16_t>(c.amplitude);
    result.depth[beam] = 0.0f;

    debug.count[beam] = best.count;
    for (int r = 0; r < best.count; ++r) {
        const candidate& ranked = t.pool[pool[best.index[r]]];
        debug.position[r][beam] = ranked.position;
        debug.snr[r][beam] = ranked.snr;
        debug.amplitude[r][beam] = ranked.amplitude;
    }
}

}  // namespace

void detect_point_am_method_wmt(int beam, const candidate_table& table, float g0, float g1, TOA_ccccc& result,
                                detect_debug_block& debug)
{
    detect_beam(beam, table, g0, g1, key_kind::snr, kSet1Factor, snr_rounding::half_away, result, debug);
}

void detect_point_am_method(int beam, const candidate_table& table, float g0, float g1, float factor,
                            TOA_ccccc& result, detect_debug_block& debug)
{
    detect_beam(beam, table, g0, g1, key_kind::snr_times_amplitude, factor, snr_rounding::toward_zero, result,
                debug);
}

}  // namespace sondrek
