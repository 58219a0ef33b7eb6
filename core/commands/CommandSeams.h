// Calls from the command code and the command-reply and auxiliary receive
// threads into parts of the program that are built beside them (the sound
// speed filter, the recorders, the sensor dispatcher) or
// above them (the firmware warning of the main frame). Each is installed once
// by its owner before the threads start; an empty one means "absent", as its
// comment says.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct CommandSeams {
    // The surface sound-speed filter's result (taken under the filter's
    // locks): true with the value when the filter holds a valid one. Absent:
    // never valid.
    std::function<bool(float& soundSpeed)> svsFilterValue;
    // Pushes one framed record into the raw recorder (under its push lock) and
    // returns the push result: negative when the record was lost. Absent:
    // nothing is recorded (result 1).
    std::function<int32_t(const uint8_t* record, uint32_t size)> pushRawRecord;
    // The same for the processed recorder. Absent: result 1.
    std::function<int32_t(const uint8_t* record, uint32_t size)> pushProcRecord;
    // The sensor dispatcher: consumes what it can of the pending auxiliary
    // text (called with the pending-text lock held). Absent: the text stays
    // pending.
    std::function<void(std::string& pendingText)> dispatchAuxText;
    // True while the firmware version warning is shown. Absent: never shown.
    std::function<bool()> firmwareWarningShown;
};

extern CommandSeams g_commandSeams;
