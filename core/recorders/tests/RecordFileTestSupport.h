// Reading recorded files back in tests: the header and every record, through
// the program's one framed-record reader.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/recorders/Recorder.h"
#include "platform/ByteOrder.h"
#include "shared/FramedReader.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace record_test {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct RecordFile {
    Bytes header;                // the first 4096 bytes (fewer when the file is shorter)
    std::vector<Bytes> records;  // every valid record after the header, in order
    uint64_t discardedBytes = 0; // bytes after the header that belonged to no valid record
    uint64_t trailingBytes = 0;  // bytes of an incomplete record at the end
};

// The header by its own total length, then the records as the replay reads them.
inline RecordFile ParseRecordFile(const std::filesystem::path& file) {
    const Bytes all = ReadBytes(file);
    RecordFile out;
    const std::size_t headerBytes = std::min<std::size_t>(all.size(), kDataFileHeaderBytes);
    out.header.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(headerBytes));
    CFramedReader reader({20971520, 20905984, false, true});
    std::size_t at = headerBytes;
    FramedRecord rec;
    while (at < all.size()) {
        const std::size_t n = std::min<std::size_t>(all.size() - at, 1 << 20);
        if (!reader.Append(all.data() + at, n)) break;
        at += n;
        while (reader.Next(rec)) out.records.emplace_back(rec.data, rec.data + rec.totalLength);
    }
    out.discardedBytes = reader.DiscardedBytes();
    out.trailingBytes = reader.HeldBytes();
    return out;
}

// A framed record of the given type whose payload is `payloadBytes` bytes of
// a pattern that starts at `seed`.
inline Bytes MakeRecord(uint32_t type, uint32_t payloadBytes, uint32_t seed) {
    const uint32_t total = kRecordMinBytes + payloadBytes;
    Bytes r(total);
    uint32_t room = total;
    BuildPacketHeader(r.data(), room, total, type);
    for (uint32_t i = 0; i < payloadBytes; ++i) r[kPacketHeaderBytes + i] = static_cast<uint8_t>(seed + i * 7);
    if (payloadBytes >= 4) platform::WriteU32LE(r.data() + kPacketHeaderBytes, seed);
    WriteRecordTrailer(r.data(), total);
    return r;
}

// The seed a MakeRecord payload starts with.
inline uint32_t SeedOf(const Bytes& record) { return platform::ReadU32LE(record.data() + kPacketHeaderBytes); }

// Plenty of free space, whatever the disk holds.
inline std::optional<uint64_t> PlentyOfSpace(const std::filesystem::path&) { return uint64_t{1} << 40; }

}  // namespace record_test
