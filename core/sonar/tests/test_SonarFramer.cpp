// The block framer on whole streams and on the faults of the wire, and the
// split of a ping into its three streams with every result code.

#include "core/sonar/SonarFramer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/sonar/tests/SonarTestPings.h"

namespace {

using namespace sonar_test;

// A framer that keeps a copy of every ping it hands out.
struct Collector {
    std::vector<Bytes> pings;
    // Copies each ping as it is handed out, in hand-out order, so tests can compare whole pings
    // with the expected bytes.
    CSonarFramer framer{[this](const uint8_t* p, uint32_t n) { pings.emplace_back(p, p + n); }};

    // Feeds through ReadSpace/FrameRead in chunks drawn from [lo, hi], as the
    // receive thread does; returns whether any round reported an error.
    bool FeedChunks(const Bytes& stream, uint32_t lo, uint32_t hi, uint32_t seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<uint32_t> len(lo, hi);
        bool error = false;
        for (std::size_t off = 0; off < stream.size();) {
            // The drawn length is clipped to what is left, so the last round never reads past the
            // stream; with 300 bytes left and a draw of 700, 300 are fed.
            const uint32_t n = static_cast<uint32_t>(std::min<std::size_t>(len(rng), stream.size() - off));
            // Bytes go straight into the space the framer offers, and FrameRead is then told how
            // many arrived; this is the receive thread's path, unlike Feed.
            std::memcpy(framer.ReadSpace(), stream.data() + off, n);
            // FrameRead comes first in the `||` so it still runs in every round after an earlier
            // error; the flag only accumulates.
            error = framer.FrameRead(n).error || error;
            // After every round, whatever the chunk size, the framer keeps fewer bytes than one
            // block.
            EXPECT_LT(framer.KeptBytes(), kBlock);
            off += n;
        }
        return error;
    }
};

// Garbage that never holds a valid first block, sprinkled with near misses: a
// first block whose block word is wrong, a last block, a bare sync.
Bytes Garbage(std::size_t n, uint32_t seed) {
    Bytes g = Pattern(n, seed);
    for (std::size_t i = 0; i + 4 <= g.size(); ++i)
        if (g[i] == 'Q' && g[i + 1] == 'J') g[i + 1] = 'j';
    if (seed % 3 == 0) {
        // For seeds divisible by 3, the garbage ends in a first block whose word at offset 8 is
        // set to 511, and the framer must not take it as a ping start.
        Bytes decoy = FirstBlock(999);
        platform::WriteU32LE(&decoy[8], 511);
        Append(g, decoy);
    }
    // The other seeds end the garbage in a stray last block or in the three bytes alone.
    if (seed % 3 == 1) Append(g, LastBlock());
    if (seed % 3 == 2) g.insert(g.end(), {'Q', 'J', 'X'});
    return g;
}

// The raw bytes, and the pings that must come out of them in order.
struct Stream {
    Bytes bytes;
    std::vector<Bytes> pings;
};

// Pings from 1 KiB to 6 MiB, each behind some garbage; the stream opens with
// the tail of a ping whose start was missed.
Stream MixedStream() {
    // Neighbouring counts such as 127, 128, 129, 130 and 512, 513 put ping lengths on both sides
    // of the same sizes; by the comment above, 2 blocks make 1 KiB.
    const std::size_t blocks[] = {2, 3, 10, 129, 130, 1000, 2048, 4097, 8199, 12288, 2, 513, 127, 128};
    Stream s;
    Bytes tail;
    const Bytes fill = Pattern(kPayload, 7);
    // Five middle blocks and a last block with no first block: the framer must skip them without
    // counting a drop, as the zero total below checks.
    for (int i = 0; i < 5; ++i) Append(tail, MiddleBlock(1, kPayload, fill.data(), fill.size()));
    Append(tail, LastBlock());
    Append(s.bytes, tail);
    uint32_t seed = 1;
    for (std::size_t b : blocks) {
        // Garbage length is seed × 211 mod 3000: seed 1 gives 211 bytes, and seed 14 gives 2954.
        Append(s.bytes, Garbage(seed * 211 % 3000, seed));
        // The ping is numbered by its seed and has b blocks; the copy kept is the expected output.
        s.pings.push_back(PingOfBlocks(seed, b, seed));
        Append(s.bytes, s.pings.back());
        ++seed;
    }
    // Seed 15 here is divisible by 3, so the stream ends in a decoy first block that must not
    // start a ping.
    Append(s.bytes, Garbage(100, seed));
    return s;
}

TEST(SonarFramer, PingsOfAllSizesAmongGarbageAreFramedAlikeWholeAndInChunks) {
    const Stream s = MixedStream();
    {
        Collector c;
        // False means no round reported an error; neither the decoys nor the opening tail may
        // raise one.
        EXPECT_FALSE(c.framer.Feed(s.bytes.data(), s.bytes.size()));
        EXPECT_EQ(c.pings, s.pings);
        EXPECT_EQ(c.framer.Stats().pings, s.pings.size());
        // The skipped opening tail and the garbage count as none of the three drops.
        EXPECT_EQ(c.framer.Stats().syncLost + c.framer.Stats().interrupted + c.framer.Stats().oversized, 0u);
    }
    for (uint32_t seed : {1u, 2u, 3u}) {
        Collector c;
        // Chunks of up to 65536 bytes, under three seeds, must give the same pings as one whole
        // feed.
        EXPECT_FALSE(c.FeedChunks(s.bytes, 1, 65536, seed));
        EXPECT_EQ(c.pings, s.pings) << "seed " << seed;
    }
    {
        // Small reads: many rounds end inside a block.
        Collector c;
        EXPECT_FALSE(c.FeedChunks(s.bytes, 1, 700, 9));
        EXPECT_EQ(c.pings, s.pings);
    }
}

// One row of the fault table: a stream, the pings (by ping number and block
// count) it must give, whether an error is reported, and the drop counters.
struct FaultCase {
    std::string name;
    Bytes stream;
    std::vector<std::pair<uint32_t, std::size_t>> pings;  // ping number, blocks
    bool error;
    uint64_t syncLost, interrupted, oversized;
};

// Concatenates the parts in the order given.
Bytes Blocks(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) Append(b, p);
    return b;
}

