/*
 * Encodes bathymetry and side-scan records into big-endian packets laid out at fixed byte offsets.
 * Each packet starts with a 12-byte head (name, total size, zero word) followed by sections that
 * carry a two-character name and a 16-bit size; the "H0" ping section is shared by "BTH0" and the
 * "TPX0" header and filled from PingFields. Encoders read the source through ReadBathymetry or
 * ReadSideScan views and zero the packet before writing, so every field they skip stays 0.
 * EncodeTpx0Data spreads one record's samples over several calls, with Tpx0Sequence carrying the
 * next packet number between them.
 */
#include "core/output/PingPacketEncoders.h"

#include <cmath>
#include <cstring>

#include "core/output/SourceRecords.h"
#include "core/runtime/DateUtil.h"
#include "platform/ByteOrder.h"
#include "platform/FloatConv.h"

using platform::WriteF32BE;
using platform::WriteI16BE;
using platform::WriteU16BE;
using platform::WriteU32BE;

namespace {

constexpr double kDegToRad = 0.0174532925199433;
// One 21845th of a degree in radians, the unit of the angle steps.
constexpr uint32_t kAngleStepUnitBits = 0x35567826;

// Packet name, size and the zero word.
void WritePacketHead(uint8_t* out, const char* name, uint32_t bytes) {
    std::memcpy(out, name, 4);
    // The size counts the whole packet, head included.
    WriteU32BE(out + 4, bytes);
    WriteU32BE(out + 8, 0);
}

// A section's two-character name and its size (name and size included).
uint8_t* WriteSectionHead(uint8_t* p, const char* name, uint16_t bytes) {
    std::memcpy(p, name, 2);
    WriteU16BE(p + 2, bytes);
    return p + 4;
}

// The ping fields the "H0" sections of both packets share, in their order.
struct PingFields {
    uint32_t pingNumber;
    AuxTimeStamp time;
    float pingPeriod, soundSpeed, frequency, power;
    uint32_t pulseWidthUs;
    float field92, sampleRate, range, gain;
};

// The "H0" section from offset 12 to 108 (the fields after it differ).
void WriteH0(uint8_t* out, uint16_t sectionBytes, const PingFields& f) {
    // Only the listed fields are written; the gaps (20..27, 34..39, 80..91) rely on the caller
    // having zeroed the packet.
    WriteSectionHead(out + 12, "H0", sectionBytes);
    std::memcpy(out + 16, "2024", 4);
    std::memcpy(out + 28, "100017", 6);
    const PacketTime t = MakePacketTime(f.time);
    WriteU32BE(out + 40, t.seconds);
    WriteU32BE(out + 44, t.nanoseconds);
    WriteU32BE(out + 48, f.pingNumber);
    WriteF32BE(out + 52, f.pingPeriod);
    WriteF32BE(out + 56, f.soundSpeed);
    WriteF32BE(out + 60, f.frequency);
    WriteF32BE(out + 64, f.power);
    // Microseconds to seconds: 250 becomes 0.00025.
    WriteF32BE(out + 68, static_cast<float>(f.pulseWidthUs) / 1000000.0f);
    WriteF32BE(out + 72, 1.0f);
    WriteF32BE(out + 76, 1.0f);
    WriteF32BE(out + 92, f.field92);
    WriteF32BE(out + 96, f.sampleRate);
    WriteF32BE(out + 100, f.range);
    WriteF32BE(out + 104, f.gain);
}

// The bathymetry sections after "H0".
void WriteR0(uint8_t* p, const BathymetryView& b, uint32_t beams) {
    // 1032 is the 4-byte head, the 4-byte scale and 512 two-byte times; beams past the count stay
    // 0.
    p = WriteSectionHead(p, "R0", 1032);
    WriteF32BE(p, b.timeScale);
    for (uint32_t i = 0; i < beams; ++i) WriteU16BE(p + 4 + 2 * i, b.Time(i));
}

void WriteA2(uint8_t* p, const BathymetryView& b, uint32_t beams) {
    p = WriteSectionHead(p, "A2", 1060);
    // The first beam's angle goes out in radians: raw angle times angleScale in degrees, so -60
    // becomes about -1.0472.
    if (beams > 0) WriteF32BE(p, static_cast<float>(static_cast<double>(b.Angle(0) * b.angleScale) * kDegToRad));
    WriteU32BE(p + 4, kAngleStepUnitBits);
    uint8_t* steps = p + 32;  // after 24 zero bytes; beam 0's step stays 0
    float previous = beams > 0 ? b.Angle(0) * b.angleScale : 0.0f;
    for (uint32_t i = 1; i < beams; ++i) {
        const float angle = b.Angle(i) * b.angleScale;
        // Each step is the change from the previous beam in units of 1/21845 degree, plus 0.5:
        // from -60.0 to -59.5 gives 10922.5 + 0.5 = 10923; from -59.5 back to -60.0 gives -10922,
        // sent as 54614.
        const double units = static_cast<double>(angle - previous) * 21845.0 + 0.5;
        // Negative steps are as valid as positive ones: through int32, low 16 bits.
        WriteU16BE(steps + 2 * i, static_cast<uint16_t>(platform::X86FloatToInt32(units)));
        previous = angle;
    }
}

void WriteI1(uint8_t* p, const BathymetryView& b, uint32_t beams) {
    p = WriteSectionHead(p, "I1", 1032);
    WriteF32BE(p, b.amplitudeScale);
    for (uint32_t i = 0; i < beams; ++i) WriteU16BE(p + 4 + 2 * i, b.Amplitude(i));
}

void WriteG0(uint8_t* p, const BathymetryView& b) {
    p = WriteSectionHead(p, "G0", 16);
    if (b.beams == 0) return;
    // Uses the record's own beam count, not the clipped one: 301 beams give centre beam 150.
    const uint32_t centre = b.beams / 2;
    WriteF32BE(p, static_cast<float>(b.GateStart(centre)) * b.timeScale);
    WriteF32BE(p + 4, static_cast<float>(b.GateEnd(centre)) * b.timeScale);
}

void WriteQ0(uint8_t* p, const BathymetryView& b, uint32_t beams) {
    p = WriteSectionHead(p, "Q0", 260);
    // 64 words of eight 4-bit kinds, beam 8k+j at bits 4*(7-j): beam 0 of kind 3 and beam 1 of
    // kind 5 make word 0 start 0x35000000.
    for (uint32_t k = 0; k < kBth0Beams / 8; ++k) {
        uint32_t word = 0;
        for (uint32_t j = 0; j < 8; ++j) {
            const uint32_t i = 8 * k + j;
            const uint32_t nibble = i < beams ? (b.Kind(i) & 0x0Fu) : 0u;
            word |= nibble << (4 * (7 - j));
        }
        WriteU32BE(p + 4 * k, word);
    }
}

}  // namespace

