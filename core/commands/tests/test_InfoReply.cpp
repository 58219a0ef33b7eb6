// The "$info" reply parser: the eight kinds, the pending-text rules and the
// read text without its zero bytes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/commands/InfoReply.h"

namespace {

using namespace std::string_literals;

struct Parsed {
    SonarStatusStrings status;
    std::vector<std::pair<std::string, std::string>> devinfo;
    std::string pending;
};

Parsed Parse(const std::string& text) {
    Parsed p;
    p.pending = text;
    ParseInfoReplies(p.pending, p.status,
                     [&p](const std::string& type, const std::string& fw) { p.devinfo.emplace_back(type, fw); });
    return p;
}

// The texts a parse set, by index.
std::map<std::size_t, std::string> Set(const SonarStatusStrings& s) {
    std::map<std::size_t, std::string> out;
    for (std::size_t i = 0; i < kSonarStatusTexts; ++i)
        if (!s.text[i].empty()) out[i] = s.text[i];
    return out;
}

TEST(InfoReply, EveryKindFillsItsTexts) {
    using M = std::map<std::size_t, std::string>;
    struct Case {
        const char* line;
        M texts;
    };
    const Case cases[] = {
        {"$info,devinfo,KX7700,SN42,Normal,V1.2.14.9*3A\r\n", M{{0, "KX7700"}, {1, "SN42"}, {2, "Normal"}, {3, "V1.2.14.9"}}},
        {"$info,humiture,36.5,41*00\r\n", M{{4, "36.5 ℃"}, {5, "41 %"}}},
        {"$info,powerstate,on,on,off,on,on*00\r\n", M{{6, "on"}, {9, "on"}, {12, "off"}, {15, "on"}, {18, "on"}}},
        {"$info,voltage,48.1,12.0,5.0,4.1,24.3*7F\r\n",
         M{{7, "48.1 V"}, {10, "12.0 V"}, {13, "5.0 V"}, {16, "4.1 V"}, {19, "24.3 V"}}},
        {"$info,current,1.5,0.2,0.3,0.1,2.0*00\n", M{{8, "1.5 A"}, {11, "0.2 A"}, {14, "0.3 A"}, {17, "0.1 A"}, {20, "2.0 A"}}},
        {"$info,comustate,ok,ok,err,ok,ok*00\r\n", M{{21, "ok"}, {22, "ok"}, {23, "err"}, {24, "ok"}, {25, "ok"}}},
        {"$info,comupara,1,2,3,4,5,6,7,8*00\r\n",
         M{{26, "1"}, {27, "2 ms"}, {28, "3"}, {29, "4 ms"}, {30, "5"}, {31, "6 ms"}, {32, "7"}, {33, "8 ms"}}},
        {"$info,bufstate,0,1,2,3,4,5*00\r\n", M{{34, "0"}, {35, "1"}, {36, "2"}, {37, "3"}, {38, "4"}, {39, "5"}}},
        // The kind is found as a substring of field 1.
        {"$info,xvoltagex,1,2,3,4,5*00\n", M{{7, "1 V"}, {10, "2 V"}, {13, "3 V"}, {16, "4 V"}, {19, "5 V"}}},
        // Only the last field is cut at '*': a single value keeps its tail and
        // line end; the missing ones get the unit alone.
        {"$info,voltage,48.1*7F\r\n", M{{7, "48.1*7F\r\n V"}, {10, " V"}, {13, " V"}, {16, " V"}, {19, " V"}}},
        // A last field without '*' is taken whole.
        {"$info,humiture,20,30\n", M{{4, "20 ℃"}, {5, "30\n %"}}},
        // A later '$' starts the line.
        {"$info,gar$info,bufstate,9,9,9,9,9,9*00\n",
         M{{34, "9"}, {35, "9"}, {36, "9"}, {37, "9"}, {38, "9"}, {39, "9"}}},
        // Extra fields are not read.
        {"$info,humiture,1,2,3,4,5,6,7,8,9,10,11,12*00\n", M{{4, "1 ℃"}, {5, "2 %"}}},
        {"$info,unknown,1,2,3*00\r\n", M{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Parsed p = Parse(c.line);
        EXPECT_EQ(c.texts, Set(p.status));
        EXPECT_EQ("", p.pending);  // the line is removed whatever its kind
    }
}

TEST(InfoReply, DevinfoGivesDeviceTypeAndFirmware) {
    const Parsed p = Parse("noise$info,devinfo,KX310B,7,Run,V1.3.0.0*12\r\n$info,humiture,1,2*00\r\n");
    ASSERT_EQ(1u, p.devinfo.size());
    EXPECT_EQ("KX310B", p.devinfo[0].first);
    EXPECT_EQ("V1.3.0.0", p.devinfo[0].second);
    EXPECT_EQ("1 ℃", p.status.text[4]);
}

TEST(InfoReply, PendingTextRules) {
    struct Case {
        const char* name;
        std::string text;
        std::string left;
    };
    const Case cases[] = {
        {"40 characters without $info stay", std::string(40, 'a'), std::string(40, 'a')},
        {"64 characters stay", std::string(64, 'a'), std::string(64, 'a')},
        {"65 characters are dropped", std::string(65, 'a'), ""},
        {"70 characters are dropped", std::string(70, 'a'), ""},
        {"a short unfinished reply waits", "xx$info,voltage,1,2", "xx$info,voltage,1,2"},
        {"an unfinished reply of 65 characters drops everything", "xx$info," + std::string(59, '1'), ""},
        {"a finished reply leaves the next one pending", "$info,humiture,1,2*0\n$info,vol", "$info,vol"},
        {"a line longer than the line limit is dropped unparsed",
         "$info,voltage," + std::string(kInfoLineLimit, '9') + "*0\nrest", "rest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left, Parse(c.text).pending);
    }
}

// A reply split over reads is parsed once its line feed arrives; zero bytes
// between the pieces are left out of the text.
TEST(InfoReply, SplitAcrossReadsWithZeroBytes) {
    std::string pending;
    SonarStatusStrings status;
    const std::string first = "$info,volt\0age,1,2"s;
    const std::string second = ",3,4,5*\0" "00\r\n"s;
    AppendReadText(pending, first.data(), first.size());
    ParseInfoReplies(pending, status, {});
    EXPECT_EQ("$info,voltage,1,2", pending);
    EXPECT_EQ("", status.text[7]);
    AppendReadText(pending, second.data(), second.size());
    ParseInfoReplies(pending, status, {});
    EXPECT_EQ("", pending);
    EXPECT_EQ("1 V", status.text[7]);
    EXPECT_EQ("5 V", status.text[19]);
}

}  // namespace
