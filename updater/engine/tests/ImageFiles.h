// Firmware image files for the tests, written to the temporary folder.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/ByteOrder.h"
#include "updater/engine/FirmwareImage.h"

namespace updater_test {

namespace fs = std::filesystem;
using namespace updater;

// The header names 127.0.0.1 as the device, listen port 7010, source ports
// 7100-7199, code 4242, model "KX310A", version 1.2.14 unless told otherwise.
struct ImageSpec {
    uint32_t dataLength = 0;
    std::size_t dataBytes = 0;  // written after the header
    int checksumDelta = 0;
    bool badMagic = false;
    bool badHeaderMagic = false;
    uint64_t flashSize = uint64_t{16} << 23;
    uint16_t listenPort = 7010;
    uint16_t portLow = 7100;
    uint16_t portHigh = 7199;
};

inline fs::path WriteImage(const ImageSpec& spec, const std::string& name) {
    std::vector<uint8_t> file(kImageDataOffset + spec.dataBytes, 0);
    std::memcpy(file.data(), spec.badMagic ? "QZX" : "QZT", 4);
    uint8_t* h = file.data() + kImageHeaderOffset;
    std::memcpy(h, spec.badHeaderMagic ? "FWDX" : "FWDH", 4);
    h[16] = 127, h[17] = 0, h[18] = 0, h[19] = 1;
    platform::WriteU16LE(h + 20, spec.listenPort);
    platform::WriteU16LE(h + 22, spec.portLow);
    platform::WriteU16LE(h + 24, spec.portHigh);
    platform::WriteU32LE(h + 28, spec.dataLength);
    platform::WriteU32LE(h + 32, 4242);
    platform::WriteU64LE(h + 36, spec.flashSize);
    std::memcpy(h + 44, "KX310A", 6);
    h[68] = 1, h[69] = 2, h[70] = 14;
    for (std::size_t i = 0; i < spec.dataBytes; ++i) file[kImageDataOffset + i] = static_cast<uint8_t>(i * 7);
    const uint32_t sum = ImageChecksum(file.data() + kImageDataOffset, std::min<std::size_t>(spec.dataBytes, spec.dataLength));
    platform::WriteU32LE(h + 72, sum + spec.checksumDelta);
    const fs::path path = fs::temp_directory_path() / ("burnwick_" + std::to_string(::getpid()) + "_" + name + ".qzt");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    return path;
}

}  // namespace updater_test
