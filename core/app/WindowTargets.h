// The windows that the acquisition core posts messages to, as targets of the
// window-message layer (platform/WindowMessage.h), and the numbers of the
// messages posted to them. Each window registers its handler under its id when
// it is created; a post to a window that does not exist is dropped.
#pragma once

#include "platform/WindowMessage.h"

enum WindowTarget : platform::WindowTargetId {
    kMainWnd = 1,      // the main frame (g_hMainWnd)
    kViewWnd = 2,      // the main view, also the main frame's active view (g_hViewWnd)
    kWorkParaWnd = 3,  // the work-parameter panel (g_hWorkParaWnd)
    kReplayWnd = 4,    // the replay control bar (g_hReplayWnd)
};

// Re-process the current frame and repaint (view); wParam 1 after a change of
// the data source.
inline constexpr unsigned WM_VIEW_REFRESH = 0x465;
// Redraw the depth-gate lines (view): lParam 1 the limits being dragged, else
// the work parameters'; wParam 1 also repaints.
inline constexpr unsigned WM_GATE_UPDATE = 0x466;
// Recompute the image adjustment and the layout (view); wParam 3 after a new
// default frame, lParam 0.
inline constexpr unsigned WM_VIEW_ADJUST = 0x464;
// The data source changed back to the device connections (view): re-process
// the current frame as after a new default frame; both parameters 0.
inline constexpr unsigned WM_VIEW_RESET = 0x4CA;
// Replay mode was entered (replay control bar); both parameters 0.
inline constexpr unsigned WM_REPLAY_REFRESH = 0x46B;
// Re-initialise from the work parameters (panel, view); both parameters 0.
inline constexpr unsigned WM_PARAMS_RELOADED = 0x46A;
// The work mode was applied (view); both parameters 0.
inline constexpr unsigned WM_WORKMODE_CHANGED = 0x4CF;
// Set the range scroll bar from the current range level (view); both parameters 0.
inline constexpr unsigned WM_RANGE_SCROLL_UPDATE = 0x4D2;
// The model limits changed (panel); both parameters 0.
inline constexpr unsigned WM_MODEL_LIMITS_CHANGED = 0x4D4;
// New device information arrived (main frame: compare the firmware version);
// both parameters 0.
inline constexpr unsigned WM_CHECK_FIRMWARE = 0x4D6;
// Refill the device information dialog (view); wParam 0: the sonar status
// texts, 1: the network adapter list.
inline constexpr unsigned WM_DEVINFO_REFRESH = 0x4D1;
// A new sensor record in the view's single-block buffer (view); both parameters 0.
inline constexpr unsigned WM_ATT_UPDATE = 0x4CB;         // g_attBuf
inline constexpr unsigned WM_HEADING_UPDATE = 0x4CC;     // g_headingBuf
inline constexpr unsigned WM_GNSS_UPDATE = 0x4CD;        // g_gnssBuf
inline constexpr unsigned WM_SOUNDSPEED_UPDATE = 0x4D3;  // g_soundSpeedBuf

// Messages of the work-parameter panel.
// The main view changed its depth scale: wParam 1 take the block's shallow
// gate, 2 its deep gate.
inline constexpr unsigned WM_DEPTHSCALE_UPDATE = 0x468;
// Send the survey parameters again (wParam 0), start work (1) or stop it (2).
inline constexpr unsigned WM_RESEND_SURVEY_PARAMS = 0x4D0;
// Apply the panel's current automatic advice; both parameters 0.
inline constexpr unsigned WM_AUTOPARA_UPDATE = 0x4D5;
