// The status bar's content: pane widths, the cursor readout, the once-a-second
// pass over the status board (which panes show what by work mode and data
// source, the watchdogs, the alarm result) and the status record.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "core/recorders/Recorder.h"
#include "core/status/StatusBoard.h"
#include "ui/frame/StatusTicker.h"

namespace {

// The last write to one pane: its icon code and its text.
struct Pane {
    int code;
    std::string text;
};

struct Panes {
    std::map<int, Pane> written;
    // Keyed by pane index, so a later write to the same pane replaces the earlier one. Returns
    // true to the caller exactly when the code written is ICON_ALARM.
    ui::PaneWriter Writer() {
        return [this](int code, int pane, const std::string& text) {
            written[pane] = {code, text};
            return code == ICON_ALARM;
        };
    }
};

TEST(StatusTicker, PaneWidths) {
    struct Case {
        int client, initial, layout;
    };
    // Clients of 30 or less, including zero and negative, give 0 for both widths. A 1280 client
    // gives 71 at first and 74 in the layout.
    const Case cases[] = {{80, 0, 3}, {64, 0, 2}, {30, 0, 0}, {0, 0, 0}, {-50, 0, 0}, {1280, 71, 74}, {1921, 109, 112}};
    for (const Case& c : cases) {
        EXPECT_EQ(ui::InitialPaneWidth(c.client), c.initial) << c.client;
        EXPECT_EQ(ui::LayoutPaneWidth(c.client), c.layout) << c.client;
    }
}

TEST(StatusTicker, PaneWidthsFitTheTextsIntoTheRoom) {
    using ui::PaneWidths;
    // all gives every pane one width; with then overrides the listed panes.
    auto all = [](int w) {
        PaneWidths p;
        p.fill(w);
        return p;
    };
    auto with = [](PaneWidths p, std::initializer_list<std::pair<int, int>> set) {
        for (auto [pane, w] : set) p[static_cast<std::size_t>(pane)] = w;
        return p;
    };
    struct Case {
        const char* name;
        PaneWidths needed;
        int paneWidth, available;
        PaneWidths expected;
    };
    // There are 16 panes. Example: with 1200 of room and pane 13 needing 120, the other 15 panes
    // share 1080, which is 72 each. With 700 of room, fourteen panes at 40 use 560, so panes 4 and
    // 13 are cut from 100 and 130 down to 70 each.
    const Case cases[] = {
        {"short texts: the layout width", all(30), 74, 1264, all(74)},
        {"narrow room, short texts: equal shares", all(30), 74, 800, all(50)},
        {"one long text keeps its width, the others share the rest", with(all(30), {{13, 120}}), 74, 1200,
         with(all(72), {{13, 120}})},
        {"a long text beyond the layout width", with(all(30), {{13, 131}}), 74, 1264, with(all(74), {{13, 131}})},
        {"exactly the room", with(all(70), {{0, 130}}), 74, 1180, with(all(70), {{0, 130}})},
        {"too little room: the longest give way first", with(all(40), {{4, 100}, {13, 130}}), 74, 700,
         with(all(40), {{4, 70}, {13, 70}})},
        {"no room at all", all(30), 74, 0, all(0)},
        {"negative room and widths count as none", all(-5), -3, -10, all(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PaneWidths got = ui::FitPaneWidths(c.needed, c.paneWidth, c.available);
        EXPECT_EQ(got, c.expected);
        // Whatever the case, the fitted widths must add up to no more than the room, with negative
        // room counted as zero.
        long sum = 0;
        for (int w : got) sum += w;
        EXPECT_LE(sum, std::max(c.available, 0));
    }
}

TEST(StatusTicker, CursorReadoutByWorkMode) {
    const ui::CursorReadout cursor{1.234, 20.5, 7.0, -45.126};
    Panes bathy, imaging, other;
    // Work mode 0 writes L and H, mode 1 writes R and θ, and any other mode writes nothing. All
    // values are rounded to two decimals, so -45.126 gives -45.13.
    ui::WriteCursorPanes(0, cursor, bathy.Writer());
    ui::WriteCursorPanes(1, cursor, imaging.Writer());
    ui::WriteCursorPanes(2, cursor, other.Writer());
    EXPECT_EQ(bathy.written[0].text, "L = 1.23 m");
    EXPECT_EQ(bathy.written[1].text, "H = 20.50 m");
    EXPECT_EQ(imaging.written[0].text, "R = 7.00 m");
    EXPECT_EQ(imaging.written[1].text, "θ = -45.13 °");
    EXPECT_EQ(bathy.written[0].code, ICON_NONE);
    EXPECT_TRUE(other.written.empty());
}

// The links up, nothing alarming; every watchdog restarted unless `stale`
// (a watchdog never restarted has run out).
void FreshBoard(CStatusBoard& board, bool stale = false) {
    if (!stale)
        for (int e = 0; e < SE_COUNT; ++e) board.Item(static_cast<StatusEntry>(e)).ResetWatchdog();
    for (StatusEntry e : {SE_SVS, SE_PPS, SE_UTC, SE_HEADING, SE_ATT, SE_SONAR_DATA, SE_DEPTH})
        board.Item(e).SetState(2);
    // GNSS is set to 11, unlike the other entries.
    board.Item(SE_GNSS).SetState(11);
    board.Item(SE_NET_CARD).SetState(2);
    for (StatusEntry e : {SE_SONAR_NET, SE_AUX_NET, SE_CMD_NET}) board.Item(e).SetState(2);
}

TEST(StatusTicker, PanesByModeAndSource) {
    struct Case {
        const char* name;
        ui::StatusTickFlags flags;
        bool staleWatchdogs;
        int pane2, pane6, pane7, pane13;
        bool alarm;
    };
    // Stale watchdogs set panes 6, 7 and 13 to the alarm icon and make the pass report an alarm.
    // Imaging blanks panes 2 and 6, even when stale. The replaying case stays identical to a fresh
    // board.
    const Case cases[] = {
        {"bathymetry, working, fresh", {0, 0, true}, false, ICON_STAB_OFF, ICON_OK, ICON_OK, ICON_OK, false},
        {"imaging blanks panes 2 and 6", {1, 0, true}, false, ICON_NONE, ICON_NONE, ICON_OK, ICON_OK, false},
        {"idle leaves pane 13 blank", {0, 0, false}, false, ICON_STAB_OFF, ICON_OK, ICON_OK, ICON_NONE, false},
        {"stale while working: no data", {0, 0, true}, true, ICON_STAB_OFF, ICON_ALARM, ICON_ALARM, ICON_ALARM, true},
        {"stale, imaging: no depth alarm", {1, 0, true}, true, ICON_NONE, ICON_NONE, ICON_ALARM, ICON_ALARM, true},
        {"stale while replaying: untouched", {0, 1, false, true}, true, ICON_STAB_OFF, ICON_OK, ICON_OK, ICON_OK, false},
        {"stale, idle: pane 13 blank", {0, 0, false}, true, ICON_STAB_OFF, ICON_ALARM, ICON_ALARM, ICON_NONE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStatusBoard board;
        FreshBoard(board, c.staleWatchdogs);
        Panes panes;
        const bool alarm = ui::UpdateStatusPanes(board, c.flags, panes.Writer());
        ASSERT_EQ(panes.written.size(), 14u);  // panes 2-15
        EXPECT_EQ(panes.written[2].code, c.pane2);
        EXPECT_EQ(panes.written[6].code, c.pane6);
        EXPECT_EQ(panes.written[7].code, c.pane7);
        EXPECT_EQ(panes.written[13].code, c.pane13);
        // Pane 3 carries the text "ndf" in every case.
        EXPECT_EQ(panes.written[3].text, "ndf");
        EXPECT_EQ(alarm, c.alarm);
    }
}

TEST(StatusTicker, RollStabilisationAndSavingPanes) {
    CStatusBoard board;
    FreshBoard(board);
    board.SetRollStabOn();
    board.SetNdfSaveOn();
    board.SetImageSaveOn();
    Panes panes;
    // With the board fresh and no save error, nothing is alarming. Pane 4 stays SAVE_OFF because
    // nothing switched it on.
    EXPECT_FALSE(ui::UpdateStatusPanes(board, {0, 0, true}, panes.Writer()));
    EXPECT_EQ(panes.written[2].code, ICON_STAB_ON);
    EXPECT_EQ(panes.written[2].text, "横摇稳定");
    EXPECT_EQ(panes.written[3].code, ICON_SAVE_ON);
    EXPECT_EQ(panes.written[4].code, ICON_SAVE_OFF);
    EXPECT_EQ(panes.written[5].code, ICON_SAVE_ON);
    // A save error is an alarm.
    board.SetNdfSaveError();
    // A fresh collector, so only the second pass's writes are checked.
    Panes after;
    EXPECT_TRUE(ui::UpdateStatusPanes(board, {0, 0, true}, after.Writer()));
    EXPECT_EQ(after.written[3].code, ICON_ALARM);
}

TEST(StatusTicker, StatusRecordOnlyAfterAChangeAndNeverWhileReplaying) {
    CStatusBoard board;
    CRecorder recorder;  // not recording
    EXPECT_EQ(ui::PushStatusRecord(board, 0, true, recorder), ui::StatusRecordResult::Unchanged);
    board.SetRollStabOn();
    EXPECT_EQ(ui::PushStatusRecord(board, 1, true, recorder), ui::StatusRecordResult::Unchanged);
    // The change is still pending after the replay tick, then taken once.
    EXPECT_EQ(ui::PushStatusRecord(board, 0, false, recorder), ui::StatusRecordResult::NotPushed);
    EXPECT_EQ(ui::PushStatusRecord(board, 0, true, recorder), ui::StatusRecordResult::Unchanged);
    board.SetRollStabOff();
    EXPECT_EQ(ui::PushStatusRecord(board, 0, true, recorder), ui::StatusRecordResult::NotPushed);
    // The change has already been taken, so nothing is left pending.
    EXPECT_FALSE(board.TakeChanged());
}

}  // namespace
