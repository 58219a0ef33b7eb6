#include "core/app/RunFlags.h"

std::atomic<uint8_t> g_sonarRunning{0};
