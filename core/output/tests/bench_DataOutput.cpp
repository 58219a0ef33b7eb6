// One ping's network output over loopback TCP: the bathymetry record encoded
// as 7k 7000 + 7027 (argument 5) or as one BTH0 packet (argument 1), and a
// 1 MiB water-column record, all to the output server's client, against
// sending the same bytes raw over a loopback connection of the same kind.
// Reported: pings per second and the time per ping as a ratio to the raw send
// ("vs_raw"; 1.0 would mean the output costs nothing beyond the socket).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/output/DataOutput.h"
#include "core/output/PingPacketEncoders.h"
#include "core/output/SevenKEncoders.h"
#include "core/output/tests/OutputTestRecords.h"
#include "platform/Clock.h"

namespace {

using namespace output_test;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kWaterColumnBytes = 1u << 20;
constexpr int kRawPings = 300;

// Reads a connection until it closes, so the sender never waits for a reader.
class Drain {
public:
    explicit Drain(platform::Socket s) : m_socket(std::move(s)), m_thread([this] { Run(); }) {}
    ~Drain() {
        m_stop = true;
        m_thread.join();
    }
    uint64_t Bytes() const { return m_bytes.load(); }

private:
    void Run() {
        std::vector<uint8_t> buf(1 << 20);
        while (!m_stop) {
            if (!platform::WaitReadable(m_socket, 10)) continue;
            const platform::IoResult r = platform::Recv(m_socket, buf.data(), buf.size());
            if (!r.Ok() || r.bytes == 0) break;
            m_bytes += r.bytes;
        }
    }
    platform::Socket m_socket;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_bytes{0};
    std::thread m_thread;
};

uint16_t FreeLoopbackPort() {
    platform::Socket probe;
    platform::TcpListen(probe, {platform::Ipv4Loopback(), 0});
    platform::Ipv4Endpoint local;
    platform::LocalEndpoint(probe, local);
    return local.port;
}

platform::Socket Connect(uint16_t port) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        platform::Socket s = platform::Socket::Open(platform::Socket::Kind::Tcp);
        if (platform::ConnectWithTimeout(s, {platform::Ipv4Loopback(), port}, 500).Ok()) return s;
        platform::SleepMs(10);
    }
    return {};
}

// The bytes one ping puts on the wire, message by message.
std::vector<Bytes> PingMessages(const Bytes& bathy, const Bytes& waterColumn, int format) {
    std::vector<Bytes> messages;
    Bytes m(65536);
    uint32_t len = 0;
    if (format == 5) {
        Encode7kSonarSettings(bathy.data(), m.data(), 65536, len);
        messages.emplace_back(m.begin(), m.begin() + len);
        Encode7kDetections(bathy.data(), m.data(), 65536, len);
        messages.emplace_back(m.begin(), m.begin() + len);
    } else {
        EncodeBth0(bathy.data(), m.data(), 65536, len);
        messages.emplace_back(m.begin(), m.begin() + len);
    }
    messages.push_back(waterColumn);
    return messages;
}

// Seconds per ping for sending the ping's bytes raw, as a 64 KiB-buffered
// non-blocking loopback connection takes them.
double RawSecondsPerPing(const std::vector<Bytes>& messages) {
    platform::Socket listener;
    platform::TcpListen(listener, {platform::Ipv4Loopback(), 0});
    platform::Ipv4Endpoint local;
    platform::LocalEndpoint(listener, local);
    platform::Socket sender = Connect(local.port);
    platform::SetSocketNonBlocking64K(sender);
    Drain drain(std::move(platform::Accept(listener, 2000).socket));
    const auto start = Clock::now();
    for (int i = 0; i < kRawPings; ++i)
        for (const Bytes& m : messages) platform::SendAll(sender, m.data(), m.size(), 10000);
    return std::chrono::duration<double>(Clock::now() - start).count() / kRawPings;
}

void BM_OutputPing(benchmark::State& state) {
    const int format = static_cast<int>(state.range(0));
    const Bytes bathy = BathymetryRecord(SwathBeams(512));
    const Bytes waterColumn = FramedRecord(kWaterColumnBytes, REC_WATER_COLUMN);
    const std::vector<Bytes> messages = PingMessages(bathy, waterColumn, format);
    std::size_t pingBytes = 0;
    for (const Bytes& m : messages) pingBytes += m.size();
    const double rawPerPing = RawSecondsPerPing(messages);

    CDataOutput out;
    const uint16_t port = FreeLoopbackPort();
    OutputConfig config;
    config.DataOutSwitch = 1;
    config.CfgType = 1;
    for (OutputChannel* ch : {&config.Bathymeter, &config.WaterColumn}) {
        ch->bOn = 1;
        ch->uIp = platform::Ipv4Loopback();
        ch->uPort = port;
        ch->eNetProtocol = 1;
    }
    config.Bathymeter.eOutputProtocol = format;
    out.ApplyConfig(config);
    Drain drain(Connect(port));
    while (!out.ClientConnected()) platform::SleepMs(1);

    const auto start = Clock::now();
    int64_t pings = 0;
    for (auto _ : state) {
        out.SendBathymetry(bathy.data());
        out.SendWaterColumn(waterColumn.data());
        // A ping is done once the client has taken all of it.
        while (out.ClientQueuedBytes() > 0) std::this_thread::yield();
        ++pings;
    }
    const double perPing = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(pings);
    state.SetBytesProcessed(pings * static_cast<int64_t>(pingBytes));
    state.counters["pings_per_s"] = benchmark::Counter(static_cast<double>(pings), benchmark::Counter::kIsRate);
    state.counters["vs_raw"] = perPing / rawPerPing;
    state.counters["dropped"] = static_cast<double>(out.Counters().clientMessagesDropped);
}
BENCHMARK(BM_OutputPing)->Arg(5)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
