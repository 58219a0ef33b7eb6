// The display frame: one processed ping for the main view, as the algorithm
// thread (and the replay) build it and the view reads it.
//
// Layout (little-endian; all offsets from the frame start; "padded" means
// rounded up to a multiple of 4 bytes with zeros):
//   header  7 u32: total length, then the offsets of SR1..SR6 (SR1 at 28)
//   SR1 beam angles   u32 16 + 4n, n, 16, 4n, f32[n]
//   SR2 gates         u32 28, f32 low, deep, min range, max range, two external gates
//   SR3 debug curves  u32 length, colour count, 28, curve count, points,
//                     28 + 4 x colour count, data length; colours, curves (curve-major)
//   SR4 water column  68-byte header: length, work mode, nB, offset A, nB x N,
//                     offset B, then N and offset for each of C..G, data length;
//                     A f32[nB] half angles, B u8[nB x N] rows, C u16[N], D u8[N],
//                     E u8[N], F u16[N], G u16[N], each padded
//   SR5 bottom points 32-byte header: length, n, offsets of A..E, data length;
//                     A, B, C, D f32[n], E u8[n] padded
//   SR6 the 400-byte ping header
// In SR1, SR3, SR4 and SR5 a data length of 0 means the sub-record carries no
// arrays.
#pragma once

#include <cstdint>

#include "core/app/WindowTargets.h"
#include "platform/LargeBuffer.h"

inline constexpr uint32_t kDisplayFrameCapacity = 16777216;
inline constexpr uint32_t kDisplayFrameHeaderBytes = 28;
inline constexpr uint32_t kFrameCurveRows = 20;
inline constexpr uint32_t kFrameCurvePoints = 512;
inline constexpr uint32_t kFrameBeams = 512;

// What one frame shows; a null or zero-count part gives an empty sub-record.
struct DisplayFrameParts {
    // SR1
    const float* angles = nullptr;
    uint32_t angleCount = 0;
    // SR2
    float gates[6] = {};
    // SR3: 20 colours and 20 x 512 curve points, or none.
    const uint32_t* colours = nullptr;
    const float* curves = nullptr;
    // Written as SR3's data length when curves are given; 0 means the curve
    // bytes themselves (20 x 512 x 4).
    uint32_t curveDataLengthWord = 0;
    // SR4
    uint32_t workMode = 0;
    uint32_t wcBeams = 0;    // nB
    uint32_t wcSamples = 0;  // N
    const float* halfAngles = nullptr;
    const uint8_t* rows = nullptr;  // nB x N bytes
    const uint16_t* trailerWord = nullptr;
    const uint8_t* trailerByteA = nullptr;
    const uint8_t* trailerByteB = nullptr;
    const uint16_t* trailerFlag = nullptr;
    const uint16_t* tvg = nullptr;
    // SR5
    uint32_t pointCount = 0;
    const float* pointA = nullptr;
    const float* pointB = nullptr;
    const float* pointC = nullptr;
    const float* pointD = nullptr;
    const uint8_t* pointE = nullptr;
    // SR6
    const uint8_t* pingHeader = nullptr;  // 400 bytes; null: zeros
};

// The lengths of the six sub-records and the whole frame, computed before
// anything is written (64-bit, so no count can wrap).
struct DisplayFrameSizes {
    uint64_t sr[6] = {};
    uint64_t total = 0;
};
DisplayFrameSizes DisplayFrameSizesOf(const DisplayFrameParts& parts);

// Writes the frame into out, which holds at least DisplayFrameSizesOf(parts).total
// bytes; returns the total length.
uint32_t WriteDisplayFrame(uint8_t* out, const DisplayFrameParts& parts);

// Whether the main view's window is there to take frames: in the normal mode
// or in run mode 1.
bool MainViewWindowShown();
// Hands the frame of `frameBytes` bytes at `frame` to the main view
// (g_frameBuf). A frame larger than the view's buffer is not handed over
// (`frame` may then be null) and its size is told to the user without the
// caller waiting. True when the buffer took the frame.
bool HandOverDisplayFrame(const uint8_t* frame, uint64_t frameBytes);

// The frame as the view reads it: each sub-record's arrays, null where its
// data length is 0.
struct DisplayFrameView {
    uint32_t totalLength = 0;
    uint32_t offsets[6] = {};
    uint32_t angleCount = 0;
    const uint8_t* angles = nullptr;  // SR1, f32[angleCount]
    const uint8_t* gates = nullptr;  // SR2, 6 f32 from its offset 4
    uint32_t colourCount = 0, curveCount = 0, curvePoints = 0;
    const uint8_t* colours = nullptr;
    const uint8_t* curves = nullptr;
    uint32_t workMode = 0, wcBeams = 0, wcSamples = 0;
    const uint8_t* wcArrays[7] = {};  // A..G
    uint32_t pointCount = 0;
    const uint8_t* points[5] = {};    // A..E
    const uint8_t* pingHeader = nullptr;
};
// False when the frame's lengths and offsets do not fit `size` bytes.
bool ParseDisplayFrame(const uint8_t* frame, uint32_t size, DisplayFrameView& view);

// The frame the view shows before the first ping: 512 angles of the
// equidistant index-4 table, the shallow and deep limits and the range of the
// current range level, 20 empty curves of 512 points, an empty water column
// of 256 beams and 6400 samples, no points and a zero ping header; 1,734,312
// bytes. Written into out (at least that many bytes).
uint32_t WriteDefaultDisplayFrame(uint8_t* out);

// The view's work frame: the frame it shows and its parsed arrays.
struct ViewWorkFrame {
    platform::LargeBuffer buffer;  // kDisplayFrameCapacity bytes once allocated
    DisplayFrameView view;
    uint32_t generation = 0;  // counts the default frames written
};
extern ViewWorkFrame g_viewWorkFrame;

// Clears the view's work frame, writes the default frame into it, parses it
// (counting the generation) and asks the main view to refresh (WM_VIEW_REFRESH, 1) and adjust
// (WM_VIEW_ADJUST, 3).
void InitDisplayFrame();
