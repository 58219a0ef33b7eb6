// The external-control channel: a TCP listener on SystemCfg.ini
// [ExternalCallLISTEN] IP:PORT (127.0.0.1:6001) that serves one outside
// controller, the peer at [ExternalCall] ExternalCallIP, and a reader that
// takes its framed parameter records:
//
//   REC_EXT_WORKPARA (101, 256 bytes): the work-parameter block, applied and
//                    sent to the sonar in the sonar parameter batch;
//   REC_EXT_PORTPARA (102, 160 bytes): the port-parameter block, stored in
//                    the port parameters and sent to the peripheral unit.
//
// Connections from any other address are closed at once, unread. A newer
// connection from the controller replaces the older one. A listening socket
// that cannot be set up is logged and set up again about once a second.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/link/DeviceLinks.h"
#include "shared/FramedReader.h"

// Bytes the reader holds and the largest record it takes.
inline constexpr std::size_t kExtCallBufferBytes = 65536;

// Whether the controller's connection is up, and that connection.
extern std::atomic<bool> g_bExtCallLinkUp;
extern SonarConnection g_sockConn_EXTCALL;

// The reader's framing: 65,536 bytes, header length and version checked.
FramedReaderConfig ExtCallReaderConfig();

// Handles every complete record held by `reader`: the two parameter blocks
// are applied and sent on; other types, flagged records and records shorter
// than their block are dropped. Returns how many blocks were applied.
int ParseExtFrames(CFramedReader& reader);

// The listener thread (it starts the reader when the controller connects)
// and the reader thread.
void StartExtCallListen();
void StopExtCallListen();
bool ExtCallListenRunning();
void StartExtCallRecv();
void StopExtCallRecv();
bool ExtCallRecvRunning();
