// The one reader of framed records (header, payload, trailer; see
// PacketHeader.h) for every consumer of a byte stream that carries them:
// recorded files, replay, the UDP command listener, the external-control
// reader, the data-sending tool and its splitter.
//
// Bytes are fed incrementally, in pieces of any size; a record or its magic
// may be split across pieces. The reader finds the magic, optionally checks
// the header length and version, and hands out a record only when
//     28 <= total length <= maxRecordBytes   and   the trailer is 0x77EEEE77.
// A candidate that fails either test is given up by one byte, so a good record
// that follows (or overlaps) a damaged one is still found. Bytes that cannot
// start a record are dropped, keeping the last 23 so a magic split across two
// pieces is found when the rest arrives. Nothing here can loop forever or read
// outside the buffer, whatever the input.
//
// What a caller does with a record's flags (bit 1 skip, bit 0 drop) and type
// stays with the caller: the reader returns every valid record with its flags.
//
// Typical configurations (buffer / largest record / header checks):
//   replay accumulator     20,971,520 / 20,905,984 / version
//   UDP command listener        4,096 /      4,096 / magic only
//   external-control reader    65,536 /     65,536 / header length and version
//   data-sending tool and its splitter
//                           4,194,304 /  4,128,768 / version
//
// Not thread-safe: one reader belongs to one consumer thread (or is used under
// that consumer's lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "shared/PacketHeader.h"

struct FramedReaderConfig {
    std::size_t bufferBytes = 0;     // bytes the reader can hold
    uint32_t maxRecordBytes = 0;     // largest total length accepted; at most bufferBytes
    bool checkHeaderLength = false;  // also require header length 24
    bool checkVersion = false;       // also require version 0x0102
};

// A record inside the reader's buffer. Valid until the next Reserve, Append or
// Clear on the reader that returned it.
struct FramedRecord {
    const uint8_t* data = nullptr;  // first header byte
    uint32_t totalLength = 0;
    uint32_t recordType = 0;
    uint16_t flags = 0;

    const uint8_t* Payload() const { return data + kPacketHeaderBytes; }
    uint32_t PayloadBytes() const { return totalLength - kRecordMinBytes; }
    bool SkipFlag() const { return (flags & kPacketFlagSkip) != 0; }
    bool DropFlag() const { return (flags & kPacketFlagDrop) != 0; }
};

class CFramedReader {
public:
    explicit CFramedReader(const FramedReaderConfig& config);

    CFramedReader(const CFramedReader&) = delete;
    CFramedReader& operator=(const CFramedReader&) = delete;

    // Copies n bytes behind the held ones. Returns false and appends nothing
    // when they do not fit in the free space (bufferBytes - HeldBytes()); what
    // happens then (drop everything, drop the new bytes) is the caller's policy.
    bool Append(const void* bytes, std::size_t n);

    // For reading straight into the buffer (a socket or file read): returns
    // where new bytes go and sets room to how many may be written there, at
    // most want. Held bytes are moved to the buffer start only when the space
    // behind them is short. Follow with Commit(bytes actually written).
    uint8_t* Reserve(std::size_t want, std::size_t& room);
    void Commit(std::size_t n);

    // Drops every held byte and starts searching afresh, on a new input.
    void Clear();

    // No more bytes will come (the end of a file): from now on a candidate
    // whose total length is more than the held bytes is given up by one byte
    // like a damaged one, so the records inside it are still found.
    void EndInput() { inputEnded_ = true; }

    // Takes the next valid record out of the held bytes. Returns false when no
    // complete record is held (more bytes are needed).
    bool Next(FramedRecord& record);

    std::size_t HeldBytes() const { return end_ - start_; }
    std::size_t FreeBytes() const { return config_.bufferBytes - HeldBytes(); }
    const FramedReaderConfig& Config() const { return config_; }

    // Bytes dropped because they did not belong to a valid record, and
    // candidate headers given up for a bad total length or trailer.
    uint64_t DiscardedBytes() const { return discardedBytes_; }
    uint64_t RejectedHeaders() const { return rejectedHeaders_; }

private:
    bool IsCandidate(const uint8_t* p) const;
    const uint8_t* FindCandidate() const;
    void Discard(std::size_t n);

    FramedReaderConfig config_;
    std::unique_ptr<uint8_t[]> buffer_;
    std::size_t start_ = 0;  // first held byte
    std::size_t end_ = 0;    // one past the last held byte
    uint64_t discardedBytes_ = 0;
    uint64_t rejectedHeaders_ = 0;
    bool inputEnded_ = false;
};
