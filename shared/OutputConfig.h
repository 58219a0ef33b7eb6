// The network data-output configuration: a main switch, the target program
// type and seven output channels. The main program owns the single instance
// (g_outputConfig), keeps it in the "OutputCfg" ini section and hands it by
// pointer to the output-settings library, which edits it in place; the data
// output takes copies of it by value.
//
// Both sides of the pointer rely on the exact 148-byte layout below (one-byte
// switches followed by padding that nobody writes, 16-bit ports followed by
// two padding bytes); every size and offset is checked here. The padding
// members exist so that a value-initialised record has all 148 bytes defined.
#pragma once

#include <cstddef>
#include <cstdint>

struct OutputChannel {
    uint8_t bOn = 0;              // 0  channel on (0 or 1)
    uint8_t pad1[3] = {};         // 1
    uint32_t uIp = 0;             // 4  IPv4 address in network byte order (127.0.0.1 is 0x0100007F)
    uint16_t uPort = 0;           // 8  port
    uint8_t pad2[2] = {};         // 10
    int32_t eNetProtocol = 0;     // 12 0 UDP to uIp:uPort, 1 TCP server
    int32_t eOutputProtocol = 0;  // 16 format code, interpreted per channel
};

struct OutputConfig {
    uint8_t DataOutSwitch = 0;    // 0  output on (1) or off (0)
    uint8_t pad[3] = {};          // 1
    int32_t CfgType = 0;          // 4  target program: 1 Telvane, 2 Quoralis, 3 Marlux, 4 Hypack, 5 QINSy, 7 Trevask
    OutputChannel Bathymeter;     // 8
    OutputChannel ZorvikImage;    // 28
    OutputChannel Gnss;           // 48
    OutputChannel Att;            // 68
    OutputChannel Sync;           // 88
    OutputChannel Gyro;           // 108
    OutputChannel WaterColumn;    // 128
};

inline constexpr std::size_t kOutputChannelBytes = 20;
inline constexpr std::size_t kOutputConfigBytes = 148;
inline constexpr std::size_t kOutputChannelCount = 7;

// The channels in record order (Bathymeter first), for code that walks all seven.
inline constexpr OutputChannel OutputConfig::*kOutputChannelsInRecordOrder[kOutputChannelCount] = {
    &OutputConfig::Bathymeter, &OutputConfig::ZorvikImage, &OutputConfig::Gnss,
    &OutputConfig::Att,        &OutputConfig::Sync,        &OutputConfig::Gyro,
    &OutputConfig::WaterColumn,
};

static_assert(sizeof(OutputChannel) == kOutputChannelBytes);
static_assert(offsetof(OutputChannel, bOn) == 0);
static_assert(offsetof(OutputChannel, uIp) == 4);
static_assert(offsetof(OutputChannel, uPort) == 8);
static_assert(offsetof(OutputChannel, eNetProtocol) == 12);
static_assert(offsetof(OutputChannel, eOutputProtocol) == 16);

static_assert(sizeof(OutputConfig) == kOutputConfigBytes);
static_assert(offsetof(OutputConfig, DataOutSwitch) == 0);
static_assert(offsetof(OutputConfig, CfgType) == 4);
static_assert(offsetof(OutputConfig, Bathymeter) == 8);
static_assert(offsetof(OutputConfig, ZorvikImage) == 28);
static_assert(offsetof(OutputConfig, Gnss) == 48);
static_assert(offsetof(OutputConfig, Att) == 68);
static_assert(offsetof(OutputConfig, Sync) == 88);
static_assert(offsetof(OutputConfig, Gyro) == 108);
static_assert(offsetof(OutputConfig, WaterColumn) == 128);
