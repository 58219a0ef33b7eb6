// The quick screenshot's file: an uncompressed Windows bitmap (file header,
// information header, bottom-up rows, no colour table), written under a name
// of the time of day in the "jpg" folder of the data folder.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace ui {

// The whole file for a picture of width x height pixels at bitsPerPixel,
// whose rows (bottom row first, each padded to rowBytes) are `pixels`
// (rowBytes x height bytes).
std::vector<uint8_t> BuildBmpFile(int32_t width, int32_t height, uint16_t bitsPerPixel, uint32_t rowBytes,
                                  std::span<const uint8_t> pixels);

// <dataFolder>/jpg/<HHMMSS>.jpg for a local time.
std::filesystem::path ScreenshotPath(const std::string& dataFolder, const std::tm& localTime);

// Creates the folder of `file` (one level) when missing and writes `bytes`
// over any file of that name. False when the folder cannot be made or the
// file cannot be opened or written in full (a partial file is removed).
bool WriteScreenshotFile(const std::filesystem::path& file, std::span<const uint8_t> bytes);

}  // namespace ui
