// The recorder's throughput against a raw sequential write of the same disk.
//
// Both write 256 MiB into a temporary folder and end with the data on the
// disk (flush, fsync, close). The raw write hands the C library 4 MiB blocks;
// the recorder gets framed records of a survey's mix of sizes (a 512 KiB
// multibeam container, a 64 KiB and a 4 KiB record and a 200-byte sensor
// record, in turn) pushed from one thread, which tries again when the ring is
// full, and is timed from the first push until EndRecording has closed the
// file. The two run in turn, several times; the program prints both rates and
// their ratio (recorder over raw, best runs) and exits 1 below the target of
// 0.8. TAMSEN_BENCH_DIR chooses the folder (default: the temporary folder).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/recorders/Recorder.h"
#include "core/recorders/tests/RecordFileTestSupport.h"
#include "shared/RecordType.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kTotalBytes = 256ull << 20;
constexpr std::size_t kRawBlockBytes = 4u << 20;
constexpr double kTarget = 0.8;

fs::path BenchFolder() {
    const char* chosen = std::getenv("TAMSEN_BENCH_DIR");
    const fs::path base = chosen && *chosen ? fs::path(chosen) : fs::temp_directory_path();
    std::string pattern = (base / "tamsen_bench_rec_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

void BM_RawSequentialWrite(benchmark::State& state) {
    const fs::path dir = BenchFolder();
    const std::vector<char> block(kRawBlockBytes, 0x5A);
    for (auto _ : state) {
        const fs::path file = dir / "raw.bin";
        const auto start = Clock::now();
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) {
            state.SkipWithError("cannot open the raw file");
            break;
        }
        for (uint64_t done = 0; done < kTotalBytes; done += block.size()) std::fwrite(block.data(), 1, block.size(), f);
        std::fflush(f);
        ::fsync(::fileno(f));
        std::fclose(f);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        fs::remove(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
    fs::remove_all(dir);
}

void BM_RecorderWrite(benchmark::State& state) {
    const fs::path dir = BenchFolder();
    std::vector<record_test::Bytes> records;
    for (uint32_t payload : {512u << 10, 64u << 10, 4u << 10, 200u})
        records.push_back(record_test::MakeRecord(REC_MULTIBEAM, payload, payload));
    CRecorder recorder;
    uint64_t retries = 0;
    for (auto _ : state) {
        if (!recorder.Start(dir.string(), kProcRecorderRingBytes, ".vrk") ||
            recorder.BeginRecording(RecorderHeaderInfo{}) != kOpenOk) {
            state.SkipWithError("the recorder cannot record into the folder");
            break;
        }
        const auto start = Clock::now();
        uint64_t done = 0;
        for (std::size_t i = 0; done < kTotalBytes; ++i) {
            const record_test::Bytes& r = records[i % records.size()];
            while (recorder.Push(r.data(), static_cast<uint32_t>(r.size())) == kPushRingFull) {
                ++retries;
                std::this_thread::yield();
            }
            done += r.size();
        }
        recorder.EndRecording();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        const std::string file = recorder.GetFilePath();
        recorder.Stop();
        fs::remove(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
    state.counters["ring_full_retries"] = static_cast<double>(retries);
    fs::remove_all(dir);
}

// Raw first, then the recorder, five times: each pair sees the disk in much
// the same state.
BENCHMARK(BM_RawSequentialWrite)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecorderWrite)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's best time.
class BestTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0 || r.error_occurred) continue;
            const double seconds = r.GetAdjustedRealTime() / 1e3;
            const std::string name = r.run_name.function_name;
            auto it = m_best.find(name);
            if (it == m_best.end() || seconds < it->second) m_best[name] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Best(const std::string& name) const {
        const auto it = m_best.find(name);
        return it == m_best.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> m_best;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double raw = reporter.Best("BM_RawSequentialWrite");
    const double rec = reporter.Best("BM_RecorderWrite");
    if (raw <= 0.0 || rec <= 0.0) {
        std::printf("recorder: no result\n");
        return 1;
    }
    const double mib = static_cast<double>(kTotalBytes) / (1 << 20);
    const double ratio = raw / rec;
    std::printf("recorder: %.0f MiB/s, raw sequential write: %.0f MiB/s, ratio %.2f (target >= %.1f)\n", mib / rec,
                mib / raw, ratio, kTarget);
    return ratio >= kTarget ? 0 : 1;
}
