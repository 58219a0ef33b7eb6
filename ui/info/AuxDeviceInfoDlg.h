// The sensor information dialog ("辅助数据信息"): the newest position,
// attitude, heading and sound speed, which sensor each peripheral port
// carries, and a live trace of the chunks the sensor dispatch queues for the
// ports the user selects. One object for the whole run: its value texts
// follow every sensor update, opened or not, and reach the window while it
// exists. The window is made at the first showing with the main frame as
// parent and afterwards only shown and hidden; the trace runs every 100 ms
// while it is shown.
#pragma once

#include <QDialog>
#include <QPointer>

#include <array>

#include "ui/info/AuxInfoTexts.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace ui {

class CAuxDeviceInfoDlg {
public:
    // Makes the window with `parent` the first time; shows it, rebuilds the
    // port source texts from the port settings, writes the window and starts
    // the trace.
    void Show(QWidget* parent);

    // The main view's sensor updates: set the value texts, then write the
    // window when it exists.
    void FormatLatLonText(double latitude, double longitude);
    void FormatAttitudeText(float roll, float pitch, float heave);
    void SetHeadingText(const std::string& text);
    void SetSoundSpeedText(const std::string& text);

    // One pass of the trace (what the 100 ms timer runs).
    void OnTraceTimer();
    // The buttons and check boxes.
    void OnClear();
    void OnPause();
    void OnPortSwitch();
    void OnSelectAll();
    // Close, Esc or the close box: stops the trace and hides the window.
    void OnCancel();

    const AuxValueTexts& Values() const { return m_values; }
    const AuxPortSwitches& Switches() const { return m_switches; }
    const std::array<std::string, kAuxPorts>& SourceTexts() const { return m_sources; }
    bool Paused() const { return m_paused; }
    bool TraceRunning() const;
    QDialog* Window() const { return m_window.data(); }
    QPlainTextEdit* Trace() const { return m_trace; }

private:
    void Create(QWidget* parent);
    // The members into the window, or the check boxes into the switches.
    void UpdateData(bool fromWindow);
    void WriteWindow() {
        if (m_window) UpdateData(false);
    }

    AuxValueTexts m_values;
    AuxPortSwitches m_switches;
    std::array<std::string, kAuxPorts> m_sources;
    bool m_paused = false;

    QPointer<QDialog> m_window;  // null again should its parent go
    QTimer* m_timer = nullptr;
    QPlainTextEdit* m_trace = nullptr;
    QPushButton* m_pause = nullptr;
    // heading, heave, latitude, longitude, pitch, roll, sound speed
    std::array<QLabel*, 7> m_valueLabels{};
    std::array<QLabel*, kAuxPorts> m_sourceLabels{};
    QCheckBox* m_selectAll = nullptr;
    std::array<QCheckBox*, kAuxPorts> m_portBoxes{};
    QCheckBox* m_ppsi = nullptr;
    QCheckBox* m_ppso = nullptr;
};

// The program's sensor information dialog.
CAuxDeviceInfoDlg& AuxDeviceInfoDlg();

}  // namespace ui
