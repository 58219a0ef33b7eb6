// The replay control bar: choose and load a recording, play and pause, stop,
// step back or forward, change the speed and seek with the slider. Its logic
// lives in CReplayController over the play state the replay thread follows;
// the bar shows the controller's view and forwards its buttons and slider.
// The replay thread's messages to the bar's window target reach the
// controller on the GUI thread, in posting order, and the bar is refreshed
// from it. The bar installs itself as the core's replay control view while
// it exists.
#pragma once

#include <QWidget>

#include <string>

#include "core/work/WorkModeView.h"
#include "ui/replay/engine/ReplayController.h"

class QLabel;
class QLineEdit;
class QSlider;
class CReplayBtn;

// Command ids of the bar's buttons.
inline constexpr int ID_REPLAY_SELECT_FILE = 32789;
inline constexpr int ID_REPLAY_PLAY_PAUSE = 32790;
inline constexpr int ID_REPLAY_SLOWER = 32799;
inline constexpr int ID_REPLAY_STOP = 32798;
inline constexpr int ID_REPLAY_FASTER = 32800;
inline constexpr int ID_REPLAY_NEXT = 32801;
inline constexpr int ID_REPLAY_PREV = 32802;

class CReplayControlView : public QWidget, public IReplayControlView {
    Q_OBJECT
public:
    explicit CReplayControlView(QWidget* parent = nullptr);
    ~CReplayControlView() override;

    // The empty state: every picture set, nothing loaded, only the load
    // button enabled, tool-tips in the interface language.
    void LoadButtonImages() override;
    // Runs the load dialog on `path` and, when it indexed the file, takes it.
    void LoadFile(const std::string& path);
    // Shows the controller's state (buttons, images, speed text, slider).
    void Refresh();

    CReplayBtn* Button(int id) const;
    QSlider* Slider() const { return m_slider; }
    QLineEdit* PathEdit() const { return m_path; }
    QLabel* SpeedLabel() const { return m_speed; }

    void OnSelectFile();
    void OnPlayPause();
    void OnStop();
    void OnPrev();
    void OnNext();
    void OnFaster();
    void OnSlower();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CReplayBtn* AddButton(int id, const char* picture);

    CReplayController m_controller;
    CReplayBtn* m_buttons[7] = {};
    QSlider* m_slider = nullptr;
    QLineEdit* m_path = nullptr;
    QLabel* m_speed = nullptr;
    std::string m_chosenPath;
    int32_t m_chosenModel = 0;
};
