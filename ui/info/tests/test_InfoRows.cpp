// The device information dialog's cells without a window: which status or
// adapter text lands in which cell of the three lists, in both languages, the
// state cells, the headers, and the cells that real "$info" replies give.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/commands/InfoReply.h"
#include "ui/info/SonarInfoRows.h"

namespace {

using namespace ui;

using CellKey = std::tuple<int, int, int>;  // list, row, column

// Builds a map keyed by (list, row, column). emplace refuses a key already present, so a cell
// produced twice fails the EXPECT and keeps its first text. Callers then read with at(), which
// throws for a cell that was never produced, so a missing cell also fails the test.
std::map<CellKey, std::string> ByPlace(const std::vector<InfoCell>& cells) {
    std::map<CellKey, std::string> m;
    for (const InfoCell& c : cells) {
        EXPECT_TRUE(m.emplace(CellKey{c.list, c.row, c.column}, c.text).second)
            << "cell written twice: " << c.list << " " << c.row << " " << c.column;
    }
    return m;
}

// Every status text carries its own marker; the state texts are markers too,
// so every state cell reads "off".
SonarStatusStrings Marked() {
    SonarStatusStrings s;
    // Text i becomes "#" followed by i, so index 7 reads "#7". That lets each value cell be traced
    // back to exactly one status index.
    for (std::size_t i = 0; i < kSonarStatusTexts; ++i) s.text[i] = "#" + std::to_string(i);
    return s;
}


// column 0 label and column 1.. value of every row the status texts fill
struct RowCase {
    // list and row locate the row. Column 0 is compared with the english or chinese label
    // depending on the language under test.
    int list, row;
    const char* english;
    const char* chinese;
    std::vector<int> texts;  // per value column: the text index, or -1 for an "off" state cell
};

// System rows stop at 10 because rows 11 to 15 belong to the adapter texts. Each power row's value
// indices step by three (7, 8 then 10, 11), since the state strings 6, 9, 12, 15 and 18 sit
// between them. Buffer rows take indices 26 to 39 in order.
const std::vector<RowCase> kRows = {
    {kSystemInfoList, 0, "Model", "设备型号", {0}},
    {kSystemInfoList, 1, "ID", "设备ID", {1}},
    {kSystemInfoList, 2, "SysMode", "系统模式", {2}},
    {kSystemInfoList, 3, "FirmwareV", "固件版本", {3}},
    {kSystemInfoList, 4, "Temperature", "温度", {4}},
    {kSystemInfoList, 5, "Humidity", "湿度", {5}},
    {kSystemInfoList, 6, "SerialPort", "串行接口状态", {-1}},
    {kSystemInfoList, 7, "CmdPort", "命令端口", {-1}},
    {kSystemInfoList, 8, "ColPort", "水体端口", {-1}},
    {kSystemInfoList, 9, "OriPort", "原始端口", {-1}},
    {kSystemInfoList, 10, "AuxPort", "辅助端口", {-1}},
    {kPowerInfoList, 0, "EmitPower", "发射电源", {-1, 7, 8}},
    {kPowerInfoList, 1, "12V Power", "12V电源", {-1, 10, 11}},
    {kPowerInfoList, 2, "5V Power", "5V数字电源", {-1, 13, 14}},
    {kPowerInfoList, 3, "4V Power", "4V模拟电源", {-1, 16, 17}},
    {kPowerInfoList, 4, "Input Power", "水下输入电源", {-1, 19, 20}},
    {kBufferInfoList, 0, "OriDMATransSize", "原始DMA传输字节数", {26}},
    {kBufferInfoList, 1, "OriDMATransTime", "原始DMA传输时间", {27}},
    {kBufferInfoList, 2, "ColDMATransSize", "水体DMA传输字节数", {28}},
    {kBufferInfoList, 3, "ColDMATransTime", "水体DMA传输时间", {29}},
    {kBufferInfoList, 4, "RtDMATransSize", "结果DMA传输字节数", {30}},
    {kBufferInfoList, 5, "RtDMATransTime", "结果DMA传输时间", {31}},
    {kBufferInfoList, 6, "NetDMATransSize", "网络DMA传输字节数", {32}},
    {kBufferInfoList, 7, "NetDMATransTime", "网络DMA传输时间", {33}},
    {kBufferInfoList, 8, "OriBufWErrNum", "原始缓冲区写错误计数", {34}},
    {kBufferInfoList, 9, "OriBufRErrNum", "原始缓冲区读错误计数", {35}},
    {kBufferInfoList, 10, "ColBufWErrNum", "水体缓冲区写错误计数", {36}},
    {kBufferInfoList, 11, "ColBufRErrNum", "水体缓冲区读错误计数", {37}},
    {kBufferInfoList, 12, "ColBufOErrNum", "水体缓冲区溢出错误计数", {38}},
    {kBufferInfoList, 13, "RtBufErrNum", "结果缓冲区错误计数", {39}},
};

TEST(InfoRows, EveryStatusCellInBothLanguages) {
    for (bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        const auto cells = ByPlace(StatusListCells(Marked(), english));
        // The count is one label plus one cell per value column for every row. Matching it against
        // the map size proves no extra cell was produced.
        std::size_t expected = 0;
        for (const RowCase& r : kRows) {
            SCOPED_TRACE(testing::Message() << "list " << r.list << " row " << r.row);
            EXPECT_EQ(cells.at({r.list, r.row, 0}), english ? r.english : r.chinese);
            for (std::size_t c = 0; c < r.texts.size(); ++c) {
                const int t = r.texts[c];
                EXPECT_EQ(cells.at({r.list, r.row, static_cast<int>(c) + 1}),
                          t < 0 ? std::string(english ? "Off" : "关闭") : "#" + std::to_string(t));
            }
            expected += 1 + r.texts.size();
        }
        EXPECT_EQ(cells.size(), expected);  // nothing beyond these rows (the adapter rows stay)
        // Every system-list cell from the status texts must lie in rows 0 to 10, so status cells
        // never overwrite the adapter rows.
        for (const auto& [key, text] : cells)
            if (std::get<0>(key) == kSystemInfoList) EXPECT_LT(std::get<1>(key), 11) << text;
    }
}

// Which string each state cell reads: with only string i at "1", exactly its
// cell turns on.
TEST(InfoRows, EachStateCellFollowsItsOwnString) {
    // Each pair maps a state string index to the cell it drives. For example, index 9 drives power
    // row 1, column 1, and indices 21 to 25 drive system rows 6 to 10.
    const std::vector<std::pair<int, CellKey>> states = {
        {21, {kSystemInfoList, 6, 1}}, {22, {kSystemInfoList, 7, 1}}, {23, {kSystemInfoList, 8, 1}},
        {24, {kSystemInfoList, 9, 1}}, {25, {kSystemInfoList, 10, 1}}, {6, {kPowerInfoList, 0, 1}},
        {9, {kPowerInfoList, 1, 1}},   {12, {kPowerInfoList, 2, 1}},   {15, {kPowerInfoList, 3, 1}},
        {18, {kPowerInfoList, 4, 1}},
    };
    for (bool english : {false, true}) {
        for (const auto& [index, place] : states) {
            // Starting from markers leaves every other state string not equal to "1", so only the
            // string set below can turn a cell on.
            SonarStatusStrings s = Marked();
            s.text[static_cast<std::size_t>(index)] = "1";
            const auto cells = ByPlace(StatusListCells(s, english));
            // Every listed state cell is checked, not just the one that was set. This proves no
            // cell reads a neighbour's string.
            for (const auto& [other, otherPlace] : states)
                EXPECT_EQ(cells.at(otherPlace), other == index ? (english ? "On" : "打开") : (english ? "Off" : "关闭"))
                    << "string " << index << " set, cell of string " << other;
        }
    }
}

TEST(InfoRows, StateCellIsOnOnlyForExactlyOne) {
    // Only the exact text "1" counts as on. Leading or trailing spaces, "01", "11", "2", "on" and
    // the empty string all read off.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"1", true}, {"0", false}, {"01", false}, {" 1", false}, {"1 ", false}, {"", false}, {"11", false},
        {"2", false}, {"on", false},
    };
    for (const auto& [text, on] : cases) {
        EXPECT_EQ(StateCellText(text, false), on ? "打开" : "关闭") << "'" << text << "'";
        EXPECT_EQ(StateCellText(text, true), on ? "On" : "Off") << "'" << text << "'";
    }
}

