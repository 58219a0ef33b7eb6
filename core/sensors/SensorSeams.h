// The call from the sensor dispatch into the processed-data recorder, which
// sits beside it. Installed once by its owner before the auxiliary receive
// threads start; while it is empty nothing is recorded.
#pragma once

#include <cstdint>
#include <functional>

struct SensorSeams {
    // Pushes a framed record into the processed recorder under its push lock
    // and returns the push result: 1 not recording (nothing stored), 0 stored,
    // negative when the ring had no room. The recorder copies the record.
    // Absent: 1.
    std::function<int32_t(const uint8_t* record, uint32_t size)> pushProcRecord;
};

extern SensorSeams g_sensorSeams;
