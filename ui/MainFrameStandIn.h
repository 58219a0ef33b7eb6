// The main window until the main frame and the main view exist: a plain
// window that owns the program's close path. Closing it (by the user, by
// WM_SAVE_AND_CLOSE, by a remote quit or by SIGINT/SIGTERM) saves the
// real-time and set-up parameters, shuts the acquisition down and ends the
// program; a close request while that runs is ignored. Every open box and
// dialog ends first. A close during start-up only asks start-up to stop.
#pragma once

#include <QMainWindow>

#include <cstdint>

class QCloseEvent;

namespace ui {

class CMainFrameStandIn : public QMainWindow {
public:
    CMainFrameStandIn();
    ~CMainFrameStandIn() override;

    // True from the first close request on.
    bool IsClosing() const { return m_closing; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnWindowMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);

    bool m_closing = false;
};

// Writes the RealTimePara and SetedPara sections of the parameter file, once
// project set-up has read it.
void SaveRealTimeAndSetupParameters();

}  // namespace ui
