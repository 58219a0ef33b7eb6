/*
 * Packs sensor, status and per-ping sonar data into framed little-endian records at fixed byte
 * offsets. Every packer first calls BeginRecord, which checks the caller's room and writes the
 * packet header, then fills the fields from offset 24 and finishes with WriteRecordTrailer. The
 * small sensor and status packers write into the caller's buffer. The bathymetry and side-scan
 * packers fill a buffer of their own that is reused on each call, and the free functions
 * PackBathymetry and PackSideScan hand out a pointer to it. Bathymetry also quantises its beam
 * arrays into u16 codes and keeps a smoothed depth across calls.
 */
#include "core/status/Packers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/status/StatusBoard.h"
#include "platform/ByteOrder.h"
#include "platform/FloatConv.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

using platform::WriteF32LE;
using platform::WriteF64LE;
using platform::WriteI16LE;
using platform::WriteU16LE;
using platform::WriteU32LE;

namespace {

// Clamps a 64-bit length to the u32 range, so a length too large to report is given back as
// 0xFFFFFFFF.
uint32_t SaturateU32(uint64_t v) {
    return static_cast<uint32_t>(std::min<uint64_t>(v, std::numeric_limits<uint32_t>::max()));
}

// The room check of every packer; on success the header is written.
bool BeginRecord(uint8_t* out, uint32_t& room, uint32_t total, uint32_t type) {
    // Whether it fails or succeeds, room ends equal to total, so a caller that failed learns the
    // size it must offer.
    if (total > room) {
        room = total;
        return false;
    }
    // BuildPacketHeader gets a copy of the length as its room, so whatever it does to that value
    // cannot reach the caller's room.
    uint32_t headerRoom = total;
    BuildPacketHeader(out, headerRoom, total, type);
    room = total;
    return true;
}

// value / scale in single precision, truncated as the x86 build did (NaN,
// infinity and values outside int32 give INT32_MIN), low 16 bits.
uint16_t Code16(float value, float scale) {
    // Example: a value of 0.5 at a scale of 0.25 gives q = 2 and code 2. A value of -1 at scale 1
    // gives int32 -1, which the u16 cast turns into 0xFFFF. A NaN q gives INT32_MIN, whose low 16
    // bits are 0.
    const float q = value / scale;
    return static_cast<uint16_t>(platform::X86FloatToInt32(q));
}

// One u16 array of n codes at p, zero-padded to padTo bytes.
template <typename CodeOf>
void WriteCodes(uint8_t* p, uint32_t n, uint64_t padTo, CodeOf codeOf) {
    // padTo is the array's byte width. For n = 3 and padTo = 8, six bytes of codes are written and
    // the last two bytes are zeroed.
    for (uint32_t i = 0; i < n; ++i) WriteU16LE(p + 2 * static_cast<uint64_t>(i), codeOf(i));
    std::memset(p + 2 * static_cast<uint64_t>(n), 0, padTo - 2 * static_cast<uint64_t>(n));
}

}  // namespace

void WritePingIdentity(uint8_t* r, const PingParamHeader& h) {
    std::memcpy(r + 24, h.modelTag, sizeof h.modelTag);
    std::memcpy(r + 30, h.zero398, sizeof h.zero398);
    WriteU32LE(r + 32, h.fb28);
    WriteU32LE(r + 36, h.fb2C);
    WriteU32LE(r + 40, h.pingNumber);
    WriteU16LE(r + 44, h.year);
    r[46] = h.month;
    r[47] = h.day;
    r[48] = h.hour;
    r[49] = h.minute;
    r[50] = h.second;
    r[51] = h.reserved;
    WriteU32LE(r + 52, h.microseconds);
}

void WritePingSettings(uint8_t* r, const PingParamHeader& h) {
    // The record stores the ping period rather than the rate: a rate of 10 gives 0.1.
    WriteF32LE(r + 56, static_cast<float>(1.0 / static_cast<double>(h.pingRate)));
    WriteF32LE(r + 60, h.rangeM);
    WriteF32LE(r + 64, static_cast<float>(h.fb5E_x1000));
    WriteF32LE(r + 68, static_cast<float>(h.fb45));
    WriteU32LE(r + 72, h.pulseWidthUs);
    WriteU16LE(r + 76, static_cast<uint16_t>(h.signalShape));
    WriteF32LE(r + 80, static_cast<float>(h.tvgGain));
    WriteF32LE(r + 84, h.tvgSpreading);
    WriteF32LE(r + 88, h.tvgAbsorption);
    WriteF32LE(r + 92, h.soundSpeed);
}


// ---- small sensor records ----

