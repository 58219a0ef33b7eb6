// What the real-time/replay switch does to the windows, as the acquisition
// core sees them: the main frame (which of the work-parameter view and the
// replay control view shows, the pane title, the first toolbar button, the
// status panes of the replay) and the replay control bar (its button images).
// The windows implement these interfaces and install themselves on the
// user-interface thread; while nothing is installed the steps are skipped.
#pragma once

#include <string>

// The look of the work-parameter pane and of the first toolbar button in one
// of the two modes.
struct WorkModeLook {
    bool replay = false;       // true: the replay control view shows, the work-parameter view is hidden
    std::string paneTitle;     // title of the work-parameter pane
    std::string buttonText;    // text of the first toolbar button (text and image shown)
    int buttonCommand = 0;     // its command
    int buttonStyle = 0;       // its style
    int buttonImage = 0;       // its image index
};

class IWorkModeFrame {
public:
    virtual ~IWorkModeFrame() = default;
    // Hides the view of the other mode, shows the one of look.replay, and
    // sets the pane title and the first toolbar button.
    virtual void ShowWorkMode(const WorkModeLook& look) = 0;
    // Status-bar panes 14 and 15 as replay starts: the frame's status-pane
    // bitmap as icon (white transparent), no text, black text on the
    // system's button-face colour.
    virtual void ResetReplayStatusPanes() = 0;
    // The main window's title (the start of work names the new processed file).
    virtual void SetMainTitle(const std::string& title) = 0;
};

class IReplayControlView {
public:
    virtual ~IReplayControlView() = default;
    // Loads the images of the bar's buttons.
    virtual void LoadButtonImages() = 0;
};

// Installed by the main frame and the replay control bar when they are
// created (null when they go); read on the user-interface thread.
void SetWorkModeFrame(IWorkModeFrame* frame);
void SetReplayControlView(IReplayControlView* view);
IWorkModeFrame* WorkModeFrame();
IReplayControlView* ReplayControlView();

// The look of each mode in the interface language.
WorkModeLook ReplayModeLook(bool english);
WorkModeLook RealTimeModeLook(bool english);
