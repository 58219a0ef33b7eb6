/*
 * Buffers a byte stream fed in pieces and cuts framed records out of it. Bytes enter by Append, or
 * by Reserve followed by Commit. Next scans the held range from start_ to end_ with FindCandidate
 * and drops bytes that cannot start a record. It hands out each record that passes the length and
 * trailer tests as a pointer into the buffer, so Reserve's compaction or Clear invalidates that
 * pointer.
 */
#include "shared/FramedReader.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"

namespace {
// Bytes kept when no header starts in the held data: a magic may begin in them.
constexpr std::size_t kKeepForSplitMagic = kPacketHeaderBytes - 1;
}  // namespace

CFramedReader::CFramedReader(const FramedReaderConfig& config)
    : config_(config), buffer_(std::make_unique<uint8_t[]>(config.bufferBytes)) {
    // A record the buffer cannot hold could never be completed.
    config_.maxRecordBytes =
        static_cast<uint32_t>(std::min<std::size_t>(config_.maxRecordBytes, config_.bufferBytes));
}

bool CFramedReader::Append(const void* bytes, std::size_t n) {
    // Checking the whole request first means a piece is appended whole or not at all; Reserve
    // alone would clip it to FreeBytes.
    if (n > FreeBytes()) return false;
    std::size_t room = 0;
    uint8_t* dst = Reserve(n, room);
    std::memcpy(dst, bytes, n);
    Commit(n);
    return true;
}

uint8_t* CFramedReader::Reserve(std::size_t want, std::size_t& room) {
    want = std::min(want, FreeBytes());
    // want is at most FreeBytes, so compaction always frees enough: with a 4096-byte buffer,
    // start_ 4000, end_ 4090 and want 100, only 6 bytes follow end_, so the 90 held bytes move to
    // offset 0 and 100 may be written at offset 90.
    if (config_.bufferBytes - end_ < want) {
        const std::size_t held = HeldBytes();
        std::memmove(buffer_.get(), buffer_.get() + start_, held);
        start_ = 0;
        end_ = held;
    }
    room = want;
    return buffer_.get() + end_;
}

void CFramedReader::Commit(std::size_t n) {
    // Clamped so end_ never passes the buffer end, even when n exceeds what Reserve offered.
    end_ += std::min(n, config_.bufferBytes - end_);
}

void CFramedReader::Clear() {
    start_ = 0;
    end_ = 0;
    // The discarded and rejected counters survive a Clear.
    inputEnded_ = false;
}

void CFramedReader::Discard(std::size_t n) {
    start_ += n;
    discardedBytes_ += n;
}

bool CFramedReader::IsCandidate(const uint8_t* p) const {
    if (!HasPacketMagic(p)) return false;
    if (config_.checkHeaderLength && platform::ReadU16LE(p + kPhOffHeaderLength) != kPacketHeaderBytes)
        return false;
    if (config_.checkVersion && platform::ReadU16LE(p + kPhOffVersion) != kPacketVersion) return false;
    return true;
}

// First position p in the held bytes with a whole header behind it
// (p + 24 <= end) that passes the magic and the configured header checks.
const uint8_t* CFramedReader::FindCandidate() const {
    const uint8_t* p = buffer_.get() + start_;
    const uint8_t* last = buffer_.get() + end_ - kPacketHeaderBytes;  // HeldBytes() >= 24 here
    while (p <= last) {
        // memchr jumps to the next byte equal to the first magic byte among the last - p + 1
        // positions that still have a whole header behind them; IsCandidate then checks the rest.
        const void* hit = std::memchr(p, kPacketMagic[0], static_cast<std::size_t>(last - p) + 1);
        if (hit == nullptr) return nullptr;
        p = static_cast<const uint8_t*>(hit);
        if (IsCandidate(p)) return p;
        ++p;
    }
    return nullptr;
}

bool CFramedReader::Next(FramedRecord& record) {
    while (HeldBytes() >= kPacketHeaderBytes) {
        const uint8_t* candidate = FindCandidate();
        if (candidate == nullptr) {
            // HeldBytes() is at least 24 here, so one or more bytes go, and the last 23 stay
            // because they were never tested as a header start.
            Discard(HeldBytes() - kKeepForSplitMagic);
            return false;
        }
        Discard(static_cast<std::size_t>(candidate - (buffer_.get() + start_)));

        const uint32_t total = platform::ReadU32LE(candidate + kPhOffTotalLength);
        if (total < kRecordMinBytes || total > config_.maxRecordBytes || (inputEnded_ && total > HeldBytes())) {
            ++rejectedHeaders_;
            // Giving up one byte restarts the search just past this magic, so a record beginning
            // inside the rejected span is still found.
            Discard(1);
            continue;
        }
        // The candidate now sits at start_, so the next call resumes here without searching again.
        if (HeldBytes() < total) return false;  // the rest comes with later bytes
        // total lies between 28 and HeldBytes() here, so the trailer read stays inside the held
        // bytes; for total 28 it is read at offset 24.
        if (platform::ReadU32LE(candidate + total - kRecordTrailerBytes) != kRecordTrailer) {
            ++rejectedHeaders_;
            Discard(1);
            continue;
        }
        record.data = candidate;
        record.totalLength = total;
        record.recordType = platform::ReadU32LE(candidate + kPhOffRecordType);
        record.flags = platform::ReadU16LE(candidate + kPhOffFlags);
        // Consumed record bytes are not counted as discarded.
        start_ += total;
        return true;
    }
    return false;
}