std::vector<FaultCase> FaultCases() {
    const Bytes pay = Pattern(kPayload, 3);
    const Bytes mid = MiddleBlock(1, kPayload, pay.data(), pay.size());
    Bytes fakeLast = LastBlock();
    // Overwrites the block's last word, so it lacks the end mark and must be treated as a middle
    // block.
    platform::WriteU32LE(&fakeLast[508], 0x55AAAA56);
    Bytes noSync = mid;
    // Changing the first byte breaks the sync of this copy of the middle block.
    noSync[0] = 'q';
    Bytes wrongWord = FirstBlock(77);
    // Sets the block word at offset 8 to 1024.
    platform::WriteU32LE(&wrongWord[8], 1024);
    const Bytes next = PingOfBlocks(2, 4, 4);
    // Whole blocks in the drop length; a ping of exactly this many blocks still passes, while 200
    // more are dropped as oversized.
    const std::size_t kDropBlocks = kSonarPingDropLength / kBlock;

    std::vector<FaultCase> cases;
    cases.push_back({"a last block without the end mark is a middle block",
                     Blocks({FirstBlock(1), mid, fakeLast, mid, LastBlock()}), {{1, 5}}, false, 0, 0, 0});
    cases.push_back({"a first-block kind with the wrong block word is a middle block",
                     Blocks({FirstBlock(1), wrongWord, LastBlock(), wrongWord, next}), {{1, 3}, {2, 4}}, false, 0, 0, 0});
    cases.push_back({"a block without the sync drops the partial ping with an error",
                     Blocks({FirstBlock(1), mid, noSync, mid, LastBlock(), next}), {{2, 4}}, true, 1, 0, 0});
    cases.push_back({"a new first block drops the partial ping without an error",
                     Blocks({FirstBlock(1), mid, mid, next}), {{2, 4}}, false, 0, 1, 0});
    cases.push_back({"a stream that starts inside a ping drops its tail silently",
                     Blocks({mid, mid, LastBlock(), next}), {{2, 4}}, false, 0, 0, 0});
    cases.push_back({"a first block at an odd offset is found byte by byte",
                     Blocks({Bytes{1, 2, 3, 'Q', 'J', 'X'}, next}), {{2, 4}}, false, 0, 0, 0});
    cases.push_back({"a ping of two blocks", Blocks({PingOfBlocks(5, 2, 5)}), {{5, 2}}, false, 0, 0, 0});
    cases.push_back({"the longest ping that never reaches the drop length",
                     Blocks({PingOfBlocks(6, kDropBlocks, 6), next}), {{6, kDropBlocks}, {2, 4}}, false, 0, 0, 0});
    cases.push_back({"an over-long ping is dropped with an error",
                     Blocks({PingOfBlocks(7, kDropBlocks + 200, 7), next}), {{2, 4}}, true, 0, 0, 1});
    return cases;
}

