// Packers of the framed records built by the core: bathymetry, side-scan,
// time, position, attitude, sound speed and the QMV status record.
//
// Every packer has the same contract, with room the bytes available to it:
// when the record's total length exceeds room, room is set to the total
// length and -1 is returned with nothing written; otherwise the whole record
// is written, room is set to the total length and 0 is returned.
//
// The bathymetry and side-scan packers build their record in a buffer of
// their own, reused on every call, and hand out a pointer to it; the others
// write into the caller's buffer. All fields are little-endian.
#pragma once

#include <cstdint>
#include <memory>

#include "core/runtime/SensorSamples.h"
#include "shared/AlertConfig.h"
#include "shared/PingParamHeader.h"
#include "shared/SideScanRecords.h"

class CStatusBoard;

// Total lengths.
inline constexpr uint32_t kSyncRecordBytes = 40;
inline constexpr uint32_t kGnssRecordBytes = 72;
inline constexpr uint32_t kAttShortRecordBytes = 52;
inline constexpr uint32_t kAttRecordBytes = 56;
inline constexpr uint32_t kSoundSpeedRecordBytes = 48;
inline constexpr uint32_t kGyroRecordBytes = 44;
inline constexpr uint32_t kPpsRecordBytes = 44;
inline constexpr uint32_t kQmvStatusRecordBytes = 80;

int32_t PackSync(uint8_t* out, uint32_t& room, const AuxTimeStamp& time);
int32_t PackGnss(uint8_t* out, uint32_t& room, const GnssFix& fix);
int32_t PackAttShort(uint8_t* out, uint32_t& room, const AttSample& sample);
int32_t PackAtt(uint8_t* out, uint32_t& room, const AttSample& sample);
int32_t PackSoundSpeed(uint8_t* out, uint32_t& room, const SoundSpeedSample& sample);
// Heading: time stamp and f32 heading.
int32_t PackGyro(uint8_t* out, uint32_t& room, const AuxTimeStamp& time, float heading);
// Pulse per second: time stamp, u8 state, three zero bytes.
int32_t PackPps(uint8_t* out, uint32_t& room, const AuxTimeStamp& time, uint8_t state);

// The status record: alarm configuration and the status word, each board
// entry read under its own lock (a snapshot per entry, not of the board).
// alert is the caller's copy of the program's alarm configuration.
int32_t PackQmvStatus(uint8_t* out, uint32_t& room, const CStatusBoard& board, const AlertConfig& alert);

// ---- the fields that open the per-ping records ----

// Record bytes 24..55: model tag, the two status words, ping number, date,
// time and microseconds.
void WritePingIdentity(uint8_t* record, const PingParamHeader& header);
// Record bytes 56..95 except the u16 at 78 (which differs between records):
// ping period, range, settings, pulse, shape, gain, spreading, absorption and
// sound speed.
void WritePingSettings(uint8_t* record, const PingParamHeader& header);

// ---- bathymetry (REC_BATHYMETRY) ----

// The arrays hold n elements each.
struct BathyPackInput {
    const PingParamHeader* header = nullptr;
    float depthEstimate = 0;
    uint32_t n = 0;
    const float* angle = nullptr;      // degrees
    const float* beamTime = nullptr;   // seabed two-way time
    const float* beamValue = nullptr;  // candidate value
    const float* gateStart = nullptr;
    const float* gateEnd = nullptr;
    const uint8_t* beamKind = nullptr; // detector kind
};

// Total length for n beams: 148 + 5 * W + Nb, W = 4 * ((n + 1) / 2),
// Nb = n rounded up to a multiple of 4 (computed without overflow).
uint64_t BathymetryRecordBytes(uint64_t n);

// Largest beam count the record can carry (its count field is 16 bits).
inline constexpr uint32_t kBathymetryMaxBeams = 0xFFFF;

// One bathymetry packer: its record buffer (1 MiB) and the smoothed depth
// estimate that sets the value scale. The first call starts the estimate at
// the depth given; every call then moves it 10 % toward that call's depth.
class CBathymetryPacker {
public:
    static constexpr uint32_t kBufferBytes = 1u << 20;

    CBathymetryPacker();
    // A beam count above kBathymetryMaxBeams cannot be recorded: -1, with
    // room set to the (saturated) total length.
    int32_t Pack(uint32_t& room, const BathyPackInput& in);
    const uint8_t* Record() const { return m_buffer.get(); }

private:
    std::unique_ptr<uint8_t[]> m_buffer;
    bool m_smoothingStarted = false;
    float m_smoothedDepth = 0;
};

// The process's bathymetry packer, used by the algorithm thread only. On
// success record points at the record in the packer's buffer.
int32_t PackBathymetry(const uint8_t*& record, uint32_t& room, const BathyPackInput& in);

// ---- side scan (REC_SIDESCAN) ----

struct SideScanPackInput {
    const PingParamHeader* header = nullptr;
    uint32_t n = 0;
    float itemScale = 0;
    float angleScale = 0;
    const SideScanItem* items = nullptr;  // n items
    float currentDepth = 0;               // current nadir depth, metres
};

// 148 + 8 n.
uint64_t SideScanRecordBytes(uint64_t n);

class CSideScanPacker {
public:
    static constexpr uint32_t kBufferBytes = 2u << 20;

    CSideScanPacker();
    // A record larger than the packer's buffer: -1 with room set to the
    // (saturated) total length.
    int32_t Pack(uint32_t& room, const SideScanPackInput& in);
    const uint8_t* Record() const { return m_buffer.get(); }

private:
    std::unique_ptr<uint8_t[]> m_buffer;
};

// The process's side-scan packer, used by the side-scan thread only.
int32_t PackSideScan(const uint8_t*& record, uint32_t& room, const SideScanPackInput& in);
