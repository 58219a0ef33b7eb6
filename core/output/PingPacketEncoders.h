// Encoders of the big-endian "BTH0" bathymetry packet and the "TPX0"
// side-scan packets. The packets present the program as model "2024" with
// serial number "100017".
//
// Each encoder takes its source record, the output buffer with its size and
// the message length (out); it returns true when the packet was written and
// false, writing nothing, when the source is unusable or the packet does not
// fit the buffer.
#pragma once

#include <cstdint>

#include "core/runtime/SensorSamples.h"

inline constexpr uint32_t kBth0Bytes = 3528;
inline constexpr uint32_t kBth0Beams = 512;
inline constexpr uint32_t kTpx0HeaderBytes = 152;
inline constexpr uint32_t kTpx0DataHeadBytes = 68;
inline constexpr uint32_t kTpx0SampleBytes = 8;
inline constexpr uint32_t kTpx0SamplesPerPacket = 140;

// Bytes of a "TPX0" data packet of k samples.
constexpr uint32_t Tpx0DataBytes(uint32_t k) { return kTpx0DataHeadBytes + kTpx0SampleBytes * k; }

// The ping time of a packet: seconds since 1970-01-01 00:00:00 of the time
// stamp's date and time of day, and the nanoseconds of the fraction. Both are
// 0 for a date before 1970, a month outside 1..12 or a day outside its month.
struct PacketTime {
    uint32_t seconds = 0;
    uint32_t nanoseconds = 0;
};
PacketTime MakePacketTime(const AuxTimeStamp& t);

// One "BTH0" packet of a REC_BATHYMETRY record. Its sections hold 512 beams:
// a record with fewer beams leaves the rest 0, one with more sends its first
// 512.
bool EncodeBth0(const uint8_t* bathymetryRecord, uint8_t* out, uint32_t size, uint32_t& len);

// The "TPX0" header packet of a REC_SIDESCAN record.
bool EncodeTpx0Header(const uint8_t* sideScanRecord, uint8_t* out, uint32_t size, uint32_t& len);

// Where the data packets of one side-scan record have got to. One per
// channel, used by that channel's feeding thread only.
struct Tpx0Sequence {
    uint32_t packet = 0;  // the next data packet; back to 0 when a sequence ends
};

// The next "TPX0" data packet of the record: full packets of 140 samples
// while they last (`more` set), then one packet of the remaining samples
// (`more` cleared). When no samples are left, or the packet cannot be
// written, it fails, clears `more` and starts the sequence over.
bool EncodeTpx0Data(const uint8_t* sideScanRecord, uint8_t* out, uint32_t size, uint32_t& len, bool& more,
                    Tpx0Sequence& sequence);