int32_t PackSync(uint8_t* out, uint32_t& room, const AuxTimeStamp& time) {
    // Every sensor record puts its 12-byte time stamp at 24, so the fields that follow it start at
    // 36.
    if (!BeginRecord(out, room, kSyncRecordBytes, REC_SYNC)) return -1;
    WriteAuxTimeStamp(out + 24, time);
    WriteRecordTrailer(out, kSyncRecordBytes);
    return 0;
}

int32_t PackGnss(uint8_t* out, uint32_t& room, const GnssFix& fix) {
    if (!BeginRecord(out, room, kGnssRecordBytes, REC_GNSS)) return -1;
    WriteAuxTimeStamp(out + 24, fix.time);
    WriteF64LE(out + 36, fix.latitude);
    WriteF64LE(out + 44, fix.longitude);
    // Byte 52 reports quality 9 as 2, and byte 54 keeps the raw quality. SetGnssFix on the board
    // likewise treats 2 and 9 as the same state.
    out[52] = static_cast<uint8_t>(fix.quality == 9 ? 2 : fix.quality);
    out[53] = static_cast<uint8_t>(fix.satellites);
    out[54] = static_cast<uint8_t>(fix.quality);
    out[55] = 0;
    WriteF32LE(out + 56, static_cast<float>(fix.dop));
    WriteF32LE(out + 60, static_cast<float>(fix.height));
    WriteF32LE(out + 64, static_cast<float>(fix.geoidSeparation));
    WriteRecordTrailer(out, kGnssRecordBytes);
    return 0;
}

int32_t PackAttShort(uint8_t* out, uint32_t& room, const AttSample& sample) {
    if (!BeginRecord(out, room, kAttShortRecordBytes, REC_ATT_SHORT)) return -1;
    WriteAuxTimeStamp(out + 24, sample.time);
    WriteF32LE(out + 36, sample.roll);
    WriteF32LE(out + 40, sample.pitch);
    WriteF32LE(out + 44, sample.heave);
    WriteRecordTrailer(out, kAttShortRecordBytes);
    return 0;
}

int32_t PackAtt(uint8_t* out, uint32_t& room, const AttSample& sample) {
    if (!BeginRecord(out, room, kAttRecordBytes, REC_ATT)) return -1;
    WriteAuxTimeStamp(out + 24, sample.time);
    WriteF32LE(out + 36, sample.roll);
    WriteF32LE(out + 40, sample.pitch);
    WriteF32LE(out + 44, sample.heave);
    // The accelerations are stored as counts of the divisors. A vertical acceleration of 0.1 gives
    // 0.1 / 0.000625 = 160 before the u16 conversion.
    WriteU16LE(out + 48, platform::X86FloatToUInt16(static_cast<double>(sample.vertAccel) / 0.000625));
    out[50] = platform::X86FloatToUInt8(static_cast<double>(sample.horzAccel) / 0.0383);
    out[51] = 0;
    WriteRecordTrailer(out, kAttRecordBytes);
    return 0;
}

int32_t PackSoundSpeed(uint8_t* out, uint32_t& room, const SoundSpeedSample& sample) {
    if (!BeginRecord(out, room, kSoundSpeedRecordBytes, REC_SOUNDSPEED)) return -1;
    WriteAuxTimeStamp(out + 24, sample.time);
    WriteF32LE(out + 36, sample.speed);
    WriteF32LE(out + 40, sample.temperature);
    WriteRecordTrailer(out, kSoundSpeedRecordBytes);
    return 0;
}

int32_t PackGyro(uint8_t* out, uint32_t& room, const AuxTimeStamp& time, float heading) {
    if (!BeginRecord(out, room, kGyroRecordBytes, REC_GYRO)) return -1;
    WriteAuxTimeStamp(out + 24, time);
    WriteF32LE(out + 36, heading);
    WriteRecordTrailer(out, kGyroRecordBytes);
    return 0;
}

int32_t PackPps(uint8_t* out, uint32_t& room, const AuxTimeStamp& time, uint8_t state) {
    if (!BeginRecord(out, room, kPpsRecordBytes, REC_PPS)) return -1;
    WriteAuxTimeStamp(out + 24, time);
    out[36] = state;
    out[37] = 0;
    out[38] = 0;
    out[39] = 0;
    WriteRecordTrailer(out, kPpsRecordBytes);
    return 0;
}

// ---- QMV status ----

