/*
 * Reads little-endian fields at fixed record offsets into plain values and into views whose array
 * pointers point into the caller's record, which must outlive them. ReadBathymetry and
 * ReadSideScan reject records shorter than the 148 fixed bytes. They clamp their counts to what
 * the total length holds, so accessors stay inside the record for indices below the clamped count.
 */
#include "core/output/SourceRecords.h"

#include <algorithm>

#include "platform/ByteOrder.h"

using platform::ReadF32LE;
using platform::ReadU16LE;
using platform::ReadU32LE;

namespace {

// The fixed part of both ping records: header, fields up to 143, trailer.
constexpr uint32_t kPingRecordFixedBytes = 148;
// The arrays follow the fixed fields directly; the fixed size's remaining 4 bytes are the trailer.
constexpr uint32_t kPingRecordArraysOffset = 144;
constexpr uint32_t kSideScanItemBytes = 8;

// Bytes of n u16 values rounded up to a multiple of 4.
uint64_t PaddedU16Bytes(uint64_t n) { return 4 * ((n + 1) / 2); }

// Five padded u16 arrays plus the u8 kinds rounded up to 4: 3 beams take 148 + 5 * 8 + 4 = 192
// bytes.
uint64_t BathymetryBytes(uint64_t n) { return kPingRecordFixedBytes + 5 * PaddedU16Bytes(n) + (n + 3) / 4 * 4; }

}  // namespace

uint32_t RecordTotalLength(const uint8_t* record) { return ReadU32LE(record + 8); }

// u16 year, then month, day, hour, minute, second and a reserved byte, then u32 microseconds at
// offset 8.
AuxTimeStamp ReadAuxTimeStamp(const uint8_t* p) {
    AuxTimeStamp t;
    t.year = ReadU16LE(p);
    t.month = p[2];
    t.day = p[3];
    t.hour = p[4];
    t.minute = p[5];
    t.second = p[6];
    t.reserved = p[7];
    t.microseconds = ReadU32LE(p + 8);
    return t;
}

// BathymetryBytes(n) is never below 148 + 11n, so the estimate always exceeds the true count and
// the loop only steps down: 192 bytes estimate 5, which needs 216, so the answer is 4 (exactly
// 192). 64-bit arithmetic keeps this free of overflow.
uint32_t BathymetryBeamsHeld(uint32_t totalLength) {
    if (totalLength < kPingRecordFixedBytes) return 0;
    // About 11 bytes per beam; step down from the estimate to the exact count.
    uint64_t n = (static_cast<uint64_t>(totalLength) - kPingRecordFixedBytes) / 11 + 1;
    while (n > 0 && BathymetryBytes(n) > totalLength) --n;
    // Capped at 0xFFFF, the most the u16 beam count at offset 122 can state.
    return static_cast<uint32_t>(std::min<uint64_t>(n, 0xFFFF));
}

// No bounds check: callers keep i below beams.
uint16_t BathymetryView::Time(uint32_t i) const { return ReadU16LE(times + 2 * i); }
uint16_t BathymetryView::GateStart(uint32_t i) const { return ReadU16LE(gateStarts + 2 * i); }
uint16_t BathymetryView::GateEnd(uint32_t i) const { return ReadU16LE(gateEnds + 2 * i); }
int16_t BathymetryView::Angle(uint32_t i) const { return platform::ReadI16LE(angles + 2 * i); }
uint16_t BathymetryView::Amplitude(uint32_t i) const { return ReadU16LE(amplitudes + 2 * i); }

bool ReadBathymetry(const uint8_t* r, BathymetryView& v) {
    const uint32_t total = RecordTotalLength(r);
    if (total < kPingRecordFixedBytes) return false;
    v.statusWords = r + 32;
    v.pingNumber = ReadU32LE(r + 40);
    v.time = ReadAuxTimeStamp(r + 44);
    v.pingPeriod = ReadF32LE(r + 56);
    v.range = ReadF32LE(r + 60);
    v.frequency = ReadF32LE(r + 64);
    v.power = ReadF32LE(r + 68);
    v.pulseWidthUs = ReadU32LE(r + 72);
    v.signalShape = ReadU16LE(r + 76);
    v.gain = ReadF32LE(r + 80);
    v.soundSpeed = ReadF32LE(r + 92);
    v.rollApplied = ReadF32LE(r + 96);
    v.sampleRate = ReadF32LE(r + 100);
    // The record's count is believed only up to what its length holds; the array spacing below
    // follows this clamped count.
    v.beams = std::min<uint32_t>(ReadU16LE(r + 122), BathymetryBeamsHeld(total));
    v.timeScale = ReadF32LE(r + 132);
    v.angleScale = ReadF32LE(r + 136);
    v.amplitudeScale = ReadF32LE(r + 140);
    const uint64_t w = PaddedU16Bytes(v.beams);
    const uint8_t* arrays = r + kPingRecordArraysOffset;
    v.times = arrays;
    v.gateStarts = arrays + w;
    v.gateEnds = arrays + 2 * w;
    v.angles = arrays + 3 * w;
    v.amplitudes = arrays + 4 * w;
    v.kinds = arrays + 5 * w;
    return true;
}

bool ReadSideScan(const uint8_t* r, SideScanView& v) {
    const uint32_t total = RecordTotalLength(r);
    if (total < kPingRecordFixedBytes) return false;
    v.pingNumber = ReadU32LE(r + 40);
    v.time = ReadAuxTimeStamp(r + 44);
    v.pingPeriod = ReadF32LE(r + 56);
    v.range = ReadF32LE(r + 60);
    v.frequency = ReadF32LE(r + 64);
    v.power = ReadF32LE(r + 68);
    v.pulseWidthUs = ReadU32LE(r + 72);
    v.gain = ReadF32LE(r + 80);
    v.soundSpeed = ReadF32LE(r + 92);
    v.field96 = ReadF32LE(r + 96);
    v.sampleRate = ReadF32LE(r + 100);
    // The subtraction cannot wrap because total is at least 148; a 228-byte record claiming 50
    // samples yields 10.
    v.samples = std::min(ReadU32LE(r + 104), (total - kPingRecordFixedBytes) / kSideScanItemBytes);
    v.angleUnit = ReadF32LE(r + 140);
    v.items = r + kPingRecordArraysOffset;
    return true;
}
