// Calls from the command code and the command-reply and auxiliary receive
// threads into parts of the program that are built above them (the firmware
// warning of the main frame). Each is installed once by its owner before the
// threads start; an empty one means "absent", as its comment says.
#pragma once

#include <functional>

struct CommandSeams {
    // True while the firmware version warning is shown. Absent: never shown.
    std::function<bool()> firmwareWarningShown;
};

extern CommandSeams g_commandSeams;
