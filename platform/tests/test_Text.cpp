#include "platform/Text.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

TEST(Text, ChineseTextRoundTripsThroughGbk) {
    const std::string utf8 = "中文";
    const std::string gbk = Utf8ToGbk(utf8);
    EXPECT_EQ(gbk, "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(GbkToUtf8(gbk), utf8);

    const std::string message = "Tamsen 已运行！ 数据存储目录不存在！\r\n深度 12.5m";
    EXPECT_EQ(GbkToUtf8(Utf8ToGbk(message)), message);
    EXPECT_EQ(GbkToUtf8("plain ASCII 123"), "plain ASCII 123");
    EXPECT_EQ(GbkToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(GbkToUtf8(""), "");
}

TEST(Text, BadInputIsReplacedNeverFatal) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case decode[] = {
        {"A\xFF" "B", "A\xEF\xBF\xBD" "B"},                   // 0xFF starts no character
        {"\xD6\xD0\xD6", "中\xEF\xBF\xBD"},                   // lead byte cut off at the end
        {"\xD6\x20" "x", "\xEF\xBF\xBD x"},                   // invalid trail: only the lead byte goes
        {std::string(3, '\xFF'), std::string("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD")},
    };
    for (const Case& c : decode) EXPECT_EQ(GbkToUtf8(c.in), c.out) << c.in;
    const Case encode[] = {
        {"x\xF0\x9F\x98\x80y", "x?y"},  // no emoji in GBK: one '?' for the character
        {"\xC3(", "?("},                // broken UTF-8 sequence
        {"a\xE4\xB8", "a??"},           // cut off at the end: one '?' per byte left
        {"ok", "ok"},
    };
    for (const Case& c : encode) EXPECT_EQ(Utf8ToGbk(c.in), c.out) << c.in;
    // A long text with scattered bad bytes converts completely.
    std::string big;
    for (int i = 0; i < 5000; ++i) big += (i % 7 == 0) ? std::string("\xFF") : std::string("\xD6\xD0");
    std::string out = GbkToUtf8(big);
    EXPECT_EQ(out.size(), 5000u * 3u);
}

}  // namespace
