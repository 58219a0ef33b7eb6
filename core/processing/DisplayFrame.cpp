/*
 * Builds, measures and parses the display frame, and sets up and hands over the frame the main
 * view shows. DisplayFrameSizesOf computes every sub-record length in 64 bits with the same rules
 * the SR writers follow. A caller can therefore check the total against kDisplayFrameCapacity
 * before WriteDisplayFrame writes SR1 to SR6 in order and fills the header's total and offsets
 * last. ParseDisplayFrame walks the same layout back into a DisplayFrameView, checking each array
 * against the frame's total length. InitDisplayFrame puts the default frame into g_viewWorkFrame,
 * and HandOverDisplayFrame passes finished frames to g_frameBuf.
 */
#include "core/processing/DisplayFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/app/WindowTargets.h"
#include "core/app/WorkerNotice.h"
#include "core/commands/AcqParams.h"
#include "core/config/ParamRecords.h"
#include "core/config/ParamTables.h"
#include "core/config/SystemConfig.h"
#include "core/runtime/DeviceState.h"
#include "core/sonar/BeamAngles.h"
#include "platform/ByteOrder.h"
#include "shared/PingParamHeader.h"

ViewWorkFrame g_viewWorkFrame;

namespace {

using platform::ReadU32LE;
using platform::WriteF32LE;
using platform::WriteU32LE;

constexpr uint32_t kSr1HeaderBytes = 16;
constexpr uint32_t kSr2Bytes = 28;
constexpr uint32_t kSr3HeaderBytes = 28;
// Length, work mode, seven count/offset pairs (8 + 8 × 7 = 64 bytes) and the data length at offset
// 64 make up the 68 bytes.
constexpr uint32_t kSr4HeaderBytes = 68;
constexpr uint32_t kSr5HeaderBytes = 32;
constexpr uint32_t kSr6Bytes = kPingParamHeaderSize;
constexpr uint32_t kDefaultWcBeams = 256;
constexpr uint32_t kDefaultWcSamples = 6400;
constexpr uint32_t kDefaultCurveDataLength = 41040;

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
uint64_t Padded(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

// SR3 carries curves only when both pointers are given; one pointer alone gives an empty SR3.
bool HasCurves(const DisplayFrameParts& p) { return p.curves != nullptr && p.colours != nullptr; }

// The padded sizes of the SR4 arrays A..G.
void WaterColumnArraySizes(const DisplayFrameParts& p, uint64_t (&sizes)[7]) {
    const uint64_t nB = p.wcBeams, n = p.wcSamples;
    sizes[0] = 4 * nB;
    sizes[1] = Padded(nB * n);
    sizes[2] = Padded(2 * n);
    sizes[3] = Padded(n);
    sizes[4] = Padded(n);
    sizes[5] = Padded(2 * n);
    sizes[6] = Padded(2 * n);
}

// Copies n bytes when there is a source, else writes zeros; then zero-pads to padTo.
void PutArray(uint8_t* dst, const void* src, uint64_t n, uint64_t padTo) {
    // padTo must be at least n. A null source is written as zeros of full size, which is how the
    // default frame carries an empty water column.
    if (src) std::memcpy(dst, src, n);
    else std::memset(dst, 0, n);
    std::memset(dst + n, 0, padTo - n);
}

uint32_t U32(uint64_t v) { return static_cast<uint32_t>(v); }

uint8_t* WriteSr1(uint8_t* p, const DisplayFrameParts& parts) {
    // Null angles give n = 0, so the data length word is 0 and the parser leaves view.angles null.
    const uint64_t n = parts.angles ? parts.angleCount : 0;
    WriteU32LE(p, U32(kSr1HeaderBytes + 4 * n));
    WriteU32LE(p + 4, U32(n));
    WriteU32LE(p + 8, kSr1HeaderBytes);
    WriteU32LE(p + 12, U32(4 * n));
    PutArray(p + kSr1HeaderBytes, parts.angles, 4 * n, 4 * n);
    return p + kSr1HeaderBytes + 4 * n;
}

uint8_t* WriteSr2(uint8_t* p, const DisplayFrameParts& parts) {
    // Fixed size: the length word and six gates; a gate the caller leaves unset is written as 0.
    WriteU32LE(p, kSr2Bytes);
    for (int i = 0; i < 6; ++i) WriteF32LE(p + 4 + 4 * i, parts.gates[i]);
    return p + kSr2Bytes;
}

uint8_t* WriteSr3(uint8_t* p, const DisplayFrameParts& parts) {
    const bool with = HasCurves(parts);
    const uint32_t colours = with ? kFrameCurveRows : 0;
    const uint32_t curves = with ? kFrameCurveRows : 0;
    const uint32_t points = with ? kFrameCurvePoints : 0;
    const uint32_t curveBytes = 4 * curves * points;
    const uint32_t length = kSr3HeaderBytes + 4 * colours + curveBytes;
    WriteU32LE(p, length);
    WriteU32LE(p + 4, colours);
    WriteU32LE(p + 8, kSr3HeaderBytes);
    WriteU32LE(p + 12, curves);
    WriteU32LE(p + 16, points);
    WriteU32LE(p + 20, kSr3HeaderBytes + 4 * colours);
    // The data length word can differ from the bytes written, because a nonzero
    // curveDataLengthWord is stored as given. The sub-record length always counts the real bytes:
    // 28 + 80 + 40960 = 41068. The parser only tests this word for zero.
    WriteU32LE(p + 24, with ? (parts.curveDataLengthWord ? parts.curveDataLengthWord : curveBytes) : 0);
    if (with) {
        std::memcpy(p + kSr3HeaderBytes, parts.colours, 4 * colours);
        std::memcpy(p + kSr3HeaderBytes + 4 * colours, parts.curves, curveBytes);
    }
    return p + length;
}

uint8_t* WriteSr4(uint8_t* p, const DisplayFrameParts& parts) {
    uint64_t sizes[7];
    WaterColumnArraySizes(parts, sizes);
    const uint64_t nB = parts.wcBeams, n = parts.wcSamples;
    // Counts go into the header (B as nB × N, C..G as N), bytes are what gets copied, and sizes
    // are what gets reserved. The parser reads N back from C's count at offset 24.
    const uint64_t counts[7] = {nB, nB * n, n, n, n, n, n};
    const uint64_t bytes[7] = {4 * nB, nB * n, 2 * n, n, n, 2 * n, 2 * n};
    const void* sources[7] = {parts.halfAngles,   parts.rows,         parts.trailerWord, parts.trailerByteA,
                              parts.trailerByteB, parts.trailerFlag, parts.tvg};
    WriteU32LE(p + 4, parts.workMode);
    uint64_t offset = kSr4HeaderBytes;
    for (int k = 0; k < 7; ++k) {
        WriteU32LE(p + 8 + 8 * k, U32(counts[k]));
        WriteU32LE(p + 12 + 8 * k, U32(offset));
        PutArray(p + offset, sources[k], bytes[k], sizes[k]);
        offset += sizes[k];
    }
    // Length and data length are only known after the loop, so they are written last. For the
    // default 256 × 6400 water column the data is 1,690,624 bytes and the sub-record is 1,690,692
    // bytes.
    WriteU32LE(p, U32(offset));
    WriteU32LE(p + 64, U32(offset - kSr4HeaderBytes));
    return p + offset;
}

uint8_t* WriteSr5(uint8_t* p, const DisplayFrameParts& parts) {
    // SR5 exists only when pointA is given; null B..E arrays are then zero-filled. Four f32 arrays
    // come first, then the padded byte array: n = 3 gives 32 + 48 + 4 = 84 bytes.
    const uint64_t n = parts.pointA ? parts.pointCount : 0;
    const uint64_t length = kSr5HeaderBytes + 16 * n + Padded(n);
    WriteU32LE(p, U32(length));
    WriteU32LE(p + 4, U32(n));
    const void* arrays[4] = {parts.pointA, parts.pointB, parts.pointC, parts.pointD};
    for (int k = 0; k < 4; ++k) {
        WriteU32LE(p + 8 + 4 * k, U32(kSr5HeaderBytes + 4 * k * n));
        PutArray(p + kSr5HeaderBytes + 4 * k * n, arrays[k], 4 * n, 4 * n);
    }
    WriteU32LE(p + 24, U32(kSr5HeaderBytes + 16 * n));
    WriteU32LE(p + 28, U32(length - kSr5HeaderBytes));
    PutArray(p + kSr5HeaderBytes + 16 * n, parts.pointE, n, Padded(n));
    return p + length;
}

// Compares by subtraction so that offset + n cannot wrap: offset 10, n 8 and size 16 fail because
// 8 > 6.
bool Fits(uint64_t offset, uint64_t n, uint64_t size) { return offset <= size && n <= size - offset; }

}  // namespace

// Repeats each writer's arithmetic in 64 bits. A change to a writer's layout must be made here
// too, or the caller's capacity check no longer matches what WriteDisplayFrame writes.
DisplayFrameSizes DisplayFrameSizesOf(const DisplayFrameParts& parts) {
    DisplayFrameSizes s;
    s.sr[0] = kSr1HeaderBytes + 4 * uint64_t{parts.angles ? parts.angleCount : 0u};
    s.sr[1] = kSr2Bytes;
    // 28 + 4 × 20 × 513 = 41,068, the same as WriteSr3's length with curves.
    s.sr[2] = kSr3HeaderBytes + (HasCurves(parts) ? 4 * kFrameCurveRows * (1 + kFrameCurvePoints) : 0);
    uint64_t wc[7];
    WaterColumnArraySizes(parts, wc);
    s.sr[3] = kSr4HeaderBytes;
    for (uint64_t v : wc) s.sr[3] += v;
    const uint64_t n = parts.pointA ? parts.pointCount : 0;
    s.sr[4] = kSr5HeaderBytes + 16 * n + Padded(n);
    s.sr[5] = kSr6Bytes;
    s.total = kDisplayFrameHeaderBytes;
    for (uint64_t v : s.sr) s.total += v;
    return s;
}

// Sub-records are written back to back from byte 28, each start is recorded, and the header is
// filled last. The total is narrowed to 32 bits, so out must have been sized with
// DisplayFrameSizesOf.
uint32_t WriteDisplayFrame(uint8_t* out, const DisplayFrameParts& parts) {
    uint8_t* p = out + kDisplayFrameHeaderBytes;
    uint8_t* starts[6];
    starts[0] = p;
    p = WriteSr1(p, parts);
    starts[1] = p;
    p = WriteSr2(p, parts);
    starts[2] = p;
    p = WriteSr3(p, parts);
    starts[3] = p;
    p = WriteSr4(p, parts);
    starts[4] = p;
    p = WriteSr5(p, parts);
    starts[5] = p;
    PutArray(p, parts.pingHeader, kSr6Bytes, kSr6Bytes);
    p += kSr6Bytes;
    const uint32_t total = static_cast<uint32_t>(p - out);
    WriteU32LE(out, total);
    for (int k = 0; k < 6; ++k) WriteU32LE(out + 4 + 4 * k, static_cast<uint32_t>(starts[k] - out));
    return total;
}

bool ParseDisplayFrame(const uint8_t* f, uint32_t size, DisplayFrameView& v) {
    v = DisplayFrameView{};
    // Every later check is made against totalLength, and totalLength must itself fit in size.
    if (size < kDisplayFrameHeaderBytes) return false;
    v.totalLength = ReadU32LE(f);
    if (v.totalLength > size) return false;
    const uint64_t total = v.totalLength;
    const uint32_t minimum[6] = {kSr1HeaderBytes, kSr2Bytes, kSr3HeaderBytes, kSr4HeaderBytes, kSr5HeaderBytes,
                                 kSr6Bytes};
    for (int k = 0; k < 6; ++k) {
        v.offsets[k] = ReadU32LE(f + 4 + 4 * k);
        // Each offset must leave room for at least that sub-record's fixed part, so the header
        // fields read below lie inside the frame.
        if (!Fits(v.offsets[k], minimum[k], total)) return false;
    }
    const uint8_t* sr1 = f + v.offsets[0];
    // A data length of 0 leaves this sub-record's arrays null and its counts 0.
    if (ReadU32LE(sr1 + 12) != 0) {
        v.angleCount = ReadU32LE(sr1 + 4);
        if (!Fits(uint64_t{v.offsets[0]} + ReadU32LE(sr1 + 8), 4ull * v.angleCount, total)) return false;
        v.angles = sr1 + ReadU32LE(sr1 + 8);
    }
    // SR2's six gates and SR6's ping header are in bounds because of the minimum-size check above.
    v.gates = f + v.offsets[1] + 4;
    const uint8_t* sr3 = f + v.offsets[2];
    if (ReadU32LE(sr3 + 24) != 0) {
        v.colourCount = ReadU32LE(sr3 + 4);
        v.curveCount = ReadU32LE(sr3 + 12);
        v.curvePoints = ReadU32LE(sr3 + 16);
        const uint64_t coloursAt = uint64_t{v.offsets[2]} + ReadU32LE(sr3 + 8);
        const uint64_t curvesAt = uint64_t{v.offsets[2]} + ReadU32LE(sr3 + 20);
        if (!Fits(coloursAt, 4ull * v.colourCount, total) ||
            !Fits(curvesAt, 4ull * v.curveCount * v.curvePoints, total))
            return false;
        v.colours = f + coloursAt;
        v.curves = f + curvesAt;
    }
    const uint8_t* sr4 = f + v.offsets[3];
    v.workMode = ReadU32LE(sr4 + 4);
    if (ReadU32LE(sr4 + 64) != 0) {
        v.wcBeams = ReadU32LE(sr4 + 8);
        v.wcSamples = ReadU32LE(sr4 + 24);
        const uint64_t widths[7] = {4, 1, 2, 1, 1, 2, 2};
        for (int k = 0; k < 7; ++k) {
            const uint64_t at = uint64_t{v.offsets[3]} + ReadU32LE(sr4 + 12 + 8 * k);
            // Each array's byte count is its header count times its element width; B's count is
            // already nB × N.
            if (!Fits(at, widths[k] * ReadU32LE(sr4 + 8 + 8 * k), total)) return false;
            v.wcArrays[k] = f + at;
        }
    }
    const uint8_t* sr5 = f + v.offsets[4];
    if (ReadU32LE(sr5 + 28) != 0) {
        v.pointCount = ReadU32LE(sr5 + 4);
        for (int k = 0; k < 5; ++k) {
            const uint64_t at = uint64_t{v.offsets[4]} + ReadU32LE(sr5 + 8 + 4 * k);
            // A..D are f32 and E has one byte per point.
            if (!Fits(at, (k < 4 ? 4ull : 1ull) * v.pointCount, total)) return false;
            v.points[k] = f + at;
        }
    }
    v.pingHeader = f + v.offsets[5];
    return true;
}

uint32_t WriteDefaultDisplayFrame(uint8_t* out) {
    const WorkParams wp = g_workParams.Get();
    // These arrays are static so the pointers stay valid; they are zero-initialised, so the curves
    // and colours are empty but present and SR3 keeps its full size.
    static float zeroCurves[kFrameCurveRows * kFrameCurvePoints];
    static uint32_t zeroColours[kFrameCurveRows];
    const BeamAngleTable& table = EquidistantBeamTable(kFreeTiltBaseIndex);
    DisplayFrameParts parts;
    // Takes 512 entries starting at index 64 of the table; gates 2, 4 and 5 stay 0.
    parts.angles = table.data() + 64;
    parts.angleCount = kFrameBeams;
    parts.gates[0] = wp.lowMenxian;
    parts.gates[1] = wp.deepMenxian;
    parts.gates[3] = static_cast<float>(g_mapRangeLevel2Range.Lookup(wp.RangeLevel));
    parts.colours = zeroColours;
    parts.curves = zeroCurves;
    parts.curveDataLengthWord = kDefaultCurveDataLength;
    parts.workMode = static_cast<uint32_t>(CurrentWorkMode());
    parts.wcBeams = kDefaultWcBeams;
    parts.wcSamples = kDefaultWcSamples;
    return WriteDisplayFrame(out, parts);
}

void InitDisplayFrame() {
    ViewWorkFrame& w = g_viewWorkFrame;
    // Allocation happens only on the first call; if it fails, nothing is written or posted.
    if (!w.buffer.Data() && !w.buffer.Allocate(kDisplayFrameCapacity)) return;
    std::memset(w.buffer.Data(), 0, kDisplayFrameCapacity);
    const uint32_t n = WriteDefaultDisplayFrame(w.buffer.Data());
    // The parse result is not checked; it reads back the n bytes just written.
    ParseDisplayFrame(w.buffer.Data(), n, w.view);
    ++w.generation;
    platform::PostWindowMessage(kViewWnd, WM_VIEW_REFRESH, 1, 0);
    platform::PostWindowMessage(kViewWnd, WM_VIEW_ADJUST, 3, 0);
}

bool MainViewWindowShown() { return g_app.m_bNormalMode.load() || g_app.m_nRunMode == 1; }

bool HandOverDisplayFrame(const uint8_t* frame, uint64_t frameBytes) {
    // The size check comes before the frame is touched, which is why frame may be null for an
    // oversized size. The size is clamped to INT32_MAX because %d takes an int.
    if (frameBytes > kDisplayFrameCapacity) {
        char text[96];
        std::snprintf(text, sizeof text, "显示缓冲区不够大 当前大小：%d",
                      static_cast<int>(std::min<uint64_t>(frameBytes, INT32_MAX)));
        PostWorkerNotice(text, "Tamsen");
        return false;
    }
    uint32_t n = static_cast<uint32_t>(frameBytes);
    return g_frameBuf.PutSingle(frame, n);
}
