// The block ring's wrap rules and edge cases, the single-block use, the queue
// protocol, and a writer and a reader thread running flat out against each other.

#include "core/runtime/BlockRing.h"

#include "platform/Clock.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// One step of a ring scenario.
struct Step {
    enum Op { Reserve, Commit, Pop } op;
    uint32_t size = 0;        // Reserve: bytes asked for
    bool ok = true;           // Reserve: expected result
    uint32_t expected = 0;    // Reserve: offset on success, reported free room on failure
    int count = -1;           // expected Count() after the step (-1: not checked)
    int overflowed = -1;      // expected IsOverflowed() after the step (-1: not checked)
};

Step R(uint32_t size, bool ok, uint32_t expected, int count = -1, int overflowed = -1) {
    return {Step::Reserve, size, ok, expected, count, overflowed};
}
Step C(int count = -1) { return {Step::Commit, 0, true, 0, count, -1}; }
Step P(int count = -1) { return {Step::Pop, 0, true, 0, count, -1}; }

struct Scenario {
    const char* name;
    uint32_t capacity;
    std::vector<Step> steps;
};

TEST(BlockRing, WrapRulesAndEdgeCases) {
    const Scenario scenarios[] = {
        {"a block of the whole capacity fits an empty ring; after its pop a block of C "
         "is refused (it would have to wrap and is not shorter than C), one shorter wraps to 0",
         100,
         {R(100, true, 0), C(1), P(0), R(100, false, 100, 0, 1), R(99, true, 0, 0, 0)}},
        {"wrapped: a block ending exactly at the read position is refused with the room "
         "read minus write; one byte less fits",
         100,
         {R(60, true, 0), C(), R(30, true, 60), C(2), P(1), R(50, true, 0), C(2),
          R(10, false, 10, 2, 1), R(9, true, 50, 2, 0)}},
        {"two reserves without a commit: only the second is queued, the first is skipped",
         100,
         {R(10, true, 0), R(20, true, 10), C(1), P(0), R(70, true, 30), C(1)}},
        {"a block that fits exactly up to the end; then, with nothing popped, "
         "no wrap is possible and the room reported is the read position 0",
         100,
         {R(50, true, 0), C(), R(50, true, 50), C(2), R(1, false, 0, 2, 1), P(1), R(1, true, 0, 1, 0)}},
        {"a block longer than half the capacity cannot follow an equal one even when "
         "the ring is empty, because it must be shorter than the read position to wrap",
         100,
         {R(60, true, 0), C(), P(0), R(60, false, 60, 0, 1), R(60, false, 60), R(59, true, 0, 0, 0)}},
        {"not wrapped and no room at the end: the free room reported is the read position",
         100,
         {R(40, true, 0), C(), R(40, true, 40), C(), P(1), R(45, false, 40, 1, 1), R(39, true, 0)}},
        {"an empty ring of zero bytes refuses every block", 0, {R(1, false, 0, 0, 1)}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        CBlockRing ring;
        ASSERT_TRUE(ring.InitRing(s.capacity));
        uint8_t* base = nullptr;
        for (size_t i = 0; i < s.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const Step& step = s.steps[i];
            switch (step.op) {
            case Step::Reserve: {
                uint8_t* block = reinterpret_cast<uint8_t*>(1);
                uint32_t size = step.size;
                ASSERT_EQ(ring.Reserve(block, size), step.ok);
                if (step.ok) {
                    ASSERT_NE(block, nullptr);
                    if (!base) {
                        base = block - step.expected;
                    }
                    EXPECT_EQ(static_cast<uint32_t>(block - base), step.expected);
                    EXPECT_EQ(size, step.size);
                } else {
                    EXPECT_EQ(block, nullptr);
                    EXPECT_EQ(size, step.expected);
                }
                break;
            }
            case Step::Commit:
                ring.Commit();
                break;
            case Step::Pop:
                ring.PopFront();
                break;
            }
            if (step.count >= 0) {
                EXPECT_EQ(ring.Count(), static_cast<uint32_t>(step.count));
            }
            if (step.overflowed >= 0) {
                EXPECT_EQ(ring.IsOverflowed(), step.overflowed == 1);
            }
        }
    }
}

TEST(BlockRing, PeekAndPopOnAnEmptyRingDoNothing) {
    CBlockRing ring;
    ASSERT_TRUE(ring.InitRing(64));
    uint8_t* block = reinterpret_cast<uint8_t*>(1);
    uint32_t size = 7;
    EXPECT_FALSE(ring.PeekFront(block, size));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(size, 0u);
    ring.PopFront();
    EXPECT_EQ(ring.Count(), 0u);
    // The positions were not disturbed: the whole capacity still fits at offset 0.
    uint8_t* first = nullptr;
    uint32_t all = 64;
    EXPECT_TRUE(ring.Reserve(first, all));
}

TEST(BlockRing, BlocksComeOutInOrderWithTheirBytesAndInitRingEmptiesEverything) {
    CBlockRing ring;
    ASSERT_TRUE(ring.InitRing(32));
    for (uint8_t value = 1; value <= 3; ++value) {
        uint32_t size = value;
        std::vector<uint8_t> data(value, value);
        ASSERT_TRUE(PushBlock(ring, data.data(), size));
    }
    for (uint8_t value = 1; value <= 3; ++value) {
        uint8_t* block = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(ring.PeekFront(block, size));
        EXPECT_EQ(size, value);
        EXPECT_EQ(std::vector<uint8_t>(block, block + size), std::vector<uint8_t>(value, value));
        ring.PopFront();
    }
    uint8_t* block = nullptr;
    uint32_t size = 100;
    EXPECT_FALSE(ring.Reserve(block, size));
    EXPECT_TRUE(ring.IsOverflowed());
    size = 4;
    ASSERT_TRUE(ring.Reserve(block, size));
    std::memset(block, 0xAB, 4);
    ring.Commit();
    ASSERT_TRUE(ring.InitRing(32));  // a fresh, zero-filled, empty ring
    EXPECT_EQ(ring.Count(), 0u);
    EXPECT_FALSE(ring.IsOverflowed());
    size = 32;
    ASSERT_TRUE(ring.Reserve(block, size));
    EXPECT_EQ(std::vector<uint8_t>(block, block + 32), std::vector<uint8_t>(32, 0));
}

TEST(BlockRing, AfterAnOverflowTheReaderDropsOnlyTheBlocksItCounted) {
    CBlockRing ring;
    ASSERT_TRUE(ring.InitRing(100));
    uint8_t byte = 0;
    for (int i = 0; i < 3; ++i) {
        uint32_t size = 1;
        ASSERT_TRUE(PushBlock(ring, &byte, size));
    }
    uint32_t tooBig = 99;
    ASSERT_FALSE(PushBlock(ring, &byte, tooBig));
    ASSERT_TRUE(ring.IsOverflowed());

    // The reader counts, a block is committed meanwhile, then the counted ones go.
    const uint32_t counted = ring.Count();
    EXPECT_EQ(counted, 3u);
    uint32_t late = 1;
    ASSERT_TRUE(PushBlock(ring, &byte, late));  // clears the overflow flag
    for (uint32_t i = 0; i < counted; ++i) {
        ring.PopFront();
    }
    EXPECT_EQ(ring.Count(), 1u);

    // The protocol's pass does the same: it drops only what it counted.
    uint32_t big = 200;
    ASSERT_FALSE(PushBlock(ring, &byte, big));
    int processed = 0;
    QueuePassResult pass = ReadQueuePass(ring, [&](uint8_t*, uint32_t) { ++processed; });
    EXPECT_EQ(pass.dropped, 1u);
    EXPECT_EQ(pass.processed, 0u);
    EXPECT_EQ(processed, 0);
    EXPECT_EQ(ring.Count(), 0u);
}

TEST(BlockRing, AReaderPassProcessesTheCountedBlocksAndLeavesLaterOnes) {
    CBlockRing ring;
    ASSERT_TRUE(ring.InitRing(1000));
    for (uint8_t i = 0; i < 4; ++i) {
        uint32_t size = 1;
        ASSERT_TRUE(PushBlock(ring, &i, size));
    }
    std::vector<uint8_t> seen;
    const QueuePassResult pass = ReadQueuePass(ring, [&](uint8_t* block, uint32_t size) {
        ASSERT_EQ(size, 1u);
        seen.push_back(*block);
        uint8_t later = 100;
        uint32_t one = 1;
        PushBlock(ring, &later, one);  // committed during the pass: waits for the next
    });
    EXPECT_EQ(pass.processed, 4u);
    EXPECT_EQ(pass.dropped, 0u);
    EXPECT_EQ(seen, (std::vector<uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(ring.Count(), 4u);
}

// The reader's pause lasts until the writer commits, a Reserve fails or the
// reader is told to stop; it does not wait for a timer.
TEST(BlockRing, TheReaderPauseEndsAtACommitAFailedReserveOrTheStop) {
    CBlockRing ring;
    ASSERT_TRUE(ring.InitRing(100));
    platform::Event stop(platform::ResetMode::Manual);
    std::atomic<uint32_t> processed{0};
    std::atomic<int> passes{0};
    platform::Thread reader;
    ASSERT_TRUE(reader.Start([&] {
        while (!stop.IsSignalled()) {
            ReadQueuePass(ring, [&](uint8_t*, uint32_t) { ++processed; }, &stop);
            ++passes;
        }
    }));
    auto eventually = [](auto cond) {
        for (int i = 0; i < 2000 && !cond(); ++i) platform::SleepMs(1);
        return cond();
    };
    // An empty ring keeps the reader in one pause.
    platform::SleepMs(30);
    EXPECT_LE(passes.load(), 2);

    uint8_t bytes[100] = {};
    uint32_t size = 10;
    ASSERT_TRUE(PushBlock(ring, bytes, size));
    EXPECT_TRUE(eventually([&] { return processed.load() == 1; }));

    // Blocks that fill the ring wake the reader, and so do the Reserves that fail,
    // so every block is either processed or dropped with the backlog.
    uint32_t failures = 0;
    for (int i = 0; i < 5; ++i) {
        size = 60;
        if (!PushBlock(ring, bytes, size)) ++failures;
    }
    EXPECT_GT(failures, 0u);
    EXPECT_TRUE(eventually([&] { return ring.Count() == 0; }));
    EXPECT_LE(processed.load() + failures, 6u);

    stop.Set();
    reader.Join();
}

TEST(BlockRing, SingleBlockCases) {
    CBlockRing buf;
    ASSERT_TRUE(buf.InitSingle(64));
    std::vector<uint8_t> out(64, 0);

    // Empty: nothing to take.
    EXPECT_EQ(buf.TakeSingle(out.data(), 64), 0u);

    // Taken at most once.
    std::vector<uint8_t> a(10, 0xA1);
    uint32_t size = 10;
    ASSERT_TRUE(buf.PutSingle(a.data(), size));
    EXPECT_EQ(buf.TakeSingle(out.data(), 64), 10u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 10), a);
    EXPECT_EQ(buf.TakeSingle(out.data(), 64), 0u);

    // A newer block replaces one not taken; a put after a take is seen.
    std::vector<uint8_t> b(20, 0xB2), c(5, 0xC3);
    size = 20;
    ASSERT_TRUE(buf.PutSingle(b.data(), size));
    size = 5;
    ASSERT_TRUE(buf.PutSingle(c.data(), size));
    EXPECT_EQ(buf.TakeSingle(out.data(), 64), 5u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 5), c);

    // The whole capacity fits; 65 bytes into 64 leave it empty and report 64.
    std::vector<uint8_t> full(65, 0xD4);
    size = 64;
    ASSERT_TRUE(buf.PutSingle(full.data(), size));
    size = 65;
    EXPECT_FALSE(buf.PutSingle(full.data(), size));
    EXPECT_EQ(size, 64u);
    EXPECT_EQ(buf.TakeSingle(out.data(), 64), 0u);

    // A block longer than the destination is discarded all the same.
    size = 30;
    ASSERT_TRUE(buf.PutSingle(full.data(), size));
    EXPECT_EQ(buf.TakeSingle(out.data(), 29), 0u);
    EXPECT_EQ(buf.TakeSingle(out.data(), 64), 0u);
}

// --- two threads ---

// Block layout: u64 sequence, u32 blocks the writer dropped just before this one,
// u32 checksum of the payload, then the payload.
constexpr uint32_t kHeader = 16;

uint32_t Checksum(const uint8_t* p, uint32_t n) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (uint32_t i = 0; i < n; ++i) {
        h = (h ^ p[i]) * 16777619u;
    }
    return h;
}