TEST(InfoRows, AdapterRowsInBothLanguages) {
    const AdapterInfoStrings a{"AA-BB-CC-DD-EE-FF", "127.0.0.1", "1000.0 Mbps", "1.5 Mbps", "0.2 Mbps"};
    const char* english[] = {"MAC", "IP", "Speed", "SendSpeed", "RcvSpeed"};
    const char* chinese[] = {"本地网卡MAC", "本地网卡IP", "本地网卡连接速率", "本地网卡发送速率", "本地网卡接收速率"};
    // Values are listed in the order the adapter rows appear, so values[i] belongs to system row
    // 11 + i.
    const std::string values[] = {a.mac, a.ip, a.linkSpeed, a.sendRate, a.receiveRate};
    for (bool en : {false, true}) {
        const auto cells = ByPlace(AdapterListCells(a, en));
        // Ten cells means five rows times a label and a value. The adapter cells carry no status
        // columns.
        EXPECT_EQ(cells.size(), 10u);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(cells.at({kSystemInfoList, 11 + i, 0}), en ? english[i] : chinese[i]);
            EXPECT_EQ(cells.at({kSystemInfoList, 11 + i, 1}), values[i]);
        }
    }
}

TEST(InfoRows, HeadersWidthsAndRows) {
    struct Case {
        int list;
        bool english;
        std::vector<std::pair<std::string, int>> columns;
        int rows;
    };
    // 16 system rows are the 11 status rows plus the 5 adapter rows. Power has four columns (name,
    // state, voltage, current) of 120 each.
    const std::vector<Case> cases = {
        {kSystemInfoList, false, {{"项目", 130}, {"信息", 120}}, 16},
        {kSystemInfoList, true, {{"Content", 130}, {"Info", 120}}, 16},
        {kPowerInfoList, false, {{"电源", 120}, {"状态", 120}, {"电压", 120}, {"电流", 120}}, 5},
        {kPowerInfoList, true, {{"Power", 120}, {"State", 120}, {"V", 120}, {"A", 120}}, 5},
        {kBufferInfoList, false, {{"项目", 180}, {"信息", 95}}, 14},
        {kBufferInfoList, true, {{"Content", 180}, {"Info", 95}}, 14},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, int>> got;
        for (const InfoColumn& col : InfoListColumns(c.list, c.english)) got.emplace_back(col.title, col.width);
        EXPECT_EQ(got, c.columns) << c.list << (c.english ? " English" : " Chinese");
        EXPECT_EQ(InfoListRows(c.list), c.rows) << c.list;
    }
    // A list id outside the three known ones yields no columns and zero rows.
    EXPECT_TRUE(InfoListColumns(1180, true).empty());
    EXPECT_EQ(InfoListRows(1180), 0);
}

