#pragma once
// The hook through which a wait on the GUI thread keeps that thread's events flowing.
//
// The user interface installs, on its GUI thread, a function that handles the GUI
// events pending now and returns without blocking. A wait that must not freeze the
// interface (a worker-thread stop) calls PumpOnce between short waits. On any other
// thread, or while nothing is installed (headless programs and tests), PumpOnce does
// nothing and such waits are plain waits.

namespace platform {

using PumpFunction = void (*)();

// Installs `pump` for the calling thread, replacing any earlier one.
void InstallPumpFunction(PumpFunction pump);
// Removes the installed function; waits become plain waits again.
void RemovePumpFunction();
// True when a function is installed and the caller is the thread that installed it.
bool IsPumpThread();
// Runs the installed function when the caller is its thread; true when it ran.
bool PumpOnce();

}  // namespace platform
