// The sonar's data connection for a synthetic ping: its water-column and
// side-scan streams, its detection packet as bytes, and the run of 512-byte
// blocks that carries them, exactly as the sonar head sends it.
//
// Block stream of one ping (little-endian):
//   first block   the ping's 512-byte parameter block ("QJ", "XK", 512 at 8)
//   middle blocks "QJ", u16 stream kind (1 water column, 2 side scan,
//                 3 detection packet), u16 payload length at 8 (<= 502),
//                 payload at 10; the streams are sent one after the other
//   last block    "QJ", "ND", end mark 0x55AAAA55 at 508
//
// Water-column stream: one 264-byte record per amplitude block of the ping
// (the amplitude buffer of SeabedPingGenerator, whose block maximum sits in
// the record trailer): 256 amplitude bytes, one per water-column beam, then
// the 8-byte trailer at 256. Water-column beam j looks along beam 64 + 2j of
// the fan, so each row shows the seabed echo where that beam meets it.
//
// Side-scan stream: 8-byte records, one per side-scan sample: u16 port
// sample, u16 starboard sample, u8 shift, u8 (0), u8 port beam index (beam
// 0..255), u8 starboard beam index (beam 384 + index). Samples are silent
// until the nadir echo and then fade with range.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/survey_gen/SeabedPings.h"

namespace survey_gen {

constexpr std::size_t kSonarBlockBytes = 512;
constexpr std::size_t kSonarPayloadBytes = 502;
constexpr int kWaterColumnBeams = 256;           // amplitude bytes per water-column record
constexpr std::size_t kSideScanRecordBytes = 8;

// What the sonar sends beyond the seabed model's detection data.
struct ImageryModel {
    std::uint32_t sideScanSamples = 4000;  // per side and ping; 0: no side-scan stream
    std::uint8_t sideScanDecimation = 2;   // side-scan samples per first-block sample rate
    bool waterColumn = true;               // false: no water-column stream
    std::uint8_t sideScanShift = 2;        // scaling shift of every side-scan sample
    std::uint16_t wcBackground = 12;       // water-column amplitude away from the seabed
    std::uint16_t wcSeabed = 220;          // water-column amplitude at the seabed
    std::uint8_t signalParaCode = 5;       // first-block signal parameter code (1..9)
    float absorption = 40.0f;              // TVG absorption, dB/km
    float spreading = 30.0f;               // TVG spreading coefficient
    double rollDeg = 0.0, pitchDeg = 0.0;  // attitude the sonar reports
};

struct SonarPing {
    std::array<std::uint8_t, kFirstBlockBytes> firstBlock{};  // the model's block with the imagery fields
    std::vector<std::uint8_t> waterColumn;  // kind 1 payload
    std::vector<std::uint8_t> sideScan;     // kind 2 payload
    std::vector<std::uint8_t> detection;    // kind 3 payload: the detection packet's words
    std::vector<std::uint8_t> blocks;       // the whole ping as sent
};

// The opening-angle index (0..9) whose equidistant fan edge is closest to
// edgeAngleDeg.
std::uint8_t OpeningAngleIndex(double edgeAngleDeg);

// The sonar's view of a generated ping: its streams, its first block with
// every field the receiving side reads, and its blocks.
SonarPing MakeSonarPing(const SeabedModel& model, const ImageryModel& imagery, const Ping& ping);

// The block run of a ping: the first block, the payloads of the three streams
// in 502-byte pieces (kinds 1, 2, 3 in this order) and the last block.
std::vector<std::uint8_t> BuildSonarBlocks(const std::array<std::uint8_t, kFirstBlockBytes>& firstBlock,
                                           const std::vector<std::uint8_t>& waterColumn,
                                           const std::vector<std::uint8_t>& sideScan,
                                           const std::vector<std::uint8_t>& detection);

}  // namespace survey_gen
