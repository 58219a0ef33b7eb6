/*
 * Checks ScanRecordFile against recordings built in memory with the shared helpers. Each case
 * writes bytes to one temp file, scans it and compares the error, the model fields and the
 * {offset, size} index entries. The fixture's Scan never cancels and passes no progress callback,
 * so only the last test drives cancellation and progress, by calling ScanRecordFile directly.
 * Offsets in the comments count from 4096, where the first record after FileHeader() starts.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ui/replay/engine/RecordFileScan.h"
#include "ui/replay/engine/tests/ReplayTestSupport.h"

namespace {

using namespace replay_test;
namespace fs = std::filesystem;

class RecordFileScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = MakeTempFolder("tamsen_scan");
        ASSERT_FALSE(m_dir.empty());
    }
    void TearDown() override { fs::remove_all(m_dir); }
    // Every call rewrites the same rec.vrk, so a later Scan in a test replaces the bytes of the
    // earlier one.
    ScanResult Scan(const Bytes& bytes) {
        const std::string path = (m_dir / "rec.vrk").string();
        WriteFile(path, bytes);
        std::atomic<bool> cancel{false};
        return ScanRecordFile(path, cancel, {});
    }
    fs::path m_dir;
};

TEST_F(RecordFileScanTest, HeaderVersionAndModelRules) {
    // name is the model the scan reports and matched its matched model. In these cases a 0103
    // header reports KX310A whatever model it names, and only the 0105 header rejects an unknown
    // model.
    struct Case { const char* version; const char* model; uint32_t type; ScanError error; const char* name; const char* matched; };
    const Case cases[] = {
        {"0105", "KX7700", REC_FILE_HEADER, ScanError::None, "KX7700", "KX7700"},
        {"0103", "KX7700", REC_FILE_HEADER, ScanError::None, "KX310A", "KX7700"},
        {"0103", "Other", REC_FILE_HEADER, ScanError::None, "KX310A", ""},
        {"0105", "Other", REC_FILE_HEADER, ScanError::WrongModel, "Other", ""},
        {"0105", "KX310B", REC_MULTIBEAM, ScanError::NotAFileHeader, "", ""},
    };
    for (const Case& c : cases) {
        Bytes file = FileHeader(c.version, c.model, c.type);
        // Two pings after the header keep the one-ping NoMultibeamData error away from the header
        // rules.
        Append(file, Record(REC_MULTIBEAM, 100));
        Append(file, Record(REC_MULTIBEAM, 100));
        const ScanResult r = Scan(file);
        EXPECT_EQ(c.error, r.error) << c.version << " " << c.model;
        EXPECT_EQ(c.name, r.modelName) << c.version << " " << c.model;
        EXPECT_EQ(c.matched, r.matchedModel) << c.version << " " << c.model;
    }
    // A header with nothing after it: the wrong-model message still carries the model named in the
    // header.
    const ScanResult wrong = Scan([] { Bytes f = FileHeader("0105", "Other"); return f; }());
    EXPECT_NE(std::string::npos, ScanErrorMessage(wrong).english.find("The data device model is: Other,"));
}

TEST_F(RecordFileScanTest, GroupsEndAtProcessedPingsAcrossGarbageAndBlockBoundaries) {
    Bytes file = FileHeader();
    Append(file, Record(REC_GNSS, 100));                 // 4096
    Append(file, Record(REC_ATT, 84));                   // 4196
    Append(file, Record(REC_MULTIBEAM, 70000));          // 4280: larger than one read block
    Append(file, Bytes{'R', 'V', 'N', 0, 1, 2, 3, 9, 9});  // garbage with a false magic
    Append(file, Record(REC_MULTIBEAM, 200));            // 74289
    Append(file, Record(REC_ATT, 60000));                // 74489: across the 64 KB boundary
    Append(file, Record(REC_MULTIBEAM, 300));            // 134489
    Append(file, Record(REC_GNSS, 100));                 // after the last ping: no entry
    // Worked: the first group runs from the GNSS record at 4096 to the end of the big ping, 4096 +
    // 100 + 84 + 70000 = 74280. The nine garbage bytes after it belong to no group, so the next
    // starts at 74289. The third group holds the 60000-byte attitude record and its ping, 60300
    // bytes.
    const ScanResult r = Scan(file);
    ASSERT_EQ(ScanError::None, r.error);
    ASSERT_EQ(3u, r.entries.size());
    EXPECT_EQ(4096u, r.entries[0].offset);
    EXPECT_EQ(100u + 84 + 70000, r.entries[0].size);
    EXPECT_EQ(74289u, r.entries[1].offset);
    EXPECT_EQ(200u, r.entries[1].size);
    EXPECT_EQ(74489u, r.entries[2].offset);
    EXPECT_EQ(60300u, r.entries[2].size);
}

TEST_F(RecordFileScanTest, AGroupWithDamageInsideReachesToTheEndOfItsPing) {
    // The replay reads {offset, size} of a group and must get the group's
    // processed ping whole, whatever lies between its records.
    Bytes badTrailer = Record(REC_ATT, 84);
    // Flipping the last byte damages the record while its start still looks like a record.
    badTrailer.back() ^= 0xFF;
    Bytes file = FileHeader();
    Append(file, Record(REC_GNSS, 100));       // 4096
    Append(file, Bytes(37, 0x11));             // 4196: garbage
    Append(file, badTrailer);                  // 4233
    Append(file, Record(REC_MULTIBEAM, 400));  // 4317
    Append(file, Record(REC_MULTIBEAM, 200));  // 4717
    const ScanResult r = Scan(file);
    ASSERT_EQ(ScanError::None, r.error);
    ASSERT_EQ(2u, r.entries.size());
    EXPECT_EQ(4096u, r.entries[0].offset);
    // 4096 + 100 + 37 + 84 + 400 = 4717, so the group is 621 bytes: it reaches over the garbage
    // and the damaged record to the end of its ping.
    EXPECT_EQ(4717u - 4096u, r.entries[0].size);
    EXPECT_EQ(4717u, r.entries[1].offset);
    EXPECT_EQ(200u, r.entries[1].size);
}

TEST_F(RecordFileScanTest, BadLengthsAreSteppedOverAndOnePingIsNotEnough) {
    Bytes file = FileHeader();
    Bytes zeroLength = Record(REC_MULTIBEAM, 40);
    // Byte 8 is where these tests put a record's length; a zero length is stepped over, so the
    // record at 4096 yields no entry.
    PutU32(zeroLength.data() + 8, 0);
    Append(file, zeroLength);
    Append(file, Record(REC_MULTIBEAM, 64));  // 4136
    Bytes pastEnd = Record(REC_MULTIBEAM, 64);
    // This ping claims far more than remains in the file and is stepped over too, leaving one good
    // ping at 4136, which is not enough.
    PutU32(pastEnd.data() + 8, 1000000);
    Append(file, pastEnd);
    ScanResult r = Scan(file);
    EXPECT_EQ(ScanError::NoMultibeamData, r.error);
    // The entries found are still returned alongside the error.
    ASSERT_EQ(1u, r.entries.size());
    EXPECT_EQ(4136u, r.entries[0].offset);
    EXPECT_EQ("File content Err: no Multibeam Data!", ScanErrorMessage(r).english);

    // A header that claims more than the rest of the file (a recording cut
    // short) is stepped over; the records inside what it claims still count.
    Bytes cutShort = FileHeader();
    Bytes claimsTooMuch = Record(REC_ATT, 64);
    PutU32(claimsTooMuch.data() + 8, 5000);
    Append(cutShort, claimsTooMuch);               // 4096
    Append(cutShort, Record(REC_GNSS, 100));       // 4160
    Append(cutShort, Record(REC_MULTIBEAM, 200));  // 4260
    Append(cutShort, Record(REC_MULTIBEAM, 300));  // 4460
    r = Scan(cutShort);
    EXPECT_EQ(ScanError::None, r.error);
    ASSERT_EQ(2u, r.entries.size());
    EXPECT_EQ(4160u, r.entries[0].offset);
    // The group starts at the GNSS record at 4160, not at the over-long attitude record: 100 + 200
    // = 300.
    EXPECT_EQ(300u, r.entries[0].size);
    EXPECT_EQ(4460u, r.entries[1].offset);

    // Ten zero bytes do not make a file header.
    EXPECT_EQ(ScanError::NotAFileHeader, Scan(Bytes(10, 0)).error);
    std::atomic<bool> cancel{false};
    // A path that does not exist fails at open, before any header is read.
    EXPECT_EQ(ScanError::OpenFailed, ScanRecordFile((m_dir / "none.vrk").string(), cancel, {}).error);
}

TEST_F(RecordFileScanTest, CancelStopsAfterTheBlockAndProgressReachesTheEnd) {
    Bytes file = FileHeader();
    // 200 pings of 1000 bytes span several read blocks, so progress is reported more than once.
    for (int i = 0; i < 200; ++i) Append(file, Record(REC_MULTIBEAM, 1000));
    const std::string path = (m_dir / "long.vrk").string();
    WriteFile(path, file);
    std::vector<uint64_t> seen;
    std::atomic<bool> cancel{false};
    const ScanResult whole = ScanRecordFile(path, cancel, [&](uint64_t pos, uint64_t len) {
        // The callback gets the position reached and the file's total length; its last call must
        // report the whole file.
        EXPECT_EQ(file.size(), len);
        seen.push_back(pos);
    });
    EXPECT_EQ(200u, whole.entries.size());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(file.size(), seen.back());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    int blocks = 0;
    const ScanResult cancelled = ScanRecordFile(path, cancel, [&](uint64_t pos, uint64_t) {
        // The flag is still false from the first scan. Cancel on the first report past the header;
        // blocks staying at 1 shows no further report comes once the flag is set, so the scan ends
        // with the block it was reading.
        if (pos > 4096 && ++blocks == 1) cancel = true;
    });
    EXPECT_EQ(ScanError::Cancelled, cancelled.error);
    EXPECT_EQ(1, blocks);
}

}  // namespace