PacketTime MakePacketTime(const AuxTimeStamp& t) {
    // 01:02:03.500000 gives 3600 + 120 + 3 + 0.5 = 3723.5 seconds of day.
    const double secondsOfDay = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.microseconds / 1000000.0;
    const double v = DateToUnixSeconds(t.year, t.month, t.day, secondsOfDay);
    PacketTime r;
    // Both fields stay 0 when v is 0 or less, which includes the very first instant of 1970.
    if (v <= 0.0) return r;
    const double whole = std::trunc(v);
    // A value of 86401.25 gives 86401 seconds and 250000000 nanoseconds.
    r.seconds = platform::X86FloatToUInt32(whole);
    r.nanoseconds = platform::X86FloatToUInt32((v - whole) * 1000000000.0);
    return r;
}

bool EncodeBth0(const uint8_t* record, uint8_t* out, uint32_t size, uint32_t& len) {
    BathymetryView b;
    // Both checks come before any write, so a failure leaves the buffer untouched.
    if (!ReadBathymetry(record, b) || size < kBth0Bytes) return false;
    std::memset(out, 0, kBth0Bytes);
    const uint32_t beams = b.beams < kBth0Beams ? b.beams : kBth0Beams;
    WritePacketHead(out, "BTH0", kBth0Bytes);
    WriteH0(out, 116,
            {b.pingNumber, b.time, b.pingPeriod, b.soundSpeed, b.frequency, b.power, b.pulseWidthUs, b.rollApplied,
             b.sampleRate, b.range, b.gain});
    // The beam field at 126 always holds 512, whatever the record's count. The sections then run
    // back to back: H0 12..128, R0 ..1160, A2 ..2220, I1 ..3252, G0 ..3268, Q0 ..3528, which is
    // kBth0Bytes.
    WriteU16BE(out + 126, kBth0Beams);
    WriteR0(out + 128, b, beams);
    WriteA2(out + 1160, b, beams);
    WriteI1(out + 2220, b, beams);
    WriteG0(out + 3252, b);
    WriteQ0(out + 3268, b, beams);
    len = kBth0Bytes;
    return true;
}

