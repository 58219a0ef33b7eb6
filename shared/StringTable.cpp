/*
 * Holds the constant bilingual table, sorted by id, and answers lookups by binary search over it.
 * A process-wide atomic flag chooses which of an entry's two texts the one-argument lookup
 * returns; the two-argument form ignores the flag. The static_assert proves at compile time that
 * ids strictly ascend, which the lower_bound search depends on. Unknown ids give an empty view,
 * and every returned view points into a string literal, so it stays valid for the whole run.
 */
#include "shared/StringTable.h"

#include <algorithm>
#include <atomic>

namespace {

// Sorted by id.
constexpr StringTableEntry kStringTable[] = {
    // Start of work.
    {115, "最大速率为关闭状态，是否仍然开始工作？", "The maximum ping rate is off. Start work anyway?"},
    // The main view's display toolbar.
    {118, "亮度+", "Brightness+"},
    {119, "亮度-", "Brightness-"},
    {120, "对比度+", "Contrast+"},
    {121, "对比度-", "Contrast-"},
    {126, "默认", "Default"},
    // Start-up.
    {127, "Tamsen 已运行！", "Tamsen is already running!"},
    // Record files.
    {129, "磁盘剩余空间不足，请处理！", "Not enough free disk space, please see to it!"},
    {130, "工程目录出现异常，请检查！", "The project folder is not usable, please check it!"},
    // Status-bar panes.
    {131, "横摇稳定", "Roll Stab"},
    {133, "PPS", "PPS"},
    {134, "UTC", "UTC"},
    {135, "艏向", "Heading"},
    {136, "水上10M", "Topside 10M"},
    {137, "水上100M", "Topside 100M"},
    {138, "水下网络", "Subsea Net"},
    {139, "水下10M", "Subsea 10M"},
    {140, "水下100M", "Subsea 100M"},
    {141, "浅水", "Shallow"},
    {142, "姿态", "Attitude"},
    {143, "姿态状态位", "Att Status"},
    {144, "GPS", "GPS"},
    {145, "GPS未定位", "GPS No Fix"},
    {146, "GPS单点解", "GPS Single"},
    {147, "GPS差分解", "GPS DGPS"},
    {148, "GPS浮点解", "GPS Float"},
    {149, "GPS固定解", "GPS Fixed"},
    {150, "声速仪", "SVS"},
    {151, "水上网络", "Topside Net"},
    {152, "声纳数据", "Sonar Data"},
    {153, "声纳数据无效", "Sonar Data Invalid"},
    {154, "声纳数据无效", "Sonar Data Invalid"},
    // Work-information panel and depth text of the main view.
    {155, "时间: ", "Time: "},
    {156, "日期: ", "Date: "},
    {157, "声速: ", "Sound Speed: "},
    {160, "开角: ", "Opening Angle: "},
    {161, "增益: ", "Gain: "},
    {162, "脉宽: ", "Pulse Width: "},
    {163, "功率: ", "Power: "},
    {164, "扩展损失: ", "Spreading: "},
    {165, "吸收损失: ", "Absorption: "},
    {166, "Ping 率: ", "Ping Rate: "},
    {167, "Ping 号: ", "Ping No.: "},
    {169, "探头下深度 :", "Depth Below Transducer:"},
    {179, "水体", "Water Column"},
    {180, "数据处理超时", "Processing Timeout"},
    {181, "型号错误", "Model Error"},
    {184, "频率: ", "Frequency: "},
    {185, "波束模式:", "Beam Mode:"},
};

// Each id must be greater than the one before it, so a repeated id or an out-of-order entry fails
// the build instead of making a later lookup miss its text.
constexpr bool IsSortedById() {
    for (std::size_t i = 1; i < std::size(kStringTable); ++i)
        if (kStringTable[i - 1].id >= kStringTable[i].id) return false;
    return true;
}
static_assert(IsSortedById(), "string table ids must be unique and ascending");

// False by default, which selects Chinese; atomic, so it can be set and read from different
// threads.
std::atomic<bool> g_stringTableEnglish{false};

}  // namespace

void SetStringTableEnglish(bool english) { g_stringTableEnglish.store(english); }

bool StringTableIsEnglish() { return g_stringTableEnglish.load(); }

// The flag is read on every call, so the result follows the most recent SetStringTableEnglish.
std::string_view LoadStringText(uint32_t id) { return LoadStringText(id, StringTableIsEnglish()); }

std::string_view LoadStringText(uint32_t id, bool english) {
    const auto* end = std::end(kStringTable);
    // Finds the first entry whose id is not below the key. For example, id 132 lands on entry 133
    // because 132 is not in the table.
    const auto* it = std::lower_bound(std::begin(kStringTable), end, id,
                                      [](const StringTableEntry& e, uint32_t key) { return e.id < key; });
    // That 132 case fails the id check and returns an empty view. Any id above the last entry,
    // 185, reaches end and is handled the same way.
    if (it == end || it->id != id) return {};
    // The view is built from a C string, so its length runs to the literal's terminating NUL.
    return english ? it->english : it->chinese;
}
