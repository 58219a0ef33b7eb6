// The test detection library's results and what it saw of the last call.
#pragma once

#include <cstdint>

#include "shared/DetectRecords.h"

struct TestSondrekSeen {
    uint32_t calls = 0;
    uint32_t beamCount = 0, packetWords = 0, ampBytes = 0;
    uint8_t filterRange = 0, autoAdjust = 0;
    float gateStart100 = 0;
    uint32_t outputBeamCount = 0, curveLength = 0;
    uint32_t packetPadNonZero = 0;   // non-zero bytes between the packet's end and 1200 bytes
    uint32_t staleOutputBytes = 0;   // non-zero advice, tail or amplitude-reference bytes handed in
    uint8_t packetHead[8] = {};
};

using TestSondrekLastSeenFn = const TestSondrekSeen* (*)();

// Seabed time per beam; every 50th beam has none.
inline float TestSondrekBeamTime(uint32_t b) { return b % 50 == 0 ? 0.0f : 0.03f + b * 1e-5f; }
inline float TestSondrekGateStart(uint32_t b) { return 0.01f + b * 1e-6f; }
inline float TestSondrekCurve(uint32_t r, uint32_t b) { return 0.001f * r + b * 1e-6f; }