// Real replies through the command-reply parser, then into the cells.
TEST(InfoRows, CellsFromRealInfoReplies) {
    // comustate mixes "1", "0" and "01", and bufstate counts 0 to 5, so both state and counter
    // mapping can be told apart cell by cell.
    std::string pending =
        "$info,devinfo,KX310A,SN0042,normal,V1.2.14.9*3C\r\n"
        "$info,humiture,23.5,41*11\r\n"
        "$info,powerstate,1,1,1,1,0*2A\r\n"
        "$info,voltage,48.1,12.0,5.0,4.0,24.2*05\r\n"
        "$info,current,1.2,0.8,0.3,0.2,2.5*0F\r\n"
        "$info,comustate,1,1,0,1,01*33\r\n"
        "$info,comupara,4096,12,2048,6,1024,3,512,2*6E\r\n"
        "$info,bufstate,0,1,2,3,4,5*40\r\n";
    SonarStatusStrings status;
    ParseInfoReplies(pending, status, {});
    // The parser consumes every complete line from pending, so nothing is left for a later call.
    ASSERT_TRUE(pending.empty());

    // Units are appended per kind: temperature " ℃", humidity " %", voltage " V", current " A",
    // and the comupara time fields " ms". Sizes and error counts get no unit. As a trace, comupara
    // "4096,12,…,512,2" puts 4096 in buffer row 0, "12 ms" in row 1 and "2 ms" in row 7. The
    // bufstate field 5 lands in row 13. comustate fields fill system rows 6 to 10, so the "0"
    // gives row 8 Off and the "01" gives row 10 Off.
    const auto en = ByPlace(StatusListCells(status, true));
    const std::vector<std::pair<CellKey, std::string>> english = {
        {{kSystemInfoList, 0, 1}, "KX310A"},       {{kSystemInfoList, 1, 1}, "SN0042"},
        {{kSystemInfoList, 2, 1}, "normal"},       {{kSystemInfoList, 3, 1}, "V1.2.14.9"},
        {{kSystemInfoList, 4, 1}, "23.5 ℃"},       {{kSystemInfoList, 5, 1}, "41 %"},
        {{kSystemInfoList, 6, 1}, "On"},           {{kSystemInfoList, 8, 1}, "Off"},
        {{kSystemInfoList, 10, 1}, "Off"},  // "01" is not "1"
        {{kPowerInfoList, 0, 1}, "On"},            {{kPowerInfoList, 0, 2}, "48.1 V"},
        {{kPowerInfoList, 0, 3}, "1.2 A"},         {{kPowerInfoList, 4, 1}, "Off"},  // input power "0"
        {{kPowerInfoList, 4, 2}, "24.2 V"},        {{kPowerInfoList, 4, 3}, "2.5 A"},
        {{kBufferInfoList, 0, 1}, "4096"},         {{kBufferInfoList, 1, 1}, "12 ms"},
        {{kBufferInfoList, 7, 1}, "2 ms"},         {{kBufferInfoList, 13, 1}, "5"},
    };
    for (const auto& [place, text] : english)
        EXPECT_EQ(en.at(place), text) << std::get<0>(place) << " " << std::get<1>(place) << " " << std::get<2>(place);

    // The Chinese cells keep the same unit suffix as the English ones; only the state words
    // change.
    const auto zh = ByPlace(StatusListCells(status, false));
    EXPECT_EQ(zh.at({kPowerInfoList, 4, 1}), "关闭");
    EXPECT_EQ(zh.at({kPowerInfoList, 3, 1}), "打开");
    EXPECT_EQ(zh.at({kSystemInfoList, 4, 1}), "23.5 ℃");
}

// A kind that never arrived leaves its cells empty and its states off.
TEST(InfoRows, MissingRepliesShowEmptyCellsAndOffStates) {
    // Only devinfo arrives, so every other status text stays as a default-built record leaves it.
    std::string pending = "$info,devinfo,KX310A,SN1,normal,V1.2.14.9*00\r\n";
    SonarStatusStrings status;
    ParseInfoReplies(pending, status, {});
    const auto cells = ByPlace(StatusListCells(status, true));
    // Value cells whose text never arrived show as empty. State cells for the same kinds read Off
    // because their text is not "1".
    EXPECT_EQ(cells.at({kSystemInfoList, 4, 1}), "");
    EXPECT_EQ(cells.at({kSystemInfoList, 7, 1}), "Off");
    EXPECT_EQ(cells.at({kPowerInfoList, 2, 1}), "Off");
    EXPECT_EQ(cells.at({kPowerInfoList, 2, 2}), "");
    EXPECT_EQ(cells.at({kBufferInfoList, 9, 1}), "");
}

}  // namespace
