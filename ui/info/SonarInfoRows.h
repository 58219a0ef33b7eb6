// What the device information dialog shows, cell by cell: the three lists'
// column headers, row labels and values, built from the sonar's 40 status
// texts and the local adapter's 5 texts in the interface language. Plain data,
// so the dialog only writes the cells it is given.
#pragma once

#include <string>
#include <vector>

#include "core/status/SonarStatus.h"
#include "ui/adapters/NetAdapter.h"

namespace ui {

// The dialog's three lists by their control ids.
inline constexpr int kSystemInfoList = 1177;  // device, ports and adapter
inline constexpr int kPowerInfoList = 1178;   // the five power rails
inline constexpr int kBufferInfoList = 1179;  // transfers and buffer errors

struct InfoColumn {
    std::string title;
    int width = 0;  // pixels
};

struct InfoCell {
    int list = 0;
    int row = 0;
    int column = 0;
    std::string text;
    bool operator==(const InfoCell&) const = default;
};

// A list's column headers and its number of rows (16, 5 and 14).
std::vector<InfoColumn> InfoListColumns(int list, bool english);
int InfoListRows(int list);

// A state cell: "On" / "打开" when the status text is exactly "1", else
// "Off" / "关闭".
std::string StateCellText(const std::string& status, bool english);

// Every cell the status texts fill: rows 0-10 of the system list, the whole
// power and buffer lists.
std::vector<InfoCell> StatusListCells(const SonarStatusStrings& status, bool english);
// Rows 11-15 of the system list: the adapter's labels and texts.
std::vector<InfoCell> AdapterListCells(const AdapterInfoStrings& adapter, bool english);

}  // namespace ui
