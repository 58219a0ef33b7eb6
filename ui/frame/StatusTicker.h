// The status bar's content, worked out apart from its widgets: the pane
// widths, the cursor readout, the once-a-second pass over the status board
// (watchdogs, pane texts and icons, the alarm beep) and the status record.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class CStatusBoard;
class CRecorder;

namespace ui {

inline constexpr int kStatusPaneCount = 16;

// Pane width when the status bar is created: (client width - 64) / 17, and
// at every layout tick after: (client width - 16) / 17, both integer
// divisions; a client narrower than the margin gives 0, never a negative width.
int InitialPaneWidth(int clientWidth);
int LayoutPaneWidth(int clientWidth);

// The widths the panes get in the room of the status bar (`available`),
// from the width each pane's texts need (`needed`) and the layout width
// above (`paneWidth`). While the texts fit, the panes share the room
// equally up to `paneWidth`, and a pane whose text needs more gets what it
// needs, so no text is cut. When the room is too small for all texts, the
// panes with the longest texts give way first (they show them elided), so
// the short ones stay whole. The widths never add up to more than the room
// (at least 0 each).
using PaneWidths = std::array<int, kStatusPaneCount>;
PaneWidths FitPaneWidths(const PaneWidths& needed, int paneWidth, int available);

// Writes one status pane: icon code (0-7; another code keeps the pane's
// icon), pane index and text. Returns true when the code is 0 (alarm).
using PaneWriter = std::function<bool(int code, int pane, const std::string& text)>;

// What the cursor readout shows in panes 0 and 1 for a work mode (0
// bathymetry: across-track distance and depth; 1 imaging: slant range and
// beam angle); nothing is written for other modes.
struct CursorReadout {
    double across = 0, depth = 0, range = 0, angle = 0;
};
void WriteCursorPanes(int32_t workMode, const CursorReadout& cursor, const PaneWriter& write);

struct StatusTickFlags {
    int32_t workMode = 0;        // 0 bathymetry, 1 imaging
    int32_t dataSource = 0;      // 0 device, 1 replay, 2 simulation
    bool working = false;
    bool replayActive = false;
    bool showingSimulation = false;
};

// Panes 2-15 from the board: an entry whose watchdog ran out is set to no
// data first (never while replaying). Returns true when one of panes 3-15
// was written with the alarm code.
bool UpdateStatusPanes(CStatusBoard& board, const StatusTickFlags& flags, const PaneWriter& write);

enum class StatusRecordResult {
    Unchanged,  // nothing changed on the board, or replaying: nothing written
    Pushed,     // the record went into the processed recorder
    NotPushed,  // hidden mode, or the recorder does not record: dropped
    RingFull,   // the recorder's ring had no room: dropped
};

// The status record (REC_QMV_STATUS) after a change of the board, into the
// processed recorder in the interactive mode; the board's changed flag is
// cleared whatever happens (except while replaying, when it is left alone).
StatusRecordResult PushStatusRecord(CStatusBoard& board, int32_t dataSource, bool normalMode, CRecorder& recorder);

}  // namespace ui
