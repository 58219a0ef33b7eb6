/*
 * Tests CPingcasterEngine end to end against a FakeMainProgram, which plays the main program's
 * side of the simulation links. Each test writes a small recording into a fresh temporary folder
 * and opens it with BrowseFile. It then checks the controls, the reported messages or the bytes
 * drained from each link. Where bytes flow, the order is fixed: the engine is built on
 * main.endpoints, ConnectSimulation runs, and main.AcceptAll takes the three links before any file
 * is opened. Start returns while sending goes on, so the tests poll Sending until the file ends.
 */
#include "sender/engine/PingcasterEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/ByteOrder.h"
#include "sender/engine/tests/FakeMainProgram.h"
#include "sender/engine/tests/RawFileFixture.h"

using namespace pingcaster;
using namespace pingcaster_test;
using namespace platform;

namespace {

// Polls the predicate every 5 ms for about `ms` milliseconds (1000 tries at the default 5000) and
// then asks it once more, so a condition met during the last sleep still counts.
template <typename Pred>
bool WaitFor(Pred pred, int ms = 5000)
{
    for (int i = 0; i < ms / 5 && !pred(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return pred();
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

// Only some records are expected on the links: sonar payloads on link 0, aux on link 1, command
// text on link 2. The drop-flagged sonar, the sonar with a spoiled trailer, the multibeam record
// and the skip-flagged aux record add nothing.
TEST(PingcasterEngine, PlaysEachRawPayloadOnItsOwnLinkByteForByte)
{
    const std::string devinfo = "$info,devinfo,KX310A,1.2.3*ff\r\n";
    const std::vector<uint8_t> bigSonar = Pattern(150000, 3);  // spans three chunks
    const std::vector<uint8_t> sonar = Pattern(1000, 9);
    const std::vector<uint8_t> aux = Text("$GPZDA,120000.00,15,12,2026,00,00*4F\r\n");
    std::vector<uint8_t> badTrailer = Record(REC_RAW_SONAR, Pattern(50, 1));
    // Changes the record's last byte, so its length and header stay intact but the bytes no longer
    // match what WriteRecordTrailer wrote.
    badTrailer.back() ^= 0xFF;

    RawFile file;
    file.Add(Record(REC_RAW_CMD, Text("$info,status,1*ff\r\n" + devinfo)))
        .Add(Record(REC_RAW_SONAR, bigSonar))
        .Add(Record(REC_RAW_AUX, aux))
        .Add(Record(REC_RAW_SONAR, Pattern(64, 5), kPacketFlagDrop))
        .Add(badTrailer)
        .Add(Record(REC_MULTIBEAM, Pattern(300, 2)))
        .Add(Record(REC_RAW_SONAR, sonar))
        .Add(Record(REC_RAW_AUX, Pattern(64, 6), kPacketFlagSkip));
    const auto dir = TempFolder("pingcaster_play");
    file.Write(dir / "1.ndf");

    FakeMainProgram main;
    CPingcasterEngine engine({}, main.endpoints);
    engine.ApplyInterval(0);
    ASSERT_TRUE(engine.ConnectSimulation());
    ASSERT_TRUE(main.AcceptAll());

    engine.BrowseFile((dir / "1.ndf").string());
    // BrowseFile alone finds the device line inside the command record, before anything is played.
    EXPECT_TRUE(engine.DeviceInfoFound());
    EXPECT_EQ(engine.DeviceInfoLine(), devinfo);
    PingcasterControls c = engine.Controls();
    EXPECT_TRUE(c.start && c.slider && !c.pause);
    // "1/1" because this file is the only one in the folder.
    EXPECT_EQ(c.indexText, "1/1");

    engine.Start();
    ASSERT_TRUE(WaitFor([&] { return !engine.Sending(); }));
    c = engine.Controls();
    EXPECT_TRUE(c.start && !c.pause) << "the end of the file stops playing";
    EXPECT_EQ(engine.ProgressPercent(), 0) << "and rewinds";

    std::vector<uint8_t> sonarExpected = bigSonar;
    Append(sonarExpected, sonar);
    // The sonar link receives the payloads of both accepted sonar records back to back, with no
    // headers or trailers between them.
    EXPECT_EQ(main.Drain(0), sonarExpected);
    EXPECT_EQ(main.Drain(1), aux);
    // On the command link: the line found when the file was opened, the first
    // 32 bytes of it when playing started, then the recorded replies.
    std::vector<uint8_t> cmdExpected = Text(devinfo);
    Append(cmdExpected, std::vector<uint8_t>(devinfo.begin(), devinfo.begin() + 32));
    Append(cmdExpected, Text("$info,status,1*ff\r\n" + devinfo));
    EXPECT_EQ(main.Drain(2), cmdExpected);
    std::filesystem::remove_all(dir);
}

TEST(PingcasterEngine, FileChoiceAndNavigation)
{
    const auto dir = TempFolder("pingcaster_nav");
    RawFile().Add(Record(REC_RAW_SONAR, Pattern(10, 1))).Write(dir / "1.ndf");
    RawFile().Write(dir / "2.ndf");
    RawFile(FileHeader("\x0FVRK", "0105")).Write(dir / "10.ndf");
    std::vector<std::string> messages;
    // The second member of the options receives each message text; the texts are collected to
    // check which error was reported.
    CPingcasterEngine engine({{}, [&](const std::string& t) { messages.push_back(t); }});

    engine.Previous();  // nothing chosen yet: nothing happens
    engine.Next();
    EXPECT_TRUE(messages.empty());

    engine.BrowseFile((dir / "2.ndf").string());
    PingcasterControls c = engine.Controls();
    EXPECT_EQ(c.indexText, "2/3");
    EXPECT_TRUE(c.previous && c.next && c.start);

    engine.Next();
    c = engine.Controls();
    EXPECT_EQ(c.indexText, "3/3");
    EXPECT_FALSE(c.next);
    EXPECT_FALSE(c.start || c.slider) << "10.ndf carries the wrong tag";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "File Format Err!");

    // Two steps back from 3/3 land on 1/3, the first entry, where Previous turns disabled.
    engine.Previous();
    engine.Previous();
    c = engine.Controls();
    EXPECT_EQ(c.indexText, "1/3");
    EXPECT_EQ(c.path, (dir / "1.ndf").string());
    EXPECT_FALSE(c.previous);
    EXPECT_TRUE(c.next && c.start);

    // The file is removed after the folder was listed, so reopening it fails with "Open File Err!"
    // and Start stays disabled.
    std::filesystem::remove(dir / "1.ndf");
    engine.BrowseFile((dir / "1.ndf").string());
    EXPECT_EQ(messages.back(), "Open File Err!");
    EXPECT_FALSE(engine.Controls().start);
    std::filesystem::remove_all(dir);
}

// Each of the 100 records holds 1000 copies of its index, so the first byte drained tells which
// record playing started from. Each record takes 1028 bytes after the 4096-byte header, as
// firstOffset assumes.
TEST(PingcasterEngine, SeekLandsAtTheChosenShareOfTheFile)
{
    // A record is found again after a seek by its magic; what lay before the
    // seek point is not sent.
    RawFile file;
    for (uint8_t i = 0; i < 100; ++i)
        file.Add(Record(REC_RAW_SONAR, std::vector<uint8_t>(1000, i)));
    const auto dir = TempFolder("pingcaster_seek");
    file.Write(dir / "1.ndf");

    FakeMainProgram main;
    CPingcasterEngine engine({}, main.endpoints);
    engine.ApplyInterval(0);
    ASSERT_TRUE(engine.ConnectSimulation());
    ASSERT_TRUE(main.AcceptAll());
    engine.BrowseFile((dir / "1.ndf").string());
    engine.HoldSlider();
    // Releasing the slider at 50 seeks to half the file. The file is 4096 + 100 × 1028 = 106896
    // bytes, so half is 53448, which lies in the record with index (53448 − 4096) / 1028 ≈ 48.
    engine.ReleaseSlider(50);
    engine.Start();
    ASSERT_TRUE(WaitFor([&] { return !engine.Sending(); }));
    const std::vector<uint8_t> got = main.Drain(0);
    ASSERT_FALSE(got.empty());
    ASSERT_EQ(got.size() % 1000, 0u) << "only whole payloads";
    const uint8_t firstSent = got.front();
    const double firstOffset = 4096.0 + firstSent * 1028.0;
    EXPECT_NEAR(firstOffset, file.bytes.size() * 0.5, 1028.0);
    // Playing runs on from the seek point to the last record, index 99.
    EXPECT_EQ(got.back(), 99);
    std::filesystem::remove_all(dir);
}
