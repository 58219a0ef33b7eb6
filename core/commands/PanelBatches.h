// The command texts that the work-parameter panel sends from the acquisition
// block: its full parameter batch, the peripheral unit's port batch, the
// amplitude-data switch, the link heartbeat, the maximum ping rate, the TVG
// update and the reserve selector. The panel calls these on the
// user-interface thread; each send goes out only while its link is up.
#pragma once

#include <cstdint>

// The full parameter batch from g_acqParams (its timing run first), without
// a start command, on the sonar command connection.
void SendAllParams();
// syncmode, ppsmode, the six sensor sources and headingip from g_portPara, on
// the peripheral-unit connection (no parasync brackets, no start command).
void SendAuxPortBatch();
// "$cmd,set,amdataen" with the block's switch, on the sonar data connection.
void SendAmDataEnable();

// 16 zero bytes on each of the three device connections: a complete send
// marks the link up (and normal), anything else marks it down (abnormal).
void SendLinkHeartbeat();

// The user's maximum ping rate: 0 turns the rate off and, while the sonar
// runs, stops its pinging until a rate is chosen again.
void SetMaxPingRate(int32_t rate);

// The TVG depth from the smoothed depth (TvgOffsetMode 0) or the fixed value,
// sent as tvgpara between parasync 0 and 1; only while the data source is the
// device.
void SendTvgUpdate();

// The reserve selector's entry 1..9 gives the characters "1".."9", 10 and up
// the letters from "A": it replaces the second character of the reserve
// value, the reserve command is sent and the value saved in SystemCfg.ini.
// Entries below 1 do nothing.
void ApplyReserveSelection(int32_t entry);
