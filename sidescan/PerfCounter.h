// The performance counter behind the stage stamps of the side-scan library:
// nanoseconds of the program clock, so the frequency is 1e9 per second.
#pragma once

#include <cstdint>

#include "platform/Clock.h"

namespace flankora {

inline constexpr double kPerfCounterFrequency = 1e9;

inline std::uint64_t ReadPerfCounter() { return static_cast<std::uint64_t>(platform::CurrentClock().NowNs()); }

}  // namespace flankora
