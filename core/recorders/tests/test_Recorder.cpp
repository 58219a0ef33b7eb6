// The recorder with real files in a temporary folder: the file header's bytes,
// file names by an injected clock, the free-space rule by an injected query,
// push results, nothing lost on stop or on a full ring, concurrent pushes
// while the folder changes, and a writer killed with SIGKILL.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

#include "core/recorders/Recorder.h"
#include "core/recorders/tests/RecordFileTestSupport.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace {

namespace fs = std::filesystem;
using namespace record_test;

// Converts calendar values to std::tm's encoding: for a year of 2024 and month 5, tm_year becomes
// 124 and tm_mon 4; the fields left unset stay zero.
std::tm MakeTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

RecorderHeaderInfo SampleInfo() {
    RecorderHeaderInfo info;
    // Every byte of word i equals i + 1, so word 0 is 0x01010101 and word 26 is 0x1B1B1B1B, which
    // lets the golden test find each word by its offset.
    for (uint32_t i = 0; i < kHeaderSettingsWords; ++i) info.words[i] = 0x01010101u * (i + 1);
    info.softwareName = "Tamsen";
    info.softwareVersion = "V6.3.0.24";
    info.deviceType = "KX310A";
    info.deviceId = "SN-0042";
    info.firmwareVersion = "FW 1.2.3";
    return info;
}

// Two lowercase digits per byte, high nibble first: 0x4E gives "4e". The result has 2 * n
// characters.
std::string Hex(const uint8_t* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

class RecorderTest : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in place and returns null on failure. The recorder reads time
    // through the injected clock, so a test moves time by assigning m_now.
    void SetUp() override {
        char tmpl[] = "/tmp/tamsen_rec_XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(tmpl));
        m_dir = tmpl;
        m_rec.SetFreeSpaceQuery(PlentyOfSpace);
        m_rec.SetLocalClock([this] { return m_now; });
    }
    // Stop comes first so the writer has closed its files before the folder is removed; the
    // error_code overload keeps a failed removal from throwing.
    void TearDown() override {
        m_rec.Stop();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Sorted, so file names, which begin with the clock time, come back in the order they were
    // made.
    std::vector<fs::path> FilesIn(const fs::path& folder) {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    fs::path m_dir;
    // The clock's starting time; the first file name the tests expect is built from it.
    std::tm m_now = MakeTime(2024, 5, 1, 10, 15, 0);
    CRecorder m_rec;
};

// ---- the file header ----

TEST(DataFileHeader, GoldenBytesOfAProcessedFileHeader) {
    // Built for the .vrk extension and a fixed name, so every byte except the sequence number is
    // deterministic.
    uint8_t h[kDataFileHeaderBytes];
    BuildDataFileHeader(h, ".vrk", "20240501_101500.vrk", SampleInfo());
    // The sequence number (bytes 14-15) is the process's counter; zero it.
    h[14] = h[15] = 0;
    // Only the fixed 36-byte prefix is compared as hex; texts and settings words follow at fixed
    // offsets.
    EXPECT_EQ(Hex(h, 36),
              "52564e0018000201"   // magic, header length 24, version 0x0102
              "00100000"           // total length 4096
              "00000000"           // flags, sequence
              "01000100"           // constant
              "71170000"           // type 6001
              "0f56524b"           // tag 0x0F "VRK"
              "30313035"           // "0105"
              "ffffffff");
    // Texts are NUL-terminated at fixed offsets 36, 68, 84, 116, 180 and 244, so their fields hold
    // 32, 16, 32, 64, 64 and 64 bytes.
    EXPECT_STREQ(reinterpret_cast<const char*>(h + 36), "Tamsen");
    EXPECT_STREQ(reinterpret_cast<const char*>(h + 68), "V6.3.0.24");
    EXPECT_STREQ(reinterpret_cast<const char*>(h + 84), "KX310A");
    EXPECT_STREQ(reinterpret_cast<const char*>(h + 116), "20240501_101500.vrk");
    EXPECT_STREQ(reinterpret_cast<const char*>(h + 180), "SN-0042");
    EXPECT_STREQ(reinterpret_cast<const char*>(h + 244), "FW 1.2.3");
    // The first two settings words start at offset 308, one after the other.
    EXPECT_EQ(Hex(h + 308, 8), "0101010102020202");
    EXPECT_EQ(platform::ReadU32LE(h + 308 + 4 * 26), 0x1B1B1B1Bu);
    EXPECT_EQ(Hex(h + 4092, 4), "454e44f0");  // "END" 0xF0
    // Every other byte is zero.
    std::size_t nonZero = 0;
    // From 416, just past the settings words, up to the end mark at 4092 nothing may be written.
    for (std::size_t i = 416; i < 4092; ++i) nonZero += h[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    // The six-character software name and its terminator end at 43; the rest of its 32-byte field
    // up to 68 must be zero padding.
    for (std::size_t i = 36 + 7; i < 68; ++i) EXPECT_EQ(h[i], 0) << i;
}

TEST(DataFileHeader, TagByExtensionAndTextsCutToTheirFields) {
    struct Case {
        const char* ext;
        const char* tag;
    };
    // Only the exact lowercase ".vrk" and ".ndf" get their own tags; an uppercase, unknown or
    // empty extension gets the same fallback tag.
    for (const Case c : {Case{".vrk", "0f56524b"}, Case{".ndf", "0f4e4446"}, Case{".xyz", "0f303030"},
                         Case{".VRK", "0f303030"}, Case{"", "0f303030"}}) {
        uint8_t h[kDataFileHeaderBytes];
        BuildDataFileHeader(h, c.ext, "f", SampleInfo());
        EXPECT_EQ(Hex(h + 24, 4), c.tag) << c.ext;
    }
    RecorderHeaderInfo info = SampleInfo();
    // Each text is cut to its field size minus one byte for the terminator: 40 characters in the
    // 16-byte version field keep 15, and 63, 70 or 100 characters in a 64-byte field keep 63.
    info.softwareVersion = std::string(40, 'v');
    info.firmwareVersion = std::string(63, 'f');
    info.deviceId = std::string(70, 'd');
    uint8_t h[kDataFileHeaderBytes];
    BuildDataFileHeader(h, ".ndf", std::string(100, 'n'), info);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + 68)), std::string(15, 'v'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + 244)), std::string(63, 'f'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + 180)), std::string(63, 'd'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + 116)), std::string(63, 'n'));
}

