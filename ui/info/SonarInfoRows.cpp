/*
 * Maps the sonar's indexed status texts and the adapter's five texts to list cells, driven by
 * constant row tables that pair an English and a Chinese label with the index of the text shown.
 * StatusListCells walks the system, power and buffer tables in order, and AdapterListCells fills
 * system rows from 11 on. InfoListColumns and InfoListRows give the shape the dialog builds its
 * lists with. Static asserts tie the table sizes to the status text count and to the first adapter
 * row.
 */
#include "ui/info/SonarInfoRows.h"

#include <cstddef>

namespace ui {

namespace {

struct Label {
    const char* english;
    const char* chinese;
};

const char* Pick(const Label& l, bool english) { return english ? l.english : l.chinese; }

// The system list's rows 0-10: label and the status text it shows; the port
// rows show a state.
struct SystemRow {
    Label label;
    // Index into the status text array.
    std::size_t text;
    // When true, the cell shows On or Off through StateCellText instead of the raw text.
    bool state;
};
constexpr SystemRow kSystemRows[] = {
    {{"Model", "设备型号"}, 0, false},
    {{"ID", "设备ID"}, 1, false},
    {{"SysMode", "系统模式"}, 2, false},
    {{"FirmwareV", "固件版本"}, 3, false},
    {{"Temperature", "温度"}, 4, false},
    {{"Humidity", "湿度"}, 5, false},
    {{"SerialPort", "串行接口状态"}, 21, true},
    {{"CmdPort", "命令端口"}, 22, true},
    {{"ColPort", "水体端口"}, 23, true},
    {{"OriPort", "原始端口"}, 24, true},
    {{"AuxPort", "辅助端口"}, 25, true},
};

// The power list: each rail's state, voltage and current texts follow one
// another from its first text on.
struct PowerRow {
    Label label;
    // Index of the rail's state text; the voltage and current texts are the next two, so the 12V
    // rail shows texts 9, 10 and 11.
    std::size_t state;
};
// Rails start at text 6 and step by 3, so they use texts 6 to 20, and text 21 is the first port
// row of the system list.
constexpr PowerRow kPowerRows[] = {
    {{"EmitPower", "发射电源"}, 6},
    {{"12V Power", "12V电源"}, 9},
    {{"5V Power", "5V数字电源"}, 12},
    {{"4V Power", "4V模拟电源"}, 15},
    {{"Input Power", "水下输入电源"}, 18},
};

// The buffer list's rows show texts 26 to 39 in order.
constexpr std::size_t kFirstBufferText = 26;
constexpr Label kBufferRows[] = {
    {"OriDMATransSize", "原始DMA传输字节数"},
    {"OriDMATransTime", "原始DMA传输时间"},
    {"ColDMATransSize", "水体DMA传输字节数"},
    {"ColDMATransTime", "水体DMA传输时间"},
    {"RtDMATransSize", "结果DMA传输字节数"},
    {"RtDMATransTime", "结果DMA传输时间"},
    {"NetDMATransSize", "网络DMA传输字节数"},
    {"NetDMATransTime", "网络DMA传输时间"},
    {"OriBufWErrNum", "原始缓冲区写错误计数"},
    {"OriBufRErrNum", "原始缓冲区读错误计数"},
    {"ColBufWErrNum", "水体缓冲区写错误计数"},
    {"ColBufRErrNum", "水体缓冲区读错误计数"},
    {"ColBufOErrNum", "水体缓冲区溢出错误计数"},
    {"RtBufErrNum", "结果缓冲区错误计数"},
};
// 14 buffer rows starting at text 26 must end exactly at the status text count, so changing one
// without the other fails to compile.
static_assert(kFirstBufferText + std::size(kBufferRows) == kSonarStatusTexts);

// The adapter rows of the system list start here.
constexpr int kFirstAdapterRow = 11;
constexpr Label kAdapterRows[] = {
    {"MAC", "本地网卡MAC"},
    {"IP", "本地网卡IP"},
    {"Speed", "本地网卡连接速率"},
    {"SendSpeed", "本地网卡发送速率"},
    {"RcvSpeed", "本地网卡接收速率"},
};
// The adapter rows follow the 11 system rows directly, which makes InfoListRows return 11 + 5 = 16
// for the system list.
static_assert(kFirstAdapterRow == static_cast<int>(std::size(kSystemRows)));

}  // namespace

std::vector<InfoColumn> InfoListColumns(int list, bool english) {
    switch (list) {
        case kSystemInfoList:
            return {{english ? "Content" : "项目", 130}, {english ? "Info" : "信息", 120}};
        case kPowerInfoList:
            return {{english ? "Power" : "电源", 120},
                    {english ? "State" : "状态", 120},
                    {english ? "V" : "电压", 120},
                    {english ? "A" : "电流", 120}};
        case kBufferInfoList:
            return {{english ? "Content" : "项目", 180}, {english ? "Info" : "信息", 95}};
        // An unknown id gives no columns, and InfoListRows gives 0 rows for it.
        default: return {};
    }
}

int InfoListRows(int list) {
    switch (list) {
        case kSystemInfoList: return kFirstAdapterRow + static_cast<int>(std::size(kAdapterRows));
        case kPowerInfoList: return static_cast<int>(std::size(kPowerRows));
        case kBufferInfoList: return static_cast<int>(std::size(kBufferRows));
        default: return 0;
    }
}

std::string StateCellText(const std::string& status, bool english) {
    // Only the exact text 1 counts as on; empty text, 0 or any other text shows Off.
    if (status == "1") return english ? "On" : "打开";
    return english ? "Off" : "关闭";
}

std::vector<InfoCell> StatusListCells(const SonarStatusStrings& status, bool english) {
    const auto& t = status.text;
    std::vector<InfoCell> cells;
    int row = 0;
    for (const SystemRow& r : kSystemRows) {
        cells.push_back({kSystemInfoList, row, 0, Pick(r.label, english)});
        // Each table entry gets its own row in table order, with the label in column 0 and the
        // value in column 1.
        cells.push_back({kSystemInfoList, row, 1, r.state ? StateCellText(t[r.text], english) : t[r.text]});
        ++row;
    }
    row = 0;
    for (const PowerRow& r : kPowerRows) {
        cells.push_back({kPowerInfoList, row, 0, Pick(r.label, english)});
        cells.push_back({kPowerInfoList, row, 1, StateCellText(t[r.state], english)});
        cells.push_back({kPowerInfoList, row, 2, t[r.state + 1]});
        cells.push_back({kPowerInfoList, row, 3, t[r.state + 2]});
        ++row;
    }
    row = 0;
    for (const Label& l : kBufferRows) {
        cells.push_back({kBufferInfoList, row, 0, Pick(l, english)});
        // Row r shows text 26 + r, so row 13 shows text 39.
        cells.push_back({kBufferInfoList, row, 1, t[kFirstBufferText + static_cast<std::size_t>(row)]});
        ++row;
    }
    return cells;
}

std::vector<InfoCell> AdapterListCells(const AdapterInfoStrings& adapter, bool english) {
    // The pointer order matches kAdapterRows, so entry i gives both the label and the text of row
    // 11 + i.
    const std::string* texts[] = {&adapter.mac, &adapter.ip, &adapter.linkSpeed, &adapter.sendRate,
                                  &adapter.receiveRate};
    std::vector<InfoCell> cells;
    for (std::size_t i = 0; i < std::size(kAdapterRows); ++i) {
        const int row = kFirstAdapterRow + static_cast<int>(i);
        cells.push_back({kSystemInfoList, row, 0, Pick(kAdapterRows[i], english)});
        cells.push_back({kSystemInfoList, row, 1, *texts[i]});
    }
    return cells;
}

}  // namespace ui
