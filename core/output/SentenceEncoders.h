// Text messages of the network output: the "$PHOCT" attitude sentence (with a
// "$GPZDA" time sentence when a new second begins) and the sentences that are
// passed through unchanged (ZDA time, position).
//
// Each encoder writes its text into the output buffer and sets the length
// (no terminator); it returns true when the text was written, and false,
// writing nothing, when it is not shorter than the buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/runtime/SensorSamples.h"

// The millisecond of the previous attitude sample. One per channel, used by
// that channel's feeding thread only.
struct PhoctState {
    uint32_t previousMs = 0;
};

// "$PHOCT,01,hhmmss.mmm,T,00,<heading>,T,<roll>,T,<pitch>,T,<heave>,T,..."
// with its checksum and CR LF; when this sample's millisecond is below the
// previous sample's, "$GPZDA,..." follows in the same message. The remembered
// millisecond is updated for every sample, written or not.
bool EncodePhoct(const AttSample& sample, uint8_t* out, uint32_t size, uint32_t& len, PhoctState& state);

// "%02X" of the XOR of every character between "$" and "*" (the text given
// is what lies between them).
uint8_t SentenceChecksum(std::string_view body);

// The sentence that starts with "$" followed by "*", its checksum and CR LF.
std::string WithSentenceChecksum(std::string_view sentence);

// The ZDA sentence as received, when it holds "ZDA" somewhere after its first
// character.
bool CopyZdaSentence(std::string_view sentence, uint8_t* out, uint32_t size, uint32_t& len);

// The position sentence as received.
bool CopyPositionSentence(std::string_view sentence, uint8_t* out, uint32_t size, uint32_t& len);
