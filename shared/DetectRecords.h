// The two records of the bottom-detection library's entry point
// MultiBeamSondrek(DetectInput*, DetectOutput*), in the current layout and in
// the legacy layout that the library falls back to when its configured layout
// version is 6.3.0.14 or older.
//
// These records stay inside the process and hold pointers, so they are native
// C structs with the fields in their defined order. The byte offsets noted at
// each field are those of the 32-bit build, where the records are 100/80 bytes
// (input) and 168/56 bytes (output); they are checked there. No code uses raw
// offsets into these records: the library moves them with memcpy and converts
// between the layouts field by field.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kDetectBeams = 640;       // beams of every array
inline constexpr std::uint32_t kDetectCurveRows = 20;    // debug curves
inline constexpr std::uint32_t kDetectCurveColours = 20; // entries of CurveColours

// Input, current layout.
struct DetectInput {
    const std::uint8_t* Header;  // 0x00 the ping's first sonar block (512 bytes)
    std::uint32_t BeamCount;     // 0x04 beams the caller filled
    float* GateStart;            // 0x08 f32[640] search-gate start, two-way time in s
    float* GateEnd;              // 0x0C f32[640] search-gate end, s
    const float* BeamAngle;      // 0x10 f32[640] steering angle, degrees
    std::uint32_t PacketWords;   // 0x14 detection packet length in 16-bit words
    const std::uint16_t* Packet; // 0x18 detection packet
    std::uint32_t AutoGateEnable;   // 0x1C host setting, not read by the library
    std::uint8_t FilterRange;       // 0x20 host setting, not read
    std::uint8_t AutoRangeEnable;   // 0x21 host setting, not read
    std::uint8_t AutoAdjustEnable;  // 0x22 non-zero: run the gain and power advice
    std::uint8_t Pad23;             // 0x23
    std::uint32_t AmpBytes;         // 0x24 length of the amplitude buffer in bytes
    const std::uint8_t* AmpBuffer;  // 0x28 amplitude buffer of 264-byte blocks
    float LowGate;                  // 0x2C host setting, not read
    float DeepGate;                 // 0x30 host setting, not read
    float DepthGateAngle;           // 0x34 host setting, not read
    std::uint8_t LegacyTail[44];    // 0x38..0x63 carried over from the legacy layout, not read
};

// Input, legacy layout: the fields up to FilterRange as above, no amplitude
// buffer and no advice switch.
struct DetectInputLegacy {
    const std::uint8_t* Header;     // 0x00
    std::uint32_t BeamCount;        // 0x04
    float* GateStart;               // 0x08
    float* GateEnd;                 // 0x0C
    const float* BeamAngle;         // 0x10
    std::uint32_t PacketWords;      // 0x14
    const std::uint16_t* Packet;    // 0x18
    std::uint32_t AutoGateEnable;   // 0x1C
    std::uint8_t FilterRange;       // 0x20
    std::uint8_t Unused21[3];       // 0x21..0x23
    std::uint8_t LegacyTail[44];    // 0x24..0x4F
};

// Output, current layout. The caller owns every array it points to.
struct DetectOutput {
    std::uint32_t BeamCount;        // 0x00 set to 640 by the library
    std::uint32_t ResultCode;       // 0x04 set to 3 on every call
    float EstimatedDepth;           // 0x08 seabed depth estimate of the ping, m
    float AmplitudeRef;             // 0x0C not written by the library
    std::uint32_t Reserved10;       // 0x10 not written by the library
    std::uint32_t* CurveColours;    // 0x14 u32[20] colour of each debug curve
    std::uint32_t CurveCount;       // 0x18 number of debug curves (set by the caller)
    std::uint32_t CurveLength;      // 0x1C points per debug curve, set to 640
    float* DebugCurves;             // 0x20 f32[20 x 640], seconds
    float* BeamTime;                // 0x24 f32[640] seabed two-way time, s; 0 = none
    float* BeamValue;               // 0x28 640 32-bit entries
    float* GateStartOut;            // 0x2C f32[640] gate start handed back
    float* GateEndOut;              // 0x30 f32[640] gate end handed back
    std::uint8_t* BeamKind;         // 0x34 u8[640] detector of each beam (1, 2, 3)
    std::uint8_t AutoParaAdvice[64];  // 0x38..0x77 gain and power advice (shared/AutoParaAdvice.h)
    std::uint8_t Untouched[48];       // 0x78..0xA7 returned as the caller gave them
};

