// A small side-scan library for the side-scan thread's tests, built and
// loaded like the real one (a module exporting Flankora): each item carries
// the port sample plus its shift and the starboard sample unchanged, and the
// index bytes, as the real library's index words do; it notes the sample
// count it was given.
#include <cstdint>

#include "shared/SideScanRecords.h"

namespace {
uint32_t g_lastCount = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) void Flankora(const SideScanInput* in, SideScanOutput* out) {
    g_lastCount = in->uSampleCount;
    out->uItemCount = in->uSampleCount;
    out->uReserved = 0;
    for (uint32_t i = 0; i < in->uSampleCount; ++i) {
        const uint32_t shift = in->pShift[i] & 0xFF;
        out->pItems[i] = {static_cast<uint16_t>(in->pPortSamples[i] + shift), in->pPortIndex[i],
                          in->pStbdSamples[i], in->pStbdIndex[i]};
    }
}

extern "C" __attribute__((visibility("default"))) uint32_t TestFlankoraLastCount() { return g_lastCount; }
