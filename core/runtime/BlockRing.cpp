/*
 * Implements a single-writer, single-reader byte queue and a one-slot mailbox, plus the free
 * functions that drive the queue from both sides. On the ring side, Reserve picks an offset from
 * the write and read positions and records it as the pending span. Commit moves that span onto the
 * block list and sets the ready event. PeekFront and PopFront consume the list from the front, and
 * PopFront moves the read position to the end of the block it removed. Reserve nests the store and
 * list locks inside the position lock, while every other method takes its locks one at a time; the
 * single-block side uses only its own lock.
 */
#include "core/runtime/BlockRing.h"


#include <cstring>

bool CBlockRing::InitRing(uint32_t capacity) {
    bool allocated;
    {
        std::lock_guard lock(m_csStore);
        allocated = m_ringStore.Allocate(capacity);
        // On a failed allocation the capacity is recorded as 0, so Reserve's end-of-store test
        // admits no nonzero request.
        m_nRingCap = allocated ? capacity : 0;
        m_pRing = m_ringStore.Data();
    }
    {
        std::lock_guard lock(m_csPos);
        // Equal positions mean nothing is left to read, and resetting both to 0 starts the writer
        // at the beginning of the store.
        m_nWritePos = 0;
        m_nReadPos = 0;
    }
    {
        std::lock_guard lock(m_csList);
        m_pending = {};
        m_blocks.clear();
    }
    {
        std::lock_guard lock(m_csOverflow);
        m_bOverflow = false;
    }
    return allocated;
}

bool CBlockRing::Reserve(uint8_t*& block, uint32_t& size) {
    bool reserved = false;
    {
        std::lock_guard posLock(m_csPos);
        uint8_t* base;
        uint64_t capacity;
        {
            std::lock_guard storeLock(m_csStore);
            base = m_pRing;
            capacity = m_nRingCap;
        }
        // 64-bit arithmetic: a request near 4 GiB must not wrap around.
        const uint64_t writePos = static_cast<uint64_t>(m_nWritePos);
        const uint64_t readPos = static_cast<uint64_t>(m_nReadPos);
        const uint64_t wanted = size;
        uint64_t offset = 0;
        // The writer has already wrapped, so the free bytes lie between the two positions.
        // Example: with writePos 20 and readPos 40, a request of 19 ends at 39 and fits, but one
        // of 20 would reach 40 and fails.
        if (writePos < readPos) {
            // Wrapped: only the bytes before the read position, and never up to it.
            if (writePos + wanted < readPos) {
                reserved = true;
                offset = writePos;
            } else {
                size = static_cast<uint32_t>(readPos - writePos);
            }
        } else if (writePos + wanted <= capacity) {
            reserved = true;
            offset = writePos;
        } else if (wanted < readPos) {
            // Start again at the beginning; the bytes left at the end are skipped.
            reserved = true;
            // Example: capacity 100, readPos 40, writePos 90 and a request of 20 give 110, which
            // exceeds 100; 20 is below 40, so the block goes to offset 0 and writePos becomes 20,
            // leaving bytes 90 to 99 unfilled on this lap.
            offset = 0;
        } else {
            size = static_cast<uint32_t>(readPos);
        }
        // A null store counts as a failure even when the positions allowed the request, so block
        // is never computed from a missing store.
        if (reserved && base != nullptr) {
            block = base + offset;
            {
                std::lock_guard listLock(m_csList);
                // The span is only recorded here, and the reader cannot see it until Commit queues
                // it, so a block is never read while it is being filled.
                m_pending = {static_cast<uint32_t>(offset), size};
            }
            // The write position moves past the new block at once, so a second Reserve before
            // Commit places its block after this one rather than over it.
            m_nWritePos = static_cast<int32_t>(offset + wanted);
        } else {
            reserved = false;
            block = nullptr;
        }
    }
    {
        std::lock_guard overflowLock(m_csOverflow);
        // Every Reserve rewrites the flag, so one success clears an earlier overflow.
        m_bOverflow = !reserved;
    }
    // A full ring tells its reader, which drops the backlog on its next pass.
    if (!reserved) m_blocksReady.Set();
    return reserved;
}

void CBlockRing::Commit() {
    {
        std::lock_guard lock(m_csList);
        // A Commit with no successful Reserve before it, a repeated Commit, or a zero-size
        // reservation finds size 0 and queues nothing.
        if (m_pending.size == 0) {
            return;
        }
        m_blocks.push_back(m_pending);
        m_pending.size = 0;
    }
    // The event is set only after the block is visible to Count and PeekFront, so a woken reader
    // finds it.
    m_blocksReady.Set();
}

