// The surveyor's start and stop of work and the switch between real-time
// acquisition and replay: commands of the application object, run on the
// user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "shared/AlertConfig.h"

// The command of the real-time/replay switch (ID_WORK_MODE of the main
// frame), which the first toolbar button carries in both modes.
inline constexpr int kWorkModeCommand = 32773;

// 1 while replay mode is on (the main frame's status timer reads it).
extern std::atomic<uint8_t> g_inReplayMode;
// The alarm configuration in use when replay mode was entered, put back when
// it is left. Touched on the user-interface thread only.
extern AlertConfig g_alertConfigSaved;

// Start of work: only with the device connections as data source. Opens new
// record files and sends the panel's parameter batch, the peripheral unit's
// port batch, the amplitude-data switch and the start command; asks first
// when a device connection is down.
void StartWork();
// Stop of work: only with the device connections as data source. Sends the
// stop command on the command and then the peripheral-unit connection,
// closes the record files and clears the sonar-running flag.
void StopWork();
// Real time <-> replay; nothing while the simulation input is the source.
void SwitchWorkMode();

// The start command on the peripheral-unit and the command connections. With
// the maximum ping rate off the user is asked first: Yes leaves the start to
// the panel's next choice of rate, No changes nothing.
void SendSysrunOn();
// The stop command on the command and the peripheral-unit connections, each
// while its link is up; results are not looked at.
void SendSysrunOff();

// Free space of the disk that holds the data folder in whole GiB; -1 while no
// project is ready or when the space cannot be queried.
int GetFreeDiskGB();
