// Translation tables between the panel's and the ini file's small indices and
// levels (range level, opening-angle index, frequency index, pulse level) and
// the device values the sonar commands and records carry (metres, degrees,
// hertz, microseconds, device codes).
//
// Every table is constant data, built by the compiler, so it exists before any
// code runs and can never change: threads read the tables without locks. A
// lookup of a key a table does not hold yields 0 and touches nothing.
// Key and value widths are those of the stored values: an 8-bit key means a
// caller's wider value is cut to its low byte before the lookup.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

template <typename K, typename V, std::size_t N>
class ParamLookupTable {
public:
    using Key = K;
    using Value = V;
    using Entry = std::pair<K, V>;

    // Takes the pairs in any order; two pairs with one key are refused (in a
    // constant expression that refusal is a compile error).
    constexpr explicit ParamLookupTable(std::array<Entry, N> entries) : m_entries(entries) {
        for (std::size_t i = 1; i < N; ++i)
            for (std::size_t j = i; j > 0 && m_entries[j].first < m_entries[j - 1].first; --j)
                std::swap(m_entries[j], m_entries[j - 1]);
        for (std::size_t i = 1; i < N; ++i)
            if (!(m_entries[i - 1].first < m_entries[i].first)) throw "duplicate key in a lookup table";
    }

    // The value of key, or 0 when the table does not hold it.
    constexpr V Lookup(K key) const noexcept {
        const std::size_t i = Find(key);
        return i < N ? m_entries[i].second : V{};
    }
    constexpr bool Contains(K key) const noexcept { return Find(key) < N; }
    constexpr std::size_t Size() const noexcept { return N; }
    // The pairs in ascending key order.
    constexpr const std::array<Entry, N>& Entries() const noexcept { return m_entries; }

private:
    // The index of key, or N when the table does not hold it.
    constexpr std::size_t Find(K key) const noexcept {
        std::size_t lo = 0, hi = N;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (m_entries[mid].first < key) lo = mid + 1;
            else hi = mid;
        }
        return (lo < N && m_entries[lo].first == key) ? lo : N;
    }

    std::array<Entry, N> m_entries;
};

namespace param_tables_detail {

// The table holding exactly the swapped pairs of t, with the given widths.
template <typename NewK, typename NewV, typename K, typename V, std::size_t N>
constexpr ParamLookupTable<NewK, NewV, N> Inverse(const ParamLookupTable<K, V, N>& t) {
    std::array<std::pair<NewK, NewV>, N> swapped{};
    for (std::size_t i = 0; i < N; ++i)
        swapped[i] = {static_cast<NewK>(t.Entries()[i].second), static_cast<NewV>(t.Entries()[i].first)};
    return ParamLookupTable<NewK, NewV, N>(swapped);
}

inline constexpr std::size_t kFreqCount = 21;     // 200 kHz .. 400 kHz in 10 kHz steps
inline constexpr std::size_t kRangeLevels = 23;   // the range ladder
inline constexpr std::size_t kOpenArcCount = 10;

inline constexpr std::array<int32_t, kRangeLevels> kRangeLadder = {
    5, 8, 10, 15, 20, 25, 30, 35, 40, 50, 60, 75, 100, 125, 150, 175, 200, 250, 300, 350, 400, 500, 750};

constexpr std::array<std::pair<int32_t, int32_t>, kFreqCount> FreqIdx2HzPairs() {
    std::array<std::pair<int32_t, int32_t>, kFreqCount> pairs{};
    for (int32_t idx = 0; idx < static_cast<int32_t>(kFreqCount); ++idx) pairs[idx] = {idx, 200000 + 10000 * idx};
    return pairs;
}

constexpr std::array<std::pair<int32_t, int32_t>, kFreqCount> FreqHz2IdxPairs() {
    std::array<std::pair<int32_t, int32_t>, kFreqCount> pairs{};
    int32_t idx = 0;
    for (int32_t hz = 200000; hz < 410000; hz += 10000, ++idx) pairs[idx] = {hz, idx};
    return pairs;
}

constexpr std::array<std::pair<int32_t, int32_t>, kRangeLevels> RangeLevel2RangePairs() {
    std::array<std::pair<int32_t, int32_t>, kRangeLevels> pairs{};
    for (std::size_t level = 0; level < kRangeLevels; ++level)
        pairs[level] = {static_cast<int32_t>(level), kRangeLadder[level]};
    return pairs;
}

constexpr std::array<std::pair<int32_t, float>, kRangeLevels> RangeLevel2RangeFPairs() {
    std::array<std::pair<int32_t, float>, kRangeLevels> pairs{};
    for (std::size_t level = 0; level < kRangeLevels; ++level)
        pairs[level] = {static_cast<int32_t>(level), static_cast<float>(kRangeLadder[level])};
    return pairs;
}

// Pairs the range of every ladder level with the delay of that level.
constexpr std::array<std::pair<int32_t, float>, kRangeLevels> RangeDelayPairs(
    const std::array<float, kRangeLevels>& delayByLevel) {
    std::array<std::pair<int32_t, float>, kRangeLevels> pairs{};
    for (std::size_t level = 0; level < kRangeLevels; ++level) pairs[level] = {kRangeLadder[level], delayByLevel[level]};
    return pairs;
}

inline constexpr std::array<std::pair<uint8_t, uint8_t>, kOpenArcCount> kOpenArcPairs = {{
    {0, 28}, {1, 53}, {2, 90}, {3, 113}, {4, 128}, {5, 143}, {6, 152}, {7, 157}, {8, 160}, {9, 164},
}};

}  // namespace param_tables_detail

