/*
 * Turns the sonar's byte stream into whole pings and splits a ping's middle blocks into streams.
 * CSonarFramer keeps unconsumed bytes in m_recv, fewer than one block between reads. Outside a
 * ping it searches for a first block; inside one it appends whole 512-byte blocks to m_asm until a
 * last block, then hands the assembled ping to the sink. A missing sync, a new first block or a
 * ping reaching kSonarPingDropLength drops the partial ping and counts it. MeasurePingStreams sums
 * the payloads per stream kind and checks them against first-block fields, GatherPingStreams then
 * copies them, and SplitPingStreams does both into PingStreams' own store.
 */
#include "core/sonar/SonarFramer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "platform/ByteOrder.h"
#include "shared/SonarFirstBlock.h"

namespace {

bool KindIs(const uint8_t* block, char a, char b) {
    return block[kSonarKindOffset] == static_cast<uint8_t>(a) && block[kSonarKindOffset + 1] == static_cast<uint8_t>(b);
}

// Offset of the first valid first block that starts in [0, avail - 512], or
// avail when there is none. Candidates are found by their sync byte.
std::size_t FindFirstBlock(const uint8_t* data, std::size_t avail) {
    // avail is at least 512, because FrameRead only calls a pass while a whole block remains.
    const std::size_t last = avail - kSonarBlockSize;  // avail >= 512
    std::size_t i = 0;
    while (i <= last) {
        // A 'Q' after last could not start a whole block, so the search stops there.
        const void* q = std::memchr(data + i, 'Q', last - i + 1);
        if (!q) break;
        i = static_cast<std::size_t>(static_cast<const uint8_t*>(q) - data);
        if (IsSonarFirstBlock(data + i)) return i;
        // A candidate that fails advances by only one byte, so overlapping candidates are still
        // tried.
        ++i;
    }
    return avail;
}

}  // namespace

bool HasSonarSync(const uint8_t* block) { return block[0] == 'Q' && block[1] == 'J'; }

bool IsSonarFirstBlock(const uint8_t* block) {
    // A first block needs the sync, the kind 'X','K' and a 512 in the word at
    // kSonarFirstBlockWordOffset.
    return HasSonarSync(block) && KindIs(block, 'X', 'K') &&
           platform::ReadU32LE(block + kSonarFirstBlockWordOffset) == kSonarBlockSize;
}

bool IsSonarLastBlock(const uint8_t* block) {
    return HasSonarSync(block) && KindIs(block, 'N', 'D') &&
           platform::ReadU32LE(block + kSonarEndMarkOffset) == kSonarEndMark;
}

CSonarFramer::CSonarFramer(PingSink sink)
    : m_sink(std::move(sink)), m_recv(new (std::nothrow) uint8_t[kSonarRecvBufSize]) {
    // The receive buffer holds kept bytes plus one read; the assembly buffer holds one ping.
    m_asm.Allocate(kSonarAssemblyBufSize);
}

void CSonarFramer::Reset() {
    // Discards the kept bytes and any partial ping.
    m_fill = 0;
    DropPing();
}

void CSonarFramer::Append(const uint8_t* blocks, uint32_t bytes) {
    assert(static_cast<uint64_t>(m_asmLen) + bytes <= kSonarAssemblyBufSize);
    std::memcpy(m_asm.Data() + m_asmLen, blocks, bytes);
    m_asmLen += bytes;
}

CSonarFramer::RoundResult CSonarFramer::FrameRead(uint32_t n) {
    // Kept bytes never exceed one block less a byte, so a read always fits.
    assert(m_fill < kSonarBlockSize);
    assert(n <= kSonarReadMax);
    // The clamp keeps release builds within the buffer when the assert is compiled out.
    n = std::min(n, kSonarReadMax);

    RoundResult result;
    const uint32_t fill = m_fill + n;
    uint32_t pos = 0;
    // Every pass consumes bytes or leaves the ping (an interrupting first
    // block is then taken up by the next pass), so the loop ends.
    while (fill - pos >= kSonarBlockSize) pos = FramePass(pos, fill, result.error);
    const uint32_t kept = fill - pos;
    // The kept tail moves to the start of the buffer so the next read lands behind it.
    if (kept > 0 && pos > 0) std::memmove(m_recv.get(), m_recv.get() + pos, kept);
    m_fill = kept;

    // Checked once after all passes, so a ping is dropped when it reaches the limit at the end of
    // a read.
    if (m_inPing && m_asmLen >= kSonarPingDropLength) {
        DropPing();
        ++m_stats.oversized;
        result.error = true;
    }
    result.inPing = m_inPing;
    return result;
}

