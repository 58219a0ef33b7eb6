// Where the main view hands what its sensor and device-information messages
// bring: the sensor information dialog's position, attitude, heading and
// sound-speed texts and the device information dialog's lists. The dialogs
// live in the user interface above the display; they install these functions
// while they exist. An empty one takes nothing.
#pragma once

#include <functional>
#include <string>

#include "core/status/SonarStatus.h"

namespace display {

struct ViewInfoSinks {
    // A new position (degrees), attitude (roll and pitch in degrees, heave in
    // metres), heading text and sound-speed text.
    std::function<void(double latitude, double longitude)> position;
    std::function<void(float roll, float pitch, float heave)> attitude;
    std::function<void(const std::string& text)> heading;
    std::function<void(const std::string& text)> soundSpeed;
    // Refill the device information dialog's status list from a copy of the
    // sonar's status texts, and its adapter list.
    std::function<void(const SonarStatusStrings& status)> statusList;
    std::function<void()> adapterList;
};

extern ViewInfoSinks g_viewInfoSinks;

// "Heading: %0.2f°" / "艏向 : %0.2f°".
std::string HeadingText(float degrees, bool english);
// "SoundSpeed: %0.2fm/s" / "声速 : %0.2fm/s".
std::string SoundSpeedText(float metresPerSecond, bool english);

}  // namespace display
