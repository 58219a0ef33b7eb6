#include "detect/AmplitudeDetectors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "detect/terrain/SmallSort.h"
#include "platform/FloatConv.h"

namespace sondrek {

namespace {

// Up to this many candidates are ranked by insertion.
constexpr int kFewCandidates = 16;

enum class key_kind { snr, snr_times_amplitude };
enum class snr_rounding { half_away, toward_zero };

void detect_beam(int beam, const candidate_table& t, float g0, float g1, key_kind kind, float factor,
                 snr_rounding rounding, TOA_ccccc& result, detect_debug_block& debug)
{
    // The beam's counted candidates inside the gate, in slot order.
    int slots[kCandidateSlots];
    float keys[kCandidateSlots];
    int n = 0;
    const int counted = std::min(t.count[beam], kMaxCounted);
    for (int s = 0; s < counted && n < kCandidateSlots; ++s) {
        const int i = slot_index(s, beam);
        const float pos = t.position[i];
        // Written as "inside" so that a NaN gate end takes no candidate.
        if (!(pos >= g0 && pos <= g1)) continue;
        slots[n] = s;
        keys[n] = kind == key_kind::snr ? t.snr[i] : t.snr[i] * t.amplitude[i];
        ++n;
    }
    if (n == 0) return;

    // Ranks: the collected candidates by descending key, ties in slot order
    // (a stable sort). Sorting with the position in the list as the tie-break
    // gives exactly that order without the temporary buffer that
    // std::stable_sort allocates. That order is total, so any sort gives the
    // same ranks; the few candidates of a usual beam take a plain insertion
    // sort, which costs less than std::sort's general form.
    int order[kCandidateSlots];
    std::iota(order, order + n, 0);
    const auto ranks_before = [&](int a, int b) { return keys[a] > keys[b] || (keys[a] == keys[b] && a < b); };
    if (n <= kFewCandidates)
        sort_few(order, n, ranks_before);
    else
        std::sort(order, order + n, ranks_before);

    const float threshold = static_cast<float>(platform::RoundHalfAway(factor * keys[order[0]]));
    int chosen = n - 1;
    for (int k = 0; k < n; ++k) {
        if (keys[k] > threshold) {
            chosen = k;
            break;
        }
    }

    const int ci = slot_index(slots[chosen], beam);
    const float snr = t.snr[ci];
    result.sample_num[beam] = t.position[ci];
    result.snr[beam] = rounding == snr_rounding::half_away ? static_cast<float>(platform::RoundHalfAway(snr))
                                                           : std::trunc(snr);
    // Amplitudes reach 65535 x 2^7; the 16-bit field saturates.
    result.max[beam] = platform::SaturatingRound<uint16_t>(t.amplitude[ci]);
    result.depth[beam] = 0.0f;

    const int ranks = std::min(n, kDebugRanks);
    debug.count[beam] = ranks;
    for (int r = 0; r < ranks; ++r) {
        const int ri = slot_index(slots[order[r]], beam);
        debug.position[r][beam] = t.position[ri];
        debug.snr[r][beam] = t.snr[ri];
        debug.amplitude[r][beam] = t.amplitude[ri];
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
