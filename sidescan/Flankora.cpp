// Flankora: the per-ping entry point of the side-scan library, its state
// between calls, the timing report and the monitor commands.
#include "sidescan/Flankora.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/Ini.h"
#include "platform/NumFormat.h"
#include "shared/SonarFirstBlock.h"
#include "sidescan/DepthSelect.h"
#include "sidescan/FlankoraApi.h"
#include "sidescan/PerfCounter.h"
#include "sidescan/PreFilter.h"

namespace flankora {

namespace {

// The fixed arguments of both per-side calls.
constexpr float kSampleRateHz = 48000.0f;
constexpr float kDecimation = 1.0f;
constexpr std::uint8_t kBackgroundRunningMean = 1;
constexpr std::uint32_t kInputFullScale = 4294967295u;
constexpr std::uint32_t kUnusedLevel = 1288490188u;  // 4294967295 x 0.3, truncated
constexpr std::uint16_t kOutputFullScale = 65535;
constexpr std::uint32_t kBlankingSamples = 20;
constexpr float kUnused11 = 0.02f;
constexpr float kUnused12 = 0.03f;
constexpr float kSoundSpeed = 1500.0f;
constexpr std::uint32_t kMinAltitudeDm = 1;
constexpr std::uint32_t kMaxAltitudeDm = 200;
constexpr std::uint32_t kAltitudeThreshold = 5;
// The options record: ten 32-bit zeros, so the pre-filter never runs.
constexpr float kOptions[10] = {};

constexpr std::size_t kStampSlots = 20;  // stamps handed to the per-side routine
constexpr int kReportedSlots = 10;
constexpr std::size_t kReportBufferSize = 1024;

struct Side {
    std::uint32_t samples[kSideArrayCapacity];
    float state[kSideArrayCapacity];  // gain, altitude and range gain curve; zero at load
    std::uint16_t values[kSideArrayCapacity];
};
Side g_port;
Side g_stbd;

std::uint8_t g_previousHeader[firstblock::kSize];
bool g_firstCallDone = false;
// Stage times of the previous call in seconds, reported by the next one.
std::array<double, kReportedSlots> g_previousStageTimes{};

// The library's set-up runs from a load-time constructor in another file, so
// nothing here may wait for dynamic initialisation.
constinit DebugMonitorChannel g_monitor;
char g_systemMode = 0;
std::uint32_t g_debugCurveMask = 0;

std::array<std::string, 4>& AlgorithmParameters() {
    static std::array<std::string, 4> parameters;
    return parameters;
}

// 1 on the first call after loading (after the reset); afterwards 1 when the
// restart word of this header equals the previous header's, 0 when it
// differs (a NaN never equals). The current header is then kept.
std::uint8_t TakeRestartFlag(const std::uint8_t* header) {
    std::uint8_t restart = 1;
    if (!g_firstCallDone) {
        g_firstCallDone = true;
        ResetProcessing();
    } else {
        float previous = 0.0f;
        float current = 0.0f;
        std::memcpy(&previous, g_previousHeader + kRestartWordOffset, sizeof previous);
        std::memcpy(&current, header + kRestartWordOffset, sizeof current);
        restart = previous == current ? 1 : 0;
    }
    std::memcpy(g_previousHeader, header, sizeof g_previousHeader);
    return restart;
}

void ProcessSide(Side& side, std::uint32_t n, std::uint8_t restart, std::uint64_t* stamps) {
    std::uint32_t outCount = 0;
    std::uint32_t altitudeSample = 0;
    float altitudeLevel = 0.0f;
    sss_display_repro_m(side.samples, n, restart, kSampleRateHz, kDecimation, kBackgroundRunningMean,
                        kInputFullScale, kUnusedLevel, kOutputFullScale, kBlankingSamples, kUnused11, kUnused12,
                        kSoundSpeed, kMinAltitudeDm, kMaxAltitudeDm, kAltitudeThreshold, kOptions, side.state,
                        side.values, &outCount, &altitudeSample, &altitudeLevel, stamps);
}

// One item per sample; samples beyond the processed length get zero values
// and keep their index bytes.
void PackItems(const SideScanInput& in, std::uint32_t processed, SideScanItem* items) {
    for (std::uint32_t j = 0; j < in.uSampleCount; ++j) {
        const bool inLine = j < processed;
        items[j].uPortValue = inLine ? g_port.values[j] : 0;
        items[j].sPortIndex = static_cast<std::int16_t>(in.pPortIndex[j]);
        items[j].uStbdValue = inLine ? g_stbd.values[j] : 0;
        items[j].sStbdIndex = static_cast<std::int16_t>(in.pStbdIndex[j]);
    }
}

double Seconds(std::uint64_t stamp, std::uint64_t start) {
    return static_cast<double>(static_cast<std::int64_t>(stamp - start)) / kPerfCounterFrequency;
}

// The timing report: the previous call's stage times, then slots 1 to 10 of
// this call's per-side stamps relative to its start (0 for a slot no stage took).
void FormatReport(char* buf, std::uint64_t start, const std::uint64_t* stamps) {
    std::array<double, kReportedSlots> inner{};
    for (int k = 0; k < kReportedSlots; ++k) inner[k] = stamps[k] != 0 ? Seconds(stamps[k], start) : 0.0;
    const auto& p = g_previousStageTimes;
    platform::SnprintfC(buf, kReportBufferSize,
                        "单次耗时=%.8f %.8f %.8f %.8f %.8f %.8f %.8f %.8f %.8f %.8f \n"
                        " 算法内部耗时 = %.8f %.8f %.8f %.8f %.8f %.8f %.8f %.8f %.8f %.8f\n ",
                        p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], inner[0], inner[1], inner[2],
                        inner[3], inner[4], inner[5], inner[6], inner[7], inner[8], inner[9]);
}

// Takes at most one waiting monitor datagram (printed and echoed by the
// channel) and keeps what its command sets.
void PollMonitor() {
    const MonitorPollResult polled = g_monitor.Poll();
    if (!polled.received) return;
    switch (polled.command.kind) {
        case MonitorCommandKind::SysMode:
            g_systemMode = polled.command.sysModeChar;
            break;
        case MonitorCommandKind::DebugMode:
            g_debugCurveMask = polled.command.debugMask;
            break;
        case MonitorCommandKind::None:
            break;
    }
}

void ReadAlgorithmConfig() {
    static constexpr const char* kKeys[] = {"Par1", "Par2", "Par3", "Par4"};
    for (int i = 0; i < 4; ++i) {
        AlgorithmParameters()[i] = platform::IniGetString("AlgorithmCfg.ini", "Parameter", kKeys[i], "", 260);
    }
}

}  // namespace

