// The parameter blocks an outside controller sends over the external-control
// link, as the program keeps them: the work-parameter block (REC_EXT_WORKPARA,
// 256 bytes) and the port-parameter block (REC_EXT_PORTPARA, 160 bytes), each
// stored whole until the controller sends the next one.
//
// Record layouts (little-endian, offsets from the record start; the first 24
// bytes are the PacketHeader):
//   work block  24 deviceModel, 28 workMode, 32 syncOutEnable, 36 syncOutEdge,
//               40 headInstallMode, 44 headTiltAngle, 48 beamMode,
//               52 pitchStabEnable, 56 rollStabEnable, 60 pitchInstallAngle f32,
//               64 rollInstallAngle f32, 68 running, 72 rangeM, 76 maxPingRate,
//               80 openAngleDeg (u8), 84 signalShape, 88 centreFreq, 92 power,
//               96 pulseWidthUs, 100 absorption, 104 spreading, 108 gain,
//               112 svsSource, 116 surfaceSoundSpeed f32, 120 autoGate (u8),
//               124 lowThreshold f32, 128 deepThreshold f32, 132 minRangeGate
//               f32, 136 maxRangeGate f32, 140 detectParam1 f32, 144
//               detectParam2 f32, 148 depthGateAngle; every other field u32
//   port block  24 ppsSrc, 28 ppsSignalPolarity, then six port entries of 16
//               bytes at 32 (SyncTime), 48 (Gnss), 64 (Rtk), 80 (Att),
//               96 (Gyro), 112 (Svs): u32 comPort, u16 protocol, 2 unused,
//               u16 flowCtrl, 2 unused, u32 comBps
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/config/ParamRecords.h"
#include "core/runtime/LockedRecord.h"

inline constexpr std::size_t kWorkParaBlockBytes = 256;
inline constexpr std::size_t kPortParaBlockBytes = 160;

struct WorkParaBlock {
    uint32_t deviceModel = 0;
    uint32_t workMode = 0;
    uint32_t syncOutEnable = 0;
    uint32_t syncOutEdge = 0;
    uint32_t headInstallMode = 0;
    uint32_t headTiltAngle = 0;
    uint32_t beamMode = 0;
    uint32_t pitchStabEnable = 0;
    uint32_t rollStabEnable = 0;
    float pitchInstallAngle = 0.0f;
    float rollInstallAngle = 0.0f;
    uint32_t running = 0;            // written by the batches
    uint32_t rangeM = 0;
    uint32_t maxPingRate = 0;
    uint8_t openAngleDeg = 0;
    uint32_t signalShape = 0;
    uint32_t centreFreq = 0;         // overwritten by the sonar batch
    uint32_t power = 0;              // low 16 bits used by the application
    uint32_t pulseWidthUs = 0;
    uint32_t absorption = 0;
    uint32_t spreading = 0;
    uint32_t gain = 0;
    uint32_t svsSource = 0;          // 1: surface sound speed from the velocimeter
    float surfaceSoundSpeed = 0.0f;  // overwritten by the sonar batch
    uint8_t autoGate = 0;
    float lowThreshold = 0.0f;
    float deepThreshold = 0.0f;
    float minRangeGate = 0.0f;
    float maxRangeGate = 0.0f;
    float detectParam1 = 0.0f;
    float detectParam2 = 0.0f;
    uint32_t depthGateAngle = 0;
};

// The six port entries in record order: SyncTime, Gnss, Rtk, Att, Gyro, Svs.
inline constexpr std::size_t kPortBlockEntries = 6;

struct PortParaBlock {
    uint32_t ppsSrc = 0;
    uint32_t ppsSignalPolarity = 0;
    std::array<PortEntry, kPortBlockEntries> ports{};
};

// The fields of a received record; false (and `out` untouched) when the
// record is shorter than its block.
bool WorkParaBlockFromRecord(const uint8_t* record, std::size_t size, WorkParaBlock& out);
bool PortParaBlockFromRecord(const uint8_t* record, std::size_t size, PortParaBlock& out);

// The stored blocks.
extern LockedRecord<WorkParaBlock> g_workParaBlock;
extern LockedRecord<PortParaBlock> g_portParaBlock;

// Takes the stored work block into g_workParams, g_acqParams and g_devState
// (reloading the model file when the model changes) and tells the work panel
// and the main view.
void ApplyWorkParaBlock();

// Takes the stored port block into g_portPara (configSet kept) and writes the
// PortPara section when the parameter file exists (a missing file is not
// created).
void SavePortParaFromBlock();