// ---- names, free space, open failures ----

TEST_F(RecorderTest, FilesOfOneSecondGetSuffixesAndANewSecondStartsAfresh) {
    ASSERT_TRUE(m_rec.Start(m_dir.string(), 1 << 20, ".vrk"));
    std::vector<std::string> names;
    // Three recordings within one clock second: the first keeps the plain time name, and the later
    // ones get _1 and _2.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(m_rec.BeginRecording(SampleInfo()), kOpenOk);
        names.push_back(fs::path(m_rec.GetFilePath()).filename().string());
        m_rec.EndRecording();
    }
    // One second later the suffix count starts again, so the fourth name has no suffix.
    m_now = MakeTime(2024, 5, 1, 10, 15, 1);
    ASSERT_EQ(m_rec.BeginRecording(SampleInfo()), kOpenOk);
    names.push_back(fs::path(m_rec.GetFilePath()).filename().string());
    m_rec.EndRecording();
    EXPECT_EQ(names, (std::vector<std::string>{"20240501_101500.vrk", "20240501_101500_1.vrk",
                                               "20240501_101500_2.vrk", "20240501_101501.vrk"}));
    // Each file holds its own name in its header.
    for (const std::string& n : names) {
        // Nothing was pushed, so each file is just the header with its own name at offset 116.
        const RecordFile f = ParseRecordFile(m_dir / n);
        ASSERT_EQ(f.header.size(), kDataFileHeaderBytes);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.header.data() + 116)), n);
        EXPECT_TRUE(f.records.empty());
    }
}

