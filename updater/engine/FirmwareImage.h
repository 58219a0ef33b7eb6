// The firmware image file (".qzt") and its check.
//
// Layout (little-endian): "QZT\0" at offset 0, the 1024-byte header block
// ("FWDH" ...) at offset 1024, the image data from offset 2048. The check reads
// the data once into memory; the update sends that very copy, so the bytes
// that reach the device are the bytes whose checksum passed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

inline constexpr std::size_t kImageHeaderOffset = 1024;
inline constexpr std::size_t kImageHeaderBytes = 1024;
inline constexpr std::size_t kImageDataOffset = 2048;
inline constexpr std::size_t kChecksumReadBytes = 65536;
inline constexpr int kChecksumReads = 100;  // so at most 6,553,600 data bytes
inline constexpr std::size_t kModelFieldBytes = 24;

struct FirmwareImageHeader {
    uint32_t deviceIp = 0;  // network order (first octet in the lowest byte)
    uint16_t listenPort = 0;
    uint16_t portLow = 0;
    uint16_t portHigh = 0;
    uint32_t dataLength = 0;
    uint32_t idCode = 0;
    uint64_t flashSize = 0;
    std::string model;
    uint32_t version = 0;  // bytes 0, 1, 2 are the three version numbers
    uint32_t checksum = 0;

    // The flash figure the device's reply is compared with.
    uint32_t FlashUnits() const { return static_cast<uint32_t>(flashSize >> 23); }
};

// The header block at `block` (1024 bytes); nullopt unless it starts "FWDH".
std::optional<FirmwareImageHeader> ParseFirmwareHeader(const uint8_t* block);

// True when ".qzt" occurs in the path after its first character (case counts).
bool HasImageExtension(std::string_view path);

// The outcome of reading and checking an image file, in the order checked.
enum class ImageCheck {
    Ok,
    OpenFailed,       // the file cannot be opened
    NotImageFile,     // the first magic is not "QZT\0"
    NotFirmware,      // the header magic is not "FWDH"
    ReadFailed,       // fewer data bytes than the header says, or more than 100 reads
    ChecksumMismatch, // the data's sum differs from the header's
};

struct FirmwareImage {
    ImageCheck check = ImageCheck::OpenFailed;
    std::optional<FirmwareImageHeader> header;            // once its magic passed
    std::shared_ptr<const std::vector<uint8_t>> data;     // the data read, when all of it was
};

// Reads the file and checks it: magic, header magic, then the checksum of
// dataLength bytes from offset 2048, read in at most 100 reads of 64 KiB.
FirmwareImage ReadFirmwareImage(const std::filesystem::path& path);

// The 32-bit wrapping sum of the bytes.
uint32_t ImageChecksum(const uint8_t* data, std::size_t size);

}  // namespace updater
