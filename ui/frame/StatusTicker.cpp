/*
 * Computes the status bar's pane widths and fills its panes on each tick. UpdateStatusPanes
 * applies a watchdog that marks stale entries as having no data. It then reads each pane's text
 * and icon code from the status board and hands them to the caller's PaneWriter, ORing the
 * writer's returns into one alarm flag. FitPaneWidths shares out the available width, and
 * PushStatusRecord packs a changed board into a recorder. Replayed data (data source 1) skips both
 * the timeouts and the recording.
 */
#include "ui/frame/StatusTicker.h"

#include <algorithm>
#include <cstdio>

#include "core/config/ParamRecords.h"
#include "core/recorders/Recorder.h"
#include "core/status/Packers.h"
#include "core/status/StatusBoard.h"
#include "shared/StringTable.h"

namespace ui {

namespace {

constexpr int kDataSourceReplay = 1;

int PaneWidth(int clientWidth, int margin) {
    // Example: a 1088-pixel client gives (1088 - 64) / 17 = 60 as the initial width and (1088 -
    // 16) / 17 = 63 as the layout width. A client narrower than the margin gives 0.
    const int w = (clientWidth - margin) / 17;
    return w < 0 ? 0 : w;
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

using Getter = StatusIcon (CStatusBoard::*)(std::string&) const;
using Setter = void (CStatusBoard::*)();

bool WritePane(CStatusBoard& board, int pane, Getter get, const PaneWriter& write) {
    std::string text;
    const int code = (board.*get)(text);
    return write(code, pane, text);
}

// The watchdog rule: an entry that has not been refreshed for its limit is
// set to no data, unless a recording is being replayed.
void ApplyWatchdog(CStatusBoard& board, StatusEntry entry, Setter setNoData, int32_t dataSource) {
    if (board.Item(entry).IsTimedOut() && dataSource != kDataSourceReplay) (board.*setNoData)();
}

struct SensorPane {
    int pane;
    StatusEntry entry;
    Setter setNoData;
    Getter get;
};

constexpr SensorPane kSensorPanes[] = {
    {7, SE_SVS, &CStatusBoard::SetSvsNoData, &CStatusBoard::GetSvsText},
    {8, SE_PPS, &CStatusBoard::SetPpsNoData, &CStatusBoard::GetPpsText},
    {9, SE_UTC, &CStatusBoard::SetUtcNoData, &CStatusBoard::GetUtcText},
    {10, SE_HEADING, &CStatusBoard::SetHeadingNoData, &CStatusBoard::GetHeadingText},
    {11, SE_ATT, &CStatusBoard::SetAttNoData, &CStatusBoard::GetAttText},
    {12, SE_GNSS, &CStatusBoard::SetGnssNoData, &CStatusBoard::GetGnssText},
};

}  // namespace

int InitialPaneWidth(int clientWidth) { return PaneWidth(clientWidth, 64); }
int LayoutPaneWidth(int clientWidth) { return PaneWidth(clientWidth, 16); }

PaneWidths FitPaneWidths(const PaneWidths& needed, int paneWidth, int available) {
    available = std::max(available, 0);
    paneWidth = std::max(paneWidth, 0);
    PaneWidths need{};
    for (std::size_t i = 0; i < need.size(); ++i) need[i] = std::max(needed[i], 0);
    const auto total = [&need](auto widthOf) {
        long sum = 0;
        for (int n : need) sum += widthOf(n);
        return sum;
    };
    // The largest level in [0, hi] for which the widths the level gives still fit.
    const auto largestLevel = [&](int hi, auto widthAt) {
        int lo = 0;
        while (lo < hi) {
            // Rounding mid up keeps the loop moving when hi is lo + 1. Level 0 always fits in both
            // uses (the caps sum to 0, or the sum is the needs that already fit), so lo starts
            // valid.
            const int mid = lo + (hi - lo + 1) / 2;
            if (total([&](int n) { return widthAt(n, mid); }) <= available) lo = mid;
            else hi = mid - 1;
        }
        return lo;
    };
    PaneWidths out{};
    if (total([](int n) { return n; }) > available) {
        // Too little room: the widest panes are cut down to a common cap.
        const int cap = largestLevel(*std::max_element(need.begin(), need.end()),
                                     [](int n, int level) { return std::min(n, level); });
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = std::min(need[i], cap);
    } else {
        // Room enough: a common width up to the layout width, wider where a text needs it.
        const int level = largestLevel(paneWidth, [](int n, int level) { return std::max(n, level); });
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = std::max(need[i], level);
    }
    return out;
}

void WriteCursorPanes(int32_t workMode, const CursorReadout& c, const PaneWriter& write) {
    // Other work modes write neither pane, so panes 0 and 1 keep their last text.
    if (workMode == 0) {
        write(ICON_NONE, 0, Format("L = %.2f m", c.across));
        write(ICON_NONE, 1, Format("H = %.2f m", c.depth));
    } else if (workMode == 1) {
        write(ICON_NONE, 0, Format("R = %.2f m", c.range));
        write(ICON_NONE, 1, Format("θ = %.2f °", c.angle));
    }
}

bool UpdateStatusPanes(CStatusBoard& board, const StatusTickFlags& f, const PaneWriter& write) {
    const bool bathymetry = f.workMode == 0;
    if (bathymetry)
        write(board.Item(SE_ROLL_STAB).GetState() == 2 ? ICON_STAB_ON : ICON_STAB_OFF, 2,
              std::string(LoadStringText(131)));
    else
        write(ICON_NONE, 2, {});

    bool alarm = false;
    alarm |= WritePane(board, 3, &CStatusBoard::GetNdfSaveText, write);
    alarm |= WritePane(board, 4, &CStatusBoard::GetWaterColumnSaveText, write);
    alarm |= WritePane(board, 5, &CStatusBoard::GetImageSaveText, write);

    if (bathymetry) {
        // Stale sonar data raises the depth alarm, except during replay, before pane 6 is read.
        if (board.Item(SE_SONAR_DATA).IsTimedOut() && f.dataSource != kDataSourceReplay) board.SetDepthAlarm();
        alarm |= WritePane(board, 6, &CStatusBoard::GetDepthText, write);
    } else {
        write(ICON_NONE, 6, {});
    }

    for (const SensorPane& p : kSensorPanes) {
        ApplyWatchdog(board, p.entry, p.setNoData, f.dataSource);
        alarm |= WritePane(board, p.pane, p.get, write);
    }

    // Pane 13 is blanked when there is no sonar data source: not working, not replaying and not
    // simulating.
    if (!f.working && !f.replayActive && !f.showingSimulation) {
        write(ICON_NONE, 13, {});
    } else {
        ApplyWatchdog(board, SE_SONAR_DATA, &CStatusBoard::SetSonarNoData, f.dataSource);
        alarm |= WritePane(board, 13, &CStatusBoard::GetSonarDataText, write);
    }

    alarm |= WritePane(board, 14, &CStatusBoard::GetTopsideNetText, write);
    alarm |= WritePane(board, 15, &CStatusBoard::GetSubseaNetText, write);
    return alarm;
}

StatusRecordResult PushStatusRecord(CStatusBoard& board, int32_t dataSource, bool normalMode, CRecorder& recorder) {
    // Replay returns before TakeChanged is called, so the board's change flag is not taken during
    // replay.
    if (dataSource == kDataSourceReplay || !board.TakeChanged()) return StatusRecordResult::Unchanged;
    uint8_t record[kQmvStatusRecordBytes];
    uint32_t room = sizeof record;
    const AlertConfig alert = g_alertConfig.Get();
    // A packing failure, or any mode other than normal, gives NotPushed. room starts at the buffer
    // size and is the length handed to Push.
    if (PackQmvStatus(record, room, board, alert) != 0 || !normalMode) return StatusRecordResult::NotPushed;
    const int32_t pushed = recorder.Push(record, room);
    // A negative result from Push is reported as a full ring; any other result except kPushStored
    // is reported as NotPushed.
    if (pushed < 0) return StatusRecordResult::RingFull;
    return pushed == kPushStored ? StatusRecordResult::Pushed : StatusRecordResult::NotPushed;
}

}  // namespace ui
