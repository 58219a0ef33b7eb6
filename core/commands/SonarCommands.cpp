/*
 * Formats each $cmd line into a local text buffer and hands it to Deliver, which copies it to the
 * caller only when it fits the effective capacity. Capacity takes the smaller of the caller's
 * capacity and the builder's own limit, and gives 0 for a null destination. Format and
 * SourceCommand use kCmdBufferSize as that own limit. Fixed takes the limit each fixed-text
 * builder passes, and the reserve builder uses the caller's capacity. Device codes are looked up
 * in the ParamTables maps before formatting.
 */
#include "core/commands/SonarCommands.h"

#include <algorithm>
#include <cstring>

#include "core/config/ParamTables.h"
#include "platform/FloatConv.h"
#include "platform/NumFormat.h"

namespace {

// Room for the longest text any builder makes (two source lines are under 80).
constexpr int kTextRoom = 512;

// The capacity a builder works with: its own limit, never more than the
// destination offers.
int Capacity(char* dst, int callerCap, int ownLimit) {
    // A null destination gives capacity 0, so Deliver copies nothing and returns -(length + 1).
    if (dst == nullptr) return 0;
    return std::min(callerCap, ownLimit);
}

// The builder convention: report the length, copy text and terminating zero
// when both fit, else report how many bytes are missing.
int Deliver(const char* text, int length, char* dst, int cap, int& len) {
    // len holds the full text length even when nothing is copied.
    len = length;
    // Strictly less, because the terminating zero needs a byte too. Example: length 20 with cap 20
    // returns 20 - 21 = -1. With cap 21, 21 bytes are copied and 0 is returned.
    if (length < cap) {
        std::memcpy(dst, text, static_cast<std::size_t>(length) + 1);
        return 0;
    }
    return cap - (length + 1);
}

// Formats a fixed-capacity (256) command and delivers it.
template <typename... Args>
int Format(char* dst, int cap, int& len, const char* fmt, Args... args) {
    // The formatting room is twice the command limit; whether the text fits is judged by Deliver
    // against kCmdBufferSize, not by this buffer.
    char text[kTextRoom];
    const int n = platform::SnprintfC(text, sizeof text, fmt, args...);
    return Deliver(text, n, dst, Capacity(dst, cap, kCmdBufferSize), len);
}

// The text is measured with strlen, and the caller chooses the own limit: kCmdSysrunOffCapacity or
// the caller's capacity.
int Fixed(const char* text, char* dst, int cap, int ownLimit, int& len) {
    return Deliver(text, static_cast<int>(std::strlen(text)), dst, Capacity(dst, cap, ownLimit), len);
}

// One sensor-source command: its line and the serial-port line.
int SourceCommand(const char* keyword, int port, int baud, int flowCtrl, int protocol, char* dst, int cap, int& len) {
    char text[kTextRoom];
    // Both lines are in one text, so they fit or fail together. The port appears in both lines,
    // the protocol only in the first, and baud and flow control only in the second.
    const int n = platform::SnprintfC(text, sizeof text, "$cmd,set,%s,%d,%d*ff\r\n$cmd,set,serialuart,%d,%d,%d*ff\r\n",
                                      keyword, port, protocol, port, baud, flowCtrl);
    return Deliver(text, n, dst, Capacity(dst, cap, kCmdBufferSize), len);
}

constexpr char kReserveDefault[] = "$cmd,set,reserve,2+00+0000331*ff\r\n";
constexpr std::size_t kReserveValueLength = 12;

}  // namespace

// The own limit is the caller's capacity, so only the destination bounds this line; the same holds
// for both parasync brackets.
int BuildCmdSysrunOn(char* dst, int cap, int& len) { return Fixed("$cmd,sysrun,1*ff\r\n", dst, cap, cap, len); }

int BuildCmdSysrunOff(char* dst, int cap, int& len) {
    // The limit is 64 bytes even when the caller offers more; the 18-character line fits well
    // inside it.
    return Fixed("$cmd,sysrun,0*ff\r\n", dst, cap, kCmdSysrunOffCapacity, len);
}

int BuildCmdParasyncBegin(char* dst, int cap, int& len) {
    return Fixed("$cmd,set,parasync,0*ff\r\n", dst, cap, cap, len);
}

int BuildCmdParasyncEnd(char* dst, int cap, int& len) {
    return Fixed("$cmd,set,parasync,1*ff\r\n", dst, cap, cap, len);
}

