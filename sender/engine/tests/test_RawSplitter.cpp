/*
 * Tests CRawSplitter, which writes the sonar, aux and command payloads of x.ndf into x.sonarOri,
 * x.auxOri and x.cmdOri beside it. OpenInput returns once the split has started, and Running stays
 * true until it ends, so each test waits on Running. Progress percentages and message texts arrive
 * through the two callbacks given at construction.
 */
#include "sender/engine/RawSplitter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sender/engine/tests/RawFileFixture.h"

using namespace pingcaster;
using namespace pingcaster_test;

namespace {

// Polls every 5 ms for at most 1000 rounds, about five seconds, and reports whether the split
// finished.
bool WaitUntilDone(const CRawSplitter& splitter)
{
    for (int i = 0; i < 1000 && splitter.Running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !splitter.Running();
}

}  // namespace

TEST(RawSplitter, WritesEachStreamBesideTheInput)
{
    const auto dir = TempFolder("pingcaster_split");
    const std::vector<uint8_t> sonar1 = Pattern(70000, 1);  // across chunks
    const std::vector<uint8_t> sonar2 = Pattern(10, 2);
    const std::vector<uint8_t> aux = Text("$GPHDT,123.4,T*00\r\n");
    const std::vector<uint8_t> cmd = Text("$info,devinfo,X\r\n");
    std::vector<uint8_t> cut = Record(REC_RAW_AUX, Pattern(100, 9));
    // Cutting the record to 60 bytes leaves its header without the full payload or trailer; none
    // of its payload may appear in x.auxOri.
    cut.resize(60);  // the last record is cut by the end of the file
    RawFile file;
    file.Add(Record(REC_RAW_SONAR, sonar1))
        .Add(Record(REC_RAW_CMD, cmd))
        .Add(Record(REC_MULTIBEAM, Pattern(500, 4)))
        .Add(Record(REC_RAW_AUX, aux))
        .Add(Record(REC_RAW_SONAR, Pattern(20, 7), kPacketFlagDrop))
        .Add(Record(REC_RAW_SONAR, sonar2))
        .Add(cut);
    file.Write(dir / "x.ndf");

    std::vector<std::string> messages;
    // Atomic, since the progress callback writes it and the test thread reads it.
    std::atomic<int> lastPercent{-1};
    CRawSplitter splitter({[&](int p) { lastPercent = p; }, [&](const std::string& t) { messages.push_back(t); }});
    ASSERT_TRUE(splitter.OpenInput((dir / "x.ndf").string()));
    ASSERT_TRUE(WaitUntilDone(splitter));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(lastPercent, 100) << "the last progress reported is the whole file";

    std::vector<uint8_t> sonar = sonar1;
    sonar.insert(sonar.end(), sonar2.begin(), sonar2.end());
    // Only the two sonar records without the drop flag are joined, in file order; the drop-flagged
    // and multibeam records add nothing.
    EXPECT_EQ(ReadAll(dir / "x.sonarOri"), sonar);
    EXPECT_EQ(ReadAll(dir / "x.auxOri"), aux);
    EXPECT_EQ(ReadAll(dir / "x.cmdOri"), cmd);

    // A second file starts afresh: the cut record of the first leaves nothing behind.
    RawFile().Add(Record(REC_RAW_AUX, aux)).Write(dir / "y.ndf");
    // The same splitter object is reused for a second input.
    ASSERT_TRUE(splitter.OpenInput((dir / "y.ndf").string()));
    ASSERT_TRUE(WaitUntilDone(splitter));
    EXPECT_EQ(ReadAll(dir / "y.auxOri"), aux);
    EXPECT_TRUE(ReadAll(dir / "y.sonarOri").empty()) << "created empty";
    std::filesystem::remove_all(dir);
}

// Three inputs are refused in turn, each with its own message and a false return: a missing file,
// a header with the other tag, and an input whose sonar output path links back to the input
// itself.
TEST(RawSplitter, RefusesWhatItCannotSplit)
{
    const auto dir = TempFolder("pingcaster_split_bad");
    RawFile(FileHeader("\x0FVRK", "0105")).Write(dir / "wrong.ndf");
    RawFile().Write(dir / "a.ndf");
    // An output that is the input itself under another name.
    std::filesystem::create_symlink(dir / "a.ndf", dir / "a.sonarOri");
    std::vector<std::string> messages;
    CRawSplitter splitter({{}, [&](const std::string& t) { messages.push_back(t); }});

    EXPECT_FALSE(splitter.OpenInput((dir / "missing.ndf").string()));
    EXPECT_FALSE(splitter.OpenInput((dir / "wrong.ndf").string()));
    EXPECT_FALSE(splitter.OpenInput((dir / "a.ndf").string()));
    const std::vector<std::string> expected = {"Open File Err!", "File Format Err!", "Open sonarOri File Err!"};
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(ReadAll(dir / "a.ndf").size(), 4096u) << "the input is never overwritten";
    EXPECT_FALSE(splitter.Running());
    std::filesystem::remove_all(dir);
}
