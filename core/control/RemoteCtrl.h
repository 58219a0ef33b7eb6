// The remote-text channel: "$cmd" sentences in datagrams on SystemCfg.ini
// [REMOTECTRL] LOCALIP:LOCALPORT (127.0.0.1:16130). The one sentence acted on,
// "$cmd,quit*..", closes the program. Only datagrams from that address, and
// only from this machine, are taken.
#pragma once

#include <cstdint>
#include <string>

// The text received and not yet parsed (the channel's thread, or a test).
extern std::string g_remotePendingText;

// Handles the complete sentences of g_remotePendingText: "cmd,quit" empties
// it and posts WM_REMOTE_QUIT to the main frame; other sentences are removed
// without effect; text without a sentence is dropped past 64 characters.
void ParseRemoteCmd();

void StartRemoteCtrl();
void StopRemoteCtrl();
