// The replay thread: plays the records of the file open in the replay control
// bar, one indexed record group per step, into the consumers of live data,
// paced by the replay interval and driven by the bar's play state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/FramedReader.h"

class ThreadCtrl;

// The accumulator: what one step read of the file, split into records that
// are handed to their handlers as soon as each is complete.
class CReplayAccumulator {
public:
    static constexpr std::size_t kBufferBytes = 20971520;   // 20 MiB
    static constexpr uint32_t kMaxRecordBytes = 20905984;   // 20 MiB less 64 KiB
    static constexpr std::size_t kPieceBytes = 65536;

    CReplayAccumulator();
    // Reads `size` bytes at `offset` of the bar's file in pieces of 64 KiB,
    // dispatching the complete records after each piece. A group larger than
    // kMaxRecordBytes is skipped and everything held dropped.
    void ReadGroup(uint64_t offset, uint64_t size);
    // Takes every complete record out of the held bytes and replays it; a
    // record with the drop flag ends the round (the rest waits for the next
    // read), one with the skip flag is removed unread.
    void Dispatch();
    void Reset() { m_reader.Clear(); }
    CFramedReader& Reader() { return m_reader; }

private:
    CFramedReader m_reader;
};

void ReplayThreadProc(ThreadCtrl& ctrl);
void StartReplay();
void StopReplay();
bool ReplayRunning();
