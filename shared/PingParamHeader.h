// The 400-byte per-ping parameter header that the ping-processing thread builds
// from a ping's first sonar block: a 252-byte processing part followed by a
// 148-byte status part. It travels inside the algorithm and image blocks of the
// rings and as the last sub-record of a display frame.
//
// The struct is laid out exactly as the bytes: every field sits at its natural
// alignment, every offset is checked below, and the host is little-endian, so
// LoadPingParamHeader / StorePingParamHeader move the 400 bytes with memcpy.
// Never cast a buffer to this struct; copy it in and out with those two helpers.
//
// Field names follow the meaning of each word. Words that the header only
// carries over from the first block are named after their source offset there
// (fb48 = the u8 at first-block offset 0x48, fb5E_x1000 = the u16 at 0x5E times
// 1000, and so on).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

static_assert(std::endian::native == std::endian::little,
              "PingParamHeader is copied byte for byte and needs a little-endian host");

struct PingParamHeader {
    // ---- processing part (offsets 0..251) ----
    uint32_t signalShape;      // 0   0 CW, 1 Chirp, 2, 3
    uint32_t beamModeIdx;      // 4   index 0..7 of the device beam-mode code
    uint32_t fanGroup;         // 8   0 or 1
    uint32_t fb48;             // 12  u8 at 0x48
    uint32_t fb5E_x1000;       // 16  u16 at 0x5E times 1000
    uint32_t sigParaVal;       // 20  value of the signal-parameter code at 0x44
    uint16_t pulseWidthUs;     // 24  u16 at 0x42
    uint16_t pulseWidthUs_x2;  // 26  u16 at 0x42 times 2
    uint16_t fb45;             // 28  u8 at 0x45
    uint8_t fb50;              // 30  u8 at 0x50
    uint8_t fb52;              // 31  u8 at 0x52
    uint8_t fb53;              // 32  u8 at 0x53
    uint8_t fb54;              // 33  u8 at 0x54
    uint8_t openArcDeg;        // 34  opening angle, degrees
    uint8_t fb57;              // 35  u8 at 0x57
    float fb51_div100;         // 36  u8 at 0x51 / 100
    float soundSpeed;          // 40  m/s
    uint16_t tvgGain;          // 44  TVG base gain, dB
    uint16_t fb56;             // 46  u8 at 0x56
    float sampleRate;          // 48  samples per second
    uint32_t tvgStartUs;       // 52
    uint32_t fb68;             // 56  u32 at 0x68
    uint32_t zero60;           // 60
    uint32_t zero64;           // 64
    float tvgAbsorption;       // 68  dB/km
    float tvgSpreading;        // 72
    uint32_t fb74;             // 76  u32 at 0x74
    uint32_t fb78;             // 80  u32 at 0x78
    uint32_t fb7C;             // 84  u32 at 0x7C
    uint8_t stabFlags;         // 88  bit 0 roll stabilised, bit 1 pitch valid, bit 3 roll applied
    uint8_t fb84;              // 89  u8 at 0x84
    uint8_t fb9A;              // 90  u8 at 0x9A
    uint8_t fb85;              // 91  u8 at 0x85
    uint16_t fb86;             // 92  u16 at 0x86
    uint16_t fb88;             // 94  u16 at 0x88
    uint16_t fb8A;             // 96  u16 at 0x8A
    uint16_t fb8C_low16;       // 98  low 16 bits of the u32 at 0x8C
    float fb90_div100;         // 100 i16 at 0x90 / 100
    float fb92_div100;         // 104 i16 at 0x92 / 100
    uint8_t autoGate;          // 108 low byte of the work parameter autoGateEnable
    uint8_t fbA6;              // 109 u8 at 0xA6
    uint8_t zero110[2];        // 110
    uint32_t pingPeriodUs;     // 112
    float fb94_div10;          // 116 u32 at 0x94 / 10
    float fb98_div10;          // 120 u16 at 0x98 / 10
    uint8_t fbB8[8];           // 124 bytes 0xB8..0xBF
    uint32_t fbC0;             // 132 u32 at 0xC0
    int32_t tiltDeg;           // 136
    int32_t depthGateAngle;    // 140 degrees
    uint32_t zero144;          // 144
    uint32_t beamCountMax;     // 148 640
    float rangeM;              // 152
    float lowGateM;            // 156
    float deepGateM;           // 160
    float minRangeGateM;       // 164
    float maxRangeGateM;       // 168
    float extGate1;            // 172 first gate value of the external work-parameter block
    float extGate2;            // 176 second gate value of the external work-parameter block
    int32_t delaySamplesWc;    // 180
    int32_t delaySamplesSss;   // 184
    float delaySec;            // 188
    float sampleRateWc;        // 192
    uint32_t samplesWc;        // 196
    uint32_t decimWc;          // 200
    uint32_t fb11D;            // 204 u8 at 0x11D
    uint32_t wcTrailerOffset;  // 208
    uint32_t wcRowBytes;       // 212
    uint32_t wcBeams;          // 216
    float sampleRateSss;       // 220
    uint32_t samplesSss;       // 224
    uint32_t decimSss;         // 228
    float sampleRateDet;       // 232
    uint32_t copyOf84;         // 236 copy of the word at offset 84
    uint32_t decimDet;         // 240
    uint32_t beamCount;        // 244
    uint32_t blockSize;        // 248 512