// Output, legacy layout: the fields up to BeamKind as above, no advice area.
struct DetectOutputLegacy {
    std::uint32_t BeamCount;        // 0x00
    std::uint32_t ResultCode;       // 0x04
    float EstimatedDepth;           // 0x08
    float AmplitudeRef;             // 0x0C
    std::uint32_t Reserved10;       // 0x10
    std::uint32_t* CurveColours;    // 0x14
    std::uint32_t CurveCount;       // 0x18
    std::uint32_t CurveLength;      // 0x1C
    float* DebugCurves;             // 0x20
    float* BeamTime;                // 0x24
    float* BeamValue;               // 0x28
    float* GateStartOut;            // 0x2C
    float* GateEndOut;              // 0x30
    std::uint8_t* BeamKind;         // 0x34
};

// The entry point of the detection libraries, as the main program binds it.
using MultiBeamSondrekFn = void (*)(DetectInput* input, DetectOutput* output);

// The byte offsets above hold where pointers are 32 bits wide.
#define DETECT_RECORD_OFFSET(type, field, off) \
    static_assert(sizeof(void*) != 4 || offsetof(type, field) == (off), #type "." #field)

DETECT_RECORD_OFFSET(DetectInput, BeamCount, 0x04);
DETECT_RECORD_OFFSET(DetectInput, GateStart, 0x08);
DETECT_RECORD_OFFSET(DetectInput, GateEnd, 0x0C);
DETECT_RECORD_OFFSET(DetectInput, BeamAngle, 0x10);
DETECT_RECORD_OFFSET(DetectInput, PacketWords, 0x14);
DETECT_RECORD_OFFSET(DetectInput, Packet, 0x18);
DETECT_RECORD_OFFSET(DetectInput, AutoGateEnable, 0x1C);
DETECT_RECORD_OFFSET(DetectInput, FilterRange, 0x20);
DETECT_RECORD_OFFSET(DetectInput, AutoRangeEnable, 0x21);
DETECT_RECORD_OFFSET(DetectInput, AutoAdjustEnable, 0x22);
DETECT_RECORD_OFFSET(DetectInput, AmpBytes, 0x24);
DETECT_RECORD_OFFSET(DetectInput, AmpBuffer, 0x28);
DETECT_RECORD_OFFSET(DetectInput, LowGate, 0x2C);
DETECT_RECORD_OFFSET(DetectInput, DeepGate, 0x30);
DETECT_RECORD_OFFSET(DetectInput, DepthGateAngle, 0x34);
DETECT_RECORD_OFFSET(DetectInput, LegacyTail, 0x38);
static_assert(sizeof(void*) != 4 || sizeof(DetectInput) == 100);

DETECT_RECORD_OFFSET(DetectInputLegacy, FilterRange, 0x20);
DETECT_RECORD_OFFSET(DetectInputLegacy, LegacyTail, 0x24);
static_assert(sizeof(void*) != 4 || sizeof(DetectInputLegacy) == 80);

DETECT_RECORD_OFFSET(DetectOutput, ResultCode, 0x04);
DETECT_RECORD_OFFSET(DetectOutput, EstimatedDepth, 0x08);
DETECT_RECORD_OFFSET(DetectOutput, AmplitudeRef, 0x0C);
DETECT_RECORD_OFFSET(DetectOutput, Reserved10, 0x10);
DETECT_RECORD_OFFSET(DetectOutput, CurveColours, 0x14);
DETECT_RECORD_OFFSET(DetectOutput, CurveCount, 0x18);
DETECT_RECORD_OFFSET(DetectOutput, CurveLength, 0x1C);
DETECT_RECORD_OFFSET(DetectOutput, DebugCurves, 0x20);
DETECT_RECORD_OFFSET(DetectOutput, BeamTime, 0x24);
DETECT_RECORD_OFFSET(DetectOutput, BeamValue, 0x28);
DETECT_RECORD_OFFSET(DetectOutput, GateStartOut, 0x2C);
DETECT_RECORD_OFFSET(DetectOutput, GateEndOut, 0x30);
DETECT_RECORD_OFFSET(DetectOutput, BeamKind, 0x34);
DETECT_RECORD_OFFSET(DetectOutput, AutoParaAdvice, 0x38);
DETECT_RECORD_OFFSET(DetectOutput, Untouched, 0x78);
static_assert(sizeof(void*) != 4 || sizeof(DetectOutput) == 168);

DETECT_RECORD_OFFSET(DetectOutputLegacy, BeamKind, 0x34);
static_assert(sizeof(void*) != 4 || sizeof(DetectOutputLegacy) == 56);

#undef DETECT_RECORD_OFFSET
