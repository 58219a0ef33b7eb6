/*
 * Writes the per-ping records (water column, first block, ping header, raw detection bytes, beam
 * series and ping info) and the framing of a REC_MULTIBEAM container. Each writer starts with
 * Frame, which passes the record's total and type to BuildPacketHeader. It then fills
 * little-endian fields at fixed offsets and ends with WriteRecordTrailer over the same total.
 * Variable-size records have a matching Bytes function that uses the writer's own padding, so a
 * caller can size out before writing. A container is opened with BeginMultibeamRecord, filled by
 * the caller, then closed with FinishMultibeamRecord.
 */
#include "core/processing/PingRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/status/Packers.h"
#include "platform/ByteOrder.h"
#include "platform/FloatConv.h"
#include "shared/DetectRecords.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace {

using platform::WriteF32LE;
using platform::WriteF64LE;
using platform::WriteI16LE;
using platform::WriteI32LE;
using platform::WriteU16LE;
using platform::WriteU32LE;

// The fixed fields end with the angle scale at offset 152, so the i16 angles start at 156.
constexpr uint32_t kWcAnglesOffset = 156;
constexpr uint32_t kBeamSeriesBeams = 640;
constexpr uint32_t kBeamSeriesFirstRow = 12;
constexpr uint32_t kBeamSeriesRows = 6;

uint64_t Padded(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

void Frame(uint8_t* out, uint32_t total, uint32_t type) {
    uint32_t room = kPacketHeaderBytes;
    BuildPacketHeader(out, room, total, type);
}

// Copies n bytes and zero-pads them; returns the position after the padding.
uint8_t* PutPadded(uint8_t* p, const void* src, uint64_t n) {
    if (n) std::memcpy(p, src, n);
    const uint64_t padded = Padded(n);
    std::memset(p + n, 0, padded - n);
    return p + padded;
}

// Writes each value little-endian whatever the host order; n = 3 takes 6 bytes padded to 8.
uint8_t* PutU16Array(uint8_t* p, const uint16_t* v, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) WriteU16LE(p + 2 * uint64_t{i}, v[i]);
    const uint64_t padded = Padded(2 * uint64_t{n});
    std::memset(p + 2 * uint64_t{n}, 0, padded - 2 * uint64_t{n});
    return p + padded;
}

}  // namespace

// Must match the writer: angles as i16, rows, three u16 arrays (C, F and tvg), two byte arrays,
// then the trailer. For 3 beams and 5 samples this gives 156 + 8 + 16 + 36 + 16 = 232 bytes plus
// the trailer.
uint64_t WaterColumnRecordBytes(uint32_t beams, uint32_t samples) {
    const uint64_t n = samples;
    return kWcAnglesOffset + Padded(2 * uint64_t{beams}) + Padded(uint64_t{beams} * n) + 3 * Padded(2 * n) +
           2 * Padded(n) + kRecordTrailerBytes;
}

// The roll is taken only when flag 0x01 is set and 0x08 is clear, and the stored flags then lose
// 0x01. Flags 0x03 give the header's roll and are stored as 0x02. Flags 0x09 leave rollDeg at
// AppliedRoll's default and are stored unchanged.
AppliedRoll RollOfPing(const PingParamHeader& h) {
    AppliedRoll r;
    r.storedFlags = h.stabFlags;
    if ((h.stabFlags & 0x01) && !(h.stabFlags & 0x08)) {
        r.rollDeg = h.rollDeg;
        r.storedFlags = static_cast<uint16_t>(h.stabFlags & ~0x01);
    }
    return r;
}

