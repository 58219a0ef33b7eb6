// Reception on the two text connections: the sonar command connection, which
// carries the sonar's "$info" replies, and the peripheral unit's connection,
// which relays the survey sensors' sentences; each with its twin on the
// simulation server.
//
// The device threads record every read as a raw record (REC_RAW_CMD,
// REC_RAW_AUX) and report their link on the status board; the command thread
// parses the replies into the sonar status texts, identifies the model and
// tells the main frame and the main view; the auxiliary threads hand their
// text to the sensor dispatcher. Zero bytes in a read are left out of the
// text, never out of the raw record.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/status/SonarStatus.h"

class ThreadCtrl;

// Bytes one read takes.
inline constexpr std::size_t kAuxReadMax = 65536;
inline constexpr std::size_t kCmdReadMax = 1024;
inline constexpr std::size_t kSimCmdReadMax = 128;
// Auxiliary text that the dispatcher leaves pending beyond this is dropped.
inline constexpr std::size_t kAuxPendingLimit = 4 * kAuxReadMax;

// The auxiliary text not yet dispatched, shared by both auxiliary threads; its
// lock is held while text is appended and while the dispatcher runs.
extern std::mutex g_auxPendingLock;
extern std::string g_auxPendingText;

// The command texts not yet parsed and the working status records, one pair
// per command thread (each used by its own thread only).
extern std::string g_cmdPendingText;
extern std::string g_simCmdPendingText;
extern SonarStatusStrings g_infoStatus;
extern SonarStatusStrings g_simInfoStatus;

// Parse the complete replies of g_cmdPendingText into g_infoStatus (and those
// of the simulated pair). A devinfo reply sets the device id and the firmware
// version; the simulated parser also identifies the model at once.
void ParseInfoReply();
void ParseInfoReplySim();

// Counts since process start, for diagnostics and tests.
struct TextRecvCounters {
    std::atomic<uint64_t> auxTextDropped{0};  // pending auxiliary texts dropped at the limit
};
extern TextRecvCounters g_textRecvCounters;

void AuxRecvThreadProc(ThreadCtrl& ctrl);
void CmdRecvThreadProc(ThreadCtrl& ctrl);
void SimAuxRecvThreadProc(ThreadCtrl& ctrl);
void SimCmdRecvThreadProc(ThreadCtrl& ctrl);

void StartAuxRecv();
void StopAuxRecv();
void StartCmdRecv();
void StopCmdRecv();
void StartSimAuxRecv();
void StopSimAuxRecv();
void StartSimCmdRecv();
void StopSimCmdRecv();