TEST_F(RecorderTest, FreeSpaceRuleAndFolderFailures) {
    std::optional<uint64_t> freeBytes;
    fs::path asked;
    m_rec.SetFreeSpaceQuery([&](const fs::path& p) {
        asked = p;
        return freeBytes;
    });
    ASSERT_TRUE(fs::create_directory(m_dir / "a"));
    std::ofstream(m_dir / "plainfile") << "x";
    struct Case {
        const char* name;
        std::string folder;
        std::optional<uint64_t> freeBytes;
        int32_t result;
    };
    // The limit is exactly 1 GiB: 1073741823 free bytes is refused as low space and 1073741824 is
    // accepted. An unreadable free space counts as a folder error, not as low space.
    const Case cases[] = {
        {"one byte short of 1 GiB", (m_dir / "a").string(), 1073741823, kOpenLowSpace},
        {"exactly 1 GiB", (m_dir / "a").string(), 1073741824, kOpenOk},
        {"space unreadable", (m_dir / "a").string(), std::nullopt, kOpenFolderError},
        {"empty folder", "", 1ull << 40, kOpenFolderError},
        {"missing folder is made", (m_dir / "new").string(), 1ull << 40, kOpenOk},
        {"two missing levels", (m_dir / "x" / "y").string(), 1ull << 40, kOpenFolderError},
        {"folder is a file", (m_dir / "plainfile").string(), 1ull << 40, kOpenFolderError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Start accepts each of these folders; the folder and the space are only checked when
        // BeginRecording opens a file.
        ASSERT_TRUE(m_rec.Start(c.folder, 1 << 16, ".ndf"));
        // Set after Start, since the query is consulted when the file is opened.
        freeBytes = c.freeBytes;
        EXPECT_EQ(m_rec.BeginRecording(SampleInfo()), c.result);
        EXPECT_EQ(m_rec.IsRecording(), c.result == kOpenOk);
        // Stopped between cases so each case opens its own first file.
        m_rec.Stop();
    }
    // One missing level is created, but two are not created at all, and no partial "x" is left
    // behind.
    EXPECT_TRUE(fs::is_directory(m_dir / "new"));
    EXPECT_FALSE(fs::exists(m_dir / "x"));
}

TEST(RecorderFreeSpace, AsksTheNearestExistingFolder) {
    char tmpl[] = "/tmp/tamsen_rec_XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(tmpl));
    const fs::path dir = tmpl;
    const auto direct = platform::FreeDiskBytes(dir);
    ASSERT_TRUE(direct.has_value());
    // A folder two levels below a missing one is asked of the existing folder.
    const auto near = FreeBytesNearFolder(dir / "missing" / "deeper");
    ASSERT_TRUE(near.has_value());
    // Free space can change between the two queries as other processes write, hence a 64 MiB
    // tolerance rather than equality.
    EXPECT_NEAR(static_cast<double>(*near), static_cast<double>(*direct), 64.0 * 1024 * 1024);
    fs::remove_all(dir);
}

// ---- push results and what reaches the file ----

TEST_F(RecorderTest, PushResultsAndNothingAcceptedIsLostOnStop) {
    // Not started: nothing is recorded.
    const Bytes small = MakeRecord(REC_TEXT, 100, 1);
    EXPECT_EQ(m_rec.Push(small.data(), static_cast<uint32_t>(small.size())), kPushNotRecording);

    ASSERT_TRUE(m_rec.Start(m_dir.string(), 1 << 20, ".vrk"));
    // Started but no file opened yet still counts as not recording.
    EXPECT_EQ(m_rec.Push(small.data(), static_cast<uint32_t>(small.size())), kPushNotRecording);
    ASSERT_EQ(m_rec.BeginRecording(SampleInfo()), kOpenOk);
    const fs::path first = m_rec.GetFilePath();
    // Larger than the whole ring: refused.
    const Bytes huge = MakeRecord(REC_MULTIBEAM, (1 << 20) + 10, 2);
    // A record larger than the whole 1 MiB ring can never fit and gets the ring-full result at
    // once.
    EXPECT_EQ(m_rec.Push(huge.data(), static_cast<uint32_t>(huge.size())), kPushRingFull);
    std::vector<uint32_t> accepted;
    // Records of 1000 + i payload bytes; only the stored ones are expected in the file, in push
    // order.
    for (uint32_t i = 0; i < 500; ++i) {
        const Bytes r = MakeRecord(REC_MULTIBEAM, 1000 + i, i);
        if (m_rec.Push(r.data(), static_cast<uint32_t>(r.size())) == kPushStored) accepted.push_back(i);
    }
    ASSERT_FALSE(accepted.empty());
    // Stop must write everything in the ring to the file before the writer ends.
    m_rec.Stop();
    EXPECT_FALSE(m_rec.WriterRunning());

    const RecordFile f = ParseRecordFile(first);
    std::vector<uint32_t> seeds;
    for (const Bytes& r : f.records) seeds.push_back(SeedOf(r));
    // An equal seed list means no accepted record was lost, reordered or written twice.
    EXPECT_EQ(seeds, accepted);
    // No junk bytes between records and none after the last one.
    EXPECT_EQ(f.discardedBytes, 0u);
    EXPECT_EQ(f.trailingBytes, 0u);
}

TEST_F(RecorderTest, ARefusedPushLosesOnlyItsOwnRecord) {
    // A ring of 64 KiB fills at once while the writer is busy.
    ASSERT_TRUE(m_rec.Start(m_dir.string(), 1 << 16, ".ndf"));
    ASSERT_EQ(m_rec.BeginRecording(SampleInfo()), kOpenOk);
    std::vector<uint32_t> accepted;
    uint32_t refused = 0;
    // About 12 MB pushed into a 64 KiB ring holds only about 21 records of 3000 bytes at once, so
    // many pushes are refused while the writer drains.
    for (uint32_t i = 0; i < 4000; ++i) {
        const Bytes r = MakeRecord(REC_RAW_SONAR, 3000, i);
        const int32_t result = m_rec.Push(r.data(), static_cast<uint32_t>(r.size()));
        if (result == kPushStored) accepted.push_back(i);
        else refused += result == kPushRingFull;
    }
    const fs::path file = m_rec.GetFilePath();
    m_rec.EndRecording();
    const RecordFile f = ParseRecordFile(file);
    std::vector<uint32_t> seeds;
    for (const Bytes& r : f.records) seeds.push_back(SeedOf(r));
    // The file holds exactly the accepted records in order, so a refused push did not cut or drop
    // its neighbours.
    EXPECT_EQ(seeds, accepted) << refused << " refused";
    // The recorder's own refusal counter must agree with the results the pushes saw.
    EXPECT_EQ(m_rec.RecordsRefused(), refused);
}

TEST_F(RecorderTest, EndOfWorkThenStartWritesANewFileAndDropsPushesBetween) {
    ASSERT_TRUE(m_rec.Start(m_dir.string(), 1 << 20, ".vrk"));
    ASSERT_EQ(m_rec.BeginRecording(SampleInfo()), kOpenOk);
    const Bytes a = MakeRecord(REC_TEXT, 40, 7);
    ASSERT_EQ(m_rec.Push(a.data(), static_cast<uint32_t>(a.size())), kPushStored);
    m_rec.EndRecording();
    // Between EndRecording and the next BeginRecording, pushes are dropped with the not-recording
    // result.
    EXPECT_EQ(m_rec.Push(a.data(), static_cast<uint32_t>(a.size())), kPushNotRecording);
    // The same clock second again, so the second file gets a suffix and both files exist.
    ASSERT_EQ(m_rec.BeginRecording(SampleInfo()), kOpenOk);
    ASSERT_EQ(m_rec.Push(a.data(), static_cast<uint32_t>(a.size())), kPushStored);
    m_rec.Stop();
    const std::vector<fs::path> files = FilesIn(m_dir);
    ASSERT_EQ(files.size(), 2u);
    for (const fs::path& p : files) {
        const RecordFile f = ParseRecordFile(p);
        // Offset 20 holds the header's type word, the same place where records keep their type.
        EXPECT_EQ(platform::ReadU32LE(f.header.data() + 20), REC_FILE_HEADER);
        EXPECT_EQ(f.records.size(), 1u) << p;
    }
}

TEST_F(RecorderTest, ChangingTheFolderWhilePushingKeepsEveryRecordWholeAndOnce) {
    ASSERT_TRUE(fs::create_directory(m_dir / "one"));
    ASSERT_TRUE(fs::create_directory(m_dir / "two"));
    ASSERT_TRUE(m_rec.Start((m_dir / "one").string(), 4 << 20, ".vrk"));
    ASSERT_EQ(m_rec.BeginRecording(SampleInfo()), kOpenOk);
    // Distinct names for every file: the clock moves a second per file.
    int second = 0;
    // Replaced after the first file is opened, so that file uses m_now and every later file reads
    // a new second: second s becomes minute s / 60, second s % 60.
    m_rec.SetLocalClock([&] {
        const int s = second++;
        return MakeTime(2024, 5, 1, 11, s / 60, s % 60);
    });

    constexpr int kThreads = 3;
    constexpr uint32_t kPerThread = 3000;
    std::atomic<bool> go{false};
    std::vector<std::vector<uint32_t>> accepted(kThreads);
    std::vector<std::thread> pushers;
    for (int t = 0; t < kThreads; ++t) {
        pushers.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (uint32_t i = 0; i < kPerThread; ++i) {
                // With fewer than 1000000 pushes per thread, thread t's seeds never collide with
                // another thread's.
                const uint32_t seed = static_cast<uint32_t>(t) * 1000000 + i;
                // Payloads of 200 to 5199 bytes, chosen by the seed, so records of many sizes
                // cross each file change.
                const Bytes r = MakeRecord(REC_MULTIBEAM, 200 + (seed % 5000), seed);
                if (m_rec.Push(r.data(), static_cast<uint32_t>(r.size())) == kPushStored) accepted[t].push_back(seed);
            }
        });
    }
    go = true;
    for (int k = 0; k < 40; ++k) {
        // Alternates starting with "two" and then "one"; each call opens a new file in the chosen
        // folder.
        EXPECT_EQ(m_rec.SetFolder((m_dir / (k % 2 ? "one" : "two")).string()), kOpenOk);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (std::thread& p : pushers) p.join();
    m_rec.Stop();

    std::set<uint32_t> expected;
    for (const auto& v : accepted) expected.insert(v.begin(), v.end());
    std::multiset<uint32_t> found;
    std::size_t files = 0;
    for (const char* sub : {"one", "two"}) {
        for (const fs::path& p : FilesIn(m_dir / sub)) {
            ++files;
            const RecordFile f = ParseRecordFile(p);
            ASSERT_EQ(f.header.size(), kDataFileHeaderBytes) << p;
            EXPECT_EQ(platform::ReadU32LE(f.header.data() + 8), kDataFileHeaderBytes);
            EXPECT_EQ(platform::ReadU32LE(f.header.data() + 4092), kDataFileEndMark);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.header.data() + 116)), p.filename().string());
            EXPECT_EQ(f.discardedBytes, 0u) << p;
            EXPECT_EQ(f.trailingBytes, 0u) << p;
            for (const Bytes& r : f.records) found.insert(SeedOf(r));
        }
    }
    // One file from BeginRecording plus one for each of the 40 SetFolder calls.
    EXPECT_EQ(files, 41u);
    // Equal sizes with equal sets mean each accepted seed appears exactly once across all files
    // and no other seed appears.
    EXPECT_EQ(found.size(), expected.size());
    EXPECT_EQ(std::set<uint32_t>(found.begin(), found.end()), expected);
}