namespace {

struct StateCode {
    int32_t state;
    uint8_t code;
};

struct EntryCodes {
    StatusEntry entry;
    int byteIndex;
    StateCode codes[8];
    int count;
};

// State -> code per entry; the codes of one byte are ORed together. A state
// not listed for its entry gives 0xFF, which sets the whole byte.
constexpr EntryCodes kStatusWordTable[] = {
    {SE_ROLL_STAB, 0, {{2, 0}, {3, 0x01}}, 2},
    {SE_NDF_SAVE, 0, {{2, 0}, {1, 0x02}, {3, 0x04}}, 3},
    {SE_WATER_COLUMN_SAVE, 0, {{2, 0}, {1, 0x08}, {3, 0x10}}, 3},
    {SE_IMAGE_SAVE, 0, {{2, 0}, {1, 0x20}, {3, 0x40}}, 3},
    {SE_DEPTH, 0, {{2, 0}, {1, 0x80}}, 2},
    {SE_SVS, 1, {{2, 0}, {4, 0x01}, {5, 0x02}}, 3},
    {SE_PPS, 1, {{2, 0}, {4, 0x04}, {5, 0x08}}, 3},
    {SE_UTC, 1, {{2, 0}, {4, 0x10}, {5, 0x20}}, 3},
    {SE_HEADING, 1, {{2, 0}, {4, 0x40}, {5, 0x80}}, 3},
    {SE_ATT, 2, {{2, 0}, {4, 0x01}, {5, 0x02}, {6, 0x03}}, 4},
    {SE_GNSS, 2, {{12, 0}, {4, 0x04}, {5, 0x08}, {7, 0x0C}, {8, 0x10}, {9, 0x14}, {10, 0x18}, {11, 0x1C}}, 8},
    {SE_SONAR_DATA, 2, {{2, 0}, {4, 0x20}, {5, 0x40}, {14, 0x60}, {15, 0x80}, {16, 0xA0}, {17, 0xC0}}, 7},
    {SE_NET_CARD, 3, {{2, 0}, {23, 0x01}, {22, 0x02}, {21, 0x03}, {18, 0x04}, {19, 0x05}}, 6},
    {SE_SONAR_NET, 3, {{2, 0}, {1, 0x08}}, 2},
    {SE_AUX_NET, 3, {{2, 0}, {1, 0x10}}, 2},
    {SE_CMD_NET, 3, {{2, 0}, {1, 0x20}}, 2},
};

// Searches only the first count pairs of the entry. A state that is not listed falls through to
// 0xFF.
uint8_t CodeOfState(const EntryCodes& e, int32_t state) {
    for (int i = 0; i < e.count; ++i)
        if (e.codes[i].state == state) return e.codes[i].code;
    return 0xFF;
}

// Each entry's code is shifted into its byte and ORed. Example: SE_ATT in state 6 gives code 0x03
// in byte 2, which is 0x00030000. Every state that is not listed forces all eight bits of its
// byte, whatever the other entries in that byte hold.
uint32_t QmvStatusWord(const CStatusBoard& board) {
    uint32_t word = 0;
    for (const EntryCodes& e : kStatusWordTable) {
        const uint8_t code = CodeOfState(e, board.Item(e.entry).GetState());
        word |= static_cast<uint32_t>(code) << (8 * e.byteIndex);
    }
    return word;
}

}  // namespace

int32_t PackQmvStatus(uint8_t* out, uint32_t& room, const CStatusBoard& board, const AlertConfig& alert) {
    if (!BeginRecord(out, room, kQmvStatusRecordBytes, REC_QMV_STATUS)) return -1;
    // Layout: a zero u32 at 24, the alarm configuration from 28, the status word at 64, and eight
    // zero bytes from 68 up to the trailer.
    WriteU32LE(out + 24, 0);
    StoreAlertConfig(alert, out + 28);
    WriteU32LE(out + 64, QmvStatusWord(board));
    std::memset(out + 68, 0, 8);
    WriteRecordTrailer(out, kQmvStatusRecordBytes);
    return 0;
}

// ---- bathymetry ----

uint64_t BathymetryRecordBytes(uint64_t n) {
    // w is the byte width of one u16 array, rounded up to four bytes; nb rounds the kind bytes up
    // to four. Example n = 3: w = 8, nb = 4, total = 148 + 40 + 4 = 192. For n = 0 the total is
    // 148.
    const uint64_t w = 4 * ((n + 1) / 2);
    const uint64_t nb = (n + 3) / 4 * 4;
    return 148 + 5 * w + nb;
}

CBathymetryPacker::CBathymetryPacker() : m_buffer(std::make_unique<uint8_t[]>(kBufferBytes)) {}

