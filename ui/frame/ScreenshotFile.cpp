/*
 * Builds a bitmap file in memory and writes it to disk. BuildBmpFile lays out the file header and
 * the information header little-endian, then the pixel rows. ScreenshotPath names the file from
 * the time of day. WriteScreenshotFile makes the folder and writes the bytes, and removes the file
 * again when the write or close fails.
 */
#include "ui/frame/ScreenshotFile.h"

#include <cstdio>
#include <system_error>

namespace ui {

namespace {

// Low byte first, the little-endian order the bitmap headers use.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The 14-byte file header plus the 40-byte information header; the pixel data starts right after
// them.
constexpr uint32_t kHeadersBytes = 54;

}  // namespace

std::vector<uint8_t> BuildBmpFile(int32_t width, int32_t height, uint16_t bitsPerPixel, uint32_t rowBytes,
                                  std::span<const uint8_t> pixels) {
    const uint32_t size = rowBytes * static_cast<uint32_t>(height);
    std::vector<uint8_t> out;
    out.reserve(kHeadersBytes + size);
    PutU16(out, 0x4D42);
    PutU32(out, kHeadersBytes + size);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU32(out, kHeadersBytes);
    PutU32(out, 40);
    PutU32(out, static_cast<uint32_t>(width));
    PutU32(out, static_cast<uint32_t>(height));
    PutU16(out, 1);
    PutU16(out, bitsPerPixel);
    // Compression 0, then the image size; the four zero words after it are the two resolutions and
    // the two colour counts.
    PutU32(out, 0);
    PutU32(out, size);
    for (int i = 0; i < 4; ++i) PutU32(out, 0);
    // Pixel input that is too short is padded with zeros by the resize below, and longer input is
    // cut at rowBytes x height. The file therefore always has 54 + size bytes.
    const size_t take = pixels.size() < size ? pixels.size() : size;
    out.insert(out.end(), pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(take));
    out.resize(kHeadersBytes + size, 0);
    return out;
}

std::filesystem::path ScreenshotPath(const std::string& dataFolder, const std::tm& t) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d%02d%02d.jpg", t.tm_hour, t.tm_min, t.tm_sec);
    return std::filesystem::path(dataFolder) / "jpg" / name;
}

bool WriteScreenshotFile(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
    std::error_code ec;
    const std::filesystem::path folder = file.parent_path();
    if (!std::filesystem::is_directory(folder, ec) && !std::filesystem::create_directory(folder, ec)) return false;
    std::FILE* f = std::fopen(file.c_str(), "w+b");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (written && closed) return true;
    std::filesystem::remove(file, ec);
    return false;
}

}  // namespace ui
