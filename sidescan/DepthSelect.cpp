// depth_select_filter: two independent two-way selectors with hysteresis,
// each choosing one of two candidate sample positions by their quality, and
// the depth of the position one of them chose.
#include "sidescan/DepthSelect.h"

#include <cmath>
#include <cstdint>

#include "sidescan/FlankoraApi.h"

namespace flankora {

namespace {

// The selector switches after more than this many calls in which the other
// candidate was the better one.
constexpr std::uint8_t kSwitchAfter = 10;
// One unit in the last place below the float nearest to pi.
constexpr float kPi = 3.1415925f;

enum : std::uint8_t { kNotStarted = 0, kSecondChosen = 1, kFirstChosen = 2 };

struct Selector {
    std::uint8_t state = kNotStarted;
    std::uint8_t counter = 0;

    // Returns the chosen position; a call that switches still returns the
    // candidate chosen before the switch.
    std::uint32_t Choose(bool restart, std::uint32_t first, float firstQuality, std::uint32_t second,
                         float secondQuality) {
        if (state == kNotStarted || restart) {
            counter = 0;
            if (secondQuality > firstQuality) {
                state = kSecondChosen;
                return second;
            }
            state = kFirstChosen;
            return first;
        }
        if (state == kSecondChosen) {
            if (firstQuality > secondQuality) CountTowards(kFirstChosen);
            return second;
        }
        if (secondQuality >= firstQuality) CountTowards(kSecondChosen);
        return first;
    }

    // Counts every call since the last switch in which the other candidate was
    // better, whether or not such calls follow each other.
    void CountTowards(std::uint8_t other) {
        ++counter;
        if (counter > kSwitchAfter) {
            state = other;
            counter = 0;
        }
    }
};

Selector g_selector1;
Selector g_selector2;

}  // namespace

void ResetDepthSelect() {
    g_selector1 = Selector{};
    g_selector2 = Selector{};
}

}  // namespace flankora

extern "C" void depth_select_filter(float rangeFactor, float rate, std::uint8_t selectorChoice, float openingAngle,
                                    float tiltAngle, float mode, std::uint32_t candA1, float qualityA1,
                                    std::uint32_t candA2, float qualityA2, std::uint32_t candB1, float qualityB1,
                                    std::uint32_t candB2, float qualityB2, float* spareOut, float* depthOut,
                                    std::uint32_t* selection1Out, std::uint32_t* selection2Out) {
    using namespace flankora;
    *spareOut = 0.0f;
    // Mode 1.0 restarts both selectors; any mode other than 0.0 (NaN too)
    // restarts the second.
    *selection1Out = g_selector1.Choose(mode == 1.0f, candA1, qualityA1, candA2, qualityA2);
    *selection2Out = g_selector2.Choose(mode != 0.0f, candB1, qualityB1, candB2, qualityB2);

    const float theta = (90.0f - (openingAngle * 0.5f + tiltAngle)) / 180.0f * kPi;
    const std::uint32_t position = selectorChoice != 0 ? *selection2Out : *selection1Out;
    const float cosine = static_cast<float>(std::cos(static_cast<double>(theta)));
    *depthOut = cosine * (static_cast<float>(position) / rate * rangeFactor * 0.5f);
}
