// The loadable detection library: its load-time set-up and its one export.

#include "detect/MultibeamSondrek.h"
#include "shared/DetectRecords.h"
#include "shared/MonitorChannel.h"

namespace {

// Runs when the library is loaded: clears the advice state, opens the monitor
// channel and reads the layout version.
struct CSondrekApp {
    CSondrekApp() { sondrek::library_load(kDetectMonitorPorts); }
};
CSondrekApp theApp;

}  // namespace

extern "C" __attribute__((visibility("default"))) void MultiBeamSondrek(DetectInput* input, DetectOutput* output)
{
    sondrek::multi_beam_sondrek(input, output);
}