uint32_t CSonarFramer::FramePass(uint32_t pos, uint32_t fill, bool& error) {
    const uint8_t* base = m_recv.get() + pos;
    const uint32_t avail = fill - pos;

    if (!m_inPing) {
        const std::size_t i = FindFirstBlock(base, avail);
        if (i == avail) {
            // Keep the bytes that may still begin a first block.
            const uint32_t keep = kSonarBlockSize - 1;
            m_stats.bytesSkipped += avail - keep;
            return fill - keep;
        }
        // Assembly restarts with this first block; any earlier content of m_asm is overwritten.
        std::memcpy(m_asm.Data(), base + i, kSonarBlockSize);
        m_asmLen = kSonarBlockSize;
        m_inPing = true;
        m_stats.bytesSkipped += i;
        return pos + static_cast<uint32_t>(i) + kSonarBlockSize;
    }

    // Only whole blocks are taken; a partial block stays in m_recv for the next read.
    const uint32_t blocks = avail / kSonarBlockSize;
    for (uint32_t j = 0; j < blocks; ++j) {
        const uint8_t* block = base + static_cast<std::size_t>(j) * kSonarBlockSize;
        if (!HasSonarSync(block)) {
            DropPing();
            ++m_stats.syncLost;
            error = true;
            // The block without a sync is consumed along with the dropped ping.
            return pos + (j + 1) * kSonarBlockSize;
        }
        if (IsSonarLastBlock(block)) {
            // The last block goes in with the blocks before it from this pass, in a single copy.
            Append(base, (j + 1) * kSonarBlockSize);
            ++m_stats.pings;
            // m_asm is reused for the next ping, so the sink must finish with the data during the
            // call.
            if (m_sink) m_sink(m_asm.Data(), m_asmLen);
            DropPing();
            return pos + (j + 1) * kSonarBlockSize;
        }
        if (IsSonarFirstBlock(block)) {
            // The next pass starts the new ping at this block.
            DropPing();
            ++m_stats.interrupted;
            // Returning at j, not j + 1, makes the next pass find this block as a first block.
            return pos + j * kSonarBlockSize;
        }
    }
    Append(base, blocks * kSonarBlockSize);
    return pos + blocks * kSonarBlockSize;
}

bool CSonarFramer::Feed(const uint8_t* data, std::size_t len) {
    bool error = false;
    while (len > 0) {
        // Input is fed in reads of at most kSonarReadMax bytes, and an error from any read is
        // kept.
        const uint32_t n = static_cast<uint32_t>(std::min<std::size_t>(len, kSonarReadMax));
        std::memcpy(ReadSpace(), data, n);
        error = FrameRead(n).error || error;
        data += n;
        len -= n;
    }
    return error;
}

PingStreams::PingStreams() {
    // One allocation holds the three streams back to back, each at its maximum size.
    if (!m_store.Allocate(std::size_t{kWaterColumnStreamMax} + kSideScanStreamMax + kDetectionStreamMax)) return;
    waterColumn = m_store.Data();
    sideScan = waterColumn + kWaterColumnStreamMax;
    detection = sideScan + kSideScanStreamMax;
}

namespace {

// The length and flag checks of one stream; 0 when it passes.
int CheckStream(const uint8_t* ping, uint32_t len, std::size_t bytesOff, std::size_t countOff, std::size_t presentOff,
                int lengthCode, int flagCode) {
    // An empty stream passes without its present flag being checked.
    if (len == 0) return SPLIT_OK;
    if (platform::ReadU32LE(ping + presentOff) == 0) return flagCode;
    // Computed in 64 bits: for example, 500 samples of 2 bytes expect exactly 1000 bytes.
    const uint64_t expected =
        static_cast<uint64_t>(platform::ReadU32LE(ping + countOff)) * platform::ReadU16LE(ping + bytesOff);
    return expected == len ? SPLIT_OK : lengthCode;
}

}  // namespace