    // ---- status part (offsets 252..399; status offset = header offset - 252) ----
    uint16_t year;             // 252 first-block bytes 0xC4..0xC7 as they are
    uint8_t month;             // 254
    uint8_t day;               // 255
    uint8_t hour;              // 256 bytes 0xC8..0xCB as they are
    uint8_t minute;            // 257
    uint8_t second;            // 258
    uint8_t reserved;          // 259
    uint32_t microseconds;     // 260 u32 at 0xCC
    double timeSec;            // 264 seconds since 1970-01-01, microseconds included
    uint32_t fb28;             // 272 u32 at 0x28
    uint32_t fb2C;             // 276 u32 at 0x2C
    uint8_t zero280[8];        // 280
    uint16_t fbD8;             // 288 u16 at 0xD8
    uint8_t fbDA;              // 290 u8 at 0xDA
    uint8_t zero291[29];       // 291
    uint32_t pingNumber;       // 320 u32 at 0x30
    float fb3C_div100;         // 324 u32 at 0x3C / 100
    float pingRate;            // 328 pings per second, -1 when the period word is 0
    uint16_t fbD0;             // 332 u16 at 0xD0
    uint16_t fbD2;             // 334 u16 at 0xD2
    float rollDeg;             // 336 i16 at 0xD4 / 100
    float pitchDeg;            // 340 i16 at 0xD6 / 100
    uint8_t fbDC[4];           // 344 bytes 0xDC..0xDF
    uint16_t fbE0[14];         // 348 u16 at 0xE0, 0xE2 .. 0xFA
    float fbFC_div100;         // 376 u16 at 0xFC / 100
    uint32_t fbFE;             // 380 u16 at 0xFE
    float fb100_div100;        // 384 i16 at 0x100 / 100
    float fb102_div100;        // 388 i16 at 0x102 / 100
    char modelTag[6];          // 392 "KX310A", "KX7700", "KX310B" or the device type
    uint8_t zero398[2];        // 398
};

inline constexpr std::size_t kPingParamHeaderSize = 400;
inline constexpr std::size_t kPingParamProcPartSize = 252;
inline constexpr std::size_t kPingParamStatusPartOffset = 252;
inline constexpr std::size_t kPingParamStatusPartSize = 148;

