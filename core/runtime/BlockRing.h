#pragma once
// CBlockRing: hands blocks of bytes from one thread to another, in one of two uses.
//
// As a ring, it is a queue of variable-sized blocks in one contiguous byte store: the
// writer reserves a block of the exact size, fills it in place and commits it; the
// reader peeks the oldest block, works on it in place and pops it. A reserved block
// never straddles the end of the store: when it does not fit there, it starts again at
// offset 0, and only while it is strictly shorter than the read position (so the write
// position never catches the read position from behind, and equal positions always
// mean nothing is left to read). A Reserve that fails sets the overflow flag; the next
// one that succeeds clears it.
//
// As a single block, it holds the newest block a writer put there until a reader
// takes it; a newer block replaces one not yet taken.
//
// Each ring has one writer and one reader at a time; every field group is under its
// own lock, held only for the update, never across the caller's work on a block.
// The ring signals its reader (BlocksReady) whenever a block is committed or a
// Reserve fails, so a reader waits for that instead of polling.

#include "platform/Event.h"
#include "platform/LargeBuffer.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

class CBlockRing {
public:
    CBlockRing() = default;
    CBlockRing(const CBlockRing&) = delete;
    CBlockRing& operator=(const CBlockRing&) = delete;

    // --- ring use ---
    // (Re)allocates a zero-filled store of `capacity` bytes and empties the ring.
    // False (and a store of 0 bytes) when the memory could not be had.
    bool InitRing(uint32_t capacity);
    // Reserves `size` contiguous bytes. True: `block` points at them; fill them, then
    // Commit. False: `block` is null and `size` receives the contiguous room that was
    // free. A second Reserve before Commit replaces the pending block.
    bool Reserve(uint8_t*& block, uint32_t& size);
    // Appends the pending block to the queue; nothing when none is pending.
    void Commit();
    // Committed blocks not yet popped.
    uint32_t Count();
    // The latest Reserve failed.
    bool IsOverflowed();
    // The oldest committed block; false with null and 0 when there is none.
    bool PeekFront(uint8_t*& block, uint32_t& size);
    // Drops the oldest committed block; nothing when there is none.
    void PopFront();
    uint32_t RingCapacity();
    // Auto-reset event set by every Commit that queues a block and by every Reserve
    // that fails: what the reader waits on between passes.
    platform::Event& BlocksReady() { return m_blocksReady; }

    // --- single-block use ---
    // (Re)allocates a zero-filled store of `capacity` bytes; the block is empty.
    bool InitSingle(uint32_t capacity);
    // Replaces the held block with a copy of `size` bytes. False when `size` exceeds
    // the capacity: the held block is discarded and `size` receives the capacity.
    bool PutSingle(const void* data, uint32_t& size);
    // Copies the held block into `dest` and empties it; its size, or 0 when there was
    // none or it was longer than `destCapacity` (such a block is discarded all the same).
    uint32_t TakeSingle(void* dest, uint32_t destCapacity);
    uint32_t SingleCapacity();

private:
    struct BlockSpan {
        uint32_t offset = 0;
        uint32_t size = 0;
    };

    uint32_t m_nSingleCap = 0;
    platform::LargeBuffer m_singleStore;
    uint8_t* m_pSingle = nullptr;
    uint32_t m_nSingleSize = 0;
    std::mutex m_csSingle;

    platform::LargeBuffer m_ringStore;
    uint32_t m_nRingCap = 0;
    uint8_t* m_pRing = nullptr;
    std::mutex m_csStore;

    int32_t m_nWritePos = 0;
    int32_t m_nReadPos = 0;
    std::mutex m_csPos;

    bool m_bOverflow = false;
    std::mutex m_csOverflow;

    std::deque<BlockSpan> m_blocks;
    BlockSpan m_pending;
    std::mutex m_csList;

    platform::Event m_blocksReady{platform::ResetMode::Auto};
};

// Writer side of the queue protocol for data that already exists: reserves the exact
// size, copies the bytes in and commits. False when the ring is full: the data is
// dropped and `size` receives the free contiguous room.
bool PushBlock(CBlockRing& ring, const void* data, uint32_t& size);

// What one reader pass did.
struct QueuePassResult {
    uint32_t processed = 0;  // blocks handed to the callback
    uint32_t dropped = 0;    // backlog dropped unread after an overflow
};

// Reader side of the queue protocol, one pass: when the ring overflowed, the blocks
// counted at the start are dropped unread; otherwise each of them is handed to
// `process` in place and then popped. Blocks committed meanwhile wait for the next
// pass.
QueuePassResult ReadQueueBlocks(CBlockRing& ring,
                                const std::function<void(uint8_t* block, uint32_t size)>& process);

// The reader's pause after a pass: lasts until the ring signals a block or a failed
// Reserve (at once when that happened during the pass), or until `stop` (the reader
// thread's ThreadCtrl::StopEvent) is signalled; without a stop event it lasts at
// most 1 ms.
void WaitForQueueBlocks(CBlockRing& ring, platform::Event* stop = nullptr);

// One pass, then the pause.
QueuePassResult ReadQueuePass(CBlockRing& ring,
                              const std::function<void(uint8_t* block, uint32_t size)>& process,
                              platform::Event* stop = nullptr);
