// The screenshot's bitmap bytes, its name and folder, and its writing: a
// second shot in the same second replaces the first; a folder that cannot be
// made or a file that cannot be written is reported, not crashed on.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "ui/frame/ScreenshotFile.h"
#include "ui/tests/UiTestSupport.h"

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

TEST(ScreenshotFile, BitmapHeadersAndRows) {
    // 3 x 2 pixels at 24 bits: rows of 9 bytes padded to 12.
    std::vector<uint8_t> rows(24);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i + 1);
    const std::vector<uint8_t> bmp = ui::BuildBmpFile(3, 2, 24, 12, rows);
    ASSERT_EQ(bmp.size(), 54u + 24u);
    EXPECT_EQ(U16(bmp, 0), 0x4D42);
    EXPECT_EQ(U32(bmp, 2), 78u);
    EXPECT_EQ(U32(bmp, 6), 0u);
    EXPECT_EQ(U32(bmp, 10), 54u);
    EXPECT_EQ(U32(bmp, 14), 40u);
    EXPECT_EQ(U32(bmp, 18), 3u);
    EXPECT_EQ(U32(bmp, 22), 2u);
    EXPECT_EQ(U16(bmp, 26), 1);
    EXPECT_EQ(U16(bmp, 28), 24);
    EXPECT_EQ(U32(bmp, 30), 0u);
    EXPECT_EQ(U32(bmp, 34), 24u);
    for (size_t at = 38; at < 54; at += 4) EXPECT_EQ(U32(bmp, at), 0u);
    EXPECT_EQ(0, std::memcmp(bmp.data() + 54, rows.data(), rows.size()));
    // Fewer pixel bytes than the header says: the rest is zero, never read past.
    const std::vector<uint8_t> short_ = ui::BuildBmpFile(3, 2, 24, 12, std::span(rows).first(5));
    ASSERT_EQ(short_.size(), 78u);
    EXPECT_EQ(short_[54 + 4], 5);
    EXPECT_EQ(short_[54 + 5], 0);
}

TEST(ScreenshotFile, NamedByTimeInTheJpgFolderAndReplacedWithinTheSameSecond) {
    const auto dir = ui_test::MakeTempFolder("tamsen_shot");
    std::tm t{};
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    const auto file = ui::ScreenshotPath(dir.string(), t);
    EXPECT_EQ(file, dir / "jpg" / "090507.jpg");
    const std::vector<uint8_t> first(100, 1), second(60, 2);
    ASSERT_TRUE(ui::WriteScreenshotFile(file, first));
    ASSERT_TRUE(ui::WriteScreenshotFile(file, second));
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(back, second);
    // The folder is made one level only: a missing data folder fails cleanly.
    EXPECT_FALSE(ui::WriteScreenshotFile(dir / "missing" / "jpg" / "1.jpg", first));
    // A folder where the file should be: not written.
    std::filesystem::create_directory(dir / "jpg" / "100000.jpg");
    EXPECT_FALSE(ui::WriteScreenshotFile(dir / "jpg" / "100000.jpg", first));
    std::filesystem::remove_all(dir);
}

}  // namespace
