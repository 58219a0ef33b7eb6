// The sonar data stream and its framing into pings.
//
// The sonar sends every ping on its data connection as a run of 512-byte
// blocks (little-endian):
//
//   offset  width  field
//   0       2      sync "QJ"
//   2       2      kind: "XK" first block, "ND" last block, else a middle
//                  block's stream kind (u16: 1 water column, 2 side scan,
//                  3 bottom detection; other kinds carry nothing we use)
//   8       4      first block: 512 (an "XK" block without it is no first block)
//   8       2      middle block: payload length (values above 502 count as 502)
//   10      502    middle block: payload
//   508     4      last block: end mark 0x55AAAA55 (an "ND" block without it
//                  is no last block)
//
// A block with the sync that is neither a valid first nor a valid last block
// counts as a middle block. A ping is one first block, any number of middle
// blocks and one last block, contiguous: a multiple of 512 bytes, at least
// 1024.
//
// CSonarFramer turns the bytes of a connection, read by read, into complete
// pings. It knows nothing of sockets: the receive thread reads into
// ReadSpace() and calls FrameRead; tests and tools may Feed bytes instead.
// Both buffers are fixed (66,560 bytes for reads, 20 MiB for the ping being
// assembled) and nothing is allocated per ping.
//
// SplitPingStreams checks a complete ping and collects the payloads of its
// middle blocks into the three streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/LargeBuffer.h"

// ---- block layout ----
inline constexpr uint32_t kSonarBlockSize = 512;
inline constexpr uint32_t kSonarMinPingSize = 2 * kSonarBlockSize;
inline constexpr uint32_t kSonarKindOffset = 2;
inline constexpr uint32_t kSonarFirstBlockWordOffset = 8;
inline constexpr uint32_t kSonarPayloadLengthOffset = 8;
inline constexpr uint32_t kSonarPayloadOffset = 10;
inline constexpr uint32_t kSonarPayloadMax = 502;
inline constexpr uint32_t kSonarEndMarkOffset = 508;
inline constexpr uint32_t kSonarEndMark = 0x55AAAA55;

// Middle-block stream kinds.
enum SonarStreamKind : uint16_t {
    SONAR_STREAM_WATER_COLUMN = 1,
    SONAR_STREAM_SIDE_SCAN = 2,
    SONAR_STREAM_DETECTION = 3,
};

// ---- receive buffers ----
inline constexpr uint32_t kSonarReadMax = 65536;           // bytes per read
inline constexpr uint32_t kSonarRecvBufSize = 66560;       // kept bytes (<= 511) + one read
inline constexpr uint32_t kSonarAssemblyBufSize = 20971520;  // 20 MiB
// A ping that has grown to this length (20 MiB less 64 KiB) is dropped, so
// the next read can never overflow the assembly buffer.
inline constexpr uint32_t kSonarPingDropLength = 20905984;

static_assert(kSonarRecvBufSize >= kSonarReadMax + kSonarBlockSize - 1);
static_assert(kSonarPingDropLength % kSonarBlockSize == 0);
static_assert(kSonarPingDropLength - kSonarBlockSize + kSonarReadMax <= kSonarAssemblyBufSize);

// ---- block tests (p points at 512 bytes) ----
bool HasSonarSync(const uint8_t* block);
bool IsSonarFirstBlock(const uint8_t* block);
bool IsSonarLastBlock(const uint8_t* block);

// What the framer dropped, for diagnostics and tests.
struct SonarFramerStats {
    uint64_t pings = 0;         // complete pings handed to the sink
    uint64_t syncLost = 0;      // partial pings dropped at a block without the sync
    uint64_t interrupted = 0;   // partial pings dropped at a new first block
    uint64_t oversized = 0;     // pings dropped for growing too long
    uint64_t bytesSkipped = 0;  // bytes dropped while looking for a first block
};

class CSonarFramer {
public:
    // Receives each complete ping; the bytes are valid during the call only.
    using PingSink = std::function<void(const uint8_t* ping, uint32_t size)>;

    // The outcome of one read round.
    struct RoundResult {
        bool error = false;   // a block lacked the sync or the ping grew too long
        bool inPing = false;  // the round ended inside a ping
    };

    // Allocates the buffers; see Ready().
    explicit CSonarFramer(PingSink sink);
    CSonarFramer(const CSonarFramer&) = delete;
    CSonarFramer& operator=(const CSonarFramer&) = delete;

    // Where the next read goes: room for kSonarReadMax bytes behind the bytes
    // kept from earlier rounds.
    uint8_t* ReadSpace() { return m_recv.get() + m_fill; }

    // One round: frames the n bytes (at most kSonarReadMax) just read into
    // ReadSpace(). Complete pings go to the sink in stream order.
    RoundResult FrameRead(uint32_t n);

