// What the main view publishes from each ping's peak-amplitude series for the
// signal-amplitude curve view and the work-information panel. Used on the
// user-interface thread only.
#pragma once

#include <cstdint>

namespace display {

inline constexpr uint32_t kOtMaxCurveCapacity = 65536;

struct OtMaxCurve {
    uint32_t count = 0;
    uint16_t values[kOtMaxCurveCapacity] = {};
    uint8_t fresh = 0;  // set by the view, cleared by the curve view when it took the values
};

// How the peak amplitudes after the first 2 m of range lie against the two
// thresholds.
struct SaturationStat {
    uint32_t state = 0;  // 0 normal, 1 limiting, 2 weak
    uint32_t peak = 0;
    uint32_t countAbove = 0, countBelow = 0;
    int32_t window = 0;
    float ratioAbove = 0.0f, ratioBelow = 0.0f;
};

extern OtMaxCurve g_otMaxCurve;
extern SaturationStat g_saturationStat;

}  // namespace display
