// A small detection library for the algorithm thread's tests, built and
// loaded like the real ones (a module exporting MultiBeamSondrek). Its
// results are simple functions of the beam index, so the host's use of them
// can be checked exactly, and it notes what the host handed it.
#include <cstring>

#include "core/processing/tests/TestSondrek.h"

namespace {
TestSondrekSeen g_seen;
}

extern "C" __attribute__((visibility("default"))) void MultiBeamSondrek(DetectInput* in, DetectOutput* out) {
    TestSondrekSeen& s = g_seen;
    ++s.calls;
    s.beamCount = in->BeamCount;
    s.packetWords = in->PacketWords;
    s.filterRange = in->FilterRange;
    s.autoAdjust = in->AutoAdjustEnable;
    s.ampBytes = in->AmpBytes;
    s.gateStart100 = in->GateStart[100];
    s.outputBeamCount = out->BeamCount;
    s.curveLength = out->CurveLength;
    // Whatever the host handed in beyond the packet must be zero up to the
    // library's minimum of 600 words.
    s.packetPadNonZero = 0;
    const uint8_t* packet = reinterpret_cast<const uint8_t*>(in->Packet);
    for (uint32_t i = in->PacketWords * 2; i < 1200; ++i) s.packetPadNonZero += packet[i] != 0;
    std::memcpy(s.packetHead, packet, sizeof s.packetHead);
    s.staleOutputBytes = 0;
    for (uint8_t b : out->AutoParaAdvice) s.staleOutputBytes += b != 0;
    for (uint8_t b : out->Untouched) s.staleOutputBytes += b != 0;
    s.staleOutputBytes += out->AmplitudeRef != 0.0f;

    out->BeamCount = 640;
    out->ResultCode = 3;
    out->EstimatedDepth = 42.0f;
    out->CurveLength = 640;
    for (uint32_t i = 0; i < 20; ++i) out->CurveColours[i] = 0x10 + i;
    for (uint32_t r = 0; r < 20; ++r)
        for (uint32_t b = 0; b < 640; ++b) out->DebugCurves[r * 640 + b] = TestSondrekCurve(r, b);
    for (uint32_t b = 0; b < 640; ++b) {
        out->BeamTime[b] = TestSondrekBeamTime(b);
        out->GateStartOut[b] = TestSondrekGateStart(b);
        out->GateEndOut[b] = 0.05f;
        std::memcpy(&out->BeamValue[b], &b, 4);
        out->BeamKind[b] = static_cast<uint8_t>(1 + b % 3);
    }
    if (in->AutoAdjustEnable)
        for (uint32_t i = 0; i < 64; ++i) out->AutoParaAdvice[i] = static_cast<uint8_t>(i + 1);
}

extern "C" __attribute__((visibility("default"))) const TestSondrekSeen* TestSondrekLastSeen() { return &g_seen; }
