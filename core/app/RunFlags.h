// Run flags of the sonar, one byte each, read and written without a lock.
#pragma once

#include <atomic>
#include <cstdint>

// 1 while the sonar has been told to ping: set by the command batches that
// start it, cleared when it is stopped. While it is 0 the sonar data receive
// thread discards every read of more than 10 bytes.
extern std::atomic<uint8_t> g_sonarRunning;
// 1 while the maximum ping rate is off (MaxPing 0): follows MaxPing whenever
// the acquisition block is rebuilt, and the user's choice of rate.
extern std::atomic<uint8_t> g_maxRateOff;
// 1 while a start of pinging waits for a maximum ping rate to be chosen.
extern std::atomic<uint8_t> g_pingResumePending;
// 1 while work runs: set by the start of work, cleared by its stop. The main
// frame enables its commands and runs its status and roll-over timers by it.
extern std::atomic<uint8_t> g_bWorking;
