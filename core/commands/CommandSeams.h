// Calls from the command code and the command-reply and auxiliary receive
// threads into parts of the program that are built beside them (the
// recorders) or above them (the firmware warning of the main frame). Each is installed once
// by its owner before the threads start; an empty one means "absent", as its
// comment says.
#pragma once

#include <cstdint>
#include <functional>

struct CommandSeams {
    // Pushes one framed record into the raw recorder (under its push lock) and
    // returns the push result: negative when the record was lost. Absent:
    // nothing is recorded (result 1).
    std::function<int32_t(const uint8_t* record, uint32_t size)> pushRawRecord;
    // The same for the processed recorder. Absent: result 1.
    std::function<int32_t(const uint8_t* record, uint32_t size)> pushProcRecord;
    // True while the firmware version warning is shown. Absent: never shown.
    std::function<bool()> firmwareWarningShown;
};

extern CommandSeams g_commandSeams;
