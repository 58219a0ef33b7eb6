// Byte forms of the alarm and output configuration records.
#include <gtest/gtest.h>

#include <cstring>

#include "shared/AlertConfig.h"
#include "shared/OutputConfig.h"

TEST(AlertConfigBytes, StoreWritesLittleEndianFieldsInOrder) {
    AlertConfig cfg;
    cfg.Gnss = 4;
    cfg.Att = 2;
    cfg.Gyro = 1;
    cfg.PPS = 1;
    cfg.UTC = 0;
    cfg.SvsPresent = 1;
    cfg.Svs = -1;
    cfg.DepthOn = 1;
    cfg.DepthLimit = 2.0f;  // 0x40000000

    uint8_t bytes[kAlertConfigBytes];
    // Filling the buffer with 0xAA first means any byte the store leaves unwritten will not match
    // the expected zeros.
    std::memset(bytes, 0xAA, sizeof bytes);
    StoreAlertConfig(cfg, bytes);

    // Nine 4-byte little-endian fields in declared order. Svs -1 becomes FF FF FF FF, and the bits
    // of 2.0f, 0x40000000, are stored as 00 00 00 40.
    const uint8_t expected[kAlertConfigBytes] = {
        4, 0, 0, 0,  2, 0, 0, 0,  1, 0, 0, 0,  1, 0, 0, 0,  0, 0, 0, 0,
        1, 0, 0, 0,  0xFF, 0xFF, 0xFF, 0xFF,  1, 0, 0, 0,  0, 0, 0, 0x40,
    };
    EXPECT_EQ(0, std::memcmp(expected, bytes, sizeof bytes));

    const AlertConfig back = LoadAlertConfig(bytes);
    // The whole struct is compared byte by byte, so the loaded record must match the source in
    // every byte.
    EXPECT_EQ(0, std::memcmp(&cfg, &back, sizeof cfg));
}

TEST(OutputConfigLayout, ChannelOrderMatchesOffsets) {
    OutputConfig cfg;
    const auto* base = reinterpret_cast<const uint8_t*>(&cfg);
    // The record-order table must place the first channel at offset 8, with each later channel 20
    // bytes further on; for example, channel 2 starts at 48.
    for (std::size_t i = 0; i < kOutputChannelCount; ++i) {
        const auto* ch = reinterpret_cast<const uint8_t*>(&(cfg.*kOutputChannelsInRecordOrder[i]));
        EXPECT_EQ(8 + 20 * i, static_cast<std::size_t>(ch - base)) << "channel " << i;
    }
    // A value-initialised record is all zero bytes, padding included.
    uint8_t zero[kOutputConfigBytes] = {};
    EXPECT_EQ(0, std::memcmp(zero, &cfg, sizeof cfg));
}
