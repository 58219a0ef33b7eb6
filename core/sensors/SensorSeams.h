// Calls from the sensor dispatch into the processed-data recorder and the
// network data output, which sit beside it. Each is installed once by its
// owner before the auxiliary receive threads start; an empty one means the
// part is absent (nothing is recorded or sent).
//
// Every record is handed over as a pointer to the framed record and its total
// length; the callee copies what it keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/runtime/SensorSamples.h"

struct SensorSeams {
    // ---- processed recorder ----
    // Pushes a record into the processed recorder under its push lock and
    // returns the push result: 1 not recording (nothing stored), 0 stored,
    // negative when the ring had no room. Absent: 1.
    std::function<int32_t(const uint8_t* record, uint32_t size)> pushProcRecord;

    // ---- network data output ----
    // The target program type of the output configuration (5 takes GGK
    // positions as GGA text). Absent: 0.
    std::function<int32_t()> outputCfgType;
    // Time: the ZDA sentence text and REC_SYNC.
    std::function<void(std::string_view text, const uint8_t* record, uint32_t size)> sendSync;
    // Position: the sentence text and REC_GNSS.
    std::function<void(std::string_view text, const uint8_t* record, uint32_t size)> sendPosition;
    // Position as text only (a GGK sentence re-encoded as GGA, at most 255 characters).
    std::function<void(std::string_view text)> sendPositionText;
    // Heading: REC_GYRO.
    std::function<void(const uint8_t* record, uint32_t size)> sendHeading;
    // Attitude: REC_ATT.
    std::function<void(const uint8_t* record, uint32_t size)> sendAttitude;
    // Attitude with heading as text.
    std::function<void(const AttSample& sample)> sendAttitudeText;
    // Client-only records: REC_SOUNDSPEED, REC_TEXT (the text-record sender)
    // and REC_PPS (the small-record sender).
    std::function<void(const uint8_t* record, uint32_t size)> sendSoundSpeedToClient;
    std::function<void(const uint8_t* record, uint32_t size)> sendRecordToClient;
    std::function<void(const uint8_t* record, uint32_t size)> sendSmallRecordToClient;
};

extern SensorSeams g_sensorSeams;