int MeasurePingStreams(const uint8_t* ping, uint32_t size, PingStreamLengths& out) {
    out = {};
    // The framer hands out whole pings of at least two blocks.
    assert(size >= kSonarMinPingSize && size % kSonarBlockSize == 0);
    if (size < kSonarMinPingSize) return SPLIT_OK;

    uint64_t wc = 0, sss = 0, det = 0;
    // Block 0 and the last block are skipped; only the blocks between them carry stream payloads.
    const uint32_t lastMiddle = (size - kSonarMinPingSize) / kSonarBlockSize;
    for (uint32_t b = 1; b <= lastMiddle; ++b) {
        const uint8_t* block = ping + static_cast<std::size_t>(b) * kSonarBlockSize;
        if (!HasSonarSync(block)) return SPLIT_NO_SYNC;
        // The length word is capped at kSonarPayloadMax; GatherPingStreams applies the same cap,
        // so its copies match these sums.
        const uint32_t payload = std::min<uint32_t>(platform::ReadU16LE(block + kSonarPayloadLengthOffset), kSonarPayloadMax);
        // A stream may fill its capacity exactly; the first block that would go
        // beyond it gives the fault.
        switch (platform::ReadU16LE(block + kSonarKindOffset)) {
            case SONAR_STREAM_WATER_COLUMN:
                if ((wc += payload) > kWaterColumnStreamMax) return SPLIT_WC_TOO_LONG;
                break;
            case SONAR_STREAM_SIDE_SCAN:
                if ((sss += payload) > kSideScanStreamMax) return SPLIT_SSS_TOO_LONG;
                break;
            case SONAR_STREAM_DETECTION:
                if ((det += payload) > kDetectionStreamMax) return SPLIT_DET_TOO_LONG;
                break;
            default:
                break;
        }
    }

    // Each sum is at most its stream's maximum here, so the narrowing keeps the value.
    const uint32_t wcLen = static_cast<uint32_t>(wc), sssLen = static_cast<uint32_t>(sss);
    int code = CheckStream(ping, wcLen, firstblock::kWcSampleBytes, firstblock::kWcSampleCount,
                           firstblock::kWcPresent, SPLIT_WC_LENGTH, SPLIT_WC_NOT_FLAGGED);
    // Side-scan is checked only after the water column passes; the detection stream has no
    // first-block check.
    if (code == SPLIT_OK)
        code = CheckStream(ping, sssLen, kFbSssSampleBytes, kFbSssSampleCount, kFbSssPresent, SPLIT_SSS_LENGTH,
                           SPLIT_SSS_NOT_FLAGGED);
    // out is set only on success; after a failure it keeps the zeros from the start.
    if (code == SPLIT_OK) out = {wcLen, sssLen, static_cast<uint32_t>(det)};
    return code;
}

void GatherPingStreams(const uint8_t* ping, uint32_t size, const PingStreamTargets& to) {
    uint8_t* wc = to.wc;
    uint8_t* sss = to.sss;
    uint8_t* det = to.det;
    // Walks the blocks in the same order as MeasurePingStreams, so each target fills to exactly
    // its measured length.
    const uint32_t lastMiddle = size >= kSonarMinPingSize ? (size - kSonarMinPingSize) / kSonarBlockSize : 0;
    for (uint32_t b = 1; b <= lastMiddle; ++b) {
        const uint8_t* block = ping + static_cast<std::size_t>(b) * kSonarBlockSize;
        uint8_t** dst;
        switch (platform::ReadU16LE(block + kSonarKindOffset)) {
            case SONAR_STREAM_WATER_COLUMN: dst = &wc; break;
            case SONAR_STREAM_SIDE_SCAN: dst = &sss; break;
            case SONAR_STREAM_DETECTION: dst = &det; break;
            default: continue;
        }
        // A null target skips its stream, so a caller can gather only the streams it has room for.
        if (*dst == nullptr) continue;
        const uint32_t payload = std::min<uint32_t>(platform::ReadU16LE(block + kSonarPayloadLengthOffset), kSonarPayloadMax);
        std::memcpy(*dst, block + kSonarPayloadOffset, payload);
        *dst += payload;
    }
}

int SplitPingStreams(const uint8_t* ping, uint32_t size, PingStreams& out) {
    PingStreamLengths len;
    const int code = MeasurePingStreams(ping, size, len);
    // The lengths are copied even on failure, when all three are 0.
    out.wcLen = len.wc;
    out.sssLen = len.sss;
    out.detLen = len.det;
    if (code == SPLIT_OK) GatherPingStreams(ping, size, {out.waterColumn, out.sideScan, out.detection});
    return code;
}
