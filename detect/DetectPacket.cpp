#include "detect/DetectPacket.h"

#include <algorithm>
#include <iterator>

namespace sondrek {

mode_constants mode_constants_for(uint8_t mode, uint16_t pulse_word)
{
    if (mode != 2) return {0.5f, {16, 1, 44}};
    if (pulse_word <= 4000) return {0.25f, {18, 3, 44}};
    if (pulse_word <= 8000) return {0.125f, {16, 1, 42}};
    return {0.125f, {16, 1, 40}};
}

namespace {

// Calls visit.operator()<set>(words, sample) for every entry of every record, in packet
// order, and stops where the packet's end or a run of marks ends the parse.
template <typename Visit>
void for_each_entry(const uint16_t* packet, uint32_t length, Visit visit)
{
    const int64_t n = length;
    int64_t p = 0;
    for (;;) {
        if (packet[p] == kRecordMark && packet[p + 1] != kRecordMark) {
            const uint16_t sample = packet[p + 1];
            const uint16_t counts = packet[p + 2];
            const int m1 = (counts >> 10) & 0x1F;
            const int m2 = (counts >> 5) & 0x1F;
            const int m3 = counts & 0x1F;
            const int64_t last = p + 2 + 3 * m1 + 3 * m2 + 4 * m3;
            // A record reaching into the last eleven words ends the parse.
            if (last + 1 >= n - 10) break;
            const uint16_t* entry = packet + p + 3;
            for (int k = 0; k < m1; ++k, entry += 3) visit.template operator()<1>(entry, sample);
            for (int k = 0; k < m2; ++k, entry += 3) visit.template operator()<2>(entry, sample);
            for (int k = 0; k < m3; ++k, entry += 4) visit.template operator()<3>(entry, sample);
            p = last + 1;
            continue;
        }
        if (packet[p + 1] == kRecordMark && packet[p + 2] == kRecordMark && packet[p + 3] == kRecordMark) break;
        if (p + 2 >= n - 10) break;
        ++p;
    }
}

}  // namespace

void detect_point_extract(const uint16_t* packet, uint32_t length, const mode_constants& mode,
                          candidate_tables& tables)
{
    for (candidate_table& t : tables.set) {
        std::fill(std::begin(t.count), std::end(t.count), 0);
        for (int b = 0; b < kBeamCount; ++b) t.first[b] = b * kMaxCounted;
    }
    // One pass: each counted entry goes straight to the next place of its
    // beam's region, until the region is full.
    for_each_entry(packet, length, [&]<int set>(const uint16_t* words, uint16_t sample) {
        const packet_entry e = decode_entry(words, set, sample, mode.bias[set - 1]);
        if (e.beam >= kBeamCount || !is_counted(e, set)) return;
        candidate_table& t = tables.set[set - 1];
        int32_t& k = t.count[e.beam];
        if (k == kMaxCounted) return;
        t.pool[e.beam * kMaxCounted + k++] = {e.position, e.amplitude, static_cast<uint8_t>(e.snr)};
    });
}

}  // namespace sondrek
