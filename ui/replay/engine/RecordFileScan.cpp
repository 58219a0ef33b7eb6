#include "ui/replay/engine/RecordFileScan.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "shared/FramedReader.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace {

// The largest record the replay can hold (its 20 MB accumulator less 64 KB).
constexpr uint32_t kMaxRecordBytes = 20905984;
constexpr std::size_t kModelOffset = 84;
constexpr std::size_t kModelBytes = 16;
constexpr std::size_t kVersionOffset = 28;
const char* const kModels[] = {"KX310A", "KX310B", "KX7700"};

uint32_t ReadU32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

int FormatVersion(const uint8_t* header) {
    int version = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = static_cast<char>(header[kVersionOffset + i]);
        if (c < '0' || c > '9') break;
        version = version * 10 + (c - '0');
    }
    return version;
}

std::string ModelText(const uint8_t* header) {
    const char* text = reinterpret_cast<const char*>(header + kModelOffset);
    return std::string(text, strnlen(text, kModelBytes));
}

bool IsKnownModel(const std::string& name) {
    return std::any_of(std::begin(kModels), std::end(kModels), [&name](const char* m) { return name == m; });
}

}  // namespace

std::string HeaderModelName(const uint8_t* header) {
    return FormatVersion(header) > 103 ? ModelText(header) : std::string("KX310A");
}

ScanResult ScanRecordFile(const std::string& path, const std::atomic<bool>& cancel, const ScanProgress& progress) {
    ScanResult result;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        result.error = ScanError::OpenFailed;
        return result;
    }
    file.seekg(0, std::ios::end);
    const uint64_t length = static_cast<uint64_t>(file.tellg());
    file.seekg(0);

    uint8_t header[kRecordFileHeaderBytes] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    if (file.gcount() < static_cast<std::streamsize>(kPhOffRecordType + 4) ||
        ReadU32(header + kPhOffRecordType) != REC_FILE_HEADER) {
        result.error = ScanError::NotAFileHeader;
        return result;
    }
    result.modelName = HeaderModelName(header);
    const std::string text = ModelText(header);
    if (IsKnownModel(text)) result.matchedModel = text;
    if (!IsKnownModel(result.modelName)) {
        result.error = ScanError::WrongModel;
        return result;
    }
    if (progress) progress(std::min<uint64_t>(kRecordFileHeaderBytes, length), length);

    // A record is taken only when 28 <= its total length <= the bytes left in
    // the file and it ends in its trailer; anything else is stepped over byte
    // by byte. Offsets are counted from the file's start across blocks, so a
    // record longer than a block is taken whole.
    FramedReaderConfig config;
    config.bufferBytes = kMaxRecordBytes + kScanBlockBytes;
    config.maxRecordBytes = kMaxRecordBytes;
    CFramedReader reader(config);

    uint64_t consumed = kRecordFileHeaderBytes;  // file offset of the first byte the reader still holds
    uint64_t position = kRecordFileHeaderBytes;  // file offset of the next byte to read
    bool groupOpen = false;
    ReplayIndexEntry group;
    const auto takeRecords = [&] {
        FramedRecord record;
        uint64_t discardedBefore = reader.DiscardedBytes();
        while (reader.Next(record)) {
            consumed += reader.DiscardedBytes() - discardedBefore;
            discardedBefore = reader.DiscardedBytes();
            if (!groupOpen) {
                group = ReplayIndexEntry{consumed, 0};
                groupOpen = true;
            }
            consumed += record.totalLength;
            // The group reaches to the end of its last record, so damaged
            // bytes between its records do not cut its ping short.
            group.size = consumed - group.offset;
            if (record.recordType == REC_MULTIBEAM) {
                result.entries.push_back(group);
                groupOpen = false;
            }
        }
        consumed += reader.DiscardedBytes() - discardedBefore;
    };
    while (position < length && !cancel.load()) {
        std::size_t room = 0;
        uint8_t* into = reader.Reserve(kScanBlockBytes, room);
        file.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(room));
        const std::streamsize got = file.gcount();
        if (got <= 0) break;
        reader.Commit(static_cast<std::size_t>(got));
        position += static_cast<uint64_t>(got);
        takeRecords();
        if (progress) progress(position, length);
    }
    if (cancel.load()) {
        result.error = ScanError::Cancelled;
        return result;
    }
    // What is still held starts with a header that claims more than the rest
    // of the file: step over it, the records inside it still count.
    reader.EndInput();
    takeRecords();
    if (result.entries.size() < 2) result.error = ScanError::NoMultibeamData;
    return result;
}

void InstallReplayIndex(const ScanResult& result) {
    g_devState.ClearReplayIndex();
    for (const ReplayIndexEntry& entry : result.entries) g_devState.AppendReplayEntry(entry);
    g_devState.SetReplayCount(static_cast<int32_t>(result.entries.size()));
}

ScanMessage ScanErrorMessage(const ScanResult& result) {
    switch (result.error) {
    case ScanError::OpenFailed: return {"打开文件失败！", "Open file Err!"};
    case ScanError::NotAFileHeader: return {"文件内容错误！", "File content Err!"};
    case ScanError::WrongModel:
        return {"生成数据设备型号为：" + result.modelName + "，与工程设备型号不符！请新建设备型号与数据匹配的工程",
                "The data device model is: " + result.modelName +
                    ", It doesn't conform to the engineering device model! Please create a new project matching "
                    "the data device model"};
    case ScanError::NoMultibeamData: return {"文件内容异常：无多波束数据！", "File content Err: no Multibeam Data!"};
    case ScanError::None:
    case ScanError::Cancelled:
    default: return {};
    }
}
