// Receive + frame + ping processing over loopback TCP: 2 MiB pings sent as
// fast as the socket takes them on a simulated sonar data connection; the
// simulated receive thread frames them into g_sonarRing and the
// ping-processing thread turns them into AlgoBlocks and ImageBlocks, which a
// reader takes off the rings. Targets, with no ping lost anywhere on the way:
// 10 times a saturated gigabit link (1.25 GB/s), paced and unpaced, while a
// competing process keeps every core busy (as survey software beside the
// program does on a ship's PC), and 20 times on a quiet machine.
//
// The competing process is this program started again with --spin: one busy
// thread per core at normal priority, killed when the case ends.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/link/DeviceLinks.h"
#include "core/runtime/DeviceState.h"
#include "core/sonar/PingProc.h"
#include "core/sonar/SonarRecv.h"
#include "core/sonar/tests/SonarTestPings.h"
#include "platform/Socket.h"

namespace {

using namespace sonar_test;

constexpr int kPingsPerRun = 500;  // 1 GiB per run

// A 2 MiB ping: 1.5 MiB water column, 64 KiB side scan, the rest detection data.
Bytes TwoMegabytePing(uint32_t number) {
    const std::size_t middleBlocks = (2u << 20) / kBlock - 2;
    const std::size_t payload = middleBlocks * kPayload;
    PingParts parts;
    parts.pingNumber = number;
    parts.wcBytes = 264;
    parts.wc = Pattern((1536u * 1024 / 264) * 264, number);
    parts.sss = Pattern(65536, number + 1);
    std::size_t rest = payload - parts.wc.size() - parts.sss.size();
    // Whole blocks per stream, so the ping is exactly 2 MiB.
    rest -= (kPayload - parts.wc.size() % kPayload) % kPayload;
    rest -= (kPayload - parts.sss.size() % kPayload) % kPayload;
    parts.det = Pattern(rest, number + 2);
    return BuildPing(parts);
}

// The competing load: a child process with one busy thread per core.
class CompetingLoad {
public:
    explicit CompetingLoad(bool on) {
        if (!on) return;
        char self[] = "/proc/self/exe";
        char spin[] = "--spin";
        char* argv[] = {self, spin, nullptr};
        if (posix_spawn(&m_pid, self, nullptr, nullptr, argv, environ) != 0) m_pid = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let it occupy the cores
    }
    ~CompetingLoad() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    bool Failed() const { return m_pid < 0; }

private:
    pid_t m_pid = 0;
};

// The body of the competing process; it ends with its parent.
[[noreturn]] void Spin() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) _exit(0);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < cores; ++i)
        threads.emplace_back([] {
            for (volatile uint64_t n = 0;; n = n + 1) {
            }
        });
    for (volatile uint64_t n = 0;; n = n + 1) {
    }
}

uint64_t Lost() {
    return g_sonarRecvCounters.pingsRingFull.load() + g_pingProcCounters.backlogDropped.load() +
           g_pingProcCounters.rejected.load() + g_pingProcCounters.algoLost.load() +
           g_pingProcCounters.imageLost.load();
}

