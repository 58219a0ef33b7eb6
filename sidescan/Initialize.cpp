// The exported initialiser and terminator of the per-side routine.
#include "sidescan/Flankora.h"
#include "sidescan/FlankoraApi.h"

extern "C" void sss_display_repro_m_initialize(void) { flankora::ResetProcessing(); }

extern "C" void sss_display_repro_m_terminate(void) {}