using SignalShapeTable = ParamLookupTable<uint8_t, int32_t, 4>;
using ShapeCodeTable = ParamLookupTable<int32_t, int32_t, 4>;
using SigParaCode2ValTable = ParamLookupTable<uint8_t, int32_t, 9>;
using SigParaVal2CodeTable = ParamLookupTable<int32_t, int32_t, 9>;
using FreqTable = ParamLookupTable<int32_t, int32_t, param_tables_detail::kFreqCount>;
using BeamModeIdx2CodeTable = ParamLookupTable<int32_t, int32_t, 8>;
using BeamModeCode2IdxTable = ParamLookupTable<uint8_t, int32_t, 8>;
using OpenArcTable = ParamLookupTable<uint8_t, uint8_t, param_tables_detail::kOpenArcCount>;
using RangeTable = ParamLookupTable<int32_t, int32_t, param_tables_detail::kRangeLevels>;
using RangeFTable = ParamLookupTable<int32_t, float, param_tables_detail::kRangeLevels>;
using ChirpTable = ParamLookupTable<int32_t, int32_t, 5>;
using RangeDelayTable = ParamLookupTable<int32_t, float, param_tables_detail::kRangeLevels>;

// Signal-shape selector (panel selection + 1) -> signal shape code.
inline constexpr SignalShapeTable g_mapSignalShape({{{1, 0}, {2, 1}, {3, 2}, {4, 3}}});
// Signal shape code -> first value of the signal-parameter command.
inline constexpr ShapeCodeTable g_mapShapeCode2SigPara({{{0, 1}, {1, 2}, {2, 3}, {3, 4}}});

// Signal parameter code 1..9 <-> value.
inline constexpr SigParaCode2ValTable g_mapSigParaCode2Val({{
    {1, 500}, {2, 1000}, {3, 2000}, {4, 5000}, {5, 10000}, {6, 20000}, {7, 30000}, {8, 40000}, {9, 50000},
}});
inline constexpr SigParaVal2CodeTable g_mapSigParaVal2Code =
    param_tables_detail::Inverse<int32_t, int32_t>(g_mapSigParaCode2Val);

// Frequency index 0..20 <-> hertz (200 kHz + 10 kHz x index).
inline constexpr FreqTable g_mapFreqIdx2Hz(param_tables_detail::FreqIdx2HzPairs());
inline constexpr FreqTable g_mapFreqHz2Idx(param_tables_detail::FreqHz2IdxPairs());

// Beam-mode index 0..7 <-> device code.
inline constexpr BeamModeIdx2CodeTable g_mapBeamModeIdx2Code({{
    {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 10}, {5, 11}, {6, 12}, {7, 13},
}});
inline constexpr BeamModeCode2IdxTable g_mapBeamModeCode2Idx =
    param_tables_detail::Inverse<uint8_t, int32_t>(g_mapBeamModeIdx2Code);

