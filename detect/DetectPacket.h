// The sonar's detection packet and the per-beam candidate tables it is parsed into.
//
// A packet is a sequence of 16-bit words holding records; each record lists,
// for one sample number S, the echo candidates that beams saw there, in three
// sets. Record: 0xFFFF, S, counts (bits 14-10 m1, 9-5 m2, 4-0 m3), then m1
// set-1 entries and m2 set-2 entries of three words each and m3 set-3 entries
// of four words each.
#pragma once

#include <cstdint>

#include "detect/terrain/ToaCcccc.h"

namespace sondrek {

constexpr int kMaxCounted = 999;        // counted candidates per beam and set
constexpr uint16_t kRecordMark = 0xFFFF;

// Per-mode constants, chosen from the first block's mode byte and its u16 pulse word.
struct mode_constants {
    float sample_rate_factor;
    int bias[3];  // sample bias of sets 1, 2, 3
};
mode_constants mode_constants_for(uint8_t mode, uint16_t pulse_word);

// One decoded entry. Sets 1 and 2 have three words, set 3 four (with the
// quality values F, G and H, 0 for the other sets).
struct packet_entry {
    int beam;          // 0-1023; 640 and above are not part of the fan
    float amplitude;   // mantissa x 2^exponent
    int snr;           // 0-127
    int type;          // 0-3
    float position;    // samples: (S - bias) + fine offset / 8, at least 1
    int f, g, h;
};

// Decodes the entry at `w` of set 1, 2 or 3 for record sample S. Inline: the
// parser calls it with a constant set, and a pass that needs only some fields
// computes only those.
inline packet_entry decode_entry(const uint16_t* w, int set, uint16_t sample, int bias)
{
    packet_entry e{};
    // W2 / E2 carry the beam index (bits 9-0), the amplitude exponent (12-10)
    // and the type (14-13); W1 / E1 the SNR (15-9) and the fine offset.
    e.beam = w[2] & 0x3FF;
    const int exponent = (w[2] >> 10) & 0x7;
    e.type = (w[2] >> 13) & 0x3;
    e.snr = w[1] >> 9;
    e.amplitude = static_cast<float>(w[0]) * static_cast<float>(1 << exponent);
    int offset;
    if (set == 3) {
        // Signed 10-bit offset: bits 9-1 in E1, bit 0 in bit 15 of E2.
        offset = (w[1] & 0x1FF) * 2 + (w[2] >> 15);
        if (offset > 511) offset -= 1024;
        e.f = w[3] >> 12;
        e.g = (w[3] >> 8) & 0xF;
        e.h = (w[3] >> 5) & 0x7;
    } else {
        offset = w[1] & 0x1FF;  // signed 9-bit
        if (offset > 255) offset -= 512;
    }
    // Position in samples: the record's sample less the set's bias plus the
    // fine offset in eighths; positions at or before the first sample become 1.
    e.position = static_cast<float>(static_cast<int>(sample) - bias) + static_cast<float>(offset) / 8.0f;
    if (e.position <= 0.0f) e.position = 1.0f;
    return e;
}

// Whether an entry counts as a candidate: sets 1 and 2 with SNR 4 or more,
// set 3 unless (F < 4 and G < 4) or SNR < 3.
inline bool is_counted(const packet_entry& e, int set)
{
    if (set == 3) return !((e.f < 4 && e.g < 4) || e.snr < 3);
    return e.snr >= 4;
}

// One set's candidates: for every beam its first 999 counted entries, in
// packet order, in the beam's own region of 999 places in one pool (beam
// after beam). An entry that is not counted never becomes a candidate, nor
// does any after the 999th.
//
// Fixed regions let the parser place every candidate in the one pass over the
// packet; a ping with a few candidates per beam touches only the first cache
// line or two of each region.
struct candidate {
    float position;   // samples, always > 0
    float amplitude;
    uint8_t snr;
};

struct candidate_table {
    static constexpr int kCapacity = kBeamCount * kMaxCounted;

    int32_t count[kBeamCount];   // candidates of each beam
    int32_t first[kBeamCount];   // pool index of each beam's first candidate
    candidate pool[kCapacity];   // one record per candidate
};

struct candidate_tables {
    candidate_table set[3];  // sets 1, 2, 3
};

// Parses `length` words of the packet into the three tables. `length` is at
// least 600; the packet must hold that many words.
void detect_point_extract(const uint16_t* packet, uint32_t length, const mode_constants& mode,
                          candidate_tables& tables);

}  // namespace sondrek
