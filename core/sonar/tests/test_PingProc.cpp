// The per-ping header byte for byte, its conversions, the system delay, and
// the ping-processing thread between g_sonarRing and the algorithm and image
// rings.

#include "core/sonar/PingProc.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime/DeviceState.h"
#include "core/config/ParamRecords.h"
#include "core/sonar/SonarFramer.h"
#include "core/sonar/SonarRecv.h"
#include "core/status/StatusBoard.h"
#include "core/sonar/tests/SonarTestPings.h"
#include "platform/ByteOrder.h"
#include "platform/FloatConv.h"
#include "platform/MessageBox.h"

namespace {

using namespace sonar_test;

// ---- the expected header, written from the table of header fields ----

// How a header field comes from the first block.
enum class Src {
    // I8 is sign-extended to 32 bits before the low `width` bytes are written, so byte 0xF6 (-10)
    // becomes 0xFFFFFFF6.
    U8, U16, U32, I8,     // integer at `from`, widened to the field
    // The division is done in double and rounded to float once. For example, 150000 / 100 gives
    // 1500.0f.
    U8Div, U16Div, U32Div, I16Div,  // value at `from` / div, as f32
    F32,                  // the four bytes at `from` as they are
    Bytes,                // `width` bytes from `from`
};
// One row describes one header field copied or converted from the first block. For the integer
// kinds, width sets how many little-endian bytes are written, so a U8 with width 4 fills three
// zero bytes above the value.
struct Rule {
    uint32_t at;     // header offset
    uint32_t width;  // field width in bytes
    Src src;
    uint32_t from;   // first-block offset
    // Only the *Div kinds read this value.
    double div = 1.0;
};

// Every field that is a plain conversion of first-block bytes.
const std::vector<Rule>& PlainRules() {
    // Fields that need lookups, fallbacks or outside context are not listed here; ExpectedHeader
    // writes them afterwards. Some first-block offsets feed two fields: 0x4C goes to 152 and 168,
    // and 0x7C goes to 84 and 236.
    static const std::vector<Rule> rules = {
        {12, 4, Src::U8, 0x48}, {24, 2, Src::U16, 0x42}, {28, 2, Src::U8, 0x45}, {30, 1, Src::U8, 0x50},
        {31, 1, Src::U8, 0x52}, {32, 1, Src::U8, 0x53}, {33, 1, Src::U8, 0x54}, {35, 1, Src::U8, 0x57},
        {36, 4, Src::U8Div, 0x51, 100}, {40, 4, Src::U32Div, 0x58, 100}, {44, 2, Src::U8, 0x55},
        {46, 2, Src::U8, 0x56}, {52, 4, Src::U32, 0x64}, {56, 4, Src::U32, 0x68}, {68, 4, Src::F32, 0x6C},
        {72, 4, Src::F32, 0x70}, {76, 4, Src::U32, 0x74}, {80, 4, Src::U32, 0x78}, {84, 4, Src::U32, 0x7C},
        {88, 1, Src::U8, 0x5D}, {89, 1, Src::U8, 0x84}, {90, 1, Src::U8, 0x9A}, {91, 1, Src::U8, 0x85},
        {92, 2, Src::U16, 0x86}, {94, 2, Src::U16, 0x88}, {96, 2, Src::U16, 0x8A}, {98, 2, Src::U16, 0x8C},
        {100, 4, Src::I16Div, 0x90, 100}, {104, 4, Src::I16Div, 0x92, 100}, {109, 1, Src::U8, 0xA6},
        {112, 4, Src::U32, 0x80}, {116, 4, Src::U32Div, 0x94, 10}, {120, 4, Src::U16Div, 0x98, 10},
        {124, 8, Src::Bytes, 0xB8}, {132, 4, Src::U32, 0xC0}, {136, 4, Src::I8, 0x9B},
        {152, 4, Src::U32Div, 0x4C, 100}, {168, 4, Src::U32Div, 0x4C, 100}, {196, 4, Src::U32, 0x120},
        {204, 4, Src::U8, 0x11D}, {208, 4, Src::U16, 0x10E}, {212, 4, Src::U16, 0x110}, {216, 4, Src::U16, 0x112},
        {224, 4, Src::U32, 0x138}, {236, 4, Src::U32, 0x7C}, {244, 4, Src::U16, 0x104},
        // status part
        {252, 8, Src::Bytes, 0xC4}, {260, 4, Src::U32, 0xCC}, {272, 4, Src::U32, 0x28}, {276, 4, Src::U32, 0x2C},
        {288, 2, Src::U16, 0xD8}, {290, 1, Src::U8, 0xDA}, {320, 4, Src::U32, 0x30}, {324, 4, Src::U32Div, 0x3C, 100},
        {332, 2, Src::U16, 0xD0}, {334, 2, Src::U16, 0xD2}, {336, 4, Src::I16Div, 0xD4, 100},
        {340, 4, Src::I16Div, 0xD6, 100}, {344, 4, Src::Bytes, 0xDC}, {376, 4, Src::U16Div, 0xFC, 100},
        {380, 4, Src::U16, 0xFE}, {384, 4, Src::I16Div, 0x100, 100}, {388, 4, Src::I16Div, 0x102, 100},
    };
    return rules;
}

// Bits above `width` bytes are dropped. For example, width 2 with 0x12345 writes 0x45 and then
// 0x23.
void PutLE(Bytes& h, uint32_t at, uint32_t width, uint64_t v) {
    for (uint32_t i = 0; i < width; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The float's bit pattern is stored as it is, so the header bytes match a float written in place.
void PutF32(Bytes& h, uint32_t at, float f) { PutLE(h, at, 4, std::bit_cast<uint32_t>(f)); }
// The value is narrowed to float before storing, which matches a header field held in single
// precision.
void PutF32(Bytes& h, uint32_t at, double v) { PutF32(h, at, static_cast<float>(v)); }

// This is a linear search. A key that is missing yields 0, which is how the raw pattern block maps
// unknown codes to index 0.
uint32_t TableValue(const std::vector<std::pair<int, int>>& table, int key) {
    for (auto [k, v] : table)
        if (k == key) return static_cast<uint32_t>(v);
    return 0;
}

// Each value differs from zero and from the others, so a header field filled from the wrong
// context value changes the compared bytes.
struct Context {
    int32_t depthGateAngle = -7;
    float low = 3.25f, deep = 123.5f, minGate = 1.5f;
    // Only the low byte, 0x34, reaches header offset 108.
    int32_t autoGateEnable = 0x1234;
    float ext1 = 11.5f, ext2 = 22.25f;
    // The tag field holds six bytes, so this name arrives as "KX310C".
    std::string deviceType = "KX310C-long";
};

// The 400 header bytes as the ping-processing thread must build them.
Bytes ExpectedHeader(const Bytes& fb, const Context& ctx) {
    auto u8 = [&](uint32_t o) { return fb[o]; };
    // This reads a little-endian u16 from the first block.
    auto u16 = [&](uint32_t o) { return static_cast<uint32_t>(fb[o] | fb[o + 1] << 8); };
    auto u32 = [&](uint32_t o) { return platform::ReadU32LE(&fb[o]); };
    // The u16 is reinterpreted as signed, so 0xFFF6 becomes -10 before the division by 100.
    auto i16 = [&](uint32_t o) { return static_cast<int16_t>(u16(o)); };
    // The header starts all zero, so any byte no rule writes must also be 0 in the built header.
    // Built fills its header with 0xEE, which exposes any byte it leaves unwritten.
    Bytes h(400, 0);
    for (const Rule& r : PlainRules()) {
        switch (r.src) {
            case Src::U8: PutLE(h, r.at, r.width, u8(r.from)); break;
            case Src::U16: PutLE(h, r.at, r.width, u16(r.from)); break;
            case Src::U32: PutLE(h, r.at, r.width, u32(r.from)); break;
            case Src::I8: PutLE(h, r.at, r.width, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(u8(r.from))))); break;
            case Src::U8Div: PutF32(h, r.at, u8(r.from) / r.div); break;
            case Src::U16Div: PutF32(h, r.at, u16(r.from) / r.div); break;
            case Src::U32Div: PutF32(h, r.at, u32(r.from) / r.div); break;
            case Src::I16Div: PutF32(h, r.at, i16(r.from) / r.div); break;
            case Src::F32:
            // F32 copies the raw four bytes, so NaN and infinity patterns pass through unchanged.
            // Bytes copies `width` bytes.
            case Src::Bytes: std::memcpy(&h[r.at], &fb[r.from], r.src == Src::F32 ? 4 : r.width); break;
        }
    }
    // Fourteen u16 values from first-block offsets 0xE0 to 0xFB go to header bytes 348 to 375.
    for (uint32_t k = 0; k < 14; ++k) PutLE(h, 348 + 2 * k, 2, u16(0xE0 + 2 * k));

    // Shape bytes 1 to 4 become 0 to 3. Any other byte, including 0 and 5, becomes 0.
    const uint32_t shape = TableValue({{1, 0}, {2, 1}, {3, 2}, {4, 3}}, u8(0x40));
    // Mode codes 0 to 3 keep their value and 10 to 13 become 4 to 7. Anything else becomes 0, and
    // offset 8 is 1 only for the tilted modes 4 to 7.
    const uint32_t mode = TableValue({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {10, 4}, {11, 5}, {12, 6}, {13, 7}}, u8(0x46));
    PutLE(h, 0, 4, shape);
    PutLE(h, 4, 4, mode);
    PutLE(h, 8, 4, mode >= 4 ? 1 : 0);
    // The u16 is scaled by 1000. The largest u16, 65535, gives 65535000, which fits the 4-byte
    // field.
    PutLE(h, 16, 4, u16(0x5E) * 1000);
    PutLE(h, 20, 4,
          TableValue({{1, 500}, {2, 1000}, {3, 2000}, {4, 5000}, {5, 10000}, {6, 20000}, {7, 30000}, {8, 40000},
                      {9, 50000}},
                     u8(0x44)));
    // This field holds twice the pulse value that offset 24 carries as it is.
    PutLE(h, 26, 2, u16(0x42) * 2);
    // The open-arc index becomes degrees. An index outside 0 to 9 gives 0, as ConversionTables
    // checks with index 10.
    PutLE(h, 34, 1,
          TableValue({{0, 28}, {1, 53}, {2, 90}, {3, 113}, {4, 128}, {5, 143}, {6, 152}, {7, 157}, {8, 160}, {9, 164}},
                     u8(0x5C)));
    float rate = platform::ReadF32LE(&fb[0x60]);
    // A non-finite rate, or one with magnitude below 1e-7, falls back to 96029. Negative rates
    // such as -5 are kept.
    if (!std::isfinite(rate) || std::fabs(rate) < 1e-7f) rate = 96029.0f;
    PutF32(h, 48, rate);
    PutLE(h, 108, 1, ctx.autoGateEnable & 0xFF);
    PutLE(h, 140, 4, static_cast<uint32_t>(ctx.depthGateAngle));
    // The constant 640 does not depend on the first block.
    PutLE(h, 148, 4, 640);
    PutF32(h, 156, ctx.low);
    PutF32(h, 160, ctx.deep);
    PutF32(h, 164, ctx.minGate);
    PutF32(h, 172, ctx.ext1);
    PutF32(h, 176, ctx.ext2);
    const uint32_t wcByte = u8(0x11C), sssByte = u8(0x134), detByte = u8(0x170);
    // Decimation falls back in a chain. Sonar side scan falls back to water column, then to 1.
    // Detection falls back to side scan. Water column falls back to detection. For example, bytes
    // (0, 0, 3) give side scan 1, detection 3 and water column 3.
    const uint32_t dSss = sssByte ? sssByte : wcByte ? wcByte : 1;
    const uint32_t dDet = detByte ? detByte : dSss;
    const uint32_t dWc = wcByte ? wcByte : dDet;
    // The division is done in double and narrowed once. A rate of 96000 with decimation 4 gives
    // 24000.
    const float rateWc = static_cast<float>(static_cast<double>(rate) / dWc);
    const float rateSss = static_cast<float>(static_cast<double>(rate) / dSss);
    PutF32(h, 192, rateWc);
    PutLE(h, 200, 4, dWc);
    PutF32(h, 220, rateSss);
    PutLE(h, 228, 4, dSss);
    PutF32(h, 232, static_cast<double>(rate) / dDet);
    PutLE(h, 240, 4, dDet);
    PutLE(h, 248, 4, 512);

    // System delay, single precision, step by step.
    float c = static_cast<float>(u32(0x58) / 100.0);
    // The value comes from an unsigned word, so only 0 reaches this fallback.
    if (c < 1e-7f) c = 1500.0f;
    float t = 0.016f / c + 0.0f;
    const uint32_t pulse = u16(0x42);
    // Only shapes 0 and 1 add half the pulse, converted from microseconds to seconds. For example,
    // 300 µs adds 0.00015 s.
    if (shape <= 1) t += static_cast<float>(pulse) * 0.5f / 1000000.0f;
    if (shape == 0) t += 0.00038021f;
    if (shape == 1) {
        // The bands are open intervals, so pulses of exactly 990 or 1010 add no filter term.
        if (pulse > 990 && pulse < 1010) t += 0.00106771f;
        if (pulse > 1990 && pulse < 2010) t += 0.00156771f;
        if (pulse > 3990 && pulse < 4010) t += 0.00256771f;
        if (pulse > 7990 && pulse < 8010) t += 0.00507771f;
    }
    t += 0.00025f;
    t += 0.0002f;
    // Adding 0.5 and converting rounds the delay to samples. With t × 24000 or t × 48000 this
    // matches the SystemDelayBands expectations.
    PutLE(h, 180, 4, static_cast<uint32_t>(platform::X86FloatToInt32(t * rateWc + 0.5f)));
    PutLE(h, 184, 4, static_cast<uint32_t>(platform::X86FloatToInt32(t * rateSss + 0.5f)));
    PutF32(h, 188, t);

    // Time of day: valid dates only (the second pattern has one).
    const uint32_t year = u16(0xC4), month = u8(0xC6), day = u8(0xC7);
    double timeSec = 0.0;
    // Any other date leaves timeSec at 0.0. The real block's 10:20:30 and 250000 µs add 37230.25
    // s.
    if (year == 2024 && month == 6 && day == 1)
        timeSec = 1717200000.0 + u8(0xC8) * 3600.0 + u8(0xC9) * 60.0 + u8(0xCA) + u32(0xCC) / 1e6;
    PutLE(h, 264, 8, std::bit_cast<uint64_t>(timeSec));
    // The ping rate is 1e6 divided by the period word. A zero period gives -1, and a period of
    // 100000 gives 10.
    PutF32(h, 328, u32(0x80) == 0 ? -1.0 : 1e6 / u32(0x80));

    // Model codes 10, 12 and 16 choose fixed tags. Any other code uses the device type. At most
    // six bytes are copied, and the rest stay zero.
    const uint32_t model = u32(0x24);
    const std::string tag = model == 10 ? "KX310A" : model == 12 ? "KX7700" : model == 16 ? "KX310B" : ctx.deviceType;
    std::memcpy(&h[392], tag.data(), std::min<std::size_t>(tag.size(), 6));
    return h;
}

// Context installed into the globals the header reads.
class HeaderFixture : public ::testing::Test {
protected:
    void SetUp() override { Install(ctx); }
    // TearDown restores the globals Install changed, so later tests see no gate callback, default
    // work parameters, and the KX310A device.
    void TearDown() override {
        g_pingProcSeams.externalGates = nullptr;
        g_workParams.Set(WorkParams{});
        g_deviceType.Set("KX310A");
        g_devState.SetDeviceModel(MODEL_KX310A);
    }
    // Install sets the device model to KX310B, so header fields chosen by model code cannot come
    // from the installed model instead.
    static void Install(const Context& c) {
        g_workParams.Update([&](WorkParams& w) {
            w.DepthGateAngle = c.depthGateAngle;
            w.lowMenxian = c.low;
            w.deepMenxian = c.deep;
            w.MinRangeGate = c.minGate;
            w.autoGateEnable = c.autoGateEnable;
        });
        // Capturing by value keeps the gate values valid after the Context argument is gone.
        g_pingProcSeams.externalGates = [c] { return std::pair<float, float>{c.ext1, c.ext2}; };
        g_deviceType.Set(c.deviceType);
        g_devState.SetDeviceModel(MODEL_KX310B);
    }
    // Built runs the full build-then-store path into 400 bytes. The 0xEE fill makes any field
    // BuildPingParamHeader skips show as a mismatch.
    static Bytes Built(const Bytes& fb) {
        PingParamHeader h;
        std::memset(&h, 0xEE, sizeof h);  // every byte must be written
        BuildPingParamHeader(h, fb.data());
        Bytes out(400);
        StorePingParamHeader(h, out.data());
        return out;
    }
    // Header zero-initialises the struct for tests that read single converted fields.
    static PingParamHeader Header(const Bytes& fb) {
        PingParamHeader h{};
        BuildPingParamHeader(h, fb.data());
        return h;
    }
    Context ctx;
};

// Byte i is (i × mul + add) mod 256. For example, PatternBlock(151, 29) has 180 at byte 1.
Bytes PatternBlock(uint32_t mul, uint32_t add) {
    Bytes fb(512);
    for (uint32_t i = 0; i < 512; ++i) fb[i] = static_cast<uint8_t>(i * mul + add);
    return fb;
}

TEST_F(HeaderFixture, GoldenHeaderFromPatternedFirstBlocks) {
    // A raw pattern (table keys mostly missing, odd sample rate and date) and
    // one whose lookups, date, rate and decimations take their real values.
    Bytes raw = PatternBlock(151, 29);
    // Most lookups in this block are overwritten with known keys. Decimation (0, 2, 0) exercises
    // the fallbacks, and a zero period gives ping rate -1.
    Bytes real = PatternBlock(77, 3);
    real[0x40] = 2, real[0x46] = 12, real[0x44] = 5, real[0x5C] = 3;
    platform::WriteU32LE(&real[0x24], 12);
    platform::WriteF32LE(&real[0x60], 96000.0f);
    platform::WriteU32LE(&real[0x58], 150000);
    platform::WriteU16LE(&real[0x42], 2000);
    real[0x11C] = 0, real[0x134] = 2, real[0x170] = 0;
    platform::WriteU16LE(&real[0xC4], 2024);
    real[0xC6] = 6, real[0xC7] = 1, real[0xC8] = 10, real[0xC9] = 20, real[0xCA] = 30;
    platform::WriteU32LE(&real[0xCC], 250000);
    platform::WriteU32LE(&real[0x80], 0);
    real[0x9B] = 0xF6;  // tilt -10

    // Both blocks are checked byte for byte against the field table.
    for (const Bytes* fb : {&raw, &real}) {
        const Bytes got = Built(*fb);
        const Bytes want = ExpectedHeader(*fb, ctx);
        for (std::size_t i = 0; i < 400; ++i) EXPECT_EQ(got[i], want[i]) << "header byte " << i;
    }
    const PingParamHeader h = Header(real);
    // Shape byte 2 gives shape 1. Mode code 12 gives index 6 in fan group 1. Arc index 3 gives
    // 113°. Model code 12 gives the KX7700 tag.
    EXPECT_EQ(h.signalShape, 1u);
    EXPECT_EQ(h.fanGroup, 1u);
    EXPECT_EQ(h.openArcDeg, 113);
    EXPECT_DOUBLE_EQ(h.timeSec, 1717237230.25);
    EXPECT_EQ(h.pingRate, -1.0f);
    EXPECT_EQ(h.tiltDeg, -10);
    EXPECT_EQ(std::string(h.modelTag, 6), "KX7700");
}

TEST_F(HeaderFixture, ConversionTables) {
    Bytes fb(512, 0);
    struct Decim {
        uint8_t wc, sss, det;
        uint32_t dWc, dSss, dDet;
    };
    // Each row lists the three first-block bytes and the decimations expected after the fallback
    // chain. For example, (0, 2, 0) gives 2 for all three.
    for (const Decim& d : {Decim{0, 0, 0, 1, 1, 1}, Decim{4, 0, 0, 4, 4, 4}, Decim{0, 2, 0, 2, 2, 2},
                           Decim{0, 0, 3, 3, 1, 3}, Decim{5, 6, 7, 5, 6, 7}}) {
        fb[0x11C] = d.wc, fb[0x134] = d.sss, fb[0x170] = d.det;
        const PingParamHeader h = Header(fb);
        EXPECT_EQ(h.decimWc, d.dWc);
        EXPECT_EQ(h.decimSss, d.dSss);
        EXPECT_EQ(h.decimDet, d.dDet);
    }

    const float inf = std::numeric_limits<float>::infinity();
    // Zero, NaN, both infinities and values with magnitude below 1e-7 all fall back to 96029.
    // Ordinary values, including negative ones, pass through.
    for (auto [word, want] : {std::pair{0.0f, 96029.0f}, {std::nanf(""), 96029.0f}, {inf, 96029.0f},
                              {-inf, 96029.0f}, {1e-8f, 96029.0f}, {-1e-8f, 96029.0f}, {48000.0f, 48000.0f},
                              {-5.0f, -5.0f}}) {
        platform::WriteF32LE(&fb[0x60], word);
        EXPECT_EQ(Header(fb).sampleRate, want) << word;
    }

    // A period of 3 gives 333333.34375f, the nearest float to 1e6 / 3.
    for (auto [period, rate] : {std::pair{0u, -1.0f}, {100000u, 10.0f}, {3u, 333333.34375f}}) {
        platform::WriteU32LE(&fb[0x80], period);
        EXPECT_EQ(Header(fb).pingRate, rate);
    }

    for (auto [byte, shape] : {std::pair{0, 0u}, {1, 0u}, {2, 1u}, {4, 3u}, {5, 0u}}) {
        fb[0x40] = static_cast<uint8_t>(byte);
        EXPECT_EQ(Header(fb).signalShape, shape) << byte;
    }
    struct Mode {
        uint8_t code;
        uint32_t idx, group;
    };
    // Codes 4 and 255 are outside the mode table, so they give index 0 in fan group 0.
    for (const Mode& m : {Mode{0, 0, 0}, Mode{1, 1, 0}, Mode{3, 3, 0}, Mode{4, 0, 0}, Mode{10, 4, 1},
                          Mode{13, 7, 1}, Mode{255, 0, 0}}) {
        fb[0x46] = m.code;
        EXPECT_EQ(Header(fb).beamModeIdx, m.idx) << int(m.code);
        EXPECT_EQ(Header(fb).fanGroup, m.group) << int(m.code);
    }
    for (auto [idx, deg] : {std::pair{0, 28}, {9, 164}, {10, 0}}) {
        fb[0x5C] = static_cast<uint8_t>(idx);
        // The open arc must not depend on the installed device model, so each index is checked
        // under four model codes.
        for (int32_t model : {10, 12, 16, 11}) {
            g_devState.SetDeviceModel(model);
            EXPECT_EQ(Header(fb).openArcDeg, deg);
        }
    }

    g_deviceType.Set("AB");
    // Model codes outside 10, 12 and 16 take the device type, padded with zero bytes to six.
    for (auto [code, tag] : {std::pair{10u, "KX310A"}, {12u, "KX7700"}, {16u, "KX310B"}, {11u, "AB"}, {0u, "AB"}}) {
        platform::WriteU32LE(&fb[0x24], code);
        const PingParamHeader h = Header(fb);
        std::string six(h.modelTag, 6);
        EXPECT_EQ(six, std::string(tag).append(6 - std::strlen(tag), '\0')) << code;
    }
    g_deviceType.Set("KX310C-long");
    platform::WriteU32LE(&fb[0x24], 11);
    // A device type longer than six characters is cut to its first six.
    EXPECT_EQ(std::string(Header(fb).modelTag, 6), "KX310C");

    // Without the outside controller both gate values are 0.
    g_pingProcSeams.externalGates = nullptr;
    EXPECT_EQ(Header(fb).extGate1, 0.0f);
    EXPECT_EQ(Header(fb).extGate2, 0.0f);
}

TEST_F(HeaderFixture, SystemDelayBands) {
    struct Case {
        uint8_t shapeByte;  // 1 CW, 2 Chirp, 3 a further shape
        uint16_t pulseUs;
        uint32_t speedX100;
        double delay;
    };
    // The delay is a travel term for the sound speed, plus a pulse term and a filter term where
    // the shape and band call for them, plus two fixed terms.
    const double travel = 0.016 / 1500.0, fixed = 0.00025 + 0.0002;
    const Case cases[] = {
        {1, 300, 150000, travel + 0.00015 + 0.00038021 + fixed},
        {1, 0, 0, travel + 0.00038021 + fixed},  // no sound speed: 1500 m/s
        {1, 100, 145050, 0.016 / 1450.5 + 0.00005 + 0.00038021 + fixed},
        {2, 995, 150000, travel + 0.0004975 + 0.00106771 + fixed},
        {2, 990, 150000, travel + 0.000495 + fixed},  // band edges are outside
        {2, 1010, 150000, travel + 0.000505 + fixed},
        {2, 1500, 150000, travel + 0.00075 + fixed},
        {2, 2000, 150000, travel + 0.001 + 0.00156771 + fixed},
        {2, 4000, 150000, travel + 0.002 + 0.00256771 + fixed},
        {2, 8000, 150000, travel + 0.004 + 0.00507771 + fixed},
        {3, 2000, 150000, travel + fixed},  // other shapes: no pulse, no filter
    };
    Bytes fb(512, 0);
    platform::WriteF32LE(&fb[0x60], 96000.0f);
    // A rate of 96000 with water-column decimation 4 and side-scan decimation 2 gives the 24000
    // and 48000 sample rates used below.
    fb[0x11C] = 4, fb[0x134] = 2;
    for (const Case& c : cases) {
        fb[0x40] = c.shapeByte;
        platform::WriteU16LE(&fb[0x42], c.pulseUs);
        platform::WriteU32LE(&fb[0x58], c.speedX100);
        const PingParamHeader h = Header(fb);
        // The 2e-9 tolerance covers the float steps inside the build, compared with this double
        // reference.
        EXPECT_NEAR(h.delaySec, c.delay, 2e-9) << int(c.shapeByte) << " " << c.pulseUs;
        EXPECT_EQ(h.delaySamplesWc, static_cast<int32_t>(c.delay * 24000.0 + 0.5));
        EXPECT_EQ(h.delaySamplesSss, static_cast<int32_t>(c.delay * 48000.0 + 0.5));
    }
}

// ---- the thread ----

class PingProcThread : public ::testing::Test {
protected:
    // Fresh rings and captured message texts let each test check the boxes and notices it causes.
    void SetUp() override {
        ASSERT_TRUE(g_sonarRing.InitRing(kSonarRingSize));
        ASSERT_TRUE(g_algoRing.InitRing(kAlgoRingSize));
        ASSERT_TRUE(g_imageRing.InitRing(kImageRingSize));
        platform::InstallMessageBoxService([this](std::string_view text, std::string_view, unsigned) {
            std::lock_guard<std::mutex> lock(m_boxLock);
            m_boxes.emplace_back(text);
            return platform::IDOK;
        });
        // Notices of the receive and ping threads, which never wait for the box.
        platform::InstallMessageNoticeService([this](std::string_view text, std::string_view, unsigned) {
            std::lock_guard<std::mutex> lock(m_boxLock);
            m_boxes.emplace_back(text);
        });
    }
    // The ping-processing thread is stopped before the services are removed.
    void TearDown() override {
        StopPingProc();
        platform::InstallMessageBoxService(nullptr);
        platform::InstallMessageNoticeService(nullptr);
    }
    // Waits until the rings hold the counts or ten seconds have passed.
    static void WaitFor(uint32_t algo, uint32_t image) {
        // Up to 10000 polls of 1 ms each. A timeout is not a failure by itself; the assertions
        // that follow catch it.
        for (int i = 0; i < 10000 && (g_algoRing.Count() < algo || g_imageRing.Count() < image); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A count of 0 may come before the last popped ping has been fully handled. The extra 5 ms
    // gives the thread time to finish it.
    static void WaitUntilSonarRingEmpty() {
        for (int i = 0; i < 10000 && g_sonarRing.Count() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Front copies the front block out before popping it. An empty ring yields an empty Bytes.
    static Bytes Front(CBlockRing& ring) {
        uint8_t* b = nullptr;
        uint32_t n = 0;
        if (!ring.PeekFront(b, n)) return {};
        Bytes out(b, b + n);
        ring.PopFront();
        return out;
    }
    // Boxes returns a copy taken under the lock, because the thread adds texts concurrently.
    std::vector<std::string> Boxes() {
        std::lock_guard<std::mutex> lock(m_boxLock);
        return m_boxes;
    }

    std::mutex m_boxLock;
    std::vector<std::string> m_boxes;
};

TEST_F(PingProcThread, WritesAnAlgoBlockAndAnImageBlockPerPing) {
    PingParts parts;
    parts.pingNumber = 41;
    parts.wc = Pattern(264 * 9, 1);
    parts.sss = Pattern(8 * 70, 2);
    parts.det = Pattern(1200, 3);
    const Bytes ping = BuildPing(parts);
    // This ping has only the number 42 and no stream data, so it yields an algo block but no image
    // block.
    const Bytes bare = BuildPing({42, {}, {}, {}, 264});
    StartPingProc();
    PushSonarPing(ping.data(), static_cast<uint32_t>(ping.size()));
    PushSonarPing(bare.data(), static_cast<uint32_t>(bare.size()));
    WaitFor(2, 1);
    ASSERT_EQ(g_algoRing.Count(), 2u);
    ASSERT_EQ(g_imageRing.Count(), 1u);

    PingParamHeader expected{};
    BuildPingParamHeader(expected, ping.data());
    Bytes header(400);
    StorePingParamHeader(expected, header.data());

    const Bytes algo = Front(g_algoRing);
    ASSERT_EQ(algo.size(), 940 + parts.wc.size() + parts.det.size());
    // The algo block starts with seven words: total size, header offset 28, first-block offset 428
    // (28 + 400), water-column offset 940 (428 + 512), detection offset, water-column length and
    // detection length.
    const uint32_t words[] = {static_cast<uint32_t>(algo.size()), 28, 428, 940,
                              static_cast<uint32_t>(940 + parts.wc.size()), static_cast<uint32_t>(parts.wc.size()),
                              static_cast<uint32_t>(parts.det.size())};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(platform::ReadU32LE(&algo[4 * i]), words[i]) << i;
    EXPECT_EQ(Bytes(algo.begin() + 28, algo.begin() + 428), header);
    EXPECT_EQ(Bytes(algo.begin() + 428, algo.begin() + 940), Bytes(ping.begin(), ping.begin() + 512));
    AlgoBlockView view;
    ASSERT_TRUE(ParseAlgoBlock(algo.data(), static_cast<uint32_t>(algo.size()), view));
    EXPECT_EQ(Bytes(view.waterColumn, view.waterColumn + view.wcLen), parts.wc);
    EXPECT_EQ(Bytes(view.detection, view.detection + view.detLen), parts.det);

    const Bytes image = Front(g_imageRing);
    ASSERT_EQ(image.size(), 932 + parts.sss.size());
    // The image block starts with five words: total size, header offset 20, first-block offset
    // 420, side-scan offset 932 and side-scan length.
    const uint32_t iwords[] = {static_cast<uint32_t>(image.size()), 20, 420, 932, static_cast<uint32_t>(parts.sss.size())};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(platform::ReadU32LE(&image[4 * i]), iwords[i]) << i;
    EXPECT_EQ(Bytes(image.begin() + 20, image.begin() + 420), header);
    EXPECT_EQ(Bytes(image.begin() + 420, image.begin() + 932), Bytes(ping.begin(), ping.begin() + 512));
    EXPECT_EQ(Bytes(image.begin() + 932, image.end()), parts.sss);

    // A ping without middle blocks: 940 bytes, no image block.
    const Bytes algo2 = Front(g_algoRing);
    EXPECT_EQ(algo2.size(), 940u);
    // Header offset 320 takes the first-block word at 0x30, which holds the ping number here.
    EXPECT_EQ(platform::ReadU32LE(&algo2[28 + 320]), 42u);
    EXPECT_EQ(g_imageRing.Count(), 0u);
    EXPECT_EQ(g_statusBoard.Item(SE_SONAR_DATA).GetState(), 2);
    EXPECT_FALSE(g_statusBoard.Item(SE_SONAR_DATA).IsTimedOut());
}

TEST_F(PingProcThread, RefusedPingsAreDroppedSilentlyAndAFullAlgoRingKeepsTheImageBlock) {
    Bytes bad = BuildPing({1, Pattern(264 * 2, 1), {}, {}, 264});
    platform::WriteU32LE(&bad[292], 0);  // water column not flagged
    const uint64_t rejected = g_pingProcCounters.rejected.load();
    StartPingProc();
    PushSonarPing(bad.data(), static_cast<uint32_t>(bad.size()));
    WaitUntilSonarRingEmpty();
    EXPECT_EQ(g_algoRing.Count(), 0u);
    // A refused ping only increments the rejected counter; no box or notice appears.
    EXPECT_EQ(g_pingProcCounters.rejected.load(), rejected + 1);
    EXPECT_TRUE(Boxes().empty());

    StopPingProc();
    // A 1000-byte algo ring cannot hold the 940 + 1056 byte block. That block is lost and reported
    // as "A F 0 77", while the image block is still written.
    ASSERT_TRUE(g_algoRing.InitRing(1000));
    PingParts parts;
    parts.pingNumber = 77;
    parts.wc = Pattern(264 * 4, 1);
    parts.sss = Pattern(8 * 10, 2);
    const Bytes ping = BuildPing(parts);
    StartPingProc();
    PushSonarPing(ping.data(), static_cast<uint32_t>(ping.size()));
    WaitFor(0, 1);
    WaitUntilSonarRingEmpty();
    EXPECT_EQ(g_algoRing.Count(), 0u);
    EXPECT_EQ(g_imageRing.Count(), 1u);
    EXPECT_EQ(g_statusBoard.Item(SE_SONAR_DATA).GetState(), 16);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "A F 0 77\n");

    StopPingProc();
    // A 900-byte image ring cannot hold the 932 + 80 byte image block. That loss is reported as "H
    // F 0 77", without a newline, while the algo block gets through.
    ASSERT_TRUE(g_imageRing.InitRing(900));
    ASSERT_TRUE(g_algoRing.InitRing(kAlgoRingSize));
    StartPingProc();
    PushSonarPing(ping.data(), static_cast<uint32_t>(ping.size()));
    WaitFor(1, 0);
    WaitUntilSonarRingEmpty();
    EXPECT_EQ(g_algoRing.Count(), 1u);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1], "H F 0 77");
}

TEST_F(PingProcThread, AnOverflowedSonarRingIsDiscardedUnread) {
    // 5000 bytes hold two 2048-byte pings but not a third. The third push increments pingsRingFull
    // and raises one notice.
    ASSERT_TRUE(g_sonarRing.InitRing(5000));
    const Bytes ping = PingOfBlocks(1, 4, 1);  // 2048 bytes
    PushSonarPing(ping.data(), 2048);
    PushSonarPing(ping.data(), 2048);
    const uint64_t full = g_sonarRecvCounters.pingsRingFull.load();
    PushSonarPing(ping.data(), 2048);  // no room: the ring overflows
    EXPECT_EQ(g_sonarRecvCounters.pingsRingFull.load(), full + 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Sonar data receiving buffer is full. Residual size:0");

    const uint64_t dropped = g_pingProcCounters.backlogDropped.load();
    StartPingProc();
    WaitUntilSonarRingEmpty();
    // The count follows the discard of the ring's contents.
    for (int i = 0; i < 10000 && g_pingProcCounters.backlogDropped.load() < dropped + 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Once started, the thread discards both backlog pings without reading them, so backlogDropped
    // rises by 2 and no algo block appears.
    EXPECT_EQ(g_pingProcCounters.backlogDropped.load(), dropped + 2);
    EXPECT_EQ(g_algoRing.Count(), 0u);
}

}  // namespace
