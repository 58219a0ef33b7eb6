// The sonar's status texts as its "$info" replies deliver them: 40 texts
// (model, id, mode, firmware, temperature, humidity, power rails, port states,
// transfer and buffer counters). The command-reply threads replace the shown
// record as a whole after every read; the device information dialog reads a
// copy.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "core/runtime/LockedRecord.h"

inline constexpr std::size_t kSonarStatusTexts = 40;

struct SonarStatusStrings {
    std::array<std::string, kSonarStatusTexts> text;  // all empty when built
};

extern LockedRecord<SonarStatusStrings> g_sonarStatus;