int BuildCmdSurveyPara(int syncOut, int pingPeriodUs, int samplesPerPing, float rangeM, char* dst, int cap, int& len) {
    // Metres become centimetres, saturated at the int32 limits. Example: 2.5 m gives 250, and a
    // range beyond the int32 range is clamped instead of overflowing.
    const int rangeCm = platform::SaturatingCast<int32_t>(static_cast<double>(rangeM) * 100.0);
    return Format(dst, cap, len, "$cmd,set,surveypara,%d,%d,%d,%d*ff\r\n", syncOut, pingPeriodUs, samplesPerPing,
                  rangeCm);
}

int BuildCmdDesamplePara(int channel, int value1, int value2, char* dst, int cap, int& len) {
    return Format(dst, cap, len, "$cmd,set,desamplepara,%d,%d,%d*ff\r\n", channel, value1, value2);
}

int BuildCmdWorkMode(int workMode, char* dst, int cap, int& len) {
    return Format(dst, cap, len, "$cmd,set,workmode,%d*ff\r\n", workMode);
}

int BuildCmdPowSaveLevel(int level, char* dst, int cap, int& len) {
    return Format(dst, cap, len, "$cmd,set,powsavelevel,%d*ff\r\n", level);
}

int BuildCmdSignalPara(int shape, int centreFreq, int sigParaValue, int pulseWidthUs, int power, int freqPara1,
                       int freqPara2, char* dst, int cap, int& len) {
    // Only the shape and the signal-parameter value are mapped; centre frequency, pulse width,
    // power and both freqpara words are printed as given.
    return Format(dst, cap, len, "$cmd,set,signalpara,%d,%d,%d,%d,%d*ff\r\n$cmd,set,freqpara,%d,%d*ff\r\n",
                  g_mapShapeCode2SigPara.Lookup(shape), centreFreq, g_mapSigParaVal2Code.Lookup(sigParaValue),
                  pulseWidthUs, power, freqPara1, freqPara2);
}

int BuildCmdBeamformPara(int beamModeIdx, int deviceModel, uint8_t openAngleDeg, char* dst, int cap, int& len) {
    // The opening-angle table is chosen per device model, so the same angle can give different
    // indices on different models.
    return Format(dst, cap, len, "$cmd,set,beamformpara,%d,%d*ff\r\n", g_mapBeamModeIdx2Code.Lookup(beamModeIdx),
                  static_cast<int>(OpenArcDeg2IdxTable(deviceModel).Lookup(openAngleDeg)));
}

int BuildCmdUploadPara(int value1, int value2, char* dst, int cap, int& len) {
    return Format(dst, cap, len, "$cmd,set,uploadpara,%d,%d*ff\r\n", value1, value2);
}

int BuildCmdGainRange(int gain, int value2, char* dst, int cap, int& len) {
    return Format(dst, cap, len, "$cmd,set,gainrange,%d,%d*ff\r\n", gain, value2);
}

int BuildCmdTvgPara(uint32_t tvgDepth, int tvgPara2, float absorption, float spreading, char* dst, int cap,
                    int& len) {
    // Example: absorption 0.5 prints as 0.500000.
    return Format(dst, cap, len, "$cmd,set,tvgpara,%u,%d,%f,%f*ff\r\n", static_cast<unsigned>(tvgDepth), tvgPara2,
                  static_cast<double>(absorption), static_cast<double>(spreading));
}

int BuildCmdAgcPara(int agcMode, int v2, int v3, int v4, int v5, int v6, char* dst, int cap, int& len) {
    return Format(dst, cap, len, "$cmd,set,agcpara,%d,%d,%d,%d,%d,%d*ff\r\n", agcMode, v2, v3, v4, v5, v6);
}

int BuildCmdSvsPara(int source, float soundSpeed, char* dst, int cap, int& len) {
    return Format(dst, cap, len, "$cmd,set,svspara,%d,%f*ff\r\n", source, static_cast<double>(soundSpeed));
}

int BuildCmdAttComp(int flags, float rollAngle, float pitchAngle, float thirdAngle, char* dst, int cap, int& len) {
    return Format(dst, cap, len, "$cmd,set,attcomp,%d,%d,%f,%f,%f*ff\r\n", flags, 0, static_cast<double>(rollAngle),
                  static_cast<double>(pitchAngle), static_cast<double>(thirdAngle));
}

int BuildCmdEmitBeamWidth(uint64_t mask, char* dst, int cap, int& len) {
    // Sixteen zero-padded hex digits: mask 3 goes out as 0000000000000003.
    return Format(dst, cap, len, "$cmd,set,emitbeamwidth,%016llx*ff\r\n", static_cast<unsigned long long>(mask));
}

