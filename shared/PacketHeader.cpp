/*
 * Encodes and decodes the record frame through the byte-order helpers and numbers the headers it
 * builds. BuildPacketHeader writes every header field and takes the sequence number from one
 * mutex-guarded, process-wide counter. The caller then writes the payload and calls
 * WriteRecordTrailer on the same totalLength bytes.
 */
#include "shared/PacketHeader.h"

#include <cstring>
#include <mutex>

#include "platform/ByteOrder.h"

namespace {

// The one sequence counter of the process. A function-local static so that it
// exists before any other static object builds a header.
struct SequenceCounter {
    std::mutex lock;
    uint16_t next = 0;
};

SequenceCounter& Sequence() {
    static SequenceCounter counter;
    return counter;
}

uint16_t TakeSequenceNumber() {
    SequenceCounter& s = Sequence();
    // The lock gives concurrent callers distinct numbers until the counter wraps after 65,536
    // headers.
    std::lock_guard<std::mutex> guard(s.lock);
    return s.next++;  // wraps from 65535 to 0
}

}  // namespace

PacketHeader ReadPacketHeader(const uint8_t* p) {
    PacketHeader h;
    std::memcpy(h.magic, p + kPhOffMagic, sizeof h.magic);
    h.headerLength = platform::ReadU16LE(p + kPhOffHeaderLength);
    h.version = platform::ReadU16LE(p + kPhOffVersion);
    h.totalLength = platform::ReadU32LE(p + kPhOffTotalLength);
    h.flags = platform::ReadU16LE(p + kPhOffFlags);
    h.sequence = platform::ReadU16LE(p + kPhOffSequence);
    h.constant = platform::ReadU32LE(p + kPhOffConstant);
    h.recordType = platform::ReadU32LE(p + kPhOffRecordType);
    return h;
}

bool HasPacketMagic(const uint8_t* p) {
    return std::memcmp(p, kPacketMagic, sizeof kPacketMagic) == 0;
}

int32_t BuildPacketHeader(uint8_t* out, uint32_t& room, uint32_t totalLength, uint32_t recordType) {
    // On this path room reports the 24 bytes a header needs.
    if (room < kPacketHeaderBytes) {
        room = kPacketHeaderBytes;
        return -1;
    }
    std::memcpy(out + kPhOffMagic, kPacketMagic, sizeof kPacketMagic);
    platform::WriteU16LE(out + kPhOffHeaderLength, static_cast<uint16_t>(kPacketHeaderBytes));
    platform::WriteU16LE(out + kPhOffVersion, kPacketVersion);
    // totalLength is written as given and is not checked against room.
    platform::WriteU32LE(out + kPhOffTotalLength, totalLength);
    platform::WriteU16LE(out + kPhOffFlags, 0);
    platform::WriteU16LE(out + kPhOffSequence, TakeSequenceNumber());
    platform::WriteU32LE(out + kPhOffConstant, kPacketConstant);
    platform::WriteU32LE(out + kPhOffRecordType, recordType);
    room = kPacketHeaderBytes;
    return 0;
}

void WriteRecordTrailer(uint8_t* record, uint32_t totalLength) {
    // For a 28-byte record with no payload, the trailer lands at offset 24, right after the
    // header.
    platform::WriteU32LE(record + totalLength - kRecordTrailerBytes, kRecordTrailer);
}
