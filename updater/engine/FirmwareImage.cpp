/*
 * Reads a .qzt firmware file front to back with no seeks. The first 1024-byte block must start
 * with "QZT\0", and the next block is parsed as the header. The following dataLength bytes are
 * read into a shared buffer and summed against the header's checksum. The result reports the first
 * check that failed, and keeps the header once it has parsed.
 */
#include "updater/engine/FirmwareImage.h"

#include <cstdio>
#include <cstring>

#include "platform/ByteOrder.h"

namespace updater {

namespace {

// Lets FilePtr close the file on every return path of ReadFirmwareImage.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::optional<FirmwareImageHeader> ParseFirmwareHeader(const uint8_t* b) {
    if (std::memcmp(b, "FWDH", 4) != 0) return std::nullopt;
    FirmwareImageHeader h;
    std::memcpy(&h.deviceIp, b + 16, 4);  // kept in network order
    h.listenPort = platform::ReadU16LE(b + 20);
    h.portLow = platform::ReadU16LE(b + 22);
    h.portHigh = platform::ReadU16LE(b + 24);
    h.dataLength = platform::ReadU32LE(b + 28);
    h.idCode = platform::ReadU32LE(b + 32);
    h.flashSize = platform::ReadU64LE(b + 36);
    const char* model = reinterpret_cast<const char*>(b + 44);
    // The model field is read up to its first NUL or 24 bytes, whichever comes first.
    h.model.assign(model, strnlen(model, kModelFieldBytes));
    h.version = platform::ReadU32LE(b + 68);
    h.checksum = platform::ReadU32LE(b + 72);
    return h;
}

bool HasImageExtension(std::string_view path) {
    const std::size_t at = path.find(".qzt");
    // For "a.qzt" at is 1 and the path passes; ".qzt" alone gives 0 and fails.
    return at != std::string_view::npos && at > 0;
}

uint32_t ImageChecksum(const uint8_t* data, std::size_t size) {
    uint32_t sum = 0;
    // Wraps modulo 2^32; bytes 0xFF and 0x01 sum to 0x100.
    for (std::size_t i = 0; i < size; ++i) sum += data[i];
    return sum;
}

FirmwareImage ReadFirmwareImage(const std::filesystem::path& path) {
    FirmwareImage image;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return image;  // OpenFailed

    uint8_t block[kImageHeaderBytes];
    if (std::fread(block, 1, sizeof block, file.get()) != sizeof block || std::memcmp(block, "QZT\0", 4) != 0) {
        image.check = ImageCheck::NotImageFile;
        return image;
    }
    // Zeroed so that a short read leaves the unread header fields at zero.
    std::memset(block, 0, sizeof block);
    const std::size_t headerRead = std::fread(block, 1, sizeof block, file.get());
    // Fewer than four bytes cannot hold the "FWDH" magic, so no parse is tried.
    image.header = headerRead >= 4 ? ParseFirmwareHeader(block) : std::nullopt;
    if (!image.header) {
        image.check = ImageCheck::NotFirmware;
        return image;
    }
    if (headerRead != sizeof block) {  // a header cut short has no data behind it
        image.check = ImageCheck::ReadFailed;
        return image;
    }

    const uint32_t length = image.header->dataLength;
    auto data = std::make_shared<std::vector<uint8_t>>();
    data->reserve(std::min<std::size_t>(length, kChecksumReadBytes * kChecksumReads));
    // Each read asks for up to 64 KiB and keeps only what arrived; 200000 bytes take reads of
    // 65536, 65536, 65536 and 3392. At end of file fread returns 0, so the loop runs on until the
    // read count reaches 100.
    for (int reads = 0; data->size() < length; ++reads) {
        if (reads == kChecksumReads) {
            image.check = ImageCheck::ReadFailed;
            return image;
        }
        const std::size_t want = std::min<std::size_t>(kChecksumReadBytes, length - data->size());
        const std::size_t have = data->size();
        data->resize(have + want);
        data->resize(have + std::fread(data->data() + have, 1, want, file.get()));
    }
    if (ImageChecksum(data->data(), data->size()) != image.header->checksum) {
        image.check = ImageCheck::ChecksumMismatch;
        return image;
    }
    image.data = std::move(data);
    image.check = ImageCheck::Ok;
    return image;
}

}  // namespace updater
