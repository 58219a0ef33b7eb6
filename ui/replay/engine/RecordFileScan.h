// Checks and indexes a processed-data recording (".vrk") before replay,
// without Qt. The file starts with its 4096-byte header record (type 6001,
// format version as four ASCII digits at byte 28, device model text at byte
// 84); framed records follow. Every group of records that ends with a
// processed ping (type 3999) becomes one index entry {offset of the group's
// first record, bytes from there to the end of the ping}; records after the last
// processed ping form no entry.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/runtime/DeviceState.h"

inline constexpr uint32_t kRecordFileHeaderBytes = 4096;
inline constexpr std::size_t kScanBlockBytes = 65536;

enum class ScanError {
    None,
    OpenFailed,        // the file cannot be opened
    NotAFileHeader,    // the first record is not a file header
    WrongModel,        // the model named by the file is none of ours
    NoMultibeamData,   // fewer than two processed pings
    Cancelled,
};

struct ScanResult {
    ScanError error = ScanError::None;
    std::string modelName;       // the model the file's version and header name
    std::string matchedModel;    // "KX310A", "KX310B" or "KX7700" when byte 84 names one, else empty
    std::vector<ReplayIndexEntry> entries;
};

// Progress: bytes scanned so far and the file length.
using ScanProgress = std::function<void(uint64_t position, uint64_t length)>;

// Reads the file once, in 64 KB blocks, and builds its index. Stops after the
// block being read when `cancel` is set. Called on a worker thread; progress
// is reported on that thread.
ScanResult ScanRecordFile(const std::string& path, const std::atomic<bool>& cancel, const ScanProgress& progress);

// Replaces the replay index in g_devState by the scan's entries and sets the
// record count to their number (a successful scan's result).
void InstallReplayIndex(const ScanResult& result);

// The model name of a file header: the text at byte 84 for format versions
// above 103, else "KX310A".
std::string HeaderModelName(const uint8_t* header);

// The message for a failed scan, in Chinese and English ("" for None and Cancelled).
struct ScanMessage {
    std::string chinese;
    std::string english;
};
ScanMessage ScanErrorMessage(const ScanResult& result);
