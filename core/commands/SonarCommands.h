// The "$cmd" command lines that configure the sonar head and the peripheral
// unit, and the builders that format them into a caller's buffer.
//
// Every line is "$cmd," + body + "*ff\r\n"; the body is "sysrun,<digit>" or
// "set,<keyword>,<values>". The two characters after the '*' are always "ff"
// (no checksum). Integers print as "%d", floats as "%f" (six decimals), the
// emit-beam mask as "%016llx"; the text never depends on the process locale.
//
// Builder convention: each builder takes its values, then the destination,
// the destination's capacity and an out-parameter for the text length (without
// terminating zero), which it sets in every case. When the text and its
// terminating zero fit, the text is copied and 0 is returned; otherwise nothing
// is copied and the result is negative: minus the number of bytes missing,
// terminating zero included (so a text exactly as long as the capacity gives
// -1). Most builders never use more than 256 bytes of the destination; the
// stop command never more than 64; the start, bracket and reserve commands
// use the caller's capacity. A destination smaller than that always limits
// what is written.
//
// Values that travel as device codes are translated inside the builder with
// the lookup tables of ParamTables.h; a value a table does not hold goes out
// as 0.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Capacity of one command buffer; no builder's text reaches it.
inline constexpr int kCmdBufferSize = 256;
// The most the stop command ever writes.
inline constexpr int kCmdSysrunOffCapacity = 64;

int BuildCmdSysrunOn(char* dst, int cap, int& len);
int BuildCmdSysrunOff(char* dst, int cap, int& len);
int BuildCmdParasyncBegin(char* dst, int cap, int& len);
int BuildCmdParasyncEnd(char* dst, int cap, int& len);

// rangeM goes out as rangeM x 100 truncated toward zero.
int BuildCmdSurveyPara(int syncOut, int pingPeriodUs, int samplesPerPing, float rangeM, char* dst, int cap, int& len);
int BuildCmdDesamplePara(int channel, int value1, int value2, char* dst, int cap, int& len);
int BuildCmdWorkMode(int workMode, char* dst, int cap, int& len);
int BuildCmdPowSaveLevel(int level, char* dst, int cap, int& len);
// Two lines: signalpara (shape code through g_mapShapeCode2SigPara, the signal
// parameter value through g_mapSigParaVal2Code) and freqpara.
int BuildCmdSignalPara(int shape, int centreFreq, int sigParaValue, int pulseWidthUs, int power, int freqPara1,
                       int freqPara2, char* dst, int cap, int& len);
// The beam-mode index through g_mapBeamModeIdx2Code; the opening angle in
// degrees as its index in the device model's degrees-to-index table.
int BuildCmdBeamformPara(int beamModeIdx, int deviceModel, uint8_t openAngleDeg, char* dst, int cap, int& len);
int BuildCmdUploadPara(int value1, int value2, char* dst, int cap, int& len);
int BuildCmdGainRange(int gain, int value2, char* dst, int cap, int& len);
// The TVG depth is unsigned ("%u"): it is a clamped 32-bit unsigned value.
int BuildCmdTvgPara(uint32_t tvgDepth, int tvgPara2, float absorption, float spreading, char* dst, int cap,
                    int& len);
int BuildCmdAgcPara(int agcMode, int v2, int v3, int v4, int v5, int v6, char* dst, int cap, int& len);
int BuildCmdSvsPara(int source, float soundSpeed, char* dst, int cap, int& len);
// The second value printed is always 0.
int BuildCmdAttComp(int flags, float rollAngle, float pitchAngle, float thirdAngle, char* dst, int cap, int& len);
int BuildCmdEmitBeamWidth(uint64_t mask, char* dst, int cap, int& len);
// A value that is not exactly 12 characters long gives the default line
// "$cmd,set,reserve,2+00+0000331*ff\r\n".
int BuildCmdReserve(char* dst, int cap, std::string_view value, int& len);
int BuildCmdInstallAngle(int headTiltAngle, char* dst, int cap, int& len);
// The eight bytes stand after "pctransch," as they are (a zero byte, a comma
// or a '*' included); the length is always 32.
int BuildCmdPcTransCh(const std::array<uint8_t, 8>& bytes, char* dst, int cap, int& len);
// Value 4 appends "$cmd,set,uploadpara,0,0*ff" without a line end.
int BuildCmdDebug(int value, char* dst, int cap, int& len);
int BuildCmdArraySel(int value, char* dst, int cap, int& len);
int BuildCmdAmDataEn(int enable, char* dst, int cap, int& len);
int BuildCmdSyncMode(int syncOut, int edge, char* dst, int cap, int& len);
int BuildCmdPpsMode(int ppsSource, int polarity, char* dst, int cap, int& len);

// The six sensor-source commands: "<keyword>,<port>,<protocol>" followed by the
// line "serialuart,<port>,<baud>,<flow control>".
int BuildCmdTimeSource(int port, int baud, int flowCtrl, int protocol, char* dst, int cap, int& len);
int BuildCmdPosSource(int port, int baud, int flowCtrl, int protocol, char* dst, int cap, int& len);
int BuildCmdRtkSource(int port, int baud, int flowCtrl, int protocol, char* dst, int cap, int& len);
int BuildCmdAttSource(int port, int baud, int flowCtrl, int protocol, char* dst, int cap, int& len);
int BuildCmdHeadSource(int port, int baud, int flowCtrl, int protocol, char* dst, int cap, int& len);
int BuildCmdSvsSource(int port, int baud, int flowCtrl, int protocol, char* dst, int cap, int& len);

// The five values are ignored: the unit is always told 192,168,1,31,5003.
int BuildCmdHeadingIp(int v1, int v2, int v3, int v4, int v5, char* dst, int cap, int& len);
