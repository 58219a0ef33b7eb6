// The records of the side-scan library's per-ping entry point
// Flankora(const SideScanInput*, SideScanOutput*).
//
// They stay inside the process and hold pointers, so they are native C structs
// with the fields in their defined order. The byte offsets noted at each field
// are those of the 32-bit build (32-byte input, 16-byte output); no code uses
// raw offsets into these records. The caller owns every array they point to.
#pragma once

#include <cstdint>

// One result per sample, 8 bytes.
struct SideScanItem {
    std::uint16_t uPortValue;  // word 0: port side-scan value, 0..65535
    std::int16_t sPortIndex;   // word 1: the port index byte of this sample (0..255)
    std::uint16_t uStbdValue;  // word 2: starboard side-scan value, 0..65535
    std::int16_t sStbdIndex;   // word 3: the starboard index byte of this sample (0..255)
};
static_assert(sizeof(SideScanItem) == 8, "SideScanItem is four 16-bit words");

// Filled by the caller; the library only reads it.
struct SideScanInput {
    const std::uint8_t* pHeader;         // 0  the ping's first sonar block; 512 bytes are read
    std::uint32_t uCount;                // 4  the sample count again; not read by the library
    const std::uint16_t* pShift;         // 8  u16[n]; the low byte of entry i is the left shift of sample i
    std::uint32_t uSampleCount;          // 12 n, samples per side
    const std::uint16_t* pPortSamples;   // 16 u16[n]
    const std::uint16_t* pStbdSamples;   // 20 u16[n]
    const std::uint8_t* pPortIndex;      // 24 u8[n], copied into the items
    const std::uint8_t* pStbdIndex;      // 28 u8[n], copied into the items
};

// Provided by the caller together with the item array.
struct SideScanOutput {
    std::uint32_t uItemCount;  // 0  set by the library to n
    std::uint32_t uReserved;   // 4  set by the library to 0
    std::uint32_t uSpare;      // 8  not touched by the library
    SideScanItem* pItems;      // 12 SideScanItem[n], one item per sample
};

// The exported entry point "Flankora" (C linkage, caller cleans the stack).
using FlankoraProc = void (*)(const SideScanInput* input, SideScanOutput* output);
