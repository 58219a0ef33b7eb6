/*
 * Storage for the four run flags, each 0 until some thread sets it.
 */
#include "core/app/RunFlags.h"

std::atomic<uint8_t> g_sonarRunning{0};
std::atomic<uint8_t> g_maxRateOff{0};
std::atomic<uint8_t> g_pingResumePending{0};
std::atomic<uint8_t> g_bWorking{0};
