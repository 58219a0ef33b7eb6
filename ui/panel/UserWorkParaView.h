// The surveyor's panel of the sonar's real-time work parameters: a strip of
// scroll bars, lists, check boxes, gate buttons and edits over a
// WorkParaModel. Scroll bars commit when the thumb is released (or on a line
// or page step), edits when they lose the focus or on Enter; each commit
// sends its batch through the core's senders. It receives the acquisition
// core's messages as the window target kWorkParaWnd and runs the link
// heartbeat, disk check, TVG update and advice timers.
#pragma once

#include <QWidget>
#include <array>
#include <string>

#include "ui/controls/ZorvikComboBox.h"
#include "ui/panel/WorkParaModel.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;

namespace ui {

class CUserWorkParaView : public QWidget {
    Q_OBJECT
public:
    explicit CUserWorkParaView(QWidget* parent = nullptr);
    ~CUserWorkParaView() override;

    // The work-mode switch's calls.
    void SetupForImaging();
    void SetupForBathymetry();

    panel::WorkParaModel& Model() { return m_model; }
    QScrollBar* ScrollBar(panel::Slider s) const { return m_bars[static_cast<int>(s)]; }
    QLabel* ValueLabel(panel::Slider s) const { return m_values[static_cast<int>(s)]; }
    QComboBox* SignalShapeList() const { return m_shape; }
    QPushButton* DeepGateButton() const { return m_deepButton; }
    QPushButton* ShallowGateButton() const { return m_shallowButton; }
    QLineEdit* DeepGateEdit() const { return m_deepEdit; }
    QLineEdit* ShallowGateEdit() const { return m_shallowEdit; }
    QLineEdit* GateAngleEdit() const { return m_angleEdit; }

    // Stops the four timers (the program's close).
    void StopTimers();

    // The timers' steps, also run by tests.
    void OnHeartbeatTimer();
    void OnDiskCheckTimer();
    void OnTvgTimer();
    void OnAdviceTimer();

    // A message of the acquisition core.
    void HandleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);

protected:
    // A right click on a gate button lowers its gate.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void Connect();
    // Shows the model's state in the widgets (signals blocked); `forceEdits`
    // also replaces what is typed in a focused gate edit.
    void ShowState(bool forceEdits = false);
    // Runs a change's actions and shows the new state.
    void Run(const panel::Actions& actions, bool forceEdits = false);

    panel::WorkParaModel m_model;
    std::array<QScrollBar*, panel::kSliderCount> m_bars{};
    std::array<QLabel*, panel::kSliderCount> m_values{};
    std::array<QLabel*, panel::kSliderCount> m_captions{};
    CZorvikComboBox* m_shape = nullptr;  // wheel-free lists
    CZorvikComboBox* m_freq = nullptr;
    QComboBox* m_windowType = nullptr;
    QLabel* m_windowTypeLabel = nullptr;
    QPushButton* m_deepButton = nullptr;
    QPushButton* m_shallowButton = nullptr;
    QLineEdit* m_deepEdit = nullptr;
    QLineEdit* m_shallowEdit = nullptr;
    QLineEdit* m_angleEdit = nullptr;
    std::array<std::string, 3> m_editTexts{};  // the model's texts last written to the three edits
    std::array<QLabel*, 3> m_gateUnits{};  // "m", "m", "°"
    QCheckBox* m_agc = nullptr;
    QCheckBox* m_autoGate = nullptr;
    QCheckBox* m_autoRange = nullptr;
    QCheckBox* m_autoWork = nullptr;
    QCheckBox* m_manualSpeed = nullptr;
    QButtonGroup* m_emitBeam = nullptr;
    std::array<QWidget*, 3> m_emitRadios{};
    QTimer* m_heartbeat = nullptr;
    QTimer* m_diskCheck = nullptr;
    QTimer* m_tvg = nullptr;
    QTimer* m_advice = nullptr;
};

}  // namespace ui