TEST_F(RecorderTest, ARollOverThatFindsTooLittleSpaceLeavesTheRecorderFailedAndNotRecording) {
    uint64_t freeBytes = 1ull << 40;
    // Captured by reference, so assigning freeBytes changes the answer to later queries.
    m_rec.SetFreeSpaceQuery([&](const fs::path&) { return std::optional<uint64_t>(freeBytes); });
    ASSERT_TRUE(m_rec.Start(m_dir.string(), 1 << 20, ".vrk"));
    ASSERT_EQ(m_rec.BeginRecording(SampleInfo()), kOpenOk);
    freeBytes = 1000;
    // Switching to the same folder opens a new file, so the space rule applies again; low space
    // ends the recording and marks the recorder failed.
    EXPECT_EQ(m_rec.SetFolder(m_dir.string()), kOpenLowSpace);
    EXPECT_FALSE(m_rec.IsRecording());
    EXPECT_TRUE(m_rec.Failed());
    freeBytes = 1ull << 40;
    // A new minute gives the next file its own name.
    m_now = MakeTime(2024, 5, 1, 10, 16, 0);
    // A successful BeginRecording clears the failed state.
    ASSERT_EQ(m_rec.BeginRecording(SampleInfo()), kOpenOk);
    EXPECT_FALSE(m_rec.Failed());
}

