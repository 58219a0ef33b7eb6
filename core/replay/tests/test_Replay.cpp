// Replay: the rebuilt sentences, the status word, the splitter over a real
// file, and the play states driven through the thread with a recording bar.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/app/WindowTargets.h"
#include "core/replay/ReplayControl.h"
#include "core/replay/ReplayRecords.h"
#include "core/replay/ReplayThread.h"
#include "core/runtime/DeviceState.h"
#include "core/status/Packers.h"
#include "core/status/StatusBoard.h"
#include "platform/ByteOrder.h"
#include "platform/WindowMessage.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Polls every millisecond for up to ten seconds and returns false on timeout, so an ASSERT on it
// fails the test instead of hanging on a thread that never gets there.
bool WaitUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Builds an NMEA sentence as the replay should: XOR of every character after the leading '$', two
// uppercase hex digits, then "\r\n"; for example "$A" gives 0x41, so "$A*41\r\n".
std::string Checksummed(const std::string& body)
{
    unsigned sum = 0;
    for (char c : body.substr(1))
        sum ^= static_cast<unsigned char>(c);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", sum);
    return body + "*" + hex + "\r\n";
}

// The fraction field 250000 shows up as ".250" in the rebuilt GGA time. EXPECT rather than ASSERT,
// because gtest's fatal asserts only work in functions returning void.
Bytes GnssRecord(double lat, double lon, uint8_t second)
{
    GnssFix fix;
    fix.time = {2026, 12, 15, 16, 7, second, 0, 250000};
    fix.latitude = lat;
    fix.longitude = lon;
    fix.quality = 4;
    fix.satellites = 7;
    fix.dop = 1.25;
    fix.height = 12.5;
    fix.geoidSeparation = -3.25;
    Bytes r(kGnssRecordBytes);
    uint32_t room = kGnssRecordBytes;
    EXPECT_EQ(0, PackGnss(r.data(), room, fix));
    return r;
}

