#include "detect/DetectPacket.h"

#include <algorithm>

namespace sondrek {

mode_constants mode_constants_for(uint8_t mode, uint16_t pulse_word)
{
    if (mode != 2) return {0.5f, {16, 1, 44}};
    if (pulse_word <= 4000) return {0.25f, {18, 3, 44}};
    if (pulse_word <= 8000) return {0.125f, {16, 1, 42}};
    return {0.125f, {16, 1, 40}};
}

namespace {

// Fields common to all three sets, decoded from one entry.
struct entry_fields {
    int beam;
    float amplitude;
    int snr;
    int type;
    float position;
};

// W2 / E2 carry the beam index (bits 9-0), the amplitude exponent (12-10) and
// the type (14-13).
entry_fields decode_common(uint16_t mantissa, uint16_t snr_word, uint16_t beam_word, int fine_offset,
                           uint16_t sample, int bias)
{
    entry_fields e;
    e.beam = beam_word & 0x3FF;
    const int exponent = (beam_word >> 10) & 0x7;
    e.type = (beam_word >> 13) & 0x3;
    e.snr = snr_word >> 9;
    e.amplitude = static_cast<float>(mantissa) * static_cast<float>(1 << exponent);
    // Position in samples: the record's sample less the set's bias plus the
    // fine offset in eighths; positions at or before the first sample become 1.
    e.position = static_cast<float>(static_cast<int>(sample) - bias) + static_cast<float>(fine_offset) / 8.0f;
    if (e.position <= 0.0f) e.position = 1.0f;
    return e;
}

// Writes the common fields into the beam's next slot and returns that slot.
int store_common(const entry_fields& e, uint16_t sample, candidate_table& t)
{
    const int slot = std::min(t.count[e.beam], kMaxCounted);
    const int i = slot_index(slot, e.beam);
    t.sample[i] = static_cast<float>(sample);
    t.amplitude[i] = e.amplitude;
    t.snr[i] = static_cast<float>(e.snr);
    t.type[i] = static_cast<float>(e.type);
    t.position[i] = e.position;
    return slot;
}

}  // namespace

void extract_detect_point_format(const uint16_t entry[3], uint16_t sample, int bias, candidate_table& table)
{
    int offset = entry[1] & 0x1FF;  // signed 9-bit
    if (offset > 255) offset -= 512;
    const entry_fields e = decode_common(entry[0], entry[1], entry[2], offset, sample, bias);
    if (e.beam >= kBeamCount) return;
    const int slot = store_common(e, sample, table);
    if (e.snr >= 4) table.count[e.beam] = std::min(slot + 1, kMaxCounted);
}

void extract_detect_point_format_q(const uint16_t entry[4], uint16_t sample, int bias, candidate_table_q& table)
{
    // Signed 10-bit offset: bits 9-1 in E1, bit 0 in bit 15 of E2.
    int offset = (entry[1] & 0x1FF) * 2 + (entry[2] >> 15);
    if (offset > 511) offset -= 1024;
    const entry_fields e = decode_common(entry[0], entry[1], entry[2], offset, sample, bias);
    if (e.beam >= kBeamCount) return;
    const int slot = store_common(e, sample, table);
    const int f = entry[3] >> 12;
    const int g = (entry[3] >> 8) & 0xF;
    const int h = (entry[3] >> 5) & 0x7;
    const int i = slot_index(slot, e.beam);
    table.f[i] = static_cast<float>(f);
    table.g[i] = static_cast<float>(g);
    table.h[i] = static_cast<float>(h);
    const bool weak = (f < 4 && g < 4) || e.snr < 3;
    if (!weak) table.count[e.beam] = std::min(slot + 1, kMaxCounted);
}

void detect_point_extract(const uint16_t* packet, uint32_t length, const mode_constants& mode,
                          candidate_tables& tables)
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
            for (int k = 0; k < m1; ++k, entry += 3)
                extract_detect_point_format(entry, sample, mode.bias[0], tables.set1);
            for (int k = 0; k < m2; ++k, entry += 3)
                extract_detect_point_format(entry, sample, mode.bias[1], tables.set2);
            for (int k = 0; k < m3; ++k, entry += 4)
                extract_detect_point_format_q(entry, sample, mode.bias[2], tables.set3);
            p = last + 1;
            continue;
        }
        if (packet[p + 1] == kRecordMark && packet[p + 2] == kRecordMark && packet[p + 3] == kRecordMark) break;
        if (p + 2 >= n - 10) break;
        ++p;
    }
}

}  // namespace sondrek
