/*
 * Tests CFramedReader, which takes a byte stream in arbitrary pieces, through Append or Reserve
 * and Commit, and hands out through Next each record whose magic, claimed total length and trailer
 * are valid. Garbage and damaged headers between records are skipped. The helpers build good and
 * broken records with BuildPacketHeader and WriteRecordTrailer. ReadAll feeds a stream in
 * fixed-size pieces and reduces each record to a Found summary, so one table of streams is checked
 * against many piece sizes. Further tests cover magics split across calls, EndInput, buffer
 * limits, Clear, direct writes and a long random stream.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "shared/FramedReader.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A valid record whose payload is `payloadBytes` bytes of `fill`.
Bytes Record(uint32_t type, uint32_t payloadBytes, uint8_t fill, uint16_t flags = 0) {
    // The vector is filled with `fill` and the header and trailer overwrite its ends. The
    // empty-payload case shows the minimum is 28 bytes, a 24-byte header and a 4-byte trailer, so
    // a 44-byte payload gives a 72-byte record.
    const uint32_t total = payloadBytes + kRecordMinBytes;
    Bytes r(total, fill);
    uint32_t room = total;
    // BuildPacketHeader takes the room in and out and returns 0 on success; it also takes the next
    // sequence number.
    EXPECT_EQ(BuildPacketHeader(r.data(), room, total, type), 0);
    // Flags are set after the header is built because BuildPacketHeader writes them as zero.
    platform::WriteU16LE(r.data() + kPhOffFlags, flags);
    WriteRecordTrailer(r.data(), total);
    return r;
}

// A header with the magic and the given total length, followed by `bytes`
// filler bytes and no valid trailer.
Bytes BrokenHeader(uint32_t claimedTotal, uint32_t fillerBytes) {
    // Only the header is built: the filler bytes after it stay 0x5A and no trailer is written, so
    // the claim fails when the length is out of range or when the trailer is looked for.
    Bytes r(kPacketHeaderBytes + fillerBytes, 0x5A);
    uint32_t room = kPacketHeaderBytes;
    BuildPacketHeader(r.data(), room, claimedTotal, REC_TEXT);
    return r;
}

Bytes WithBadTrailer(Bytes r) {
    // Flipping all bits of the last byte breaks the trailer while the header stays valid.
    r[r.size() - 1] ^= 0xFF;
    return r;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Found {
    uint32_t type;
    uint32_t payloadBytes;
    uint8_t firstPayloadByte;
    uint16_t flags;
    bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << "{type " << f.type << ", payload " << f.payloadBytes << ", first " << int(f.firstPayloadByte)
              << ", flags " << f.flags << "}";
}

// Feeds `stream` in pieces of `chunk` bytes (0: all at once) and collects
// every record handed out.
std::vector<Found> ReadAll(const Bytes& stream, std::size_t chunk, const FramedReaderConfig& cfg) {
    CFramedReader reader(cfg);
    std::vector<Found> found;
    // A chunk of 0 means one step covering the whole stream; an empty stream makes no Append call
    // at all.
    const std::size_t step = chunk == 0 ? stream.size() : chunk;
    for (std::size_t pos = 0; pos < stream.size(); pos += step) {
        const std::size_t n = std::min(step, stream.size() - pos);
        EXPECT_TRUE(reader.Append(stream.data() + pos, n)) << "append refused at " << pos;
        FramedRecord rec;
        // Next is drained after every piece because one piece can complete several records.
        while (reader.Next(rec)) {
            found.push_back({rec.recordType, rec.PayloadBytes(),
                             rec.PayloadBytes() ? rec.Payload()[0] : uint8_t{0}, rec.flags});
        }
    }
    return found;
}

FramedReaderConfig Config(uint32_t maxRecord, bool checkLength = false, bool checkVersion = false) {
    FramedReaderConfig c;
    // The buffer is twice the largest record, enough to hold a full record plus the bytes around
    // it.
    c.bufferBytes = 2 * maxRecord;
    c.maxRecordBytes = maxRecord;
    c.checkHeaderLength = checkLength;
    c.checkVersion = checkVersion;
    return c;
}

struct StreamCase {
    const char* name;
    Bytes stream;
    std::vector<Found> expected;
    FramedReaderConfig config;
};

TEST(FramedReader, ByteStreamTable) {
    const FramedReaderConfig cap4k = Config(4096);
    // Both damaged records keep a valid magic, length and trailer, so only the matching check in
    // the config can reject them.
    Bytes wrongVersion = Record(REC_SYNC, 12, 0x33);
    platform::WriteU16LE(wrongVersion.data() + kPhOffVersion, 0x0101);
    Bytes wrongHeaderLength = Record(REC_SYNC, 12, 0x34);
    platform::WriteU16LE(wrongHeaderLength.data() + kPhOffHeaderLength, 20);

    // Each case lists every record expected from its stream. Totals 0 and 27 are below the 28-byte
    // minimum, 4097 is one above the 4096 cap, and 0xFFFFFFFF tests that a huge claim is rejected
    // before any arithmetic on it.
    const std::vector<StreamCase> cases = {
        {"one record", Record(REC_GNSS, 44, 0x11), {{REC_GNSS, 44, 0x11, 0}}, cap4k},
        {"empty payload (total 28)", Record(REC_TEXT, 0, 0), {{REC_TEXT, 0, 0, 0}}, cap4k},
        {"two back to back",
         Cat({Record(REC_ATT, 28, 0x01), Record(REC_SYNC, 12, 0x02)}),
         {{REC_ATT, 28, 0x01, 0}, {REC_SYNC, 12, 0x02, 0}}, cap4k},
        {"garbage before and between",
         Cat({Text("$GPZDA,junk\r\nRVN RV"), Record(REC_ATT, 28, 0x01), Text("xxRVNxRVN"),
              Record(REC_SYNC, 12, 0x02), Text("tail")}),
         {{REC_ATT, 28, 0x01, 0}, {REC_SYNC, 12, 0x02, 0}}, cap4k},
        {"bad trailer then good",
         Cat({WithBadTrailer(Record(REC_GNSS, 44, 0x11)), Record(REC_SYNC, 12, 0x02)}),
         {{REC_SYNC, 12, 0x02, 0}}, cap4k},
        {"total 0 then good", Cat({BrokenHeader(0, 4), Record(REC_SYNC, 12, 0x02)}),
         {{REC_SYNC, 12, 0x02, 0}}, cap4k},
        {"total 27 then good", Cat({BrokenHeader(27, 3), Record(REC_SYNC, 12, 0x02)}),
         {{REC_SYNC, 12, 0x02, 0}}, cap4k},
        {"total above capacity then good", Cat({BrokenHeader(4097, 0), Record(REC_SYNC, 12, 0x02)}),
         {{REC_SYNC, 12, 0x02, 0}}, cap4k},
        {"total 0xFFFFFFFF then good", Cat({BrokenHeader(0xFFFFFFFFu, 0), Record(REC_SYNC, 12, 0x02)}),
         {{REC_SYNC, 12, 0x02, 0}}, cap4k},
        {"exactly capacity accepted", Record(REC_RAW_SONAR, 4096 - 28, 0x44), {{REC_RAW_SONAR, 4068, 0x44, 0}},
         cap4k},
        {"one above capacity refused", Cat({Record(REC_RAW_SONAR, 4097 - 28, 0x44), Record(REC_SYNC, 12, 0x02)}),
         {{REC_SYNC, 12, 0x02, 0}}, cap4k},
        // A damaged header claims a length that covers the good record after it:
        // the good record is still found once the claim is disproved.
        {"claimed length swallows a good record",
         Cat({BrokenHeader(200, 0), Record(REC_SYNC, 12, 0x02), Bytes(200, 0)}),
         {{REC_SYNC, 12, 0x02, 0}}, cap4k},
        // A good record nested inside a damaged outer record is found too.
        {"good record nested in a damaged one",
         [] {
             // The outer payload is eight bytes longer than the inner record, and the inner record
             // is copied four bytes into it, at offset 28. It therefore lies wholly inside the
             // outer record and ends four bytes before the outer trailer.
             Bytes inner = Record(REC_BATHYMETRY, 40, 0x07);
             Bytes outer = Record(REC_MULTIBEAM, static_cast<uint32_t>(inner.size()) + 8, 0x00);
             std::memcpy(outer.data() + 28, inner.data(), inner.size());
             return WithBadTrailer(outer);
         }(),
         {{REC_BATHYMETRY, 40, 0x07, 0}}, cap4k},
        {"flags are handed to the caller",
         Cat({Record(REC_EXT_COMMAND, 8, 0x01, kPacketFlagSkip), Record(REC_EXT_COMMAND, 8, 0x02, kPacketFlagDrop)}),
         {{REC_EXT_COMMAND, 8, 0x01, 2}, {REC_EXT_COMMAND, 8, 0x02, 1}}, cap4k},
        {"version not checked", wrongVersion, {{REC_SYNC, 12, 0x33, 0}}, cap4k},
        {"version checked", Cat({wrongVersion, Record(REC_SYNC, 12, 0x02)}), {{REC_SYNC, 12, 0x02, 0}},
         Config(4096, false, true)},
        {"header length not checked", wrongHeaderLength, {{REC_SYNC, 12, 0x34, 0}}, Config(4096, false, true)},
        {"header length checked", Cat({wrongHeaderLength, Record(REC_SYNC, 12, 0x02)}), {{REC_SYNC, 12, 0x02, 0}},
         Config(4096, true, true)},
        {"only garbage", Bytes(8000, 'R'), {}, cap4k},
        {"a lone magic at the end", Cat({Record(REC_SYNC, 12, 0x02), Text("RVN")}), {{REC_SYNC, 12, 0x02, 0}},
         cap4k},
    };

    for (const auto& c : cases) {
        // Pieces of 1, 2 and 3 split the 4-byte magic, 23, 24 and 25 straddle the 24-byte header,
        // 97 splits records at varied places, and 0 feeds everything at once.
        for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3},
                                  std::size_t{23}, std::size_t{24}, std::size_t{25}, std::size_t{97}}) {
            EXPECT_EQ(ReadAll(c.stream, chunk, c.config), c.expected) << c.name << ", pieces of " << chunk;
        }
    }
}

TEST(FramedReader, MagicAndRecordSplitAcrossReadsAreFoundOnce) {
    const Bytes rec = Record(REC_GYRO, 20, 0x21);
    CFramedReader reader(Config(4096));
    FramedRecord out;

    // The stream ends on the first two magic bytes, which must be kept, not discarded, until the
    // next piece shows whether they start a header.
    ASSERT_TRUE(reader.Append("junkRV", 6));
    EXPECT_FALSE(reader.Next(out));
    ASSERT_TRUE(reader.Append("N", 1));
    EXPECT_FALSE(reader.Next(out));
    // "RV" and "N" already matched the record's first three bytes, so feeding resumes at offset 3;
    // the 30 bytes end at offset 33 of the 48-byte record.
    ASSERT_TRUE(reader.Append(rec.data() + 3, 30));  // rest of the magic and part of the record
    EXPECT_FALSE(reader.Next(out));
    ASSERT_TRUE(reader.Append(rec.data() + 33, rec.size() - 33));
    ASSERT_TRUE(reader.Next(out));
    EXPECT_EQ(out.recordType, static_cast<uint32_t>(REC_GYRO));
    EXPECT_EQ(out.totalLength, rec.size());
    // The record handed out must be the built bytes as they were, read straight from the reader's
    // buffer with the magic joined across three Append calls.
    EXPECT_EQ(std::memcmp(out.data + 1, rec.data() + 1, rec.size() - 1), 0);
    EXPECT_EQ(out.data[0], 'R');
    EXPECT_FALSE(reader.Next(out));
    EXPECT_EQ(reader.HeldBytes(), 0u);
    // Only the four junk bytes are discarded; the magic bytes that arrived separately are counted
    // as part of the record.
    EXPECT_EQ(reader.DiscardedBytes(), 4u);  // "junk"
}

TEST(FramedReader, AtTheEndOfInputAHeaderLongerThanTheRestIsSteppedOver) {
    // A header near the end claims more bytes than follow it; two good records
    // lie inside what it claims.
    const Bytes a = Record(REC_GYRO, 20, 0x31);
    const Bytes b = Record(REC_ATT, 40, 0x32);
    const Bytes stream = Cat({BrokenHeader(3000, 0), a, b});
    CFramedReader reader(Config(4096));
    ASSERT_TRUE(reader.Append(stream.data(), stream.size()));
    FramedRecord out;
    // The 3000 claimed bytes fit under the 4096 cap, so without EndInput the reader keeps waiting
    // for them.
    EXPECT_FALSE(reader.Next(out));  // more bytes may still come
    // After EndInput a claim longer than the remaining bytes can never be met, so the header is
    // rejected and the search goes on inside the bytes it claimed, where a and b lie.
    reader.EndInput();
    ASSERT_TRUE(reader.Next(out));
    EXPECT_EQ(out.recordType, static_cast<uint32_t>(REC_GYRO));
    ASSERT_TRUE(reader.Next(out));
    EXPECT_EQ(out.recordType, static_cast<uint32_t>(REC_ATT));
    EXPECT_FALSE(reader.Next(out));
    EXPECT_EQ(reader.RejectedHeaders(), 1u);

    // A new input waits for the rest of a record again.
    reader.Clear();
    ASSERT_TRUE(reader.Append(a.data(), a.size() - 1));
    EXPECT_FALSE(reader.Next(out));
    ASSERT_TRUE(reader.Append(a.data() + a.size() - 1, 1));
    EXPECT_TRUE(reader.Next(out));
}

TEST(FramedReader, GarbageKeepsOnlyTheLast23Bytes) {
    CFramedReader reader(Config(4096));
    const Bytes junk(1000, 0x00);
    ASSERT_TRUE(reader.Append(junk.data(), junk.size()));
    FramedRecord out;
    EXPECT_FALSE(reader.Next(out));
    // 23 is one less than the 24-byte header: a header could still start among the last 23 bytes,
    // while all earlier bytes, 1000 minus 23 or 977, can be dropped.
    EXPECT_EQ(reader.HeldBytes(), 23u);
    EXPECT_EQ(reader.DiscardedBytes(), 977u);
}

TEST(FramedReader, AppendBeyondTheBufferIsRefusedAndClearStartsAfresh) {
    FramedReaderConfig cfg;
    cfg.bufferBytes = 4096;
    cfg.maxRecordBytes = 4096;
    CFramedReader reader(cfg);
    // The header claims 4000 bytes, within the cap, and 3024 bytes are present, so all of them
    // must be held while the claim is pending.
    const Bytes big = BrokenHeader(4000, 3000);  // a pending claim holds its bytes
    ASSERT_TRUE(reader.Append(big.data(), big.size()));
    FramedRecord out;
    EXPECT_FALSE(reader.Next(out));
    EXPECT_EQ(reader.HeldBytes(), big.size());
    const Bytes more(2000, 0);
    // 3024 held plus 2000 new bytes exceeds the 4096-byte buffer, so the whole Append is refused
    // and the held bytes are left unchanged.
    EXPECT_FALSE(reader.Append(more.data(), more.size()));
    EXPECT_EQ(reader.HeldBytes(), big.size());

    reader.Clear();
    EXPECT_EQ(reader.HeldBytes(), 0u);
    const Bytes rec = Record(REC_SYNC, 12, 0x02);
    ASSERT_TRUE(reader.Append(rec.data(), rec.size()));
    ASSERT_TRUE(reader.Next(out));
    EXPECT_EQ(out.recordType, static_cast<uint32_t>(REC_SYNC));
}

TEST(FramedReader, ReserveAndCommitReadStraightIntoTheBuffer) {
    CFramedReader reader(Config(1024));  // 2048-byte buffer
    // The records are 528, 928 and 72 bytes, so they are spread across several reservations of at
    // most 700 bytes.
    const Bytes stream = Cat({Record(REC_ATT, 500, 0x01), Record(REC_SYNC, 900, 0x02), Record(REC_GNSS, 44, 0x03)});
    std::vector<uint32_t> types;
    std::size_t pos = 0;
    while (pos < stream.size()) {
        std::size_t room = 0;
        // Reserve gives a pointer into the buffer and reports in room how much may be written,
        // which can be less than asked; Commit then makes the first n written bytes part of the
        // stream.
        uint8_t* dst = reader.Reserve(700, room);
        ASSERT_GT(room, 0u);
        const std::size_t n = std::min(room, stream.size() - pos);
        std::memcpy(dst, stream.data() + pos, n);
        reader.Commit(n);
        pos += n;
        FramedRecord rec;
        while (reader.Next(rec)) types.push_back(rec.recordType);
    }
    EXPECT_EQ(types, (std::vector<uint32_t>{REC_ATT, REC_SYNC, REC_GNSS}));
}

// Random bytes with many false magics of every kind of claimed length, and
// good records between them: every good record comes out, in order, whatever
// the piece sizes, and the reader never needs more than its buffer.
TEST(FramedReader, HostileStreamStillYieldsEveryGoodRecord) {
    // A fixed seed makes every run build and feed the same stream.
    std::mt19937 rng(12345);
    Bytes stream;
    std::vector<uint8_t> expectedFirst;
    for (int i = 0; i < 300; ++i) {
        const int junk = static_cast<int>(rng() % 300);
        for (int k = 0; k < junk; ++k) stream.push_back(static_cast<uint8_t>(rng()));
        if (rng() % 2) {
            // The claims cover zero, below the minimum, exactly the minimum, a short length,
            // exactly the cap, one above it and two very large values.
            const uint32_t claims[] = {0, 1, 27, 28, 100, 4096, 4097, 0x7FFFFFFF, 0xFFFFFFFF};
            const Bytes fake = BrokenHeader(claims[rng() % 9], rng() % 40);
            stream.insert(stream.end(), fake.begin(), fake.end());
        }
        const auto fill = static_cast<uint8_t>(i);
        // Payloads of 1 to 2000 bytes keep every good record within the 4096-byte cap, and the
        // fill, the index cut to 8 bits, shows the order in which records come out.
        const Bytes good = Record(REC_RAW_AUX, 1 + rng() % 2000, fill);
        stream.insert(stream.end(), good.begin(), good.end());
        expectedFirst.push_back(fill);
    }

    FramedReaderConfig cfg;
    cfg.bufferBytes = 8192;
    cfg.maxRecordBytes = 4096;
    std::vector<uint8_t> gotFirst;
    CFramedReader reader(cfg);
    std::size_t pos = 0;
    while (pos < stream.size()) {
        // Pieces of 1 to 4096 bytes split magics, headers and records at random places.
        const std::size_t n = std::min<std::size_t>(1 + rng() % 4096, stream.size() - pos);
        ASSERT_TRUE(reader.Append(stream.data() + pos, n));
        pos += n;
        FramedRecord rec;
        while (reader.Next(rec)) {
            // Only the record type of the good records is counted, so anything else handed out
            // does not affect the order check.
            if (rec.recordType == REC_RAW_AUX) gotFirst.push_back(rec.Payload()[0]);
        }
    }
    EXPECT_EQ(gotFirst, expectedFirst);
    // At least one rejected header shows that the false magics were actually met and stepped over.
    EXPECT_GT(reader.RejectedHeaders(), 0u);
}

}  // namespace
