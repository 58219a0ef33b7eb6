// The five functions the side-scan library Flankora.so exports, with C linkage.
//
// Flankora is the per-ping entry point of the main program. The other four are
// exported for outside tools; no program of the system calls them.
#pragma once

#include <cstdint>

#include "shared/SideScanRecords.h"

extern "C" {

// Processes one ping: scales the port and starboard samples, runs
// sss_display_repro_m for each side and packs one item per sample.
void Flankora(const SideScanInput* input, SideScanOutput* output);

// Turns the samples of one side of one ping into 16-bit display values.
// Argument order and meaning:
//   x, n            input samples (only the pre-filter branch writes them) and their count
//   restart         1: fresh gain, curve rebuilt; 0: gain smoothed, curve updated from `state`
//   fs, f           sample rate in Hz; decimation factor (below 1.0 counts as 1.0)
//   backgroundMode  non-zero: running mean; zero: order statistic
//   inputFullScale  input scale for the output scaling
//   unused8         not read
//   outputFullScale output scale and saturation value
//   blanking        blanking length in output samples (raised to at least 20)
//   unused11/12     not read
//   soundSpeed      m/s, for the altitude window
//   minAltitudeDm, maxAltitudeDm   altitude window in decimetres
//   altitudeThreshold  tenths; 0 selects the statistical altitude detector
//   options         first float: 1 (after rounding) runs the pre-filter branch
//   state           the side's persistent array: [0] gain, [1] altitude (m), range gain curve
//   out             output values, one per output sample
//   outCount, altitudeSample, altitudeLevel   scalar results
//   stamps          at least 11 performance-counter stamps of the stages
void sss_display_repro_m(std::uint32_t* x, std::uint32_t n, std::uint8_t restart, float fs, float f,
                         std::uint8_t backgroundMode, std::uint32_t inputFullScale, std::uint32_t unused8,
                         std::uint16_t outputFullScale, std::uint32_t blanking, float unused11, float unused12,
                         float soundSpeed, std::uint32_t minAltitudeDm, std::uint32_t maxAltitudeDm,
                         std::uint32_t altitudeThreshold, const float* options, float* state, std::uint16_t* out,
                         std::uint32_t* outCount, std::uint32_t* altitudeSample, float* altitudeLevel,
                         std::uint64_t* stamps);

// Clears the state of depth_select_filter and the pre-filter branch's tables.
void sss_display_repro_m_initialize(void);

// Does nothing; exported for symmetry with the initialiser.
void sss_display_repro_m_terminate(void);

// Two hysteresis selectors between candidate positions, and the depth of the
// chosen one (half the slant range times the cosine of the beam angle).
void depth_select_filter(float rangeFactor, float rate, std::uint8_t selectorChoice, float openingAngle,
                         float tiltAngle, float mode, std::uint32_t candA1, float qualityA1, std::uint32_t candA2,
                         float qualityA2, std::uint32_t candB1, float qualityB1, std::uint32_t candB2,
                         float qualityB2, float* spareOut, float* depthOut, std::uint32_t* selection1Out,
                         std::uint32_t* selection2Out);

}  // extern "C"