static_assert(sizeof(PingParamHeader) == kPingParamHeaderSize);
static_assert(std::is_trivially_copyable_v<PingParamHeader>);
static_assert(offsetof(PingParamHeader, signalShape) == 0);
static_assert(offsetof(PingParamHeader, beamModeIdx) == 4);
static_assert(offsetof(PingParamHeader, fanGroup) == 8);
static_assert(offsetof(PingParamHeader, fb48) == 12);
static_assert(offsetof(PingParamHeader, fb5E_x1000) == 16);
static_assert(offsetof(PingParamHeader, sigParaVal) == 20);
static_assert(offsetof(PingParamHeader, pulseWidthUs) == 24);
static_assert(offsetof(PingParamHeader, pulseWidthUs_x2) == 26);
static_assert(offsetof(PingParamHeader, fb45) == 28);
static_assert(offsetof(PingParamHeader, fb50) == 30);
static_assert(offsetof(PingParamHeader, fb52) == 31);
static_assert(offsetof(PingParamHeader, fb53) == 32);
static_assert(offsetof(PingParamHeader, fb54) == 33);
static_assert(offsetof(PingParamHeader, openArcDeg) == 34);
static_assert(offsetof(PingParamHeader, fb57) == 35);
static_assert(offsetof(PingParamHeader, fb51_div100) == 36);
static_assert(offsetof(PingParamHeader, soundSpeed) == 40);
static_assert(offsetof(PingParamHeader, tvgGain) == 44);
static_assert(offsetof(PingParamHeader, fb56) == 46);
static_assert(offsetof(PingParamHeader, sampleRate) == 48);
static_assert(offsetof(PingParamHeader, tvgStartUs) == 52);
static_assert(offsetof(PingParamHeader, fb68) == 56);
static_assert(offsetof(PingParamHeader, zero60) == 60);
static_assert(offsetof(PingParamHeader, zero64) == 64);
static_assert(offsetof(PingParamHeader, tvgAbsorption) == 68);
static_assert(offsetof(PingParamHeader, tvgSpreading) == 72);
static_assert(offsetof(PingParamHeader, fb74) == 76);
static_assert(offsetof(PingParamHeader, fb78) == 80);
static_assert(offsetof(PingParamHeader, fb7C) == 84);
static_assert(offsetof(PingParamHeader, stabFlags) == 88);
static_assert(offsetof(PingParamHeader, fb84) == 89);
static_assert(offsetof(PingParamHeader, fb9A) == 90);
static_assert(offsetof(PingParamHeader, fb85) == 91);
static_assert(offsetof(PingParamHeader, fb86) == 92);
static_assert(offsetof(PingParamHeader, fb88) == 94);
static_assert(offsetof(PingParamHeader, fb8A) == 96);
static_assert(offsetof(PingParamHeader, fb8C_low16) == 98);
static_assert(offsetof(PingParamHeader, fb90_div100) == 100);
static_assert(offsetof(PingParamHeader, fb92_div100) == 104);
static_assert(offsetof(PingParamHeader, autoGate) == 108);
static_assert(offsetof(PingParamHeader, fbA6) == 109);
static_assert(offsetof(PingParamHeader, zero110) == 110);
static_assert(offsetof(PingParamHeader, pingPeriodUs) == 112);
static_assert(offsetof(PingParamHeader, fb94_div10) == 116);
static_assert(offsetof(PingParamHeader, fb98_div10) == 120);
static_assert(offsetof(PingParamHeader, fbB8) == 124);
static_assert(offsetof(PingParamHeader, fbC0) == 132);
static_assert(offsetof(PingParamHeader, tiltDeg) == 136);
static_assert(offsetof(PingParamHeader, depthGateAngle) == 140);
static_assert(offsetof(PingParamHeader, zero144) == 144);
static_assert(offsetof(PingParamHeader, beamCountMax) == 148);
static_assert(offsetof(PingParamHeader, rangeM) == 152);
static_assert(offsetof(PingParamHeader, lowGateM) == 156);
static_assert(offsetof(PingParamHeader, deepGateM) == 160);
static_assert(offsetof(PingParamHeader, minRangeGateM) == 164);
static_assert(offsetof(PingParamHeader, maxRangeGateM) == 168);
static_assert(offsetof(PingParamHeader, extGate1) == 172);
static_assert(offsetof(PingParamHeader, extGate2) == 176);
static_assert(offsetof(PingParamHeader, delaySamplesWc) == 180);
static_assert(offsetof(PingParamHeader, delaySamplesSss) == 184);
static_assert(offsetof(PingParamHeader, delaySec) == 188);
static_assert(offsetof(PingParamHeader, sampleRateWc) == 192);
static_assert(offsetof(PingParamHeader, samplesWc) == 196);
static_assert(offsetof(PingParamHeader, decimWc) == 200);
static_assert(offsetof(PingParamHeader, fb11D) == 204);
static_assert(offsetof(PingParamHeader, wcTrailerOffset) == 208);
static_assert(offsetof(PingParamHeader, wcRowBytes) == 212);
static_assert(offsetof(PingParamHeader, wcBeams) == 216);
static_assert(offsetof(PingParamHeader, sampleRateSss) == 220);
static_assert(offsetof(PingParamHeader, samplesSss) == 224);
static_assert(offsetof(PingParamHeader, decimSss) == 228);
static_assert(offsetof(PingParamHeader, sampleRateDet) == 232);
static_assert(offsetof(PingParamHeader, copyOf84) == 236);
static_assert(offsetof(PingParamHeader, decimDet) == 240);
static_assert(offsetof(PingParamHeader, beamCount) == 244);
static_assert(offsetof(PingParamHeader, blockSize) == 248);
static_assert(offsetof(PingParamHeader, year) == kPingParamStatusPartOffset + 0);
static_assert(offsetof(PingParamHeader, month) == kPingParamStatusPartOffset + 2);
static_assert(offsetof(PingParamHeader, day) == kPingParamStatusPartOffset + 3);
static_assert(offsetof(PingParamHeader, hour) == kPingParamStatusPartOffset + 4);
static_assert(offsetof(PingParamHeader, minute) == kPingParamStatusPartOffset + 5);
static_assert(offsetof(PingParamHeader, second) == kPingParamStatusPartOffset + 6);
static_assert(offsetof(PingParamHeader, reserved) == kPingParamStatusPartOffset + 7);
static_assert(offsetof(PingParamHeader, microseconds) == kPingParamStatusPartOffset + 8);
static_assert(offsetof(PingParamHeader, timeSec) == kPingParamStatusPartOffset + 12);
static_assert(offsetof(PingParamHeader, fb28) == kPingParamStatusPartOffset + 20);
static_assert(offsetof(PingParamHeader, fb2C) == kPingParamStatusPartOffset + 24);
static_assert(offsetof(PingParamHeader, zero280) == kPingParamStatusPartOffset + 28);
static_assert(offsetof(PingParamHeader, fbD8) == kPingParamStatusPartOffset + 36);
static_assert(offsetof(PingParamHeader, fbDA) == kPingParamStatusPartOffset + 38);
static_assert(offsetof(PingParamHeader, zero291) == kPingParamStatusPartOffset + 39);
static_assert(offsetof(PingParamHeader, pingNumber) == kPingParamStatusPartOffset + 68);
static_assert(offsetof(PingParamHeader, fb3C_div100) == kPingParamStatusPartOffset + 72);
static_assert(offsetof(PingParamHeader, pingRate) == kPingParamStatusPartOffset + 76);
static_assert(offsetof(PingParamHeader, fbD0) == kPingParamStatusPartOffset + 80);
static_assert(offsetof(PingParamHeader, fbD2) == kPingParamStatusPartOffset + 82);
static_assert(offsetof(PingParamHeader, rollDeg) == kPingParamStatusPartOffset + 84);
static_assert(offsetof(PingParamHeader, pitchDeg) == kPingParamStatusPartOffset + 88);
static_assert(offsetof(PingParamHeader, fbDC) == kPingParamStatusPartOffset + 92);
static_assert(offsetof(PingParamHeader, fbE0) == kPingParamStatusPartOffset + 96);
static_assert(offsetof(PingParamHeader, fbFC_div100) == kPingParamStatusPartOffset + 124);
static_assert(offsetof(PingParamHeader, fbFE) == kPingParamStatusPartOffset + 128);
static_assert(offsetof(PingParamHeader, fb100_div100) == kPingParamStatusPartOffset + 132);
static_assert(offsetof(PingParamHeader, fb102_div100) == kPingParamStatusPartOffset + 136);
static_assert(offsetof(PingParamHeader, modelTag) == kPingParamStatusPartOffset + 140);
static_assert(offsetof(PingParamHeader, zero398) == kPingParamStatusPartOffset + 146);

// Reads a header from its 400 bytes (any alignment).
inline PingParamHeader LoadPingParamHeader(const void* bytes) {
    PingParamHeader h;
    std::memcpy(&h, bytes, sizeof h);
    return h;
}

// Writes a header as its 400 bytes (any alignment).
inline void StorePingParamHeader(const PingParamHeader& h, void* bytes) {
    std::memcpy(bytes, &h, sizeof h);
}
