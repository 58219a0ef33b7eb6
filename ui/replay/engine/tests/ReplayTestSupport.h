// Synthetic recordings for the replay tests: a file header record and framed
// records of chosen types and sizes, written to a real file.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace replay_test {

using Bytes = std::vector<uint8_t>;

inline void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The 4096-byte header: record type `type`, version text, model text at 84.
inline Bytes FileHeader(const char* version = "0105", const char* model = "KX310A", uint32_t type = REC_FILE_HEADER) {
    Bytes header(4096, 0);
    uint32_t room = 24;
    BuildPacketHeader(header.data(), room, 4096, type);
    std::memcpy(header.data() + 28, version, 4);
    std::memcpy(header.data() + 84, model, std::min<std::size_t>(16, std::strlen(model)));
    WriteRecordTrailer(header.data(), 4096);
    return header;
}

inline Bytes Record(uint32_t type, uint32_t totalLength) {
    Bytes record(totalLength, 0xA5);
    uint32_t room = 24;
    BuildPacketHeader(record.data(), room, totalLength, type);
    WriteRecordTrailer(record.data(), totalLength);
    return record;
}

inline void Append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

inline std::filesystem::path MakeTempFolder(const char* prefix) {
    std::string tmpl = std::string("/tmp/") + prefix + "_XXXXXX";
    if (!::mkdtemp(tmpl.data())) return {};
    return tmpl;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace replay_test
