#include "detect/MultibeamSondrek.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "detect/SondrekPipeline.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/Ini.h"
#include "platform/NumFormat.h"
#include "shared/SonarFirstBlock.h"

namespace sondrek {

namespace {

constexpr int64_t kNsPerSecond = 1000000000;
constexpr double kCounterFrequency = 1e9;  // clock values are nanoseconds
constexpr uint32_t kLegacyLimit = 0x0603000E;  // 6.3.0.14
constexpr int kExportFigures = 10;
// Bounds for clamp_packet_length.
constexpr uint32_t kMinPacketWords = 600;
constexpr uint32_t kMaxPacketWords = 9999900;

constexpr char kConfigFile[] = "MbAlgorithmCfg.ini";
constexpr std::size_t kConfigValueBuf = 260;

// Debug-curve colours of rows 0-17 (rows 18 and 19 keep the caller's).
constexpr uint32_t kCurveColours[18] = {
    0x00FF00FF, 0x00FF00FF, 0x00FF00FF, 0x00FF00FF,  // set-1 ranks
    0x0000FFFF, 0x0000FFFF, 0x0000FFFF, 0x0000FFFF,  // set-2 ranks
    0x0000FF00, 0x0000FF00, 0x0000FF00, 0x0000FF00,  // set-3 ranks
    0x00FF0000, 0x00FF0000, 0x00FF0000,              // detectors
    0x00FFFF00, 0x0000FF00, 0x0000FFFF,              // after the terrain stage
};

// Everything the library keeps from call to call.
struct library_state {
    layout_version version;
    // With all bits set, every debug row survives apply_curve_mask until a debugmode command
    // replaces the mask.
    uint32_t mask = 0xFFFFFFFFu;       // DebugCurveMask
    // Zero at load, so the first call's interval is the clock's whole reading in seconds.
    int64_t previous_call_ns = 0;      // start of the previous call
    ReportIntervalGate config_gate{2 * kNsPerSecond};
    ReportIntervalGate report_gate{kNsPerSecond / 2};
    // Kept across calls so pings without a report still export the times of the last report as
    // checkpoints 3 and 4.
    int64_t report_checkpoints[2] = {0, 0};  // export checkpoints 3 and 4 of the last report
    // Written at the end of each call and printed by the next report, so a report shows the
    // previous call's timings.
    double export_figures[kExportFigures] = {};
    advice_state advice;
};

// Function-local statics: the library's load hook may run before the
// dynamic initialisers of this file.
library_state& state()
{
    static library_state s;
    return s;
}

DebugMonitorChannel& monitor()
{
    static DebugMonitorChannel m;
    return m;
}

// The working copy of the two records, always in the current layout.
DetectInput g_in;
DetectOutput g_out;

// Output arrays of the pipeline that are not part of the records.
int64_t g_pipeline_checkpoints[kPipelineCheckpoints];
advice_report g_advice_report;

char g_report_text[4096];

// Converts a nanosecond difference to seconds: a difference of 1,500,000 ns gives 0.0015 s.
double seconds_since(int64_t checkpoint_ns, int64_t start_ns)
{
    return static_cast<double>(checkpoint_ns - start_ns) / kCounterFrequency;
}

// ---- layouts ----

DetectInput input_from_legacy(const DetectInputLegacy& l)
{
    DetectInput in{};  // the amplitude buffer, the advice switch and the settings after it stay 0
    in.Header = l.Header;
    in.BeamCount = l.BeamCount;
    in.GateStart = l.GateStart;
    in.GateEnd = l.GateEnd;
    in.BeamAngle = l.BeamAngle;
    in.PacketWords = l.PacketWords;
    in.Packet = l.Packet;
    in.AutoGateEnable = l.AutoGateEnable;
    in.FilterRange = l.FilterRange;
    std::memcpy(in.LegacyTail, l.LegacyTail, sizeof in.LegacyTail);
    return in;
}

// Fields with no legacy counterpart keep whatever g_out held from the previous call.
void output_from_legacy(const DetectOutputLegacy& l, DetectOutput& o)
{
    o.BeamCount = l.BeamCount;
    o.ResultCode = l.ResultCode;
    o.EstimatedDepth = l.EstimatedDepth;
    o.AmplitudeRef = l.AmplitudeRef;
    o.Reserved10 = l.Reserved10;
    o.CurveColours = l.CurveColours;
    o.CurveCount = l.CurveCount;
    o.CurveLength = l.CurveLength;
    o.DebugCurves = l.DebugCurves;
    o.BeamTime = l.BeamTime;
    o.BeamValue = l.BeamValue;
    o.GateStartOut = l.GateStartOut;
    o.GateEndOut = l.GateEndOut;
    o.BeamKind = l.BeamKind;
}

DetectOutputLegacy output_to_legacy(const DetectOutput& o)
{
    DetectOutputLegacy l;
    l.BeamCount = o.BeamCount;
    l.ResultCode = o.ResultCode;
    l.EstimatedDepth = o.EstimatedDepth;
    l.AmplitudeRef = o.AmplitudeRef;
    l.Reserved10 = o.Reserved10;
    l.CurveColours = o.CurveColours;
    l.CurveCount = o.CurveCount;
    l.CurveLength = o.CurveLength;
    l.DebugCurves = o.DebugCurves;
    l.BeamTime = o.BeamTime;
    l.BeamValue = o.BeamValue;
    l.GateStartOut = o.GateStartOut;
    l.GateEndOut = o.GateEndOut;
    l.BeamKind = o.BeamKind;
    return l;
}

// ---- values derived from the first block ----

float sound_speed(const uint8_t* fb)
{
    // The speed is stored in hundredths: a stored 150000 gives 1500.0 m/s.
    return static_cast<float>(platform::ReadU32LE(fb + firstblock::kSoundSpeedX100) / 100.0);
}

float time_of_day(const uint8_t* fb)
{
    // For 13:05:07 this gives 47107 s, and the microsecond field then adds the fraction.
    const float whole = static_cast<float>(fb[firstblock::kHour]) * 3600.0f +
                        static_cast<float>(fb[firstblock::kMinute]) * 60.0f +
                        static_cast<float>(fb[firstblock::kSecond]);
    return whole + static_cast<float>(platform::ReadU32LE(fb + firstblock::kMicroseconds)) * 0.000001f;
}

// Sample rate over the sample-block divisor; 0 (no usable rate) for a zero
// divisor, which is legal: only the advice needs the block rate, and it skips
// a ping without one.
float block_rate(const uint8_t* fb)
{
    const uint8_t divisor = fb[firstblock::kDecimWc];
    if (divisor == 0) return 0.0f;
    // A sample rate of 100000 with a divisor of 4 gives 25000 blocks per second.
    return platform::ReadF32LE(fb + firstblock::kSampleRate) / static_cast<float>(divisor);
}

// ---- post-processing ----

struct valid_beams {
    int count = 0;
    double percent = 0.0;
};

// Beams 64..BeamCount-65 with a seabed time above 0.2666667 ms.
valid_beams count_valid_beams(const DetectOutput& o)
{
    valid_beams v;
    const int64_t beams = o.BeamCount;
    for (int64_t i = 64; i <= beams - 65; ++i)
        if (o.BeamTime[i] > 0.0002666667f) ++v.count;
    // The divisor is BeamCount minus the 128 edge beams: with 640 beams, 64..575 are counted and
    // 300 valid beams give 58.59 %.
    v.percent = static_cast<double>(v.count) / static_cast<double>(beams - 128) * 100.0;
    return v;
}

// Zeroes the debug rows whose mask bit is clear: bits 0-2 four rows each
// (0-3, 4-7, 8-11), bits 3-10 one row each (12-19).
void apply_curve_mask(uint32_t mask, const DetectOutput& o)
{
    // Row r starts at r·CurveLength, so a row's floats are zeroed as one contiguous range.
    auto zero_rows = [&](int first, int count) {
        std::fill(o.DebugCurves + static_cast<std::size_t>(first) * o.CurveLength,
                  o.DebugCurves + static_cast<std::size_t>(first + count) * o.CurveLength, 0.0f);
    };
    // For example, bit 0 clear zeroes rows 0-3, and bit 5 clear zeroes row 14.
    for (int bit = 0; bit < 3; ++bit)
        if ((mask & (1u << bit)) == 0) zero_rows(4 * bit, 4);
    for (int bit = 3; bit <= 10; ++bit)
        if ((mask & (1u << bit)) == 0) zero_rows(12 + bit - 3, 1);
}

// The caller's arrays hold 640 entries; BeamCount can say more.
void hand_back_gates(const DetectInput& in, const DetectOutput& o)
{
    // The count is capped at kDetectBeams so the copies stay inside the 640-entry arrays.
    const uint32_t n = std::min(in.BeamCount, kDetectBeams);
    std::copy(in.GateStart, in.GateStart + n, o.GateStartOut);
    std::copy(in.GateEnd, in.GateEnd + n, o.GateEndOut);
    // The fills that follow leave every output gate entry and every input gate entry at the fixed
    // constants, whatever was copied before.
    std::fill(o.GateStartOut, o.GateStartOut + kDetectBeams, kGateStartOutValue);
    std::fill(o.GateEndOut, o.GateEndOut + kDetectBeams, kGateEndOutValue);
    std::fill(in.GateStart, in.GateStart + kDetectBeams, kGateStartInValue);
    std::fill(in.GateEnd, in.GateEnd + kDetectBeams, kGateEndInValue);
}

// ---- monitor channel ----

void send_report(int64_t start_ns, double interval, const valid_beams& valid, uint32_t packet_length)
{
    const uint8_t* fb = g_in.Header;
    double pipeline[kPipelineCheckpoints];
    // Pipeline checkpoints of this call, in seconds from its start.
    for (int k = 0; k < kPipelineCheckpoints; ++k) pipeline[k] = seconds_since(g_pipeline_checkpoints[k], start_ns);
    const double* e = state().export_figures;
    const advice_report& a = g_advice_report;
    // Depth of the TVG start: half the sound speed times the TVG time, for example 1500 m/s · 0.02
    // s / 2 = 15 m.
    const double tvg_depth =
        static_cast<double>(sound_speed(fb)) * (platform::ReadU32LE(fb + firstblock::kTvgStartUs) * 1e-6) / 2.0;

    int n = platform::SnprintfC(
        g_report_text, sizeof g_report_text,
        "ping_num =%d 两次运行间隔时间：%.8f s\n"
        "单次耗时=%.8f %.8f %.8f %.8f %.8f %.8f %.8f %.8f %.8f %.8f \n"
        " 算法内部耗时 = %.8f %.8f %.8f %.8f %.8f %.8f %.8f %.8f %.8f %.8f\n"
        " 非零值百分比 = %.8f%% 有效波束=%d\n"
        " 自动控制参数状态=%d,%d,%d,rate=%.2f,%.2f,%.2f,%.2f\n"
        " 估计深度=%.2f,TVG深度=%.2f\n ",
        static_cast<int>(platform::ReadU32LE(fb + firstblock::kPingNumber)), interval, e[0], e[1], e[2], e[3],
        e[4], e[5], e[6], e[7], e[8], e[9], pipeline[0], pipeline[1], pipeline[2], pipeline[3], pipeline[4],
        pipeline[5], pipeline[6], pipeline[7], pipeline[8], pipeline[9], valid.percent, valid.count,
        static_cast<int>(a.state), static_cast<int>(a.action), static_cast<int>(a.counter),
        static_cast<double>(a.w), static_cast<double>(a.x), static_cast<double>(a.t1),
        static_cast<double>(a.t2), static_cast<double>(g_out.EstimatedDepth), tvg_depth);
    // snprintf-style functions return the untruncated length, so n is capped to the bytes actually
    // in the buffer.
    if (n > 0) monitor().SendReport(std::string_view(g_report_text, std::min<std::size_t>(n, sizeof g_report_text - 1)));

    // The packet length goes out as a second, separate report.
    n = platform::SnprintfC(g_report_text, sizeof g_report_text, "检波包长度=%d\n", static_cast<int>(packet_length));
    if (n > 0) monitor().SendReport(std::string_view(g_report_text, std::min<std::size_t>(n, sizeof g_report_text - 1)));
}

void poll_commands()
{
    // One poll per call; only a debugmode command changes state, and the new mask applies from the
    // next ping.
    const MonitorPollResult r = monitor().Poll();
    // "sysmode," is only echoed; "debugmode," sets the mask.
    if (r.received && r.command.kind == MonitorCommandKind::DebugMode) state().mask = r.command.debugMask;
}

}  // namespace

uint32_t pack_version(const layout_version& v)
{
    uint32_t packed = 0;
    for (int32_t part : v.part) packed = packed * 256u + static_cast<uint32_t>(part);
    return packed;
}

bool uses_current_layout(const layout_version& v) { return pack_version(v) > kLegacyLimit; }

void parse_version_text(std::string_view text, layout_version& v)
{
    std::size_t i = 0;
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            // A missing dot ends parsing, and the parts already read are kept: "6.3" sets parts 0
            // and 1 only.
            if (i >= text.size() || text[i] != '.') return;
            ++i;
        }
        // One "%d": white space, an optional sign and at least one digit.
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        std::size_t digits = i;
        if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
        // Needs a digit after the optional sign; otherwise this part and every later part keep
        // their previous values.
        if (digits >= text.size() || !std::isdigit(static_cast<unsigned char>(text[digits]))) return;
        std::size_t end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        // The substring starts at the skipped white space and includes the sign, which ParseAtoi
        // receives as well.
        v.part[k] = platform::ParseAtoi(text.substr(i, end - i));
        i = end;
    }
}

