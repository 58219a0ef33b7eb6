// Sensor text through classification, parsing and dispatch.
//
// A stream of the sentences a survey line carries (time, position, heading,
// attitude, sound speed, pulse), each with its "$MARKTIME" line, every input
// configured, is appended in reads of 1 KiB, as the receive thread hands it
// over (under the pending-text lock). Records go into the processed-data
// recorder, recording into a temporary folder. The target: a 115200-baud line's worth of text
// (11 520 characters a second) costs under 1 % of a core, that is the
// dispatch moves at least 100 x 11 520 characters per second of CPU time.
// The program prints the rate and exits 1 when it is below the target.

#include "core/sensors/AuxDispatch.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/commands/TextRecv.h"
#include "core/config/ParamRecords.h"
#include "core/recorders/Recorder.h"

namespace {

constexpr double kLineCharsPerSecond = 115200.0 / 10.0;  // 8N1: ten bits a character
constexpr double kTargetCharsPerCpuSecond = 100.0 * kLineCharsPerSecond;
constexpr std::size_t kReadSize = 1024;

double g_bestCharsPerSecond = 0.0;

std::string Mark(const char* tag, int second) {
    char line[96];
    std::snprintf(line, sizeof line, "$MARKTIME,%s,2026,3,1,12,34,%d,500000*00\r\n", tag, second % 60);
    return line;
}

std::string SurveyStream() {
    std::string s;
    for (int i = 0; i < 200; ++i) {
        s += "$GPZDA,123456.789,01,03,2026,00,00*57\r\n" + Mark("COM1", i);
        s += "$GPGGA,123456.50,4807.038,N,01131.000,E,4,12,0.9,545.4,M,46.9,M,,*6C\r\n" + Mark("COM2", i);
        s += "$HEHDT,123.4,T*2B\r\n" + Mark("COM3", i);
        s += ":1AFFF0 -0012F-0123  0456\r\n" + Mark("COM4", i);
        s += "$PASHR,123456.789,180.50,T,1.25,-2.50,0.10,0.01,0.02,0.03,1,1*00\r\n" + Mark("COM5", i);
        s += "$ 1500.12 15.3\r\n" + Mark("COM6", i);
        s += "$GPPPS,1*00\r\n" + Mark("PPSI", i);
    }
    return s;
}

void Configure() {
    g_portPara.Update([](PortPara& p) {
        p.ppsSrc = 0;
        p.SyncTime = {1, 0};
        p.Gnss = {2, 0};
        p.Gyro = {3, 0};
        p.Att = {4, 0};
        p.Rtk = {};
        p.Svs = {6, 0};
    });
    g_workParams.Update([](WorkParams& w) { w.AuxOri = 1; });
}

// The processed-data recorder, recording into a fresh temporary folder while
// it lives; the number of records it wrote.
class RecordingFolder {
public:
    RecordingFolder() {
        char tmpl[] = "/tmp/tamsen_bench_aux_XXXXXX";
        if (::mkdtemp(tmpl)) m_dir = tmpl;
        m_ok = !m_dir.empty() && g_procRecorder.Start(m_dir.string(), kProcRecorderRingBytes, ".vrk") &&
               g_procRecorder.BeginRecording(RecorderHeaderInfo{}) == kOpenOk;
        m_before = g_procRecorder.RecordsWritten();
    }
    ~RecordingFolder() {
        g_procRecorder.Stop();
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
    }
    bool Ok() const { return m_ok; }
    // Ends recording (every accepted record is written) and counts.
    uint64_t Written() {
        g_procRecorder.EndRecording();
        return g_procRecorder.RecordsWritten() - m_before;
    }

private:
    std::filesystem::path m_dir;
    bool m_ok = false;
    uint64_t m_before = 0;
};

void BM_DispatchSurveyStream(benchmark::State& state) {
    Configure();
    RecordingFolder recording;
    if (!recording.Ok()) {
        state.SkipWithError("the recorder could not record into a temporary folder");
        return;
    }
    const std::string stream = SurveyStream();
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += kReadSize) {
            std::lock_guard<std::mutex> lock(g_auxPendingLock);
            g_auxPendingText.append(std::string_view(stream).substr(at, kReadSize));
            DispatchAuxLine(g_auxPendingText);
        }
        TakeAuxInfoQueue();
    }
    // Every chunk gives its text record; all but the pulse and the PASHR line
    // (an input no sensor is configured for) one sensor record as well.
    if (recording.Written() != static_cast<uint64_t>(state.iterations()) * 200 * 12) {
        state.SkipWithError("not every chunk was dispatched");
        return;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["chunks/s"] = benchmark::Counter(static_cast<double>(state.iterations() * 7 * 200),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DispatchSurveyStream)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);

class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
            const double cpuSeconds = r.GetAdjustedCPUTime() / 1e3;  // milliseconds per iteration
            const double chars = static_cast<double>(SurveyStream().size());
            g_bestCharsPerSecond = std::max(g_bestCharsPerSecond, chars / cpuSeconds);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double share = g_bestCharsPerSecond > 0.0 ? kLineCharsPerSecond / g_bestCharsPerSecond : 1.0;
    std::printf("dispatch: %.0f characters per CPU second; a 115200-baud line takes %.4f %% of a core (target < 1 %%)\n",
                g_bestCharsPerSecond, 100.0 * share);
    return g_bestCharsPerSecond > 0.0 && g_bestCharsPerSecond >= kTargetCharsPerCpuSecond ? 0 : 1;
}
