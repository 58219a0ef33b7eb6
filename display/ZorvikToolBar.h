// The main view's toolbar. Its range scroll control (command id 32851) steps
// the range level: a step or a released thumb stores the new level in the
// work parameters, sets the displayed range in metres and asks the main view
// to recompute its layout (WM_VIEW_ADJUST 2). The control's range 0..maximum
// is set by the main view (the highest level it allows).
#pragma once

#include <QToolBar>

class QScrollBar;

inline constexpr int kRangeScrollId = 32851;

// What happened to the range scroll control.
enum class RangeScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Other };

struct RangeScrollStep {
    int position;  // the control's new position
    bool apply;    // the position is to become the range level
};

// The new position of the range control at `position` (0..maxLevel) for
// `code`; `thumb` is the thumb's position for the two thumb codes.
RangeScrollStep StepRangeScroll(RangeScrollCode code, int position, int thumb, int maxLevel);

class CZorvikToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CZorvikToolBar(QWidget* parent = nullptr);

    // Adds the range scroll control (vertical) and returns it.
    QScrollBar* AddRangeScrollBar();
    QScrollBar* RangeScrollBar() const { return m_rangeScroll; }

    // Handles one event of the range scroll control.
    void OnRangeScroll(RangeScrollCode code, int thumb);

private:
    void OnRangeAction(int action);

    QScrollBar* m_rangeScroll = nullptr;
};