TEST(BlockRing, WriterAndReaderThreadsKeepOrderAndContentAndGapOnlyAfterOverflow) {
    CBlockRing ring;
    ASSERT_TRUE(ring.InitRing(64 * 1024));
    constexpr uint64_t kBlocks = 20000;
    constexpr uint32_t kMaxPayload = 8000;
    std::atomic<bool> writerDone{false};
    std::atomic<uint64_t> writerFailures{0};

    platform::Thread writer;
    ASSERT_TRUE(writer.Start([&] {
        std::mt19937 rng(12345);
        std::vector<uint8_t> block(kHeader + kMaxPayload);
        uint32_t droppedBefore = 0;
        for (uint64_t seq = 0; seq < kBlocks; ++seq) {
            const uint32_t payload = 1 + rng() % kMaxPayload;
            uint32_t word = rng();
            for (uint32_t i = 0; i < payload; ++i) {
                word = word * 1664525u + 1013904223u;
                block[kHeader + i] = static_cast<uint8_t>(word >> 24);
            }
            const uint32_t sum = Checksum(block.data() + kHeader, payload);
            std::memcpy(block.data(), &seq, 8);
            std::memcpy(block.data() + 8, &droppedBefore, 4);
            std::memcpy(block.data() + 12, &sum, 4);
            uint32_t size = kHeader + payload;
            if (PushBlock(ring, block.data(), size)) {
                droppedBefore = 0;
            } else {
                ++droppedBefore;
                ++writerFailures;
            }
            if (seq % 64 == 0) {
                platform::SleepMs(1);  // let the reader catch up now and then
            }
        }
        writerDone = true;
    }));

    uint64_t received = 0, readerDropped = 0, badContent = 0, badOrder = 0, unexplainedGaps = 0;
    int64_t lastSeq = -1;
    uint64_t droppedSinceLast = 0;
    uint64_t stallMark = 0;
    for (;;) {
        const bool done = writerDone.load();
        const QueuePassResult pass = ReadQueuePass(ring, [&](uint8_t* block, uint32_t size) {
            uint64_t seq;
            uint32_t writerDrops, sum;
            std::memcpy(&seq, block, 8);
            std::memcpy(&writerDrops, block + 8, 4);
            std::memcpy(&sum, block + 12, 4);
            if (size < kHeader || Checksum(block + kHeader, size - kHeader) != sum) {
                ++badContent;
            }
            const int64_t s = static_cast<int64_t>(seq);
            if (s <= lastSeq) {
                ++badOrder;
            } else if (s != lastSeq + 1) {
                // A gap must be explained by drops the writer reported (Reserve false)
                // or by a backlog the reader dropped after seeing the overflow.
                const uint64_t gap = static_cast<uint64_t>(s - lastSeq - 1);
                if (writerDrops == 0 && droppedSinceLast == 0) {
                    ++unexplainedGaps;
                } else if (gap < writerDrops + droppedSinceLast) {
                    ++unexplainedGaps;
                }
            } else if (droppedSinceLast != 0) {
                ++unexplainedGaps;  // the reader dropped blocks that then reappeared
            }
            lastSeq = s;
            droppedSinceLast = 0;
            ++received;
        });
        readerDropped += pass.dropped;
        droppedSinceLast += pass.dropped;
        if (done && ring.Count() == 0) {
            break;
        }
        // The reader falls behind now and then, so the writer meets a full ring
        // however fast the reader is woken.
        if (received / 500 != stallMark) {
            stallMark = received / 500;
            platform::SleepMs(5);
        }
    }
    writer.Join();

    EXPECT_EQ(badContent, 0u);
    EXPECT_EQ(badOrder, 0u);
    EXPECT_EQ(unexplainedGaps, 0u);
    EXPECT_GT(received, 100u);
    EXPECT_LE(received + readerDropped, kBlocks);
    // The run must have gone through overflows, or it showed nothing about them.
    EXPECT_GT(writerFailures.load(), 0u);
    if (writerFailures.load() == 0) {
        EXPECT_EQ(received, kBlocks);
    }
}

}  // namespace
