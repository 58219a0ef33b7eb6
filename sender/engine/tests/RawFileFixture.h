// Small raw recordings for the data-sending tool's tests: a 4096-byte file
// header with a chosen tag and version, then framed records of any type.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace pingcaster_test {

inline std::vector<uint8_t> Record(uint32_t type, const std::vector<uint8_t>& payload, uint16_t flags = 0)
{
    const auto total = static_cast<uint32_t>(payload.size() + kRecordMinBytes);
    std::vector<uint8_t> r(total);
    uint32_t room = total;
    BuildPacketHeader(r.data(), room, total, type);
    platform::WriteU16LE(&r[kPhOffFlags], flags);
    std::memcpy(r.data() + kPacketHeaderBytes, payload.data(), payload.size());
    WriteRecordTrailer(r.data(), total);
    return r;
}

inline std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// Bytes 0..n-1 of a recognisable pattern starting at `seed`.
inline std::vector<uint8_t> Pattern(std::size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

// The file header as a record of type 6001, 4096 bytes in all.
inline std::vector<uint8_t> FileHeader(const char tag[4] = "\x0FNDF", const char version[5] = "0105")
{
    std::vector<uint8_t> h = Record(REC_FILE_HEADER, std::vector<uint8_t>(4096 - kRecordMinBytes));
    std::memcpy(&h[24], tag, 4);
    std::memcpy(&h[28], version, 4);
    return h;
}

class RawFile {
public:
    explicit RawFile(std::vector<uint8_t> header = FileHeader()) : bytes(std::move(header)) {}
    RawFile& Add(const std::vector<uint8_t>& record)
    {
        bytes.insert(bytes.end(), record.begin(), record.end());
        return *this;
    }
    void Write(const std::filesystem::path& path) const
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace pingcaster_test

namespace pingcaster_test {

// A fresh empty folder under the system's temporary folder.
inline std::filesystem::path TempFolder(const char* stem)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "_XXXXXX")).string();
    return mkdtemp(pattern.data());
}

}  // namespace pingcaster_test