uint32_t WriteWaterColumnRecord(uint8_t* out, const PingParamHeader& h, const WaterColumnArrays& wc) {
    // WaterColumnRecordBytes is 64-bit; the total is narrowed to 32 bits here.
    const uint32_t total = static_cast<uint32_t>(WaterColumnRecordBytes(wc.beams, wc.samples));
    Frame(out, total, REC_WATER_COLUMN);
    WritePingIdentity(out, h);
    WritePingSettings(out, h);
    WriteU16LE(out + 78, static_cast<uint16_t>(h.beamModeIdx));
    const AppliedRoll roll = RollOfPing(h);
    WriteF32LE(out + 96, roll.rollDeg);
    WriteF32LE(out + 100, h.sampleRateWc);
    WriteU32LE(out + 104, wc.samples);
    WriteF32LE(out + 108, 1.0f);
    WriteF32LE(out + 112, 1.0f);
    // Pitch is written only when flag 0x02 is set; otherwise 0 is written.
    WriteF32LE(out + 116, (h.stabFlags & 0x02) ? h.pitchDeg : 0.0f);
    WriteU16LE(out + 120, roll.storedFlags);
    WriteU16LE(out + 122, static_cast<uint16_t>(wc.beams));
    WriteF32LE(out + 124, static_cast<float>(h.tiltDeg));
    WriteF32LE(out + 128, static_cast<float>(h.openArcDeg));
    std::memset(out + 132, 0, 16);
    WriteU32LE(out + 148, 256);

    // The scale maps the larger of the first and last rolled angles to 32766, treating the end
    // beams as the widest. First −60, last 60 and roll 2 give scale = 62 / 32766, so the last beam
    // is stored as 32766 and the first as about −30653. With no beams the scale stays 0 and no
    // angle is written.
    float scale = 0.0f;
    if (wc.beams > 0) {
        scale = std::max(std::fabs(wc.halfAngles[0] + roll.rollDeg),
                         std::fabs(wc.halfAngles[wc.beams - 1] + roll.rollDeg)) /
                32766.0f;
    }
    WriteF32LE(out + 152, scale);
    uint8_t* p = out + kWcAnglesOffset;
    for (uint32_t k = 0; k < wc.beams; ++k)
        WriteI16LE(p + 2 * k, platform::X86FloatToInt16((wc.halfAngles[k] + roll.rollDeg) / scale));
    std::memset(p + 2 * wc.beams, 0, Padded(2 * wc.beams) - 2 * wc.beams);
    p += Padded(2 * uint64_t{wc.beams});
    // rows is read only when beams × samples > 0; the arrays then follow in the same C..G order as
    // the display frame's SR4.
    p = PutPadded(p, wc.rows, uint64_t{wc.beams} * wc.samples);
    p = PutU16Array(p, wc.trailerWord, wc.samples);
    p = PutPadded(p, wc.trailerByteA, wc.samples);
    p = PutPadded(p, wc.trailerByteB, wc.samples);
    p = PutU16Array(p, wc.trailerFlag, wc.samples);
    PutU16Array(p, wc.tvg, wc.samples);
    WriteRecordTrailer(out, total);
    return total;
}

uint32_t WriteFirstBlockRecord(uint8_t* out, const uint8_t* firstBlock) {
    Frame(out, kFirstBlockRecordBytes, REC_PING_FIRST_BLOCK);
    // The first 512 bytes are copied unchanged after the packet header; firstBlock must hold that
    // many bytes.
    std::memcpy(out + kPacketHeaderBytes, firstBlock, 512);
    WriteRecordTrailer(out, kFirstBlockRecordBytes);
    return kFirstBlockRecordBytes;
}

uint32_t WritePingHeaderRecord(uint8_t* out, const PingParamHeader& h) {
    uint8_t header[kPingParamHeaderSize];
    // The header is first stored in its byte layout, so that two runs of its status part (8 bytes
    // from offset 28 and 32 bytes from offset 36) can be copied as stored.
    StorePingParamHeader(h, header);
    const uint8_t* status = header + kPingParamStatusPartOffset;
    Frame(out, kPingHeaderRecordBytes, REC_PING_HEADER);
    WriteU32LE(out + 24, 1);
    WriteF64LE(out + 28, h.timeSec);
    std::memcpy(out + 36, status + 28, 8);
    std::memcpy(out + 44, status + 36, 32);
    WriteF32LE(out + 76, h.pingRate);
    std::memcpy(out + 80, h.modelTag, sizeof h.modelTag);
    std::memcpy(out + 86, h.zero398, sizeof h.zero398);
    std::memset(out + 88, 0, 40);
    WriteI32LE(out + 128, h.tiltDeg);
    WriteI32LE(out + 132, h.depthGateAngle);
    WriteU32LE(out + 136, h.zero144);
    WriteU32LE(out + 140, h.beamCountMax);
    out[144] = h.autoGate;
    std::memset(out + 145, 0, 3);
    const float gates[6] = {h.lowGateM, h.deepGateM, h.minRangeGateM, h.maxRangeGateM, h.extGate1, h.extGate2};
    for (int i = 0; i < 6; ++i) WriteF32LE(out + 148 + 4 * i, gates[i]);
    WriteF32LE(out + 172, h.sampleRateWc);
    WriteI32LE(out + 176, h.delaySamplesWc);
    WriteF32LE(out + 180, h.sampleRateSss);
    WriteI32LE(out + 184, h.delaySamplesSss);
    WriteU32LE(out + 188, 0);
    WriteF32LE(out + 192, h.sampleRateDet);
    WriteF32LE(out + 196, h.delaySec);
    WriteRecordTrailer(out, kPingHeaderRecordBytes);
    return kPingHeaderRecordBytes;
}

