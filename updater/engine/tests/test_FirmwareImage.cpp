// Reading and checking firmware image files (real files in a temporary folder).
#include "updater/engine/FirmwareImage.h"

#include <gtest/gtest.h>

#include <cstring>

#include "updater/engine/tests/ImageFiles.h"

using namespace updater;
using namespace updater_test;
namespace fs = std::filesystem;

namespace {

// Each case writes its own file and reads it back. The header survives later failures (`toolarge`,
// `short`, `sum`) but not a bad file or header magic. Data is kept only on `Ok`.
TEST(FirmwareImage, ChecksInOrderAndKeepsTheCheckedData) {
    // `largest` sits exactly at this limit and `toolarge` one byte over it, so the size bound is
    // checked on both sides.
    constexpr uint32_t kMaxData = kChecksumReadBytes * kChecksumReads;  // 6,553,600
    const struct {
        const char* name;
        ImageSpec spec;
        ImageCheck check;
        // Whether `ReadFirmwareImage` keeps a parsed header for this case.
        bool headerTaken;
    } cases[] = {
        {"ok", {.dataLength = 5000, .dataBytes = 5000}, ImageCheck::Ok, true},
        {"empty", {}, ImageCheck::Ok, true},  // exactly 2048 bytes, length 0, sum 0
        {"largest", {.dataLength = kMaxData, .dataBytes = kMaxData}, ImageCheck::Ok, true},
        {"toolarge", {.dataLength = kMaxData + 1, .dataBytes = kMaxData + 1}, ImageCheck::ReadFailed, true},
        {"short", {.dataLength = 5000, .dataBytes = 4999}, ImageCheck::ReadFailed, true},
        {"sum", {.dataLength = 100, .dataBytes = 100, .checksumDelta = 1}, ImageCheck::ChecksumMismatch, true},
        {"magic", {.badMagic = true}, ImageCheck::NotImageFile, false},
        {"header", {.badHeaderMagic = true}, ImageCheck::NotFirmware, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = WriteImage(c.spec, c.name);
        const FirmwareImage image = ReadFirmwareImage(path);
        // The file is removed before any assertion, so an `ASSERT` that stops the test leaves no
        // file behind.
        fs::remove(path);
        EXPECT_EQ(image.check, c.check);
        EXPECT_EQ(image.header.has_value(), c.headerTaken);
        // Data is present exactly when the check is `Ok`, even where the header was read.
        EXPECT_EQ(image.data != nullptr, c.check == ImageCheck::Ok);
        if (image.data) {
            ASSERT_EQ(image.data->size(), c.spec.dataLength);
            // Stepping by 997 samples the data against `WriteImage`'s `i * 7` rule. For 5000 bytes
            // that checks indices 0, 997, … 4985, six samples in all.
            for (std::size_t i = 0; i < image.data->size(); i += 997) EXPECT_EQ((*image.data)[i], uint8_t(i * 7));
        }
        if (image.header) {
            EXPECT_EQ(image.header->listenPort, 7010);
            EXPECT_EQ(image.header->portLow, 7100);
            EXPECT_EQ(image.header->portHigh, 7199);
            EXPECT_EQ(image.header->idCode, 4242u);
            EXPECT_EQ(image.header->model, "KX310A");
            // Bytes 1, 2, 14 read little-endian give 0x0E0201 in the low 24 bits. The mask ignores
            // the top byte, which `WriteImage` leaves zero.
            EXPECT_EQ(image.header->version & 0xFFFFFF, 0x0E0201u);
            const uint8_t ip[4] = {127, 0, 0, 1};
            // `deviceIp` is compared as raw bytes, so it must hold 127, 0, 0, 1 in that memory
            // order.
            EXPECT_EQ(std::memcmp(&image.header->deviceIp, ip, 4), 0);
        }
    }
    // A path that cannot be opened fails before any magic is looked at.
    EXPECT_EQ(ReadFirmwareImage("/nonexistent/image.qzt").check, ImageCheck::OpenFailed);
}

TEST(FirmwareImage, FlashFigureAndExtension) {
    FirmwareImageHeader h;
    h.flashSize = uint64_t{1} << 24;
    // 1 << 24 gives 2 and 1 << 32 gives 512, which fits one unit per 1 << 23 bytes.
    EXPECT_EQ(h.FlashUnits(), 2u);
    h.flashSize = uint64_t{1} << 32;
    EXPECT_EQ(h.FlashUnits(), 512u);

    const struct {
        const char* path;
        bool ok;
    } cases[] = {{"/data/fw.qzt", true}, {"/data/FW.QZT", false}, {".qzt", false},
                 {"/data/fw.qzt.bak", true}, {"/data/fw.bin", false}};
    // Upper case and a bare `.qzt` are refused, while `fw.qzt.bak` passes, so the match is not
    // only on the final suffix.
    for (const auto& c : cases) EXPECT_EQ(HasImageExtension(c.path), c.ok) << c.path;
}

}  // namespace