    // Copies `data` in and frames it in rounds of at most kSonarReadMax bytes.
    // Returns whether any round set the error flag.
    bool Feed(const uint8_t* data, std::size_t len);

    // Forgets the bytes kept from earlier rounds; the ping being assembled stays.
    void DropKeptBytes() { m_fill = 0; }
    // Forgets everything (after a connection loss).
    void Reset();

    // False when the buffers could not be had; nothing else may be called then.
    bool Ready() const { return m_recv && m_asm.Data(); }
    bool InPing() const { return m_inPing; }
    uint32_t KeptBytes() const { return m_fill; }
    uint32_t AssembledLength() const { return m_asmLen; }
    const SonarFramerStats& Stats() const { return m_stats; }

private:
    // Frames from m_recv[pos] while at least one block is held; returns the
    // position of the first byte not consumed.
    uint32_t FramePass(uint32_t pos, uint32_t fill, bool& error);
    void Append(const uint8_t* blocks, uint32_t bytes);
    void DropPing() {
        m_asmLen = 0;
        m_inPing = false;
    }

    PingSink m_sink;
    std::unique_ptr<uint8_t[]> m_recv;  // kSonarRecvBufSize
    platform::LargeBuffer m_asm;        // kSonarAssemblyBufSize
    uint32_t m_fill = 0;
    uint32_t m_asmLen = 0;
    bool m_inPing = false;
    SonarFramerStats m_stats;
};

// ---- ping streams ----
inline constexpr uint32_t kWaterColumnStreamMax = 20971520;
inline constexpr uint32_t kSideScanStreamMax = 2097152;
inline constexpr uint32_t kDetectionStreamMax = 10485760;

// The side-scan fields of the first block that SplitPingStreams checks, like
// the water-column ones of shared/SonarFirstBlock.h (offsets in the ping).
inline constexpr uint32_t kFbSssSampleBytes = 310;  // u16
inline constexpr uint32_t kFbSssSampleCount = 312;  // u32
inline constexpr uint32_t kFbSssPresent = 316;      // u32, non-zero with side-scan data

// SplitPingStreams results.
enum PingSplitResult : int {
    SPLIT_OK = 0,
    SPLIT_NO_SYNC = 1,
    SPLIT_WC_TOO_LONG = 2,
    SPLIT_SSS_TOO_LONG = 3,
    SPLIT_DET_TOO_LONG = 4,
    SPLIT_WC_LENGTH = 12,
    SPLIT_SSS_LENGTH = 14,
    SPLIT_WC_NOT_FLAGGED = 22,
    SPLIT_SSS_NOT_FLAGGED = 24,
};

// The lengths of the three streams of one ping.
struct PingStreamLengths {
    uint32_t wc = 0;
    uint32_t sss = 0;
    uint32_t det = 0;
};

// Where the streams of one ping go; a null target skips its stream.
struct PingStreamTargets {
    uint8_t* wc = nullptr;
    uint8_t* sss = nullptr;
    uint8_t* det = nullptr;
};

// The three streams of one ping in fixed buffers of their capacities,
// allocated once.
struct PingStreams {
    PingStreams();
    // False when the buffers could not be had.
    bool Ready() const { return m_store.Data() != nullptr; }
    uint8_t* waterColumn = nullptr;  // kWaterColumnStreamMax
    uint8_t* sideScan = nullptr;     // kSideScanStreamMax
    uint8_t* detection = nullptr;    // kDetectionStreamMax
    uint32_t wcLen = 0;
    uint32_t sssLen = 0;
    uint32_t detLen = 0;

private:
    platform::LargeBuffer m_store;
};

// Checks a complete ping without copying anything: walks the middle blocks
// (blocks 1 .. size/512 - 2), adds up the payload of each stream and checks the
// lengths against their capacities and the first block. Returns a
// PingSplitResult; `out` holds the lengths of an accepted ping (0, 0, 0
// otherwise). A caller sizes the blocks the streams go to with them and then
// copies each stream once, straight into place, with GatherPingStreams.
int MeasurePingStreams(const uint8_t* ping, uint32_t size, PingStreamLengths& out);

// Copies the payloads of the middle blocks of a ping that MeasurePingStreams
// accepted to the targets, each stream in block order; each target holds the
// stream's measured length.
void GatherPingStreams(const uint8_t* ping, uint32_t size, const PingStreamTargets& to);

// MeasurePingStreams, then GatherPingStreams into `out`. Returns a
// PingSplitResult; the streams are empty when it is not SPLIT_OK.
int SplitPingStreams(const uint8_t* ping, uint32_t size, PingStreams& out);
