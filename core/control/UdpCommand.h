// The UDP command listener: framed outside-command records (type 7001) from the
// local data-sending tool or a local controller, on 127.0.0.1:15699.
//
//   sub-command 0: set work parameters in the acquisition block and send them
//                  to the sonar's command connection in one batch;
//   sub-command 1: pass the rest of the payload to the sonar's command connection;
//   sub-command 2: switch the data source (0: the device connections, any other
//                  value: the local simulation server).
//
// The channel can send to the sonar and change what the program listens to,
// so it is bound to the loopback address and takes datagrams from loopback only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/FramedReader.h"

inline constexpr uint16_t kUdpCmdPort = 15699;
inline constexpr uint32_t kExtSubcmdWorkPara = 0;
inline constexpr uint32_t kExtSubcmdRawText = 1;
inline constexpr uint32_t kExtSubcmdDataSource = 2;

// Binds the listener and starts its thread (the port is for tests; 0 lets the
// system choose). False when the socket could not be bound; that is logged.
bool StartUdpCmd(uint16_t port = kUdpCmdPort);
void StopUdpCmd();
// The port the listener is bound to (0 when it is not).
uint16_t UdpCmdPort();

// Carries out one outside-command record; records too short for their
// sub-command are ignored. Returns false when the record was not carried out.
bool ExecExtCommand(const FramedRecord& record);

// Switches the program's data source with the servers and receive threads
// that go with it. Refused (with the bilingual box) while a file is replayed.
// The server of the chosen source is started through g_appThreads, so only
// once its threads are plugged in and never after the close has begun.
void SwitchDataSource(bool simulation);

// Datagrams given up (sender not on loopback, too large) since start, for the status and tests.
uint64_t UdpCmdRejectedDatagrams();
