// The detection library's entry point and its process-wide state: the layout
// version switch and its configuration file, the call's working copy of the
// records, the post-processing of the outputs, the loopback monitor channel's
// report and commands, and the debug-curve mask.
//
// Single-threaded by contract: only one thread (the main program's algorithm
// thread) may call into the library.
#pragma once

#include <cstdint>
#include <string_view>

#include "shared/DetectRecords.h"
#include "shared/MonitorChannel.h"

namespace sondrek {

// The configured layout version a.b.c.d.
struct layout_version {
    int32_t part[4] = {0, 0, 0, 0};
};

// Packs a.b.c.d as ((a x 256 + b) x 256 + c) x 256 + d in 32 bits.
uint32_t pack_version(const layout_version& v);

// Versions above 6.3.0.14 use the current record layouts; that one and
// older (or none) the legacy layouts.
bool uses_current_layout(const layout_version& v);

// Parses "%d.%d.%d.%d" as sscanf does: numbers up to the first one that does
// not parse are taken, the rest keep their values.
void parse_version_text(std::string_view text, layout_version& v);

// Reads MbAlgorithmCfg.ini [Parameter] zorvik_pelmar_version from the current
// directory into the library's version.
void ReadAlgorithmConfig();

// Library load: every piece of state back to its initial value, the monitor
// channel opened on `ports`, the layout version read.
void library_load(MonitorPorts ports);

// MultiBeamSondrek: one ping. The records are read and written in the layout
// the configured version selects.
void multi_beam_sondrek(DetectInput* input, DetectOutput* output);

// State that the entry point reads and that callers may inspect.
layout_version current_layout_version();
uint32_t debug_curve_mask();
const DebugMonitorChannel& monitor_channel();

// The post-processing constants handed back after every call (seconds).
constexpr float kGateStartOutValue = 0.0033333334f;
constexpr float kGateEndOutValue = 0.0046666665f;
constexpr float kGateStartInValue = 0.0026666666f;
constexpr float kGateEndInValue = 0.006f;

// Clamped packet length: below 600 words becomes 600, 9,999,899 or more 9,999,900.
uint32_t clamp_packet_length(uint32_t words);

}  // namespace sondrek