TEST(SonarFramer, FaultTable) {
    for (const FaultCase& fc : FaultCases()) {
        for (int mode = 0; mode < 2; ++mode) {
            SCOPED_TRACE(fc.name + (mode == 0 ? " (whole)" : " (97-byte reads)"));
            Collector c;
            const bool error = mode == 0 ? c.framer.Feed(fc.stream.data(), fc.stream.size())
                                         : c.FeedChunks(fc.stream, 97, 97, 0);
            EXPECT_EQ(error, fc.error);
            ASSERT_EQ(c.pings.size(), fc.pings.size());
            for (std::size_t i = 0; i < fc.pings.size(); ++i) {
                // The ping number is read at offset 0x30 of the handed-out ping, where the test
                // pings carry it.
                EXPECT_EQ(platform::ReadU32LE(&c.pings[i][0x30]), fc.pings[i].first);
                EXPECT_EQ(c.pings[i].size(), fc.pings[i].second * kBlock);
            }
            EXPECT_EQ(c.framer.Stats().syncLost, fc.syncLost);
            EXPECT_EQ(c.framer.Stats().interrupted, fc.interrupted);
            EXPECT_EQ(c.framer.Stats().oversized, fc.oversized);
            // Every case, dropped or kept, must leave the framer outside a ping.
            EXPECT_FALSE(c.framer.InPing());
        }
    }
}

TEST(SonarFramer, ResetForgetsTheStreamAndDroppingKeptBytesKeepsThePing) {
    const Bytes ping = PingOfBlocks(1, 6, 1);
    const Bytes next = PingOfBlocks(2, 3, 2);
    {
        Collector c;
        // Three blocks and 100 bytes leave ping 1 open.
        c.framer.Feed(ping.data(), 3 * kBlock + 100);
        EXPECT_TRUE(c.framer.InPing());
        c.framer.Reset();
        EXPECT_FALSE(c.framer.InPing());
        EXPECT_EQ(c.framer.KeptBytes(), 0u);
        // After the reset, the rest of ping 1 is middle and last blocks without a first block, so
        // it is skipped and only next comes out.
        c.framer.Feed(ping.data() + 3 * kBlock + 100, ping.size() - 3 * kBlock - 100);
        c.framer.Feed(next.data(), next.size());
        ASSERT_EQ(c.pings.size(), 1u);
        EXPECT_EQ(c.pings[0], next);
    }
    {
        // Bytes kept from a round are forgotten; the blocks already taken stay.
        Collector c;
        // Two whole blocks are taken, and the 100 bytes of block 2 wait for the rest.
        c.framer.Feed(ping.data(), 2 * kBlock + 100);
        EXPECT_EQ(c.framer.KeptBytes(), 100u);
        c.framer.DropKeptBytes();
        EXPECT_EQ(c.framer.AssembledLength(), 2 * kBlock);
        // Feeding resumes at block 3, so block 2 is lost completely; the ping handed out is blocks
        // 0, 1, 3, 4 and 5.
        c.framer.Feed(ping.data() + 3 * kBlock, ping.size() - 3 * kBlock);
        ASSERT_EQ(c.pings.size(), 1u);
        Bytes expected(ping.begin(), ping.begin() + 2 * kBlock);
        expected.insert(expected.end(), ping.begin() + 3 * kBlock, ping.end());
        EXPECT_EQ(c.pings[0], expected);
    }
}

// ---- SplitPingStreams ----

