// The command texts that the work-parameter panel sends from the acquisition
// block: its full parameter batch, the peripheral unit's port batch, the
// amplitude-data switch, the link heartbeat, the maximum ping rate, the TVG
// update and the reserve selector. The panel calls these on the
// user-interface thread; each send goes out only while its link is up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// Which of the two connections a sysrun line goes to first.
enum class SysrunOrder { CommandFirst, PeripheralFirst };
// The sysrun line made by `build` on the command and the peripheral-unit
// connections in `order`, each while its link is up; false (nothing sent)
// when the line cannot be built.
bool SendSysrunToBoth(int (*build)(char*, int, int&), SysrunOrder order);

// The user's maximum ping rate: 0 turns the rate off and, while the sonar
// runs, stops its pinging until a rate is chosen again.
void SetMaxPingRate(int32_t rate);

// The TVG depth from the smoothed depth (TvgOffsetMode 0) or the fixed value
// into the block, then SendTvgPara and SendSoundSpeedParams; only while the
// data source is the device.
void SendTvgUpdate();

// The reserve selector (the window type): entry 0 is the character "0",
// 1..9 "1".."9", 10..15 "A".."F" (other entries "0"). It replaces the second
// character of the reserve value, the reserve batch is sent and the value
// saved in SystemCfg.ini; a value shorter than two characters is left as it
// is and nothing is sent.
void ApplyReserveSelection(int32_t entry);
char ReserveSelectionChar(int32_t entry);
// The entry of a reserve value's second character ("0".."9", "A".."F"); any
// other character, or a value shorter than two characters, gives 0.
int32_t ReserveSelectionEntry(std::string_view value);

// The panel's batches on the sonar command connection, each between parasync
// 0 and parasync 1, built from g_acqParams.
// gainrange with the gain and its limit word.
void SendGainRange();
// beamformpara with the beam mode, the device model and the opening angle.
void SendBeamFormPara();
// tvgpara with the TVG depth and word, absorption and spreading.
void SendTvgPara();
// emitbeamwidth with the emit-beam word.
void SendEmitBeamWidth();
// The reserve line, in a batch of at most 256 bytes.
inline constexpr std::size_t kReserveBatchLimit = 256;
void SendReserveCmd();
// The timing run, then survey, desample 1 and 2, signal and freq, pctransch.
// The survey line goes by itself to the peripheral unit first.
void SendSignalParams();
// The sound speed of the batches (the velocimeter's filtered value, else the
// last one it gave, 1500 m/s before any; or the manual ACVELOCITY / 10)
// becomes the block's. Only when it differs by more than 0.01 m/s from the
// one the timing last ran with: the timing run, then survey, desample 1 and
// 2, signal and freq, pctransch and svspara with 0 and the speed. True when
// the batch was built.
inline constexpr float kSoundSpeedChange = 0.01f;
bool SendSoundSpeedParams();
// The survey parameters again: the timed lines as SendSignalParams (the
// survey line to the peripheral unit too), pctransch, gainrange and
// emitbeamwidth.
void SendSurveyResendBatch();
