// Indexing a recording against reading the same file sequentially.
//
// A 1 GiB processed-data recording is written once into a temporary folder:
// the file header, then groups of a position, an attitude and a heading
// record followed by a processed ping of 24 KiB, 90 KiB or 300 KiB in turn.
// The sequential read takes the file in 64 KiB blocks with the C library and
// touches nothing; the index is the load dialog's scan with a progress
// callback. Both read the file from the page cache once it is warm. They run
// in turn, several times; the program prints both rates and their ratio
// (index over read, best runs), removes the file and exits 1 below the
// target of 0.7. TAMSEN_BENCH_DIR chooses the folder (default: the temporary
// folder).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ui/replay/engine/RecordFileScan.h"
#include "ui/replay/engine/tests/ReplayTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace replay_test;

constexpr uint64_t kTotalBytes = 1ull << 30;
constexpr double kTarget = 0.7;

fs::path g_dir;
fs::path g_file;
uint64_t g_fileBytes = 0;
std::size_t g_groups = 0;

fs::path BenchFolder() {
    const char* chosen = std::getenv("TAMSEN_BENCH_DIR");
    const fs::path base = chosen && *chosen ? fs::path(chosen) : fs::temp_directory_path();
    std::string pattern = (base / "tamsen_bench_scan_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

bool WriteRecording() {
    g_dir = BenchFolder();
    if (g_dir.empty()) return false;
    g_file = g_dir / "survey.vrk";
    std::FILE* f = std::fopen(g_file.c_str(), "wb");
    if (!f) return false;
    const Bytes header = FileHeader("0105", "KX310A");
    std::fwrite(header.data(), 1, header.size(), f);
    Bytes group;
    for (uint32_t ping : {24u << 10, 90u << 10, 300u << 10}) {
        Append(group, Record(REC_GNSS, 72));
        Append(group, Record(REC_ATT, 56));
        Append(group, Record(REC_GYRO, 44));
        Append(group, Record(REC_MULTIBEAM, ping));
    }
    uint64_t written = header.size();
    while (written < kTotalBytes) {
        written += std::fwrite(group.data(), 1, group.size(), f);
        g_groups += 3;
    }
    const bool ok = std::fclose(f) == 0;
    g_fileBytes = written;
    return ok;
}

void BM_SequentialRead(benchmark::State& state) {
    std::vector<char> block(kScanBlockBytes);
    for (auto _ : state) {
        const auto start = Clock::now();
        std::FILE* f = std::fopen(g_file.c_str(), "rb");
        if (!f) {
            state.SkipWithError("cannot open the recording");
            break;
        }
        uint64_t done = 0;
        std::size_t got = 0;
        while ((got = std::fread(block.data(), 1, block.size(), f)) > 0) done += got;
        std::fclose(f);
        benchmark::DoNotOptimize(done);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (done != g_fileBytes) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_fileBytes));
}

void BM_IndexRecording(benchmark::State& state) {
    std::atomic<uint64_t> shown{0};
    for (auto _ : state) {
        std::atomic<bool> cancel{false};
        const auto start = Clock::now();
        const ScanResult result =
            ScanRecordFile(g_file.string(), cancel, [&shown](uint64_t position, uint64_t) { shown = position; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (result.error != ScanError::None || result.entries.size() != g_groups)
            state.SkipWithError("the recording was not indexed whole");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_fileBytes));
}

// Read first, then the index, five times: each pair sees the machine in much
// the same state.
BENCHMARK(BM_SequentialRead)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexRecording)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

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
    if (!WriteRecording()) {
        std::printf("index: cannot write the recording\n");
        if (!g_dir.empty()) fs::remove_all(g_dir);
        return 1;
    }
    BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    fs::remove_all(g_dir);
    const double read = reporter.Best("BM_SequentialRead");
    const double index = reporter.Best("BM_IndexRecording");
    if (read <= 0.0 || index <= 0.0) {
        std::printf("index: no result\n");
        return 1;
    }
    const double mib = static_cast<double>(g_fileBytes) / (1 << 20);
    const double ratio = read / index;
    std::printf("index: %.0f MiB/s, sequential read: %.0f MiB/s, ratio %.2f (target >= %.1f)\n", mib / index,
                mib / read, ratio, kTarget);
    return ratio >= kTarget ? 0 : 1;
}