uint32_t CBlockRing::Count() {
    std::lock_guard lock(m_csList);
    return static_cast<uint32_t>(m_blocks.size());
}

bool CBlockRing::IsOverflowed() {
    std::lock_guard lock(m_csOverflow);
    return m_bOverflow;
}

bool CBlockRing::PeekFront(uint8_t*& block, uint32_t& size) {
    BlockSpan front;
    {
        std::lock_guard lock(m_csList);
        if (m_blocks.empty()) {
            block = nullptr;
            size = 0;
            return false;
        }
        front = m_blocks.front();
    }
    // The store pointer is read under its own lock because InitRing can replace it.
    std::lock_guard lock(m_csStore);
    block = m_pRing + front.offset;
    size = front.size;
    return true;
}

void CBlockRing::PopFront() {
    BlockSpan front;
    {
        std::lock_guard lock(m_csList);
        if (m_blocks.empty()) {
            return;
        }
        front = m_blocks.front();
        m_blocks.pop_front();
    }
    std::lock_guard lock(m_csPos);
    // The read position jumps to the end of the popped block, which frees everything before it for
    // the writer.
    m_nReadPos = static_cast<int32_t>(front.offset + front.size);
}

uint32_t CBlockRing::RingCapacity() {
    std::lock_guard lock(m_csStore);
    return m_nRingCap;
}

bool CBlockRing::InitSingle(uint32_t capacity) {
    std::lock_guard lock(m_csSingle);
    const bool allocated = m_singleStore.Allocate(capacity);
    m_nSingleCap = allocated ? capacity : 0;
    m_pSingle = m_singleStore.Data();
    m_nSingleSize = 0;
    return allocated;
}

bool CBlockRing::PutSingle(const void* data, uint32_t& size) {
    std::lock_guard lock(m_csSingle);
    if (size > m_nSingleCap) {
        m_nSingleSize = 0;
        size = m_nSingleCap;
        return false;
    }
    if (size > 0) {
        std::memcpy(m_pSingle, data, size);
    }
    m_nSingleSize = size;
    return true;
}

uint32_t CBlockRing::TakeSingle(void* dest, uint32_t destCapacity) {
    std::lock_guard lock(m_csSingle);
    if (m_nSingleSize == 0) {
        return 0;
    }
    uint32_t copied = 0;
    if (m_nSingleSize <= destCapacity) {
        std::memcpy(dest, m_pSingle, m_nSingleSize);
        copied = m_nSingleSize;
    }
    m_nSingleSize = 0;
    return copied;
}

uint32_t CBlockRing::SingleCapacity() {
    std::lock_guard lock(m_csSingle);
    return m_nSingleCap;
}

bool PushBlock(CBlockRing& ring, const void* data, uint32_t& size) {
    uint8_t* block = nullptr;
    // On failure Reserve has already set the overflow flag and woken the reader, and size holds
    // the room that Reserve reported.
    if (!ring.Reserve(block, size)) {
        return false;
    }
    if (size > 0) {
        std::memcpy(block, data, size);
    }
    ring.Commit();
    return true;
}

QueuePassResult ReadQueueBlocks(CBlockRing& ring,
                                const std::function<void(uint8_t* block, uint32_t size)>& process) {
    QueuePassResult result;
    // The count is taken once at the start, which bounds the pass; blocks committed meanwhile are
    // left for the next one.
    const uint32_t count = ring.Count();
    // The flag is only read here and never cleared, so until a Reserve succeeds, every pass drops
    // what it counted.
    if (ring.IsOverflowed()) {
        for (uint32_t i = 0; i < count; ++i) {
            ring.PopFront();
        }
        result.dropped = count;
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* block = nullptr;
            uint32_t size = 0;
            // PeekFront fails only if the list became shorter than the count, and that ends the
            // pass early.
            if (!ring.PeekFront(block, size)) {
                break;
            }
            process(block, size);
            // The block is popped only after process returns, so its bytes stay reserved while the
            // callback works on them in place.
            ring.PopFront();
            ++result.processed;
        }
    }
    return result;
}

void WaitForQueueBlocks(CBlockRing& ring, platform::Event* stop) {
    if (stop) {
        platform::WaitAny({stop, &ring.BlocksReady()}, platform::kInfinite);
    } else {
        ring.BlocksReady().Wait(1);
    }
}

QueuePassResult ReadQueuePass(CBlockRing& ring,
                              const std::function<void(uint8_t* block, uint32_t size)>& process,
                              platform::Event* stop) {
    const QueuePassResult result = ReadQueueBlocks(ring, process);
    WaitForQueueBlocks(ring, stop);
    return result;
}
