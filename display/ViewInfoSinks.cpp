/*
 * Holds the one sink table that the information dialogs fill, and builds the heading and
 * sound-speed texts in English or Chinese as the flag chooses.
 */
#include "display/ViewInfoSinks.h"

#include "platform/NumFormat.h"

namespace display {

ViewInfoSinks g_viewInfoSinks;

std::string HeadingText(float degrees, bool english) {
    return platform::FormatC(english ? "Heading: %0.2f°" : "艏向 : %0.2f°", degrees);
}

std::string SoundSpeedText(float metresPerSecond, bool english) {
    return platform::FormatC(english ? "SoundSpeed: %0.2fm/s" : "声速 : %0.2fm/s", metresPerSecond);
}

}  // namespace display
