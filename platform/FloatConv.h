#pragma once
// Float-to-integer conversions with fixed, defined results.
//
// A plain C++ cast of a NaN or of a value outside the target's range is
// undefined. The recorded files and the sonar expect what the 32-bit x86 build
// of this program produced, so the truncating conversions reproduce the
// processor's conversion instruction (cvttsd2si): truncation toward zero, and
// NaN or a value outside the int32 range gives INT32_MIN (0x80000000).
// Narrower integers take the low bits of that int32, so a 16-bit code of an
// out-of-range value becomes 0.

#include <cstdint>
#include <limits>
#include <type_traits>

namespace platform {

// Truncation toward zero as cvttsd2si does it: NaN and values whose truncation
// is outside [INT32_MIN, INT32_MAX] give INT32_MIN.
std::int32_t X86FloatToInt32(double v);

// The low bits of X86FloatToInt32(v).
inline std::int16_t X86FloatToInt16(double v) { return static_cast<std::int16_t>(X86FloatToInt32(v)); }
inline std::uint16_t X86FloatToUInt16(double v) { return static_cast<std::uint16_t>(X86FloatToInt32(v)); }
inline std::int8_t X86FloatToInt8(double v) { return static_cast<std::int8_t>(X86FloatToInt32(v)); }
inline std::uint8_t X86FloatToUInt8(double v) { return static_cast<std::uint8_t>(X86FloatToInt32(v)); }

// Conversion to an unsigned 32-bit value as the 32-bit build did it: through a
// 64-bit truncation (NaN or outside the int64 range gives INT64_MIN), keeping
// the low 32 bits. Values in [0, 2^32) convert exactly; -1.5 gives 0xFFFFFFFF;
// NaN and infinities give 0.
std::uint32_t X86FloatToUInt32(double v);

// Rounds half away from zero (2.5 -> 3, -2.5 -> -3); NaN and infinities pass
// through unchanged.
double RoundHalfAway(double v);

// RoundHalfAway, then the x86 truncating conversion.
inline std::int32_t RoundToInt32(double v) { return X86FloatToInt32(RoundHalfAway(v)); }

// Truncation toward zero clamped to the range of T; NaN gives 0.
template <typename T>
T SaturatingCast(double v) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "integer types up to 32 bits");
    if (v != v) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (v <= lo) return std::numeric_limits<T>::min();
    if (v >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// RoundHalfAway, then SaturatingCast.
template <typename T>
T SaturatingRound(double v) {
    return SaturatingCast<T>(RoundHalfAway(v));
}

}  // namespace platform