// ---- a writer killed with SIGKILL ----

// The child: records until it is killed. Runs when the test program is
// started again with the folder in TAMSEN_KILL_TEST_DIR.
TEST(RecorderKilled, ChildWritesUntilKilled) {
    const char* dir = std::getenv("TAMSEN_KILL_TEST_DIR");
    // Skipped in a normal run, since the loop below never ends on its own.
    if (!dir) GTEST_SKIP() << "only as the child of EveryCompleteRecordSurvives";
    CRecorder rec;
    rec.SetFreeSpaceQuery(PlentyOfSpace);
    ASSERT_TRUE(rec.Start(dir, 8 << 20, ".ndf"));
    ASSERT_EQ(rec.BeginRecording(SampleInfo()), kOpenOk);
    // i advances only on a stored push, so the file's seeds must be 0, 1, 2 and so on; a refused
    // push sleeps 100 µs and retries with the same seed.
    for (uint32_t i = 0;;) {
        // (i * 37) % 60000 runs over 0 to 59999, so payloads range from 500 to 60499 bytes.
        const Bytes r = MakeRecord(REC_RAW_SONAR, 500 + (i * 37) % 60000, i);
        if (rec.Push(r.data(), static_cast<uint32_t>(r.size())) == kPushStored) ++i;
        else std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

TEST(RecorderKilled, EveryCompleteRecordSurvives) {
    char tmpl[] = "/tmp/tamsen_kill_XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(tmpl));
    const fs::path dir = tmpl;
    // The child execs this same test program through /proc/self/exe, filtered to the child test;
    // the variable is set before exec so that test runs, and _exit(127) ends the child if exec
    // fails.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TAMSEN_KILL_TEST_DIR", tmpl, 1);
        ::execl("/proc/self/exe", "recorder-child", "--gtest_filter=RecorderKilled.ChildWritesUntilKilled",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Let the child write some megabytes, then kill it in mid-stream.
    uintmax_t size = 0;
    // Polls every 5 ms for at most about ten seconds until the file reaches 8 MiB; the size is
    // that of the folder's last entry, and one file is expected.
    for (int waited = 0; waited < 10000 && size < (8u << 20); waited += 5) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (const auto& e : fs::directory_iterator(dir)) size = e.file_size();
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child must have died from the signal and not exited on its own.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(size, 8u << 20) << "the child wrote too little";

    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    const RecordFile f = ParseRecordFile(files[0]);
    EXPECT_EQ(platform::ReadU32LE(f.header.data() + 4092), kDataFileEndMark);
    ASSERT_GT(f.records.size(), 100u);
    // The records are those the child pushed, in order and without a gap; at
    // most the last one is cut.
    for (std::size_t i = 0; i < f.records.size(); ++i) ASSERT_EQ(SeedOf(f.records[i]), i);
    EXPECT_EQ(f.discardedBytes, 0u);
    // The bound is just above one record of the child's largest payload, so at most one cut record
    // may remain.
    EXPECT_LT(f.trailingBytes, 28u + 60500u);
    fs::remove_all(dir);
}

}  // namespace