PingStreams& Streams() {
    // A single PingStreams is shared by every Split call; each call overwrites it, and Concat
    // reads whatever the latest Split left there.
    static PingStreams s;
    return s;
}

Bytes Concat(const PingStreams& s, int which) {
    // 1 selects the water column, 2 the side scan and any other value the detection stream; the
    // bytes are copied out so a later Split cannot change them.
    const uint8_t* p = which == 1 ? s.waterColumn : which == 2 ? s.sideScan : s.detection;
    const uint32_t n = which == 1 ? s.wcLen : which == 2 ? s.sssLen : s.detLen;
    return Bytes(p, p + n);
}

// Splits into the shared Streams() and returns the result code.
int Split(const Bytes& ping) { return SplitPingStreams(ping.data(), static_cast<uint32_t>(ping.size()), Streams()); }

TEST(SplitPingStreams, AcceptsAPingAndSortsThePayloadsByKindInBlockOrder) {
    PingParts parts;
    parts.wc = Pattern(264 * 7, 1);
    parts.sss = Pattern(8 * 300, 2);
    parts.det = Pattern(1001, 3);
    Bytes ping = BuildPing(parts);
    // Blocks of other kinds carry nothing; a length of 600 counts as 502.
    const Bytes extra = Pattern(kPayload, 4);
    // The built ping loses its last block, then gets blocks of kinds 0, 4 and 3 and a new last
    // block; only the kind-3 block adds to a stream.
    Bytes withOthers(ping.begin(), ping.end() - kBlock);
    Append(withOthers, MiddleBlock(0, kPayload, extra.data(), extra.size()));
    Append(withOthers, MiddleBlock(4, kPayload, extra.data(), extra.size()));
    Append(withOthers, MiddleBlock(3, 600, extra.data(), extra.size()));
    Append(withOthers, LastBlock());

    EXPECT_EQ(Split(withOthers), SPLIT_OK);
    EXPECT_EQ(Concat(Streams(), 1), parts.wc);
    EXPECT_EQ(Concat(Streams(), 2), parts.sss);
    Bytes det = parts.det;
    Append(det, extra);
    EXPECT_EQ(Concat(Streams(), 3), det);

    // A ping of only a first and a last block is accepted and leaves all three streams empty.
    EXPECT_EQ(Split(Blocks({FirstBlock(1), LastBlock()})), SPLIT_OK);
    EXPECT_EQ(Streams().wcLen + Streams().sssLen + Streams().detLen, 0u);
}

TEST(SplitPingStreams, ResultCodes) {
    const Bytes pay = Pattern(kPayload, 9);
    struct Case {
        const char* name;
        Bytes ping;
        int code;
    };
    Bytes noSync = MiddleBlock(2, 8, pay.data(), pay.size());
    // Changing the second byte also breaks the sync, even though the first byte is intact.
    noSync[1] = 'K';
    // The detection stream is never checked; the water column before the side scan.
    const Bytes sss16 = Pattern(16, 5), wc10 = Pattern(10, 6);
    std::vector<Case> cases = {
        {"middle block without the sync", Blocks({FirstBlock(1), noSync, LastBlock()}), SPLIT_NO_SYNC},
        {"a consistent water column", BuildPing({1, Pattern(528, 1), {}, {}, 264}), SPLIT_OK},
        {"detection data alone", Blocks({FirstBlock(1), MiddleBlock(3, 77, pay.data(), pay.size()), LastBlock()}),
         SPLIT_OK},
    };
    {
        Bytes p = BuildPing({1, Pattern(530, 1), {}, {}, 265});
        // Writing 3 to the first-block word at 288 means count × size no longer equals the 530
        // bytes sent.
        platform::WriteU32LE(&p[288], 3);
        cases.push_back({"water-column length differs from count x size", p, SPLIT_WC_LENGTH});
        // Zeroing the word at 292 on the same ping makes the flag fault win over the length fault
        // that is still present.
        platform::WriteU32LE(&p[292], 0);
        cases.push_back({"water-column flag 0 comes before the length check", p, SPLIT_WC_NOT_FLAGGED});
    }
    {
        // 2^31 + 1 samples of 2 bytes: 2^32 + 2 bytes, which in 32 bits would be 2.
        Bytes p = Blocks({FirstBlock(1, 2, 0x80000001u, 1), MiddleBlock(1, 2, pay.data(), 2), LastBlock()});
        cases.push_back({"count x size is formed in 64 bits", p, SPLIT_WC_LENGTH});
    }
    {
        Bytes p = BuildPing({1, {}, sss16, {}, 264});
        // The side-scan word at 312 is changed in the same way, so its count × size mismatches 16
        // bytes.
        platform::WriteU32LE(&p[312], 3);
        cases.push_back({"side-scan length differs from count x size", p, SPLIT_SSS_LENGTH});
        platform::WriteU32LE(&p[316], 0);
        cases.push_back({"side-scan flag 0", p, SPLIT_SSS_NOT_FLAGGED});
        Bytes both = BuildPing({1, wc10, sss16, {}, 5});
        // Both streams are faulty, the water column by length and the side scan by flag; only the
        // water-column code is returned.
        platform::WriteU32LE(&both[288], 3);
        platform::WriteU32LE(&both[316], 0);
        cases.push_back({"a water-column fault is reported before a side-scan fault", both, SPLIT_WC_LENGTH});
    }
    // All cases split into the one shared Streams().
    for (const Case& c : cases) EXPECT_EQ(Split(c.ping), c.code) << c.name;
}