void OnLibraryLoad(MonitorPorts ports) {
    ResetProcessing();
    g_monitor.Open(ports);
    ReadAlgorithmConfig();
}

void ScaleSamples(const std::uint16_t* samples, const std::uint16_t* shift, std::uint32_t n, std::uint32_t* out) {
    for (std::uint32_t i = 0; i < n; ++i) {
        out[i] = static_cast<std::uint32_t>(samples[i]) << ((shift[i] & 0xFFu) % 32u);
    }
}

void ResetProcessing() {
    ResetDepthSelect();
    ResetPreFilter();
}

char SystemModeChar() { return g_systemMode; }
std::uint32_t DebugCurveMask() { return g_debugCurveMask; }
DebugMonitorChannel& Monitor() { return g_monitor; }
const std::string& AlgorithmParameter(int index) { return AlgorithmParameters().at(index); }

}  // namespace flankora

extern "C" void Flankora(const SideScanInput* input, SideScanOutput* output) {
    using namespace flankora;
    // Own stage stamps: [1] start, [2] packed, [3] buffer cleared, [4]
    // formatted, [5] sent, [6] before the poll, [7] end; [8] is never taken.
    std::array<std::uint64_t, 9> own{};
    own[1] = ReadPerfCounter();
    std::uint64_t stamps[kStampSlots] = {};

    const std::uint32_t n = input->uSampleCount;
    output->uItemCount = n;
    // The per-side routine works on at most its working arrays' length.
    const std::uint32_t processed = std::min(n, kMaxSamplesPerSide);
    ScaleSamples(input->pPortSamples, input->pShift, processed, g_port.samples);
    ScaleSamples(input->pStbdSamples, input->pShift, processed, g_stbd.samples);

    const std::uint8_t restart = TakeRestartFlag(input->pHeader);
    ProcessSide(g_port, processed, restart, stamps);
    ProcessSide(g_stbd, processed, restart, stamps);

    output->uReserved = 0;
    PackItems(*input, processed, output->pItems);
    own[2] = ReadPerfCounter();

    char report[kReportBufferSize];
    std::memset(report, 0, sizeof report);
    own[3] = ReadPerfCounter();
    FormatReport(report, own[1], stamps);
    own[4] = ReadPerfCounter();
    g_monitor.SendReport(report);
    own[5] = ReadPerfCounter();

    own[6] = ReadPerfCounter();
    PollMonitor();
    own[7] = ReadPerfCounter();

    g_previousStageTimes = {};
    for (int k = 2; k <= 7; ++k) g_previousStageTimes[k - 1] = Seconds(own[k], own[1]);
}
