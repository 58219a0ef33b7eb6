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

constexpr int kCandidateSlots = 1000;   // slots per beam and set
constexpr int kMaxCounted = 999;        // counted candidates per beam and set
constexpr uint16_t kRecordMark = 0xFFFF;

// Per-mode constants, chosen from the first block's mode byte and its u16 pulse word.
struct mode_constants {
    float sample_rate_factor;
    int bias[3];  // sample bias of sets 1, 2, 3
};
mode_constants mode_constants_for(uint8_t mode, uint16_t pulse_word);

// One set's candidates: a count per beam and, per field, 1000 slots x 640
// beams (slot-major: element slot * kBeamCount + beam).
struct candidate_table {
    int32_t count[kBeamCount];
    float sample[kCandidateSlots * kBeamCount];     // record sample number S
    float amplitude[kCandidateSlots * kBeamCount];  // mantissa x 2^exponent
    float snr[kCandidateSlots * kBeamCount];
    float type[kCandidateSlots * kBeamCount];
    float position[kCandidateSlots * kBeamCount];   // samples, always > 0
};

// Set 3 carries three quality values as well.
struct candidate_table_q : candidate_table {
    float f[kCandidateSlots * kBeamCount];
    float g[kCandidateSlots * kBeamCount];
    float h[kCandidateSlots * kBeamCount];
};

constexpr int slot_index(int slot, int beam) { return slot * kBeamCount + beam; }

struct candidate_tables {
    candidate_table set1;
    candidate_table set2;
    candidate_table_q set3;
};

// Stores one 3-word entry (sets 1 and 2) for record sample S with the set's
// bias; counts it when its SNR is at least 4.
void extract_detect_point_format(const uint16_t entry[3], uint16_t sample, int bias, candidate_table& table);

// Stores one 4-word set-3 entry; counts it unless (F < 4 and G < 4) or SNR < 3.
void extract_detect_point_format_q(const uint16_t entry[4], uint16_t sample, int bias, candidate_table_q& table);

// Parses `length` words of the packet into the tables (whose counts the caller
// has cleared). `length` is at least 600; the packet must hold that many words.
void detect_point_extract(const uint16_t* packet, uint32_t length, const mode_constants& mode,
                          candidate_tables& tables);

}  // namespace sondrek