int BuildCmdReserve(char* dst, int cap, std::string_view value, int& len) {
    // Only exactly kReserveValueLength (12) characters are accepted. The value is printed with
    // %.*s, so it need not be zero-terminated.
    if (value.size() != kReserveValueLength) return Fixed(kReserveDefault, dst, cap, cap, len);
    // 64 bytes are enough for the 12-character value plus 22 fixed characters, 34 in all.
    char text[64];
    const int n = platform::SnprintfC(text, sizeof text, "$cmd,set,reserve,%.*s*ff\r\n", static_cast<int>(value.size()),
                                      value.data());
    // Like the bracket lines, this builder takes the caller's capacity as its own limit.
    return Deliver(text, n, dst, Capacity(dst, cap, cap), len);
}

int BuildCmdInstallAngle(int headTiltAngle, char* dst, int cap, int& len) {
    return Format(dst, cap, len, "$cmd,set,installangle,%d*ff\r\n", headTiltAngle);
}

int BuildCmdPcTransCh(const std::array<uint8_t, 8>& bytes, char* dst, int cap, int& len) {
    // The placeholder digits fix the text at 32 characters; the eight bytes overwrite them in
    // place.
    char text[] = "$cmd,set,pctransch,12345678*ff\r\n";
    // 19: the prefix length without its terminating zero, which is where the placeholder begins.
    constexpr std::size_t kValueAt = sizeof "$cmd,set,pctransch," - 1;
    std::memcpy(text + kValueAt, bytes.data(), bytes.size());
    // Measured before the bytes went in, so a zero byte among them is sent too.
    return Deliver(text, static_cast<int>(sizeof text - 1), dst, Capacity(dst, cap, kCmdBufferSize), len);
}

int BuildCmdDebug(int value, char* dst, int cap, int& len) {
    // Only value 4 gets the second text; every other value sends the debug line alone.
    if (value == 4)
        return Format(dst, cap, len, "$cmd,set,debug,%d*ff\r\n$cmd,set,uploadpara,0,0*ff", value);
    return Format(dst, cap, len, "$cmd,set,debug,%d*ff\r\n", value);
}

int BuildCmdArraySel(int value, char* dst, int cap, int& len) {
    return Format(dst, cap, len, "$cmd,set,arraysel,%d*ff\r\n", value);
}

int BuildCmdAmDataEn(int enable, char* dst, int cap, int& len) {
    return Format(dst, cap, len, "$cmd,set,amdataen,%d*ff\r\n", enable);
}

int BuildCmdSyncMode(int syncOut, int edge, char* dst, int cap, int& len) {
    return Format(dst, cap, len, "$cmd,set,syncmode,%d,%d*ff\r\n", syncOut, edge);
}

int BuildCmdPpsMode(int ppsSource, int polarity, char* dst, int cap, int& len) {
    return Format(dst, cap, len, "$cmd,set,ppsmode,%d,%d*ff\r\n", ppsSource, polarity);
}

int BuildCmdTimeSource(int port, int baud, int flowCtrl, int protocol, char* dst, int cap, int& len) {
    // The six source builders differ only in the keyword; SourceCommand formats both lines.
    return SourceCommand("timesource", port, baud, flowCtrl, protocol, dst, cap, len);
}
int BuildCmdPosSource(int port, int baud, int flowCtrl, int protocol, char* dst, int cap, int& len) {
    return SourceCommand("possource", port, baud, flowCtrl, protocol, dst, cap, len);
}
int BuildCmdRtkSource(int port, int baud, int flowCtrl, int protocol, char* dst, int cap, int& len) {
    return SourceCommand("rtksource", port, baud, flowCtrl, protocol, dst, cap, len);
}
int BuildCmdAttSource(int port, int baud, int flowCtrl, int protocol, char* dst, int cap, int& len) {
    return SourceCommand("attsource", port, baud, flowCtrl, protocol, dst, cap, len);
}
int BuildCmdHeadSource(int port, int baud, int flowCtrl, int protocol, char* dst, int cap, int& len) {
    return SourceCommand("headsource", port, baud, flowCtrl, protocol, dst, cap, len);
}
int BuildCmdSvsSource(int port, int baud, int flowCtrl, int protocol, char* dst, int cap, int& len) {
    return SourceCommand("svssource", port, baud, flowCtrl, protocol, dst, cap, len);
}

int BuildCmdHeadingIp(int, int, int, int, int, char* dst, int cap, int& len) {
    return Format(dst, cap, len, "$cmd,set,headingip,%d,%d,%d,%d,%d*ff\r\n", 192, 168, 1, 31, 5003);
}