// 36 bytes plus the detection bytes rounded up to an even count: detLen 7 gives 8 and a total of
// 44.
uint64_t PingRawRecordBytes(uint32_t detLen) { return 36 + (uint64_t{detLen} + 1) / 2 * 2; }

uint32_t WritePingRawRecord(uint8_t* out, uint32_t pingNumber, const uint8_t* detection, uint32_t detLen) {
    const uint32_t even = static_cast<uint32_t>((uint64_t{detLen} + 1) / 2 * 2);
    const uint32_t total = static_cast<uint32_t>(PingRawRecordBytes(detLen));
    Frame(out, total, REC_PING_RAW);
    WriteU32LE(out + 24, pingNumber);
    WriteU32LE(out + 28, even);
    std::memcpy(out + 32, detection, detLen);
    // An odd length gets one zero pad byte at 32 + detLen.
    if (even != detLen) out[32 + detLen] = 0;
    WriteRecordTrailer(out, total);
    return total;
}

uint32_t WriteBeamSeriesRecord(uint8_t* out, const PingParamHeader& h, const float* debugCurves) {
    Frame(out, kBeamSeriesRecordBytes, REC_BEAM_SERIES);
    WriteU32LE(out + 24, h.pingNumber);
    WriteU32LE(out + 28, kBeamSeriesBeams);
    // q divides rangeM × 2 / soundSpeed into 65534 steps; 100 at 1500 gives about 2.03e-6, and
    // each value is written as an i16 count of q.
    float q = h.rangeM * 2.0f / h.soundSpeed / 65534.0f;
    // A sound speed at or below 1e-7, or a q that is tiny or NaN, gives q = 1; the negated
    // comparison is what also catches NaN.
    if (h.soundSpeed <= 1e-7f || !(std::fabs(q) >= 1e-10f)) q = 1.0f;
    WriteF32LE(out + 32, q);
    uint8_t* p = out + 36;
    // Reads rows 12 to 17 of the debug curves, each kDetectBeams long, and writes the first 640
    // values of each.
    for (uint32_t r = 0; r < kBeamSeriesRows; ++r) {
        const float* row = debugCurves + (kBeamSeriesFirstRow + r) * kDetectBeams;
        for (uint32_t b = 0; b < kBeamSeriesBeams; ++b, p += 2) WriteI16LE(p, platform::X86FloatToInt16(row[b] / q));
    }
    WriteRecordTrailer(out, kBeamSeriesRecordBytes);
    return kBeamSeriesRecordBytes;
}

uint32_t WritePingInfoRecord(uint8_t* out, const PingParamHeader& h, const std::string& deviceId,
                             const uint8_t* advice) {
    Frame(out, kPingInfoRecordBytes, REC_PING_INFO);
    std::memset(out + 24, 0, 8);
    // A device id longer than 8 bytes is cut; a shorter one keeps the zeros of the memset before
    // it.
    std::memcpy(out + 24, deviceId.data(), std::min<std::size_t>(deviceId.size(), 8));
    WriteU32LE(out + 32, h.pingNumber);
    WriteU16LE(out + 36, h.year);
    out[38] = h.month;
    out[39] = h.day;
    out[40] = h.hour;
    out[41] = h.minute;
    out[42] = h.second;
    out[43] = h.reserved;
    WriteU32LE(out + 44, h.microseconds);
    std::memset(out + 48, 0, 12);
    // advice must hold at least 64 bytes.
    std::memcpy(out + 60, advice, 64);
    WriteRecordTrailer(out, kPingInfoRecordBytes);
    return kPingInfoRecordBytes;
}

void BeginMultibeamRecord(uint8_t* out) {
    // The total is 0 here; FinishMultibeamRecord writes the real total once the sub-records are
    // in.
    Frame(out, 0, REC_MULTIBEAM);
    std::memset(out + 24, 0, kMultibeamHeadBytes - 24);
}

// end is the offset where the trailer goes, that is, the head plus the sub-records written; the
// trailer's size is added to it to make the total. presence is written at offset 24.
uint32_t FinishMultibeamRecord(uint8_t* out, uint32_t end, uint32_t presence) {
    const uint32_t total = end + kRecordTrailerBytes;
    WriteU32LE(out + 24, presence);
    WriteU32LE(out + kPhOffTotalLength, total);
    WriteRecordTrailer(out, total);
    return total;
}