bool EncodeTpx0Header(const uint8_t* record, uint8_t* out, uint32_t size, uint32_t& len) {
    SideScanView s;
    if (!ReadSideScan(record, s) || size < kTpx0HeaderBytes) return false;
    std::memset(out, 0, kTpx0HeaderBytes);
    WritePacketHead(out, "TPX0", kTpx0HeaderBytes);
    // 12 head bytes plus a 140-byte H0 make the 152 of kTpx0HeaderBytes; the bytes after offset
    // 108 stay 0.
    WriteH0(out, 140,
            {s.pingNumber, s.time, s.pingPeriod, s.soundSpeed, s.frequency, s.power, s.pulseWidthUs, s.field96,
             s.sampleRate, s.range, s.gain});
    len = kTpx0HeaderBytes;
    return true;
}

bool EncodeTpx0Data(const uint8_t* record, uint8_t* out, uint32_t size, uint32_t& len, bool& more,
                    Tpx0Sequence& sequence) {
    const uint32_t packet = sequence.packet;
    // Clearing the position first means any failure below starts the next call at packet 0.
    sequence.packet = 0;
    more = false;
    SideScanView s;
    if (!ReadSideScan(record, s)) return false;
    // 300 samples give 2 full packets (0 and 1, 140 each) and a packet 2 of 20; 0 samples fail at
    // once.
    const uint32_t fullPackets = s.samples / kTpx0SamplesPerPacket;
    const uint32_t first = packet * kTpx0SamplesPerPacket;
    uint32_t count = 0;
    if (packet < fullPackets) {
        count = kTpx0SamplesPerPacket;
    } else if (packet == fullPackets && s.samples % kTpx0SamplesPerPacket > 0) {
        count = s.samples % kTpx0SamplesPerPacket;
    } else {
        return false;  // no samples left
    }
    // A full packet takes 68 + 8 × 140 = 1188 bytes; the D1 section below is that less the 12-byte
    // head, 1176.
    const uint32_t bytes = Tpx0DataBytes(count);
    if (size < bytes) return false;

    std::memset(out, 0, kTpx0DataHeadBytes);
    WritePacketHead(out, "TPX0", bytes);
    WriteSectionHead(out + 12, "D1", static_cast<uint16_t>(bytes - 12));
    WriteU32BE(out + 16, s.pingNumber);
    WriteU32BE(out + 20, s.samples);
    WriteU32BE(out + 24, first);
    WriteU16BE(out + 28, static_cast<uint16_t>(count));
    WriteF32BE(out + 64, s.angleUnit);
    // The sample offset is computed in 64 bits.
    const uint8_t* item = s.items + static_cast<uint64_t>(first) * kTpx0SampleBytes;
    uint8_t* p = out + kTpx0DataHeadBytes;
    for (uint32_t i = 0; i < count; ++i, item += kTpx0SampleBytes, p += kTpx0SampleBytes)
        for (uint32_t f = 0; f < 4; ++f) WriteI16BE(p + 2 * f, platform::ReadI16LE(item + 2 * f));
    len = bytes;
    // more and the next packet number are set only after a full packet; the short last one ends
    // the sequence.
    if (packet < fullPackets) {
        more = true;
        sequence.packet = packet + 1;
    }
    return true;
}