// Arguments: the sender's pace in MB/s (0: as fast as the socket takes it),
// and 1 to run beside a competing process that keeps every core busy.
void BM_SonarLoopbackPipeline(benchmark::State& state) {
    const double paceBytesPerSec = static_cast<double>(state.range(0)) * 1e6;
    g_sonarRing.InitRing(kSonarRingSize);
    g_algoRing.InitRing(kAlgoRingSize);
    g_imageRing.InitRing(kImageRingSize);
    std::vector<Bytes> pings;
    for (uint32_t i = 0; i < 8; ++i) pings.push_back(TwoMegabytePing(i + 1));
    const std::size_t pingBytes = pings[0].size();

    LoopbackPair pair = ConnectLoopback();
    if (!pair.Ok()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    platform::SetNonBlocking(pair.server);
    platform::RequestRecvBuffer(pair.server, 104857600);  // as the simulation server asks for it
    platform::SetSendBufferSize(pair.client, 16 << 20);
    g_sockSimConn_SONAR.LinkUp().store(true);
    g_sockSimConn_SONAR.Install(std::move(pair.server));
    StartSimSonarRecv();
    StartPingProc();

    std::atomic<uint64_t> algoSeen{0}, imageSeen{0};
    std::atomic<int64_t> lastSeenNs{0};
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            uint8_t* p;
            uint32_t n;
            bool any = false;
            while (g_algoRing.PeekFront(p, n)) {
                g_algoRing.PopFront();
                ++algoSeen;
                any = true;
            }
            while (g_imageRing.PeekFront(p, n)) {
                g_imageRing.PopFront();
                ++imageSeen;
                any = true;
            }
            if (any) lastSeenNs.store(std::chrono::steady_clock::now().time_since_epoch().count());
            else std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });

    // Warm-up: one pass of moderate pace through every ring, so the timed runs
    // see the steady state rather than the first touch of fresh memory.
    const auto w0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_until(w0 + std::chrono::duration<double>(i * pingBytes / 400e6));
        platform::SendAll(pair.client, pings[i % 8].data(), pingBytes, 60000);
    }
    while (algoSeen.load() + Lost() < 100) std::this_thread::sleep_for(std::chrono::microseconds(100));
    algoSeen.store(0);
    imageSeen.store(0);

    const CompetingLoad load(state.range(1) != 0);
    if (load.Failed()) {
        state.SkipWithError("no competing process");
        return;
    }
    const uint64_t ringFullBefore = g_sonarRecvCounters.pingsRingFull.load();
    const uint64_t algoLostBefore = g_pingProcCounters.algoLost.load();
    const uint64_t lostBefore = Lost();
    uint64_t sent = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const uint64_t target = sent + kPingsPerRun;
        for (int i = 0; i < kPingsPerRun; ++i) {
            if (paceBytesPerSec > 0)
                std::this_thread::sleep_until(t0 + std::chrono::duration<double>(i * pingBytes / paceBytesPerSec));
            platform::SendAll(pair.client, pings[i % 8].data(), pingBytes, 60000);
        }
        sent = target;
        while (algoSeen.load() + (Lost() - lostBefore) < target) std::this_thread::sleep_for(std::chrono::microseconds(100));
        const auto last = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastSeenNs.load()));
        seconds += std::chrono::duration<double>(last - t0).count();
        state.SetIterationTime(std::chrono::duration<double>(last - t0).count());
    }
    stop.store(true);
    reader.join();
    StopSimSonarRecv();
    StopPingProc();

    const double bytes = static_cast<double>(algoSeen.load()) * static_cast<double>(pingBytes);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["pings_per_s"] = static_cast<double>(algoSeen.load()) / seconds;
    state.counters["MB_per_s"] = bytes / 1e6 / seconds;
    state.counters["x_gigabit"] = bytes / 125e6 / seconds;
    state.counters["pings_lost"] = static_cast<double>(Lost() - lostBefore);
    state.counters["sonar_ring_full"] = static_cast<double>(g_sonarRecvCounters.pingsRingFull.load() - ringFullBefore);
    state.counters["algo_ring_full"] = static_cast<double>(g_pingProcCounters.algoLost.load() - algoLostBefore);
    state.counters["image_blocks"] = static_cast<double>(imageSeen.load());
}
// 10 and 20 times a saturated gigabit link and as fast as the socket goes on a
// quiet machine; 10 times and as fast as it goes beside the competing load.
BENCHMARK(BM_SonarLoopbackPipeline)
    ->ArgNames({"MBps", "busy"})
    ->Args({1250, 0})
    ->Args({2500, 0})
    ->Args({0, 0})
    ->Args({1250, 1})
    ->Args({0, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--spin") == 0) Spin();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
