// The frame of every record: a 24-byte header, the payload, a 4-byte trailer.
//
//   offset  width  field
//   0       4      magic "RVN" and a zero byte
//   4       2      header length, 24
//   6       2      version, 0x0102
//   8       4      total length of header, payload and trailer
//   12      2      flags (written as 0; readers: bit 1 skip, bit 0 drop)
//   14      2      sequence number (one counter for the whole process)
//   16      4      constant 0x00010001
//   20      4      record type (RecordType)
//   total-4 4      trailer 0x77EEEE77
//
// All fields are little-endian and are written and read with the explicit
// byte-order helpers, never through a struct cast.
#pragma once

#include <cstdint>

inline constexpr uint32_t kPacketHeaderBytes = 24;
inline constexpr uint32_t kRecordTrailerBytes = 4;
inline constexpr uint32_t kRecordMinBytes = kPacketHeaderBytes + kRecordTrailerBytes;  // 28
inline constexpr uint8_t kPacketMagic[4] = {'R', 'V', 'N', 0};
inline constexpr uint16_t kPacketVersion = 0x0102;
inline constexpr uint32_t kPacketConstant = 0x00010001;
inline constexpr uint32_t kRecordTrailer = 0x77EEEE77;

// Header flag bits as the readers interpret them.
inline constexpr uint16_t kPacketFlagDrop = 0x0001;  // drop the record unhandled
inline constexpr uint16_t kPacketFlagSkip = 0x0002;  // skip the record

// Header field offsets.
inline constexpr uint32_t kPhOffMagic = 0;
inline constexpr uint32_t kPhOffHeaderLength = 4;
inline constexpr uint32_t kPhOffVersion = 6;
inline constexpr uint32_t kPhOffTotalLength = 8;
inline constexpr uint32_t kPhOffFlags = 12;
inline constexpr uint32_t kPhOffSequence = 14;
inline constexpr uint32_t kPhOffConstant = 16;
inline constexpr uint32_t kPhOffRecordType = 20;

// The decoded fields of a header.
struct PacketHeader {
    uint8_t magic[4];
    uint16_t headerLength;
    uint16_t version;
    uint32_t totalLength;
    uint16_t flags;
    uint16_t sequence;
    uint32_t constant;
    uint32_t recordType;
};

// Decodes the 24 header bytes at p (any alignment).
PacketHeader ReadPacketHeader(const uint8_t* p);

// True when the four bytes at p are the magic "RVN\0".
bool HasPacketMagic(const uint8_t* p);

// Writes a header for a record of totalLength bytes and the given type into
// out, taking the next sequence number. When room is below 24 nothing is
// written, room becomes 24 and -1 is returned; otherwise room becomes 24 and
// 0 is returned. Safe to call from any thread.
int32_t BuildPacketHeader(uint8_t* out, uint32_t& room, uint32_t totalLength, uint32_t recordType);

// Writes the trailer into the last four bytes of a record of totalLength bytes.
void WriteRecordTrailer(uint8_t* record, uint32_t totalLength);