// The sign is dropped (-12.5 gives "1230"), and 5.05 splits into 5 degrees and 0.05 * 60 = 3
// minutes, so "0503.0000000". Values that round up to a full 60 minutes carry into the degrees.
TEST(ReplaySentences, DegreesAndMinutes)
{
    struct Case {
        double value;
        bool longitude;
        const char* text;
    };
    const Case cases[] = {
        {-12.5, false, "1230.0000000"},
        {12.5, true, "01230.0000000"},
        {5.05, false, "0503.0000000"},
        {1.9999999999, false, "0200.0000000"},  // 59.99999999 minutes print as 60
        {179.99999999999, true, "18000.0000000"},
        {180.0, true, "18000.0000000"},
        {0.0, false, "0000.0000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, FormatNmeaDegMin(c.value, c.longitude)) << c.value;
}

TEST(ReplaySentences, GgaAndZdaCarryTheirOwnChecksum)
{
    // -12.5 becomes "1230.0000000,S" and 120.25 becomes "12015.0000000,E" (0.25 * 60 = 15). The
    // satellite count is padded to "07", dop 1.25 appears as "1.2", and the height has three
    // decimals.
    const Bytes gnss = GnssRecord(-12.5, 120.25, 9);
    EXPECT_EQ(Checksummed("$GPGGA,160709.250,1230.0000000,S,12015.0000000,E,4,07,1.2,12.500,M,-3.25,M,,"),
              GgaOfGnssRecord(gnss.data()));
    Bytes sync(kSyncRecordBytes);
    uint32_t room = kSyncRecordBytes;
    // ZDA carries the time as 050607.890 (the fraction 890000 in thousandths) followed by day,
    // month and year: 04, 03, 2026.
    ASSERT_EQ(0, PackSync(sync.data(), room, AuxTimeStamp{2026, 3, 4, 5, 6, 7, 0, 890000}));
    EXPECT_EQ(Checksummed("$GPZDA,050607.890,04,03,2026,,"), ZdaOfSyncRecord(sync.data()));
}

// Each case decodes one word into a fresh board and checks a single entry, so other fields of the
// word cannot leak in. Word 0 is itself a case: GNSS reads 12 and roll stabilisation 2.
TEST(ReplayStatus, StatusWordDecode)
{
    struct Case {
        uint32_t word;
        StatusEntry entry;
        int32_t state;
    };
    const Case cases[] = {
        {0u, SE_GNSS, 12},          {4u << 18, SE_GNSS, 8},       {7u << 18, SE_GNSS, 11},
        {1u, SE_ROLL_STAB, 3},      {0u, SE_ROLL_STAB, 2},        {2u << 1, SE_NDF_SAVE, 3},
        {3u << 16, SE_ATT, 6},      {5u << 21, SE_SONAR_DATA, 16}, {1u << 24, SE_NET_CARD, 23},
        {1u << 29, SE_CMD_NET, 1},  {1u << 7, SE_DEPTH, 1},       {2u << 14, SE_HEADING, 5},
    };
    for (const Case& c : cases) {
        CStatusBoard board;
        DecodeStatusWord(c.word, board);
        EXPECT_EQ(c.state, board.Item(c.entry).GetState()) << std::hex << c.word;
    }
    // "Leaves it" values keep what the entry had.
    CStatusBoard board;
    board.Item(SE_SVS).SetState(4);
    board.Item(SE_NET_CARD).SetState(19);
    // Sets the SVS field to 3 and the net-card field to 6. Both are values that leave their entry
    // unchanged, so the states set above must survive.
    DecodeStatusWord((3u << 8) | (6u << 24), board);
    EXPECT_EQ(4, board.Item(SE_SVS).GetState());
    EXPECT_EQ(19, board.Item(SE_NET_CARD).GetState());
}

// A recorded file and the index over it, read back by the replay.
class ReplayFileTest : public ::testing::Test {
protected:
    // Posts come from the replay thread, so every handler records the target, message and wparam
    // under m_lock. A 1 ms interval lets play run through a file quickly, and the state starts
    // idle so no step is taken before a test asks for one.
    void SetUp() override
    {
        char tmpl[] = "/tmp/tamsen_replay_XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(tmpl));
        m_dir = tmpl;
        for (int target : {kViewWnd, kReplayWnd})
            platform::RegisterWindowTarget(target, [this, target](unsigned msg, std::uintptr_t w, std::intptr_t) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_posts.push_back({target, msg, w});
            });
        g_devState.ClearReplayIndex();
        g_devState.SetReplayPos(0);
        g_devState.SetReplayIntervalMs(1);
        g_replayControl.SetPlayState(kReplayIdle);
    }
    void TearDown() override
    {
        // The thread stops before the targets are unregistered, so no post can arrive after the
        // capture is gone. The interval is set back to 200 ms and the count to 0 for the next
        // test.
        StopReplay();
        g_replayControl.CloseFile();
        for (int target : {kViewWnd, kReplayWnd})
            platform::UnregisterWindowTarget(target);
        g_devState.ClearReplayIndex();
        g_devState.SetReplayCount(0);
        g_devState.SetReplayIntervalMs(200);
        fs::remove_all(m_dir);
    }

    // Writes the pieces back to back and indexes each as one group.
    void WriteFile(const std::vector<Bytes>& groups)
    {
        // Entries are appended, not replaced, so a caller writing several files in one test clears
        // the index first. Offsets are 32-bit, which is enough for these small files.
        const fs::path file = m_dir / "r.vrk";
        std::ofstream out(file, std::ios::binary);
        uint32_t offset = 0;
        for (const Bytes& g : groups) {
            out.write(reinterpret_cast<const char*>(g.data()), static_cast<std::streamsize>(g.size()));
            g_devState.AppendReplayEntry({offset, static_cast<uint32_t>(g.size())});
            offset += static_cast<uint32_t>(g.size());
        }
        out.close();
        g_devState.SetReplayCount(static_cast<int32_t>(groups.size()));
        ASSERT_TRUE(g_replayControl.OpenFile(file.string()));
    }

    // Seconds of the position records shown so far, from the view's buffer.
    int GnssPosts()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Counts the view window's position-update messages: one per position record the replay
        // carried out.
        int n = 0;
        for (const Post& p : m_posts)
            n += p.target == kViewWnd && p.msg == WM_GNSS_UPDATE;
        return n;
    }
    std::vector<unsigned> BarPosts()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Message ids posted to the replay bar, in the order they arrived.
        std::vector<unsigned> out;
        for (const Post& p : m_posts)
            if (p.target == kReplayWnd)
                out.push_back(p.msg);
        return out;
    }

    struct Post {
        int target;
        unsigned msg;
        // The wparam; for WM_REPLAY_SHOWN it is the index of the group shown.
        std::uintptr_t w;
    };
    fs::path m_dir;
    std::mutex m_lock;
    std::vector<Post> m_posts;
};

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Overwrites the 32-bit little-endian value at byte 8, which these cases use as the record length.
Bytes WithLength(Bytes r, uint32_t length)
{
    platform::WriteU32LE(r.data() + 8, length);
    return r;
}

