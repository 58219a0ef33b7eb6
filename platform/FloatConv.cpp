#include "platform/FloatConv.h"

#include <cmath>

namespace platform {

std::int32_t X86FloatToInt32(double v) {
    // The truncation lies in the int32 range exactly when -2^31 - 1 < v < 2^31;
    // NaN fails both comparisons.
    if (v > -2147483649.0 && v < 2147483648.0) return static_cast<std::int32_t>(v);
    return std::numeric_limits<std::int32_t>::min();
}

std::uint32_t X86FloatToUInt32(double v) {
    // 2^63 and -2^63 are exact doubles; -2^63 itself truncates to INT64_MIN.
    std::int64_t wide = std::numeric_limits<std::int64_t>::min();
    if (v >= -9223372036854775808.0 && v < 9223372036854775808.0) wide = static_cast<std::int64_t>(v);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide));
}

double RoundHalfAway(double v) { return std::round(v); }

}  // namespace platform
