// Test fixtures for the per-ping entry point: a ping's arrays and records, and
// the per-side routine called the way Flankora calls it, as a reference.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "shared/SideScanRecords.h"
#include "shared/SonarFirstBlock.h"
#include "sidescan/Flankora.h"
#include "sidescan/FlankoraApi.h"

namespace flankora_test {

// One ping: the first block, the sample arrays and the caller's records.
struct Ping {
    std::vector<std::uint8_t> header = std::vector<std::uint8_t>(firstblock::kSize, 0);
    std::vector<std::uint16_t> shift;
    std::vector<std::uint16_t> port;
    std::vector<std::uint16_t> stbd;
    std::vector<std::uint8_t> portIndex;
    std::vector<std::uint8_t> stbdIndex;
    std::vector<SideScanItem> items;
    SideScanInput input{};
    SideScanOutput output{};

    explicit Ping(std::uint32_t n)
        : shift(n, 0), port(n, 0), stbd(n, 0), portIndex(n, 0), stbdIndex(n, 0), items(n, SideScanItem{1, 2, 3, 4}) {}

    void SetRestartWord(float v) { std::memcpy(header.data() + flankora::kRestartWordOffset, &v, sizeof v); }

    // Fills the records and calls the library.
    void Process() {
        const auto n = static_cast<std::uint32_t>(port.size());
        input = SideScanInput{header.data(), n, shift.data(), n, port.data(), stbd.data(), portIndex.data(),
                              stbdIndex.data()};
        output.uItemCount = 0xFFFFFFFF;
        output.uReserved = 0xFFFFFFFF;
        output.uSpare = 0x5A5A5A5A;
        output.pItems = items.data();
        Flankora(&input, &output);
    }
};

// A line of background noise with a bottom return from `bottom` on; `level`
// scales it, so two lines can differ in brightness.
inline void FillSide(std::vector<std::uint16_t>& side, std::uint32_t bottom, std::uint32_t level,
                     std::uint32_t seed) {
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < side.size(); ++i) {
        const std::uint32_t noise = level + rng() % level;
        side[i] = static_cast<std::uint16_t>(i + 1 >= bottom ? std::min<std::uint32_t>(noise * 20, 65535) : noise);
    }
}

// The per-side routine with the arguments Flankora passes.
inline std::vector<std::uint16_t> ReferenceSide(std::vector<std::uint32_t> samples, std::uint8_t restart,
                                                std::vector<float>& state) {
    std::vector<std::uint16_t> out(samples.size());
    const float options[10] = {};
    std::uint32_t m = 0, altitude = 0;
    float level = 0.0f;
    std::uint64_t stamps[20] = {};
    sss_display_repro_m(samples.data(), static_cast<std::uint32_t>(samples.size()), restart, 48000.0f, 1.0f, 1,
                        4294967295u, 1288490188u, 65535, 20, 0.02f, 0.03f, 1500.0f, 1, 200, 5, options,
                        state.data(), out.data(), &m, &altitude, &level, stamps);
    return out;
}

inline std::vector<std::uint32_t> Scaled(const std::vector<std::uint16_t>& side, const std::vector<std::uint16_t>& shift) {
    std::vector<std::uint32_t> out(side.size());
    flankora::ScaleSamples(side.data(), shift.data(), static_cast<std::uint32_t>(side.size()), out.data());
    return out;
}

inline std::vector<std::uint16_t> PortValues(const Ping& p, std::size_t count) {
    std::vector<std::uint16_t> v(count);
    for (std::size_t i = 0; i < count; ++i) v[i] = p.items[i].uPortValue;
    return v;
}

inline std::vector<std::uint16_t> StbdValues(const Ping& p, std::size_t count) {
    std::vector<std::uint16_t> v(count);
    for (std::size_t i = 0; i < count; ++i) v[i] = p.items[i].uStbdValue;
    return v;
}

}  // namespace flankora_test