void ReadAlgorithmConfig()
{
    const std::string text = platform::IniGetString(kConfigFile, "Parameter", "zorvik_pelmar_version", "",
                                                    kConfigValueBuf);
    parse_version_text(text, state().version);
}

void library_load(MonitorPorts ports)
{
    // The state is reset first so the version read below lands in fresh state.
    state() = library_state{};
    monitor().Open(ports);
    ReadAlgorithmConfig();
}

uint32_t clamp_packet_length(uint32_t words)
{
    // For example, 599 becomes 600, 9,999,898 passes unchanged, and 9,999,899 becomes 9,999,900.
    if (words < kMinPacketWords) return kMinPacketWords;
    if (words >= kMaxPacketWords - 1) return kMaxPacketWords;
    return words;
}

void multi_beam_sondrek(DetectInput* input, DetectOutput* output)
{
    // 1. Layout switch: the working copy is always in the current layout.
    const bool current = uses_current_layout(state().version);
    if (current) {
        // Each branch copies only the size of the caller's layout, so a legacy record is never
        // read past its end.
        std::memcpy(&g_in, input, sizeof g_in);
        std::memcpy(&g_out, output, sizeof g_out);
    } else {
        DetectInputLegacy li;
        std::memcpy(&li, input, sizeof li);
        g_in = input_from_legacy(li);
        DetectOutputLegacy lo;
        std::memcpy(&lo, output, sizeof lo);
        output_from_legacy(lo, g_out);
    }

    // 2. Timing and the periodic configuration read.
    const int64_t start = platform::CurrentClock().NowNs();
    const double interval = seconds_since(start, state().previous_call_ns);
    state().previous_call_ns = start;
    // A version read here only affects later calls, because this call's layout, including its
    // write-back, was fixed above.
    if (state().config_gate.TakeIfDue(start)) ReadAlgorithmConfig();

    // 3.-4. The pipeline.
    std::fill(std::begin(g_pipeline_checkpoints), std::end(g_pipeline_checkpoints), int64_t{0});
    // Set before count_valid_beams and apply_curve_mask, which both use these counts.
    g_out.BeamCount = kDetectBeams;
    g_out.CurveLength = kDetectBeams;
    const uint8_t* fb = g_in.Header;
    const uint32_t packet_length = clamp_packet_length(g_in.PacketWords);

    sondrek_inputs in;
    in.first_block = fb;
    in.sound_speed = sound_speed(fb);
    in.gate_start = g_in.GateStart;
    in.gate_end = g_in.GateEnd;
    in.beam_angle = g_in.BeamAngle;
    in.packet_length = packet_length;
    in.packet = g_in.Packet;
    in.amp_bytes = g_in.AmpBytes;
    in.amp_buffer = g_in.AmpBuffer;
    in.auto_adjust = g_in.AutoAdjustEnable;
    in.block_rate = block_rate(fb);
    in.time_of_day = time_of_day(fb);

    sondrek_outputs out;
    out.result_code = &g_out.ResultCode;
    out.estimated_depth = &g_out.EstimatedDepth;
    out.debug_curves = g_out.DebugCurves;
    out.beam_time = g_out.BeamTime;
    out.beam_value = g_out.BeamValue;
    out.beam_kind = g_out.BeamKind;
    out.gate_start_out = g_out.GateStartOut;
    out.gate_end_out = g_out.GateEndOut;
    out.advice = g_out.AutoParaAdvice;
    out.checkpoints = g_pipeline_checkpoints;
    out.report = &g_advice_report;
    // The pipeline writes straight into g_out's arrays through these pointers, and it also updates
    // the advice state kept between pings.
    Sondrek_m(in, out, state().advice);

    // 5.-8. Post-processing.
    const valid_beams valid = count_valid_beams(g_out);
    // Colours are fixed on every call, overwriting what the caller passed for rows 0-17.
    std::copy(std::begin(kCurveColours), std::end(kCurveColours), g_out.CurveColours);
    apply_curve_mask(state().mask, g_out);
    // memset sets every byte to 2, so each float holds the bit pattern 0x02020202, a tiny positive
    // value rather than 2.0f.
    std::memset(g_out.BeamValue, 2, kDetectBeams * sizeof(float));
    hand_back_gates(g_in, g_out);

    // 9.-10. Monitor report (at most every 0.5 s) and one command.
    int64_t cp[7] = {};  // export checkpoints 1-6; the seventh is never taken
    cp[0] = platform::CurrentClock().NowNs();
    cp[1] = platform::CurrentClock().NowNs();
    // The report is sent only when the 0.5 s gate allows, and its start and end times are stored
    // for later calls.
    if (state().report_gate.TakeIfDue(platform::CurrentClock().NowNs())) {
        state().report_checkpoints[0] = platform::CurrentClock().NowNs();
        send_report(start, interval, valid, packet_length);
        state().report_checkpoints[1] = platform::CurrentClock().NowNs();
    }
    cp[2] = state().report_checkpoints[0];
    cp[3] = state().report_checkpoints[1];
    cp[4] = platform::CurrentClock().NowNs();
    poll_commands();

    // 11. The output goes back in the caller's layout.
    if (current) {
        // The same `current` as on entry, so the record is written back in the layout it was read
        // in.
        std::memcpy(output, &g_out, sizeof g_out);
    } else {
        const DetectOutputLegacy lo = output_to_legacy(g_out);
        std::memcpy(output, &lo, sizeof lo);
    }

    // 12. Figures for the next report.
    cp[5] = platform::CurrentClock().NowNs();
    double* f = state().export_figures;
    f[0] = 0.0;
    // f[1..6] are cp[0..5] in seconds from start; cp[6] stays 0, so f[7] is minus the start time
    // in seconds.
    for (int k = 0; k < 6; ++k) f[k + 1] = seconds_since(cp[k], start);
    f[7] = seconds_since(cp[6], start);
    f[8] = 0.0;
    f[9] = 0.0;
}

layout_version current_layout_version() { return state().version; }
uint32_t debug_curve_mask() { return state().mask; }
const DebugMonitorChannel& monitor_channel() { return monitor(); }

}  // namespace sondrek