// Opening-angle index <-> degrees, one pair per device model (same contents).
inline constexpr OpenArcTable g_mapOpenArcIdx2Deg_KX310A(param_tables_detail::kOpenArcPairs);
inline constexpr OpenArcTable g_mapOpenArcDeg2Idx_KX310A =
    param_tables_detail::Inverse<uint8_t, uint8_t>(g_mapOpenArcIdx2Deg_KX310A);
inline constexpr OpenArcTable g_mapOpenArcIdx2Deg_KX7700(param_tables_detail::kOpenArcPairs);
inline constexpr OpenArcTable g_mapOpenArcDeg2Idx_KX7700 =
    param_tables_detail::Inverse<uint8_t, uint8_t>(g_mapOpenArcIdx2Deg_KX7700);
inline constexpr OpenArcTable g_mapOpenArcIdx2Deg_KX310B(param_tables_detail::kOpenArcPairs);
inline constexpr OpenArcTable g_mapOpenArcDeg2Idx_KX310B =
    param_tables_detail::Inverse<uint8_t, uint8_t>(g_mapOpenArcIdx2Deg_KX310B);

// Range level 0..22 <-> range in metres.
inline constexpr RangeTable g_mapRangeLevel2Range(param_tables_detail::RangeLevel2RangePairs());
inline constexpr RangeFTable g_mapRangeLevel2RangeF(param_tables_detail::RangeLevel2RangeFPairs());
inline constexpr RangeTable g_mapRange2RangeLevel =
    param_tables_detail::Inverse<int32_t, int32_t>(g_mapRangeLevel2Range);

// Chirp pulse code 1000..1004 <-> pulse length in microseconds.
inline constexpr ChirpTable g_mapChirpCode2Us({{
    {1000, 1000}, {1001, 2000}, {1002, 4000}, {1003, 8000}, {1004, 16000},
}});
inline constexpr ChirpTable g_mapChirpUs2Code = param_tables_detail::Inverse<int32_t, int32_t>(g_mapChirpCode2Us);

// Ping-period delay in microseconds by ladder range in metres. The acquisition
// timing takes g_mapRange2DelayCw in power-save mode 0 and
// g_mapRange2DelayChirp in power-save mode 1 (see Range2DelayTable).
inline constexpr RangeDelayTable g_mapRange2DelayCw(param_tables_detail::RangeDelayPairs({
    5000, 5000, 5000, 5000, 5000, 5000, 10000, 10000, 10000, 10000, 12500, 15000,
    15000, 15000, 15000, 15000, 15000, 15000, 15000, 15000, 15000, 15000, 15000,
}));
inline constexpr RangeDelayTable g_mapRange2DelayChirp(param_tables_detail::RangeDelayPairs({
    18000, 26000, 32000, 45000, 58000, 72000, 90000, 103000, 117000, 143000, 179000, 215000,
    282000, 348000, 415000, 482000, 548000, 682000, 815000, 815000, 815000, 815000, 815000,
}));

// The opening-angle tables of a device model: 12 and 16 have their own, every
// other code (10 included) uses the KX310A pair.
constexpr const OpenArcTable& OpenArcIdx2DegTable(int32_t deviceModel) {
    if (deviceModel == 12) return g_mapOpenArcIdx2Deg_KX7700;
    if (deviceModel == 16) return g_mapOpenArcIdx2Deg_KX310B;
    return g_mapOpenArcIdx2Deg_KX310A;
}
constexpr const OpenArcTable& OpenArcDeg2IdxTable(int32_t deviceModel) {
    if (deviceModel == 12) return g_mapOpenArcDeg2Idx_KX7700;
    if (deviceModel == 16) return g_mapOpenArcDeg2Idx_KX310B;
    return g_mapOpenArcDeg2Idx_KX310A;
}

// The delay table of a power-save mode: 0 the normal table, 1 the power-save
// table, anything else none (the timing then takes a delay of 0).
constexpr const RangeDelayTable* Range2DelayTable(int32_t powSaveMode) {
    if (powSaveMode == 0) return &g_mapRange2DelayCw;
    if (powSaveMode == 1) return &g_mapRange2DelayChirp;
    return nullptr;
}
