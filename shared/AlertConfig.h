// The alarm configuration: one alarm level per survey sensor and the
// shallow-water alarm. The main program owns the single instance
// (g_alertConfig), the alarm-settings library edits it through a pointer, it
// is saved in the "AlertSetPara" ini section and a copy of its 36 bytes rides
// in every QMV status record (and comes back from replayed ones).
//
// In memory the struct is exactly its 36-byte form (nine 32-bit fields, no
// padding). Whenever the bytes leave the process (records, files) they are
// moved with StoreAlertConfig / LoadAlertConfig, which write and read
// little-endian explicitly.
#pragma once

#include <cstddef>
#include <cstdint>

struct AlertConfig {
    int32_t Gnss = 0;        // 0  GNSS level 0..4
    int32_t Att = 0;         // 4  attitude level 0..2
    int32_t Gyro = 0;        // 8  heading level 0..1
    int32_t PPS = 0;         // 12 1PPS level 0..1
    int32_t UTC = 0;         // 16 UTC level 0..1
    int32_t SvsPresent = 0;  // 20 non-zero when a sound-velocity port is configured
    int32_t Svs = 0;         // 24 sound-velocity level 0..1
    int32_t DepthOn = 0;     // 28 shallow-water alarm switch
    float DepthLimit = 0.0f; // 32 shallow-water alarm depth, metres
};

inline constexpr std::size_t kAlertConfigBytes = 36;

static_assert(sizeof(AlertConfig) == kAlertConfigBytes);
static_assert(offsetof(AlertConfig, Gnss) == 0);
static_assert(offsetof(AlertConfig, Att) == 4);
static_assert(offsetof(AlertConfig, Gyro) == 8);
static_assert(offsetof(AlertConfig, PPS) == 12);
static_assert(offsetof(AlertConfig, UTC) == 16);
static_assert(offsetof(AlertConfig, SvsPresent) == 20);
static_assert(offsetof(AlertConfig, Svs) == 24);
static_assert(offsetof(AlertConfig, DepthOn) == 28);
static_assert(offsetof(AlertConfig, DepthLimit) == 32);

// Writes the 36 little-endian bytes of cfg to dst.
void StoreAlertConfig(const AlertConfig& cfg, uint8_t* dst);

// Reads an AlertConfig from 36 little-endian bytes at src.
AlertConfig LoadAlertConfig(const uint8_t* src);
