/*
 * Defines the shared peak-amplitude curve and saturation statistic for both views.
 */
#include "display/PeakAmplitude.h"

namespace display {

OtMaxCurve g_otMaxCurve;
SaturationStat g_saturationStat;

}  // namespace display
