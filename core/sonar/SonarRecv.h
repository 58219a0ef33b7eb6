// Sonar data reception: the receive threads of the sonar data connection
// (g_sockConn_SONAR) and of its simulated twin (g_sockSimConn_SONAR).
//
// Each thread reads its connection in rounds of at most 64 KiB, frames the
// bytes into complete pings (CSonarFramer, one per thread with its own
// buffers) and pushes every ping into g_sonarRing for the ping-processing
// thread. The device thread also records every read as a REC_RAW_SONAR
// record in the raw recorder (g_rawRecorder) while raw recording (netOriSave
// of g_acqParams) is on, reports the link on the status board and discards
// reads of more than 10 bytes while the sonar is not running.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

class ThreadCtrl;

// Calls into parts that sit beside the receive threads. Each is installed once
// by its owner before the threads start; an empty one means "absent".
struct SonarRecvSeams {
    // True while the firmware version warning is shown. Absent: never shown.
    std::function<bool()> firmwareWarningShown;
};
extern SonarRecvSeams g_sonarRecvSeams;

// Counts since process start, for diagnostics and tests.
struct SonarRecvCounters {
    std::atomic<uint64_t> pingsPushed{0};    // pings that went into g_sonarRing
    std::atomic<uint64_t> pingsRingFull{0};  // pings lost because g_sonarRing had no room
};
extern SonarRecvCounters g_sonarRecvCounters;

// Copies a complete ping into g_sonarRing. When the ring has no room the ping
// is dropped and "Sonar data receiving buffer is full. Residual size:%d" is
// shown with the room the ring reported.
void PushSonarPing(const uint8_t* ping, uint32_t size);

// The thread procedures (ThreadCtrl convention) and their start and stop.
void SonarRecvThreadProc(ThreadCtrl& ctrl);
void SimSonarRecvThreadProc(ThreadCtrl& ctrl);
void StartSonarRecv();
void StopSonarRecv();
void StartSimSonarRecv();
void StopSimSonarRecv();
