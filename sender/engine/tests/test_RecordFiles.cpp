/*
 * Tests the file helpers without the engine: the check that a header is playable, the numeric key
 * and order used to list a folder's recordings, and the search for the device information line in
 * command text.
 */
#include "sender/engine/RecordFiles.h"

#include <gtest/gtest.h>

#include "sender/engine/tests/RawFileFixture.h"

using namespace pingcaster;
using namespace pingcaster_test;

// The tag and version must agree. The NDF tag is accepted with 0104 and 0105 and refused with 0103
// or abcd. The VRK tag takes 0103 and abcd but not 0105. A tag without the leading 0x0F byte is
// refused.
TEST(RecordFiles, HeaderTagMustMatchTheFormatVersion)
{
    struct Case {
        const char* tag;
        const char* version;
        bool playable;
    } cases[] = {
        {"\x0FNDF", "0105", true},  {"\x0FVRK", "0103", true},  {"\x0FVRK", "0105", false},
        {"\x0FNDF", "0103", false}, {"\x0FNDF", "0104", true},  {"\x0FVRK", "abcd", true},
        {"\x0FNDF", "abcd", false}, {"XNDF", "0105", false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> h = FileHeader(c.tag, c.version);
        // c.tag + 1 skips the tag's unprintable first byte in the failure message.
        EXPECT_EQ(IsPlayableFileHeader(h.data(), h.size()), c.playable) << c.tag + 1 << " " << c.version;
    }
    const std::vector<uint8_t> h = FileHeader();
    EXPECT_FALSE(IsPlayableFileHeader(h.data(), 4095)) << "a file shorter than its header";
}

TEST(RecordFiles, FolderIsListedInNumericOrder)
{
    // The key is the signed integer at the start of the name before its last dot, read up to the
    // first non-digit. So 20210302_165600 gives 20210302, and a name with no dot or no leading
    // digits gives 0.
    EXPECT_EQ(FileNumberKey("20210302_165600.ndf"), 20210302);
    EXPECT_EQ(FileNumberKey("-5x.ndf"), -5);
    EXPECT_EQ(FileNumberKey("survey.ndf"), 0);
    EXPECT_EQ(FileNumberKey("12"), 0) << "a name without a dot";
    EXPECT_EQ(FileNumberKey("3.tar.ndf"), 3) << "the leading digits of 3.tar";

    const auto dir = TempFolder("pingcaster_list");
    for (const char* name : {"2.ndf", "10.ndf", "1.ndf", "b.ndf", "a.ndf", "1.vrk", "20210302_165600_1.ndf",
                             "20210302_165600.ndf"})
        RawFile().Write(dir / name);
    // Only .ndf files are listed. Names with key 0 come first, in name order, then the keys
    // ascend. The two names sharing key 20210302 are ordered as by name, where '.' sorts before
    // '_'.
    const std::vector<std::string> expected = {"a.ndf", "b.ndf", "1.ndf", "2.ndf", "10.ndf",
                                               "20210302_165600.ndf", "20210302_165600_1.ndf"};
    EXPECT_EQ(ListRecordFiles(dir), expected);
    EXPECT_EQ(FindFileIndex(expected, "1.ndf"), 2);
    EXPECT_EQ(FindFileIndex(expected, "0.ndf"), -1) << "found by exact name, not as a part of another";
    EXPECT_EQ(FindFileIndex(expected, "20210302_165600.ndf"), 5);
    std::filesystem::remove_all(dir);
}

// A line is found when its second comma-separated field contains devinfo and it ends in a newline.
// The line starts at its last "$", so earlier text on the same line is dropped.
TEST(RecordFiles, DeviceInformationLine)
{
    struct Case {
        const char* text;
        const char* line;  // nullptr: none found
    } cases[] = {
        {"$info,devinfo,KX310A,V1.2*ff\r\n", "$info,devinfo,KX310A,V1.2*ff\r\n"},
        {"noise$info,status,1*ff\r\n$info,devinfo,X*ff\n", "$info,devinfo,X*ff\n"},
        {"$info,devinfo,cut before its end", nullptr},
        {"$info,status,devinfo*ff\n", nullptr},  // "devinfo" must be the second field
        {"$info,xdevinfox,Y\n", "$info,xdevinfox,Y\n"},
        {"$info,junk $cmd,devinfo,Z\n", "$cmd,devinfo,Z\n"},  // from the line's last "$"
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::string line;
        EXPECT_EQ(FindDeviceInfo(c.text, line), c.line != nullptr) << c.text;
        if (c.line) {
            EXPECT_EQ(line, c.line);
        }
    }
    std::string line;
    ASSERT_TRUE(FindDeviceInfo("$info,devinfo," + std::string(200, 'x') + "\n", line));
    EXPECT_EQ(line.size(), kDeviceInfoBytes - 1) << "a long line is cut to the buffer";
}
