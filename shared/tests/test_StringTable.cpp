/*
 * Checks LoadStringText, which maps a numeric id to a text in Chinese or, with its second argument
 * true, in English, and the process-wide language switch used when that argument is left out.
 */
#include <gtest/gtest.h>

#include <string>

#include "shared/StringTable.h"

namespace {

TEST(StringTable, StatusPaneTextsInChinese) {
    const struct {
        uint32_t id;
        const char* text;
    } kExpected[] = {
        {131, "横摇稳定"}, {133, "PPS"},        {134, "UTC"},          {135, "艏向"},
        {136, "水上10M"},  {137, "水上100M"},   {138, "水下网络"},     {139, "水下10M"},
        {140, "水下100M"}, {141, "浅水"},       {142, "姿态"},         {143, "姿态状态位"},
        {144, "GPS"},      {145, "GPS未定位"},  {146, "GPS单点解"},    {147, "GPS差分解"},
        {148, "GPS浮点解"}, {149, "GPS固定解"}, {150, "声速仪"},       {151, "水上网络"},
        {152, "声纳数据"}, {153, "声纳数据无效"}, {154, "声纳数据无效"}, {179, "水体"},
        {180, "数据处理超时"}, {181, "型号错误"},
        {129, "磁盘剩余空间不足，请处理！"}, {130, "工程目录出现异常，请检查！"},
    };
    // Only the Chinese texts are compared exactly; for English each id just has to give some text.
    // Ids 153 and 154 share the same text.
    for (const auto& e : kExpected) {
        EXPECT_EQ(LoadStringText(e.id, false), e.text) << e.id;
        EXPECT_FALSE(LoadStringText(e.id, true).empty()) << e.id;
    }
}

TEST(StringTable, UnknownIdsGiveEmptyText) {
    // These ids fall in the gaps between known ids or at the u32 extremes, and give empty text in
    // both languages.
    for (uint32_t id : {0u, 128u, 132u, 158u, 178u, 186u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(LoadStringText(id, false).empty()) << id;
        EXPECT_TRUE(LoadStringText(id, true).empty()) << id;
    }
}

TEST(StringTable, CurrentLanguageFollowsTheSwitch) {
    ASSERT_FALSE(StringTableIsEnglish());
    EXPECT_EQ(LoadStringText(150), "声速仪");
    SetStringTableEnglish(true);
    EXPECT_EQ(LoadStringText(150), LoadStringText(150, true));
    EXPECT_EQ(LoadStringText(144), "GPS");
    SetStringTableEnglish(false);
    EXPECT_EQ(LoadStringText(150), "声速仪");
}

}  // namespace
