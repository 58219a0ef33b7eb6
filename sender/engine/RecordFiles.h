// What the data-sending tool needs to know of a recorded file and its folder:
// the header check, the order of the files of a folder, and the search for the
// sonar's device-information line in the recorded command replies.
#pragma once

#include <array>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shared/FramedReader.h"

namespace pingcaster {

inline constexpr std::size_t kFileHeaderBytes = 4096;
inline constexpr std::size_t kHeaderTagOffset = 24;
inline constexpr std::size_t kHeaderVersionOffset = 28;

// The tag a file of the given format version must carry: 0x0F "NDF" (raw
// file) above version 103, 0x0F "VRK" (processed file) otherwise.
std::array<uint8_t, 4> ExpectedFileTag(int formatVersion);

// True when the first 4096 bytes of a file carry the tag its version asks for.
// The version is bytes 28-31 read as decimal text (leading digits, 0 when none).
bool IsPlayableFileHeader(const uint8_t* header, std::size_t bytes);

// The sort key of a file name: the decimal number at the start of the part
// before its last "." (sign and digits, up to the first other character; 0
// when there are none or the name has no ".").
long long FileNumberKey(std::string_view name);

// The ".ndf" files of a folder in ascending key order; names with equal keys
// are ordered by their full name, so the order never depends on the file system.
std::vector<std::string> ListRecordFiles(const std::filesystem::path& folder);

// Index of exactly `name` in `names`, -1 when absent.
int FindFileIndex(const std::vector<std::string>& names, std::string_view name);

// The device-information line: the first "$info" line, whole with its "\n",
// whose second comma-separated field contains "devinfo", taken from its last
// "$" to its end. A line cut before its "\n" is not found. Lines longer than
// kDeviceInfoBytes - 1 are cut to fit (the buffer keeps a terminating zero).
inline constexpr std::size_t kDeviceInfoBytes = 64;
bool FindDeviceInfo(std::string_view text, std::string& line);

// Reads up to one 64 KB chunk of `file` behind the bytes `frames` holds; when
// more than 4,128,768 bytes are held (a record that never completes) they are
// dropped first. Returns the bytes read.
inline constexpr std::size_t kChunkBytes = 65536;
inline constexpr uint32_t kMaxHeldBytes = 0x3F0000;  // 4,128,768
std::size_t ReadChunk(CFramedReader& frames, std::FILE* file);

// The three raw streams of a recording, in the order of the tool's links.
enum class RawStream { Sonar = 0, Aux = 1, Cmd = 2 };
// The stream a record type carries; false for every other type.
bool RawStreamOf(uint32_t recordType, RawStream& stream);

}  // namespace pingcaster
