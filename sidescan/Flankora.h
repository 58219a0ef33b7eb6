// The side-scan library's process-wide state around its per-ping entry point
// Flankora (declared in FlankoraApi.h).
#pragma once

#include <cstdint>
#include <string>

#include "shared/MonitorChannel.h"
#include "shared/SideScanRecords.h"

namespace flankora {

// The longest line processed per side: the per-side routine's working arrays
// at decimation 1. Samples beyond it get zero values.
inline constexpr std::uint32_t kMaxSamplesPerSide = 86400;
// Capacity of the library's own per-side arrays.
inline constexpr std::uint32_t kSideArrayCapacity = 192000;
// The first block's u32 at 0x6C (the TVG absorption), compared as a float
// from ping to ping to choose the restart flag.
inline constexpr std::size_t kRestartWordOffset = 0x6C;

// What happens when the library is loaded: the reset of
// sss_display_repro_m_initialize, the monitor channel opened on `ports`
// (127.0.0.1, local and report port), and the configuration read from
// AlgorithmCfg.ini in the current folder.
void OnLibraryLoad(MonitorPorts ports);

// Scales the samples of one side: out[i] = samples[i] << ((low byte of shift[i]) mod 32).
void ScaleSamples(const std::uint16_t* samples, const std::uint16_t* shift, std::uint32_t n, std::uint32_t* out);

// The reset that sss_display_repro_m_initialize does: the selectors of
// depth_select_filter and the pre-filter's work tables.
void ResetProcessing();

// Set by the monitor commands; the library keeps both and uses neither.
char SystemModeChar();
std::uint32_t DebugCurveMask();

// The channel, for tests that need its bound port.
DebugMonitorChannel& Monitor();

// The values of [Parameter] Par1 .. Par4 read at load (index 0 .. 3); no
// processing step uses them.
const std::string& AlgorithmParameter(int index);

}  // namespace flankora
