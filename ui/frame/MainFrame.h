// The main program's top-level window: the toolbar with its two menu
// buttons, the 16-pane status bar, the work-parameter pane at the bottom, the
// side-scan image pane at the left (hidden) and, as client, the splitter with
// the amplitude-curve column and the main view. Four timers keep the cursor
// readout (200 ms), the status panes and the title (1 s), the pane widths
// (500 ms) and the record files' roll-over (100 ms) up to date.
//
// Every close path (the window, the menu's exit, WM_SAVE_AND_CLOSE, a remote
// quit, SIGINT/SIGTERM) runs one orderly close: the timers stop, every open
// box ends, the acquisition shuts down, the real-time and set-up parameters
// are saved and the program ends. A close request while that runs is ignored;
// a close during start-up only asks start-up to stop.
#pragma once

#include <QIcon>
#include <QMainWindow>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/work/WorkModeView.h"
#include "ui/adapters/NetAdapter.h"
#include "ui/frame/FirmwareCheck.h"
#include "ui/frame/FrameCommands.h"
#include "ui/frame/StatusTicker.h"

class QAction;
class QCloseEvent;
class QDockWidget;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;

namespace ui {

class CMainFrameMessages;
class CTamsenUi;
class CUserSplitterWndEx;
class CWorkParaWnd;

// One status pane: its icon and its text.
class CStatusPane;

class CMainFrame : public QMainWindow, public IWorkModeFrame {
public:
    explicit CMainFrame(CTamsenUi& ui);
    ~CMainFrame() override;

    // True from the first close request on.
    bool IsClosing() const { return m_closing; }

    // Sets the accelerators of table 354 on their commands.
    void LoadAccelerators();

    // Runs a command of the toolbar, the menus or the accelerators, when it
    // is enabled; false when it is not.
    bool RunCommand(int id);
    QAction* Action(int id) const;
    // The toolbar's image list: each toolbar button's image in button order,
    // then the first button's replay image; empty outside the list.
    QIcon ToolbarImage(int index) const;
    // Recomputes every command's enabled and checked state from the flags.
    void UpdateCommandStates();
    CommandFlags CurrentCommandFlags() const;

    // Writes one status pane (icon code, pane index, text); true for the
    // alarm code 0.
    bool SetStatusPane(int code, int pane, const std::string& text);
    QString PaneText(int pane) const;
    // The text as the pane shows it: cut with "…" when the pane is too narrow.
    QString PaneShownText(int pane) const;
    int PaneIcon(int pane) const;
    int PaneWidth(int pane) const;

    CWorkParaWnd* WorkParaPane() const { return m_workPara; }
    QDockWidget* SideScanPane() const { return m_sideScanPane; }
    CUserSplitterWndEx* Splitter() const { return m_splitter; }
    QToolBar* ToolBar() const { return m_toolbar; }

    // The amplitude-curve column shown (1) or hidden (0) by g_bCurveShown.
    void ApplyCurveColumn();
    bool CurveShown() const { return m_curveShown; }

    // The timers' work, one tick each.
    void OnMeasureReadoutTimer();
    void OnStatusTimer();
    void OnStatusLayoutTimer();
    void OnRolloverTimer();

    // What the real-time/replay switch changes: the view in the
    // work-parameter pane, its title and the first toolbar button; the two
    // network panes as replay starts; the title when work starts.
    void ShowWorkMode(const WorkModeLook& look) override;
    void ResetReplayStatusPanes() override;
    void SetMainTitle(const std::string& title) override;

    // Window messages.
    void OnSaveAndClose();
    void OnRemoteQuit();
    void OnCheckFirmware();
    void OnSplitterRelayout();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateToolBar();
    void CreateMenuButtons();
    void CreateStatusBar();
    void CreateDockingWindows();
    void CreateClient();
    void StartTimers();
    void LoadUserToolbarImages();

    // The orderly close; false when it was not run (already closing, or start-up).
    bool CloseInOrder();
    void StopTimers();

    void UpdateTitle();

    // The frame's own commands.
    void OnAmplitudeCurve();
    void OnQuickScreenshot();
    void OnQuickMark();
    void OnDistanceMeasure();
    void OnDiffSetting();
    void OnOutputConfig();
    void OnAlarmSetting();
    void OnDeviceSetting();
    void OnDisplaySetting();
    void OnStorageOptions();
    void OnDeviceInfo();
    void OnAuxInfo();

    CTamsenUi& m_ui;
    std::map<int, QAction*> m_actions;
    std::vector<QIcon> m_toolbarImages;
    std::map<int, void (CMainFrame::*)()> m_handlers;
    QToolBar* m_toolbar = nullptr;
    QMenu* m_helpMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QWidget* m_paneRow = nullptr;  // the status panes' row in the status bar
    std::array<CStatusPane*, kStatusPaneCount> m_panes{};
    CWorkParaWnd* m_workPara = nullptr;
    QDockWidget* m_sideScanPane = nullptr;
    CUserSplitterWndEx* m_splitter = nullptr;
    QTimer* m_timers[4] = {};
    std::unique_ptr<CMainFrameMessages> m_messages;
    CFirmwareCheck m_firmwareCheck;
    CSystemNetAdapterSource m_adapterSource;
    CNetAdapterReporter m_adapterReporter{m_adapterSource};

    CursorReadout m_cursor;         // the main view's cursor position
    bool m_closing = false;
    bool m_inStatusTick = false;    // a box of the status timer is open
    bool m_splitterReady = false;
    bool m_curveStateRestored = false;
    bool m_curveShown = false;
    bool m_imagePaneShown = false;
    bool m_titleShown = false;
    uint32_t m_markCounter = 0;
};

}  // namespace ui
