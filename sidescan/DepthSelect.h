// State of depth_select_filter: two selectors with hysteresis.
#pragma once

namespace flankora {

// Sets both selectors back to "not started" with their counters at zero.
void ResetDepthSelect();

}  // namespace flankora
