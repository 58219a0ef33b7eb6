// The loadable module Flankora.so: the library's load-time set-up. The five
// exported functions come from flankora_core; Flankora.map keeps every other
// symbol local.
#include "sidescan/Flankora.h"

namespace {

// Constructed when the module is loaded, like the application object of the
// original library.
class CFlankoraApp {
public:
    CFlankoraApp() { flankora::OnLibraryLoad(kSideScanMonitorPorts); }
};

CFlankoraApp theApp;

}  // namespace