int32_t CBathymetryPacker::Pack(uint32_t& room, const BathyPackInput& in) {
    const uint64_t total64 = BathymetryRecordBytes(in.n);
    // The beam count is checked before the 64-bit total is narrowed to 32 bits. The count field at
    // 122 is 16 bits wide.
    if (in.n > kBathymetryMaxBeams) {
        room = SaturateU32(total64);
        return -1;
    }
    // At 65535 beams the record is 148 + 655360 + 65536 = 721044 bytes, which is below the 1 MiB
    // buffer, so the writes below cannot overrun it.
    static_assert(148 + 5 * 4 * ((kBathymetryMaxBeams + 1) / 2) + (kBathymetryMaxBeams + 3) / 4 * 4 <=
                  CBathymetryPacker::kBufferBytes);
    const uint32_t total = static_cast<uint32_t>(total64);
    uint8_t* r = m_buffer.get();
    // The header goes into the packer's own buffer. room here only measures what the caller can
    // receive.
    if (!BeginRecord(r, room, total, REC_BATHYMETRY)) return -1;

    const PingParamHeader& h = *in.header;
    const uint32_t n = in.n;

    // Roll correction and stabilisation flags: the roll is added to the beam
    // angles when the sonar stabilised (bit 0) but did not apply it (bit 3).
    uint16_t stab = h.stabFlags;
    float rollCorrection = 0.0f;
    // Example: stabFlags 0x01 with a roll of 2° gives a correction of 2, which is added to every
    // angle, and the written flags become 0x00. With bit 3 also set, the correction is 0 and the
    // flags are written unchanged.
    if ((stab & 0x01) && !(stab & 0x08)) {
        rollCorrection = h.rollDeg;
        stab = static_cast<uint16_t>(stab & ~0x01);
    }
    const float pitch = (h.stabFlags & 0x02) ? h.pitchDeg : 0.0f;

    // Scales.
    const float tScale = h.soundSpeed > 1e-7 ? 2.0f * h.rangeM / h.soundSpeed / 65534.0f : 1.0f;
    // tScale, above, spreads the two-way time over the set range across 65534 codes: a range of
    // 100 and a sound speed of 1500 give 0.1333 / 65534 ≈ 2.03e-6 per code. aScale takes only the
    // first and last corrected angles, so that the larger of the two maps to 32766. For angles of
    // -60 and 58 with a roll of 2, that is 60 / 32766.
    float aScale = 0.0f;  // no beams, no angles
    if (n > 0) {
        const float first = std::fabs(in.angle[0] + rollCorrection);
        const float last = std::fabs(in.angle[n - 1] + rollCorrection);
        aScale = std::max(first, last) / 32766.0f;
    }
    // A depth estimate that is not a number (or infinite) is left out of the
    // smoothing, so one bad ping cannot spoil the value scale of all later ones.
    const float depth = in.depthEstimate;
    // The first finite depth seeds the estimate, so the blend that follows leaves it unchanged on
    // that call. After that, for example, a smoothed 10 followed by a depth of 20 gives 0.9·10 +
    // 0.1·20 = 11.
    if (std::isfinite(depth)) {
        if (!m_smoothingStarted) {
            m_smoothedDepth = depth;
            m_smoothingStarted = true;
        }
        m_smoothedDepth = static_cast<float>(0.9 * static_cast<double>(m_smoothedDepth) +
                                             0.1 * static_cast<double>(depth));
    }
    // The estimate is used once smoothing has started. Before the first finite depth, the raw
    // non-finite depth sets vScale.
    const float smoothed = m_smoothingStarted ? m_smoothedDepth : depth;
    const float vScale = smoothed / 65535.0f;

    // WritePingSettings leaves the u16 at 78 to the caller, which fills it here with the beam-mode
    // index.
    WritePingIdentity(r, h);
    WritePingSettings(r, h);
    WriteU16LE(r + 78, static_cast<uint16_t>(h.beamModeIdx));
    WriteF32LE(r + 96, rollCorrection);
    WriteF32LE(r + 100, h.sampleRateDet);
    WriteU32LE(r + 104, h.copyOf84);
    WriteF32LE(r + 108, 1.0f);
    WriteF32LE(r + 112, 1.0f);
    WriteF32LE(r + 116, pitch);
    WriteU16LE(r + 120, stab);
    WriteU16LE(r + 122, static_cast<uint16_t>(n));
    WriteF32LE(r + 124, static_cast<float>(h.tiltDeg));
    WriteF32LE(r + 128, static_cast<float>(h.openArcDeg));
    WriteF32LE(r + 132, tScale);
    WriteF32LE(r + 136, aScale);
    WriteF32LE(r + 140, vScale);

    const uint64_t w = 4 * ((static_cast<uint64_t>(n) + 1) / 2);
    uint8_t* p = r + 144;
    // The five arrays follow at 144 in this order: beam time, gate start, gate end, corrected
    // angle, value. Each is w bytes wide, so array k starts at 144 + k·w.
    WriteCodes(p, n, w, [&](uint32_t i) { return Code16(in.beamTime[i], tScale); });
    WriteCodes(p + w, n, w, [&](uint32_t i) { return Code16(in.gateStart[i], tScale); });
    WriteCodes(p + 2 * w, n, w, [&](uint32_t i) { return Code16(in.gateEnd[i], tScale); });
    WriteCodes(p + 3 * w, n, w, [&](uint32_t i) { return Code16(in.angle[i] + rollCorrection, aScale); });
    WriteCodes(p + 4 * w, n, w, [&](uint32_t i) { return Code16(in.beamValue[i], vScale); });
    uint8_t* kinds = p + 5 * w;
    const uint64_t nb = (static_cast<uint64_t>(n) + 3) / 4 * 4;
    // The copy is skipped for zero beams, so beamKind may then be null. The padding fills the kind
    // block to nb bytes.
    if (n > 0) std::memcpy(kinds, in.beamKind, n);
    std::memset(kinds + n, 0, nb - n);

    WriteRecordTrailer(r, total);
    return 0;
}