// Each case is one group: a damaged, flagged or oddly sized record followed by a good one. Only
// the good one may reach the view, except where both records are good.
TEST_F(ReplayFileTest, SplitterKeepsTheNextValidRecord)
{
    const Bytes good = GnssRecord(30.0, 120.0, 1);
    Bytes badTrailer = good;
    badTrailer[kGnssRecordBytes - 1] ^= 0xFF;
    Bytes skipped = good;
    platform::WriteU16LE(skipped.data() + kPhOffFlags, kPacketFlagSkip);
    struct Case {
        const char* name;
        Bytes group;
        int shown;
    };
    const Case cases[] = {
        {"garbage in front", Concat({Bytes(100, 0x52), good}), 1},
        {"bad trailer", Concat({badTrailer, good}), 1},
        {"skip flag", Concat({skipped, good}), 1},
        {"length 0", Concat({WithLength(good, 0), good}), 1},
        {"length 27", Concat({WithLength(good, 27), good}), 1},
        {"length huge", Concat({WithLength(good, 0xFFFFFF00u), good}), 1},
        {"two in one group", Concat({good, good}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_posts.clear();
        // WriteFile appends to the index, so it is cleared before each case.
        g_devState.ClearReplayIndex();
        WriteFile({c.group});
        CReplayAccumulator acc;
        acc.ReadGroup(0, static_cast<uint32_t>(c.group.size()));
        EXPECT_EQ(c.shown, GnssPosts());
    }
}

// ReadGroup checks the size as 64 bits against kMaxRecordBytes before any read, so too large a
// group shows nothing and drops what was held.
TEST_F(ReplayFileTest, AGroupLargerThanTheAccumulatorIsSkippedWhole)
{
    WriteFile({GnssRecord(1.0, 2.0, 3)});
    struct Case {
        uint64_t size;
        int shown;
    };
    const Case cases[] = {
        {kGnssRecordBytes, 1},
        {uint64_t{CReplayAccumulator::kMaxRecordBytes} + 1, 0},
        {(uint64_t{1} << 32) + kGnssRecordBytes, 0},  // must not wrap to a small group
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        m_posts.clear();
        CReplayAccumulator acc;
        acc.ReadGroup(0, c.size);
        EXPECT_EQ(c.shown, GnssPosts());
    }
}

TEST_F(ReplayFileTest, RecordSplitAcrossPiecesAndGroupsIsReplayedOnce)
{
    // A large record of another type pushes the position record across the
    // 64 KiB boundary of the reads; the next group starts mid-record.
    Bytes big(70000, 0);
    uint32_t room = static_cast<uint32_t>(big.size());
    BuildPacketHeader(big.data(), room, static_cast<uint32_t>(big.size()), REC_TEXT);
    WriteRecordTrailer(big.data(), static_cast<uint32_t>(big.size()));
    const Bytes good = GnssRecord(1.0, 2.0, 3);
    const Bytes first = Concat({big, Bytes(good.begin(), good.begin() + 10)});
    const Bytes second = Bytes(good.begin() + 10, good.end());
    WriteFile({first, second, good});
    CReplayAccumulator acc;
    // 70010 bytes are read as 65536 and then 4474. The text record is complete, but the first 10
    // of the 72 position bytes stay held.
    acc.ReadGroup(0, static_cast<uint32_t>(first.size()));
    EXPECT_EQ(0, GnssPosts());
    // The 62 remaining bytes complete the held record, so it is replayed exactly once.
    acc.ReadGroup(first.size(), static_cast<uint32_t>(second.size()));
    EXPECT_EQ(1, GnssPosts());
    acc.ReadGroup(first.size() + second.size(), kGnssRecordBytes);
    EXPECT_EQ(2, GnssPosts());
}

TEST_F(ReplayFileTest, PlayStatesThroughTheThread)
{
    WriteFile({GnssRecord(1, 1, 1), GnssRecord(1, 1, 2), GnssRecord(1, 1, 3)});
    StartReplay();

    // One step forward shows one group and pauses.
    // (The thread takes the step before it reads the group: the bar's
    // message says the group was shown.)
    g_replayControl.SetPlayState(kReplayShowNext);
    // The first bar message shows that the single step has finished.
    ASSERT_TRUE(WaitUntil([this] { return !BarPosts().empty(); }));
    EXPECT_EQ(kReplayPaused, g_replayControl.PlayState());
    EXPECT_EQ(1, GnssPosts());
    EXPECT_EQ(std::vector<unsigned>{WM_REPLAY_SHOWN}, BarPosts());
    // A single step does not advance the index, so after showing group 0 the position is still 0.
    EXPECT_EQ(0, g_devState.GetReplayPos());

    // A slider release seeks before the step.
    g_replayControl.m_sliderPosition = 2;
    // m_positionChosen is consumed by exchange before the step, so the step reads group 2 and the
    // position stays 2.
    g_replayControl.m_positionChosen = 1;
    g_replayControl.SetPlayState(kReplayShowNext);
    ASSERT_TRUE(WaitUntil([this] { return BarPosts().size() == 2; }));
    EXPECT_EQ(kReplayPaused, g_replayControl.PlayState());
    EXPECT_EQ(2, g_devState.GetReplayPos());
    EXPECT_EQ(0, g_replayControl.m_positionChosen.load());

    // Play from the last group runs to the end of the file.
    g_replayControl.SetPlayState(kReplayPlaying);
    // Play reads group 2 again and moves the index to 3, and the next round finds the end. The
    // view has then seen groups 0, 2 and 2: three position posts.
    ASSERT_TRUE(WaitUntil([] { return g_replayControl.PlayState() == kReplayAtEnd; }));
    EXPECT_EQ(3, g_devState.GetReplayPos());
    EXPECT_EQ(3, GnssPosts());
    EXPECT_EQ(WM_REPLAY_SHOW_START, BarPosts().back());

    // Stop: back to the first group, idle.
    g_replayControl.SetPlayState(kReplayStopPending);
    // The state turns idle before ReplayStopped posts, so the message is waited for separately.
    ASSERT_TRUE(WaitUntil([] { return g_replayControl.PlayState() == kReplayIdle; }));
    ASSERT_TRUE(WaitUntil([this] { return BarPosts().back() == WM_REPLAY_STOPPED; }));
    EXPECT_EQ(0, g_devState.GetReplayPos());

    // Leaving replay closes the file.
    StopReplay();
    EXPECT_FALSE(g_replayControl.FileOpen());
}

TEST_F(ReplayFileTest, EndOfFileWaitsTheReplayIntervalLikeAnyStep)
{
    WriteFile({GnssRecord(1, 1, 1)});
    // The index is already at the end of a one-group file, so the first play step reaches the end
    // without reading a record.
    g_devState.SetReplayPos(1);
    g_devState.SetReplayIntervalMs(600000);
    StartReplay();
    g_replayControl.SetPlayState(kReplayPlaying);
    // After marking the end, the step returns true, and the thread then pauses for the whole
    // 600000 ms interval.
    ASSERT_TRUE(WaitUntil([] { return g_replayControl.PlayState() == kReplayAtEnd; }));
    // The thread sleeps out the interval before it looks at the bar again,
    // so a stop pressed now is not carried out yet.
    g_replayControl.SetPlayState(kReplayStopPending);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(kReplayStopPending, g_replayControl.PlayState());
    // Leaving replay ends the sleep at once.
    StopReplay();
    EXPECT_EQ(kReplayIdle, g_replayControl.PlayState());
    EXPECT_EQ(0, GnssPosts());
}

}  // namespace