// A ping whose stream of `kind` has exactly `bytes` bytes in full blocks and
// one short block, with the first-block fields that make it consistent.
Bytes PingWithStreamOf(uint16_t kind, uint32_t bytes) {
    Bytes ping;
    // The water column uses size 512 and count bytes/512, which match only when bytes is a
    // multiple of 512; the side scan uses size 8; detection needs no fields.
    if (kind == 1) ping = FirstBlock(1, 512, bytes / 512, 1);
    if (kind == 2) ping = FirstBlock(1, 0, 0, 0, 8, bytes / 8, 1);
    if (kind == 3) ping = FirstBlock(1);
    const Bytes pay = Pattern(kPayload, kind);
    const Bytes full = MiddleBlock(kind, kPayload, pay.data(), pay.size());
    // Whole payload blocks come first, then one short block for the remainder, which is below
    // kPayload and so fits the 16-bit cast.
    const uint32_t fullBlocks = bytes / kPayload;
    // Leaves room for the full blocks plus the short block and the last block.
    ping.reserve(ping.size() + (fullBlocks + 2) * kBlock);
    for (uint32_t i = 0; i < fullBlocks; ++i) Append(ping, full);
    if (bytes % kPayload) Append(ping, MiddleBlock(kind, static_cast<uint16_t>(bytes % kPayload), pay.data(), pay.size()));
    Append(ping, LastBlock());
    return ping;
}

TEST(SplitPingStreams, StreamsMayFillTheirCapacityExactlyButNotBeyond) {
    struct Case {
        uint16_t kind;
        uint32_t capacity;
        int overflowCode;
        // Points to the PingStreams length field that must reach capacity.
        uint32_t PingStreams::*len;
    };
    const Case cases[] = {
        {1, kWaterColumnStreamMax, SPLIT_WC_TOO_LONG, &PingStreams::wcLen},
        {2, kSideScanStreamMax, SPLIT_SSS_TOO_LONG, &PingStreams::sssLen},
        {3, kDetectionStreamMax, SPLIT_DET_TOO_LONG, &PingStreams::detLen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A stream of exactly its capacity is accepted and its length reported in full.
        EXPECT_EQ(Split(PingWithStreamOf(c.kind, c.capacity)), SPLIT_OK);
        EXPECT_EQ(Streams().*c.len, c.capacity);
        Bytes over = PingWithStreamOf(c.kind, c.capacity);
        const Bytes pay = Pattern(kPayload, 1);
        const Bytes more = MiddleBlock(c.kind, 8, pay.data(), pay.size());
        // Puts an 8-byte block of the same kind before the final last block, so inside the ping
        // the stream goes 8 bytes over capacity.
        over.insert(over.end() - kBlock, more.begin(), more.end());
        EXPECT_EQ(Split(over), c.overflowCode);
    }
}

}  // namespace