int32_t PackBathymetry(const uint8_t*& record, uint32_t& room, const BathyPackInput& in) {
    // The packer is a function-local static, built on the first call. Its buffer and smoothed
    // depth persist across calls, so a returned record pointer stays good only until the next call
    // overwrites the buffer. On failure, record is left untouched.
    static CBathymetryPacker packer;
    const int32_t result = packer.Pack(room, in);
    if (result == 0) record = packer.Record();
    return result;
}

// ---- side scan ----

uint64_t SideScanRecordBytes(uint64_t n) { return 148 + 8 * n; }

CSideScanPacker::CSideScanPacker() : m_buffer(std::make_unique<uint8_t[]>(kBufferBytes)) {}

int32_t CSideScanPacker::Pack(uint32_t& room, const SideScanPackInput& in) {
    const uint64_t total64 = SideScanRecordBytes(in.n);
    // With a 2 MiB buffer, 148 + 8n fits for n up to 262125. A larger n fails before any write.
    if (total64 > kBufferBytes) {
        room = SaturateU32(total64);
        return -1;
    }
    const uint32_t total = static_cast<uint32_t>(total64);
    uint8_t* r = m_buffer.get();
    if (!BeginRecord(r, room, total, REC_SIDESCAN)) return -1;

    const PingParamHeader& h = *in.header;
    WritePingIdentity(r, h);
    WritePingSettings(r, h);
    WriteU16LE(r + 78, static_cast<uint16_t>(h.delaySamplesSss));
    WriteF32LE(r + 96, 0.0f);
    WriteF32LE(r + 100, h.sampleRateSss);
    WriteU32LE(r + 104, h.samplesSss);
    WriteF32LE(r + 108, 1.0f);
    WriteF32LE(r + 112, 1.0f);
    WriteF32LE(r + 116, 170.0f);
    WriteU16LE(r + 120, h.stabFlags);
    WriteU16LE(r + 122, static_cast<uint16_t>(h.beamCountMax));
    WriteF32LE(r + 124, static_cast<float>(h.tiltDeg));
    WriteF32LE(r + 128, static_cast<float>(h.openArcDeg));
    WriteF32LE(r + 132, in.currentDepth);
    WriteF32LE(r + 136, in.itemScale);
    WriteF32LE(r + 140, in.angleScale);

    uint8_t* p = r + 144;
    // Each item takes 8 bytes: port value, signed port index, starboard value, signed starboard
    // index.
    for (uint32_t i = 0; i < in.n; ++i, p += 8) {
        const SideScanItem& item = in.items[i];
        WriteU16LE(p + 0, item.uPortValue);
        WriteI16LE(p + 2, item.sPortIndex);
        WriteU16LE(p + 4, item.uStbdValue);
        WriteI16LE(p + 6, item.sStbdIndex);
    }
    WriteRecordTrailer(r, total);
    return 0;
}

int32_t PackSideScan(const uint8_t*& record, uint32_t& room, const SideScanPackInput& in) {
    // A single static packer serves every call in the same way as PackBathymetry, so the pointer
    // handed out is overwritten by the next pack.
    static CSideScanPacker packer;
    const int32_t result = packer.Pack(room, in);
    if (result == 0) record = packer.Record();
    return result;
}
