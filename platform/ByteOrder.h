/*
 * Reading and writing go byte by byte through four templates in byteorder_detail, each looping
 * over sizeof(U) with shifts of 8 x i, and every public sized function forwards to one of them.
 * Signed values are read as the same-width unsigned value and converted, and written by converting
 * to unsigned first, so negative numbers keep their two's-complement bytes. Float and double go
 * through std::bit_cast, which needs C++20. The functions keep no state and need no call order;
 * each pointer must address at least as many bytes as the type's size.
 */
#pragma once
// Explicit little- and big-endian readers and writers over byte pointers.
//
// Every byte layout that crosses a file or a socket is read and written with
// these, never by casting a buffer to a struct: they work on any alignment and
// give the same bytes on any host. Integers are assembled byte by byte; floats
// travel as the bit pattern of the same-sized unsigned integer.

#include <bit>
#include <cstdint>

namespace platform {

// ---- single bytes ----

inline std::uint8_t ReadU8(const void* p) { return *static_cast<const std::uint8_t*>(p); }
// The conversion from uint8_t to int8_t wraps, so the byte 0xFF reads as -1.
inline std::int8_t ReadI8(const void* p) { return static_cast<std::int8_t>(ReadU8(p)); }
inline void WriteU8(void* p, std::uint8_t v) { *static_cast<std::uint8_t*>(p) = v; }
inline void WriteI8(void* p, std::int8_t v) { WriteU8(p, static_cast<std::uint8_t>(v)); }

namespace byteorder_detail {

template <typename U>
inline U LoadLE(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    U v = 0;
    // Each byte is widened to U before the shift, so the shift happens in U's width rather than
    // int's; for a 64-bit U the last byte must move 56 bits, more than an int holds.
    for (unsigned i = 0; i < sizeof(U); ++i) v |= static_cast<U>(static_cast<U>(b[i]) << (8 * i));
    return v;
}

template <typename U>
inline U LoadBE(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    U v = 0;
    // Each byte shifts in from the right, so the first byte ends up most significant: bytes 12 34
    // give 0x1234; the cast brings the int that v << 8 promotes to back to U.
    for (unsigned i = 0; i < sizeof(U); ++i) v = static_cast<U>((v << 8) | b[i]);
    return v;
}

template <typename U>
inline void StoreLE(void* p, U v) {
    auto* b = static_cast<std::uint8_t*>(p);
    // Shifting right by 8 x i and truncating to a byte puts the least significant byte at the
    // lowest address, so 0x1234 stores 34 12.
    for (unsigned i = 0; i < sizeof(U); ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

template <typename U>
inline void StoreBE(void* p, U v) {
    auto* b = static_cast<std::uint8_t*>(p);
    // Byte i of the value goes to offset sizeof(U) - 1 - i, the mirror of StoreLE, so 0x1234
    // stores 12 34.
    for (unsigned i = 0; i < sizeof(U); ++i)
        b[sizeof(U) - 1 - i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace byteorder_detail

// ---- little-endian ----

inline std::uint16_t ReadU16LE(const void* p) { return byteorder_detail::LoadLE<std::uint16_t>(p); }
inline std::uint32_t ReadU32LE(const void* p) { return byteorder_detail::LoadLE<std::uint32_t>(p); }
inline std::uint64_t ReadU64LE(const void* p) { return byteorder_detail::LoadLE<std::uint64_t>(p); }
inline std::int16_t ReadI16LE(const void* p) { return static_cast<std::int16_t>(ReadU16LE(p)); }
inline std::int32_t ReadI32LE(const void* p) { return static_cast<std::int32_t>(ReadU32LE(p)); }
inline std::int64_t ReadI64LE(const void* p) { return static_cast<std::int64_t>(ReadU64LE(p)); }
// bit_cast moves the 32 bits unchanged, so the sign of zero and infinities survive the round trip.
inline float ReadF32LE(const void* p) { return std::bit_cast<float>(ReadU32LE(p)); }
inline double ReadF64LE(const void* p) { return std::bit_cast<double>(ReadU64LE(p)); }

inline void WriteU16LE(void* p, std::uint16_t v) { byteorder_detail::StoreLE(p, v); }
inline void WriteU32LE(void* p, std::uint32_t v) { byteorder_detail::StoreLE(p, v); }
inline void WriteU64LE(void* p, std::uint64_t v) { byteorder_detail::StoreLE(p, v); }
// Signed writers convert to unsigned first, so -1 is stored as all 0xFF bytes.
inline void WriteI16LE(void* p, std::int16_t v) { WriteU16LE(p, static_cast<std::uint16_t>(v)); }
inline void WriteI32LE(void* p, std::int32_t v) { WriteU32LE(p, static_cast<std::uint32_t>(v)); }
inline void WriteI64LE(void* p, std::int64_t v) { WriteU64LE(p, static_cast<std::uint64_t>(v)); }
inline void WriteF32LE(void* p, float v) { WriteU32LE(p, std::bit_cast<std::uint32_t>(v)); }
inline void WriteF64LE(void* p, double v) { WriteU64LE(p, std::bit_cast<std::uint64_t>(v)); }

// ---- big-endian (network order) ----

inline std::uint16_t ReadU16BE(const void* p) { return byteorder_detail::LoadBE<std::uint16_t>(p); }
inline std::uint32_t ReadU32BE(const void* p) { return byteorder_detail::LoadBE<std::uint32_t>(p); }
inline std::uint64_t ReadU64BE(const void* p) { return byteorder_detail::LoadBE<std::uint64_t>(p); }
inline std::int16_t ReadI16BE(const void* p) { return static_cast<std::int16_t>(ReadU16BE(p)); }
inline std::int32_t ReadI32BE(const void* p) { return static_cast<std::int32_t>(ReadU32BE(p)); }
inline std::int64_t ReadI64BE(const void* p) { return static_cast<std::int64_t>(ReadU64BE(p)); }
inline float ReadF32BE(const void* p) { return std::bit_cast<float>(ReadU32BE(p)); }
inline double ReadF64BE(const void* p) { return std::bit_cast<double>(ReadU64BE(p)); }

inline void WriteU16BE(void* p, std::uint16_t v) { byteorder_detail::StoreBE(p, v); }
inline void WriteU32BE(void* p, std::uint32_t v) { byteorder_detail::StoreBE(p, v); }
inline void WriteU64BE(void* p, std::uint64_t v) { byteorder_detail::StoreBE(p, v); }
inline void WriteI16BE(void* p, std::int16_t v) { WriteU16BE(p, static_cast<std::uint16_t>(v)); }
inline void WriteI32BE(void* p, std::int32_t v) { WriteU32BE(p, static_cast<std::uint32_t>(v)); }
inline void WriteI64BE(void* p, std::int64_t v) { WriteU64BE(p, static_cast<std::uint64_t>(v)); }
inline void WriteF32BE(void* p, float v) { WriteU32BE(p, std::bit_cast<std::uint32_t>(v)); }
inline void WriteF64BE(void* p, double v) { WriteU64BE(p, std::bit_cast<std::uint64_t>(v)); }

}  // namespace platform
