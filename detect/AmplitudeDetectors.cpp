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
    int index[kDebugRanks];  // into the beam's candidates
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

float key_of(const candidate& c, key_kind kind)
{
    const float snr = static_cast<float>(c.snr);
    return kind == key_kind::snr ? snr : snr * c.amplitude;
}

// Written as "inside" so that a NaN gate end takes no candidate.
bool in_gate(const candidate& c, float g0, float g1) { return c.position >= g0 && c.position <= g1; }

void detect_beam(int beam, const candidate_table& t, float g0, float g1, key_kind kind, float factor,
                 snr_rounding rounding, TOA_ccccc& result, detect_debug_block& debug)
{
    // The beam's candidates inside the gate, in packet order: the best ranks
    // and the last of them.
    const candidate* cands = t.pool + t.first[beam];
    const int count = t.count[beam];
    best_ranks best;
    int last = -1;
    for (int i = 0; i < count; ++i) {
        if (!in_gate(cands[i], g0, g1)) continue;
        best.offer(i, key_of(cands[i], kind));
        last = i;
    }
    if (last < 0) return;

    // The first candidate whose key is above the threshold, else the last.
    const float threshold = static_cast<float>(platform::RoundHalfAway(factor * best.key[0]));
    int chosen = last;
    for (int i = 0; i < last; ++i) {
        if (in_gate(cands[i], g0, g1) && key_of(cands[i], kind) > threshold) {
            chosen = i;
            break;
        }
    }

    const candidate& c = cands[chosen];
    const float snr = static_cast<float>(c.snr);
    result.sample_num[beam] = c.position;
    result.snr[beam] = rounding == snr_rounding::half_away ? static_cast<float>(platform::RoundHalfAway(snr))
                                                           : std::trunc(snr);
    // Amplitudes reach 65535 x 2^7; the 16-bit field saturates.
    result.max[beam] = platform::SaturatingRound<uint16_t>(c.amplitude);
    result.depth[beam] = 0.0f;

    debug.count[beam] = best.count;
    for (int r = 0; r < best.count; ++r) {
        const candidate& ranked = cands[best.index[r]];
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
