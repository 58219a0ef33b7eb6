// The data-sending tool's main dialog: connect to the main program's simulation
// input, choose a recorded raw file and play it, paused, sought and exchanged
// for the previous or next file of its folder. The dialog shows what the
// replay engine says and forwards the user's commands to it.
#pragma once

#include <QDialog>

#include <memory>

#include "sender/engine/PingcasterEngine.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QGroupBox;

namespace pingcaster {

class CPingcasterDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPingcasterDlg(SimulationEndpoints endpoints = {}, QWidget* parent = nullptr);
    ~CPingcasterDlg() override;

    // The dialog's commands, also for the tool's tests.
    void ConnectSimulation();
    void ResetSimulation();
    void OpenFile(const QString& path);
    CPingcasterEngine& Engine() { return *m_engine; }

    // Enter does not close the dialog.
    void accept() override {}
    void reject() override;

private:
    void BuildControls();
    void Browse();
    void Apply();
    void ShowSplitter();
    void OnNotice(EngineNotice notice);
    void RefreshControls();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<CPingcasterEngine> m_engine;
    QLineEdit* m_path = nullptr;        // 1000
    QPushButton* m_browse = nullptr;    // 1001
    QSlider* m_slider = nullptr;        // 1002
    QLineEdit* m_index = nullptr;       // 1003
    QLineEdit* m_interval = nullptr;    // 1004
    QPushButton* m_start = nullptr;     // 1005
    QPushButton* m_pause = nullptr;     // 1006
    QPushButton* m_next = nullptr;      // 1007
    QPushButton* m_previous = nullptr;  // 1008
    QPushButton* m_apply = nullptr;     // 1009
    QPushButton* m_split = nullptr;     // 1010, hidden
    QPushButton* m_merge = nullptr;     // 1011, hidden and disabled
    QPushButton* m_connect = nullptr;   // 1017
    QPushButton* m_reset = nullptr;     // 1020
    QLabel* m_linkState = nullptr;      // 1021
    QGroupBox* m_tool = nullptr;        // hidden
    bool m_sliderHeld = false;
};

// The program's version as the title shows it.
inline constexpr const char* kPingcasterVersion = "V1.0.0.0";

}  // namespace pingcaster
