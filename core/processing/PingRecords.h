// The sub-records of the per-ping container REC_MULTIBEAM, each a whole
// framed record (header, payload, trailer), and the container's own frame.
// Every writer takes the next sequence number for its header, so the order in
// which they are called is the order of the numbers. All little-endian;
// "padded" means rounded up to a multiple of 4 bytes with zeros.
#pragma once

#include <cstdint>
#include <string>

#include "shared/PingParamHeader.h"

inline constexpr uint32_t kFirstBlockRecordBytes = 540;
inline constexpr uint32_t kPingHeaderRecordBytes = 204;
inline constexpr uint32_t kBeamSeriesRecordBytes = 7720;
inline constexpr uint32_t kPingInfoRecordBytes = 128;
inline constexpr uint32_t kMultibeamHeadBytes = 48;  // frame header, presence, 28 zero bytes

// Presence bits of the container.
inline constexpr uint32_t kHasWaterColumn = 0x80000000u;
inline constexpr uint32_t kHasBathymetry = 0x40000000u;
inline constexpr uint32_t kHasFirstBlock = 0x20000000u;
inline constexpr uint32_t kHasPingHeader = 0x10000000u;
inline constexpr uint32_t kHasPingRaw = 0x08000000u;
inline constexpr uint32_t kHasBeamSeries = 0x04000000u;

// ---- REC_WATER_COLUMN (2004) ----

// The water column of one ping as the algorithm thread holds it.
struct WaterColumnArrays {
    uint32_t beams = 0;    // nB
    uint32_t samples = 0;  // N
    const float* halfAngles = nullptr;  // nB
    const uint8_t* rows = nullptr;      // nB x N
    const uint16_t* trailerWord = nullptr;
    const uint8_t* trailerByteA = nullptr;
    const uint8_t* trailerByteB = nullptr;
    const uint16_t* trailerFlag = nullptr;
    const uint16_t* tvg = nullptr;
};

uint64_t WaterColumnRecordBytes(uint32_t beams, uint32_t samples);

// The roll the record applies to its angles and the flags it stores: rollDeg
// when the flags' bit 0 is set and bit 3 clear (bit 0 is then cleared in the
// stored flags), else 0 with the flags unchanged.
struct AppliedRoll {
    float rollDeg = 0.0f;
    uint16_t storedFlags = 0;
};
AppliedRoll RollOfPing(const PingParamHeader& h);

uint32_t WriteWaterColumnRecord(uint8_t* out, const PingParamHeader& h, const WaterColumnArrays& wc);

// ---- the fixed-size sub-records ----

uint32_t WriteFirstBlockRecord(uint8_t* out, const uint8_t* firstBlock);
uint32_t WritePingHeaderRecord(uint8_t* out, const PingParamHeader& h);
// detLen bytes of the detection stream and, when detLen is odd, one zero byte.
uint64_t PingRawRecordBytes(uint32_t detLen);
uint32_t WritePingRawRecord(uint8_t* out, uint32_t pingNumber, const uint8_t* detection, uint32_t detLen);
// Rows 12..17 of the debug curves (20 rows of 640) as 16-bit codes.
uint32_t WriteBeamSeriesRecord(uint8_t* out, const PingParamHeader& h, const float* debugCurves);
uint32_t WritePingInfoRecord(uint8_t* out, const PingParamHeader& h, const std::string& deviceId,
                             const uint8_t* advice);

// ---- the container ----

// Writes the container's frame header (total length still 0), takes its
// sequence number and writes the presence word and the 24 zero bytes.
void BeginMultibeamRecord(uint8_t* out);
// Writes presence, trailer and total length once the sub-records are in place
// from offset 48 up to `end`; returns the total length.
uint32_t FinishMultibeamRecord(uint8_t* out, uint32_t end, uint32_t presence);
