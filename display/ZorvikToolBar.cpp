/*
 * Drives the toolbar's vertical range scroll control. AddRangeScrollBar creates the control with
 * steps of 1. It sends Qt's slider actions through OnRangeAction and a thumb release straight to
 * OnRangeScroll. StepRangeScroll turns each event into a new position and a flag saying whether to
 * apply it. An applied position that differs from g_workParams.maxRange is stored there, mapped
 * into g_displayPara.DepthScaleRange and announced to the view window with WM_VIEW_ADJUST. Until
 * AddRangeScrollBar has run, OnRangeScroll does nothing.
 */
#include "display/ZorvikToolBar.h"

#include <QScrollBar>

#include "core/app/WindowTargets.h"
#include "core/config/DisplaySettings.h"
#include "core/config/ParamRecords.h"
#include "core/config/ParamTables.h"

// Line and page steps both move one level, clamped to 0..maxLevel, and still apply at a limit. At
// position 0, LineUp returns 0; at 4 with maxLevel 4, PageDown returns 4. Thumb codes take thumb
// as given. Only ThumbTrack and Other leave apply false.
RangeScrollStep StepRangeScroll(RangeScrollCode code, int position, int thumb, int maxLevel) {
    switch (code) {
    case RangeScrollCode::LineUp:
    case RangeScrollCode::PageUp:
        return {position > 0 ? position - 1 : position, true};
    case RangeScrollCode::LineDown:
    case RangeScrollCode::PageDown:
        return {position < maxLevel ? position + 1 : position, true};
    case RangeScrollCode::ThumbPosition:
        return {thumb, true};
    case RangeScrollCode::ThumbTrack:
        return {thumb, false};
    case RangeScrollCode::Other:
    default:
        return {position, false};
    }
}

CZorvikToolBar::CZorvikToolBar(QWidget* parent) : QToolBar(parent) {}

QScrollBar* CZorvikToolBar::AddRangeScrollBar() {
    m_rangeScroll = new QScrollBar(Qt::Vertical, this);
    // The object name carries the command id as decimal text, "32851".
    m_rangeScroll->setObjectName(QString::number(kRangeScrollId));
    m_rangeScroll->setSingleStep(1);
    m_rangeScroll->setPageStep(1);
    addWidget(m_rangeScroll);
    // Clicks, keys and the wheel arrive through actionTriggered. A drag ends in sliderReleased,
    // which applies the final thumb position.
    connect(m_rangeScroll, &QAbstractSlider::actionTriggered, this, &CZorvikToolBar::OnRangeAction);
    connect(m_rangeScroll, &QAbstractSlider::sliderReleased, this,
            [this] { OnRangeScroll(RangeScrollCode::ThumbPosition, m_rangeScroll->sliderPosition()); });
    return m_rangeScroll;
}

// Qt reports each step before it moves the value: the value is still the old
// position, and the slider position set here is the one Qt then keeps.
void CZorvikToolBar::OnRangeAction(int action) {
    switch (action) {
    // Step codes ignore the thumb argument, so 0 is passed.
    case QAbstractSlider::SliderSingleStepSub: OnRangeScroll(RangeScrollCode::LineUp, 0); break;
    case QAbstractSlider::SliderSingleStepAdd: OnRangeScroll(RangeScrollCode::LineDown, 0); break;
    case QAbstractSlider::SliderPageStepSub: OnRangeScroll(RangeScrollCode::PageUp, 0); break;
    case QAbstractSlider::SliderPageStepAdd: OnRangeScroll(RangeScrollCode::PageDown, 0); break;
    case QAbstractSlider::SliderMove:
        // A move with the thumb held only tracks until the release; a move
        // without it (the mouse wheel) is a finished choice.
        OnRangeScroll(m_rangeScroll->isSliderDown() ? RangeScrollCode::ThumbTrack : RangeScrollCode::ThumbPosition,
                      m_rangeScroll->sliderPosition());
        break;
    // For these jumps the slider position already holds the end value, so it is applied as a thumb
    // position.
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
        OnRangeScroll(RangeScrollCode::ThumbPosition, m_rangeScroll->sliderPosition());
        break;
    default: break;
    }
}

void CZorvikToolBar::OnRangeScroll(RangeScrollCode code, int thumb) {
    // Calls made before AddRangeScrollBar stop here.
    if (!m_rangeScroll) return;
    // value() is the level before this event, so steps count from it.
    const RangeScrollStep step = StepRangeScroll(code, m_rangeScroll->value(), thumb, m_rangeScroll->maximum());
    // The position is set even when it is not applied, so a tracked thumb still follows the mouse.
    m_rangeScroll->setSliderPosition(step.position);
    if (!step.apply) return;
    // The lambda reports whether maxRange changed. An unchanged level returns early, so repeated
    // steps at a limit post no message.
    const bool changed = g_workParams.Update([&step](WorkParams& w) {
        if (w.maxRange == step.position) return false;
        w.maxRange = step.position;
        return true;
    });
    if (!changed) return;
    // The level indexes g_mapRangeLevel2Range, and the result is stored as an unsigned display
    // range.
    g_displayPara.DepthScaleRange = static_cast<uint32_t>(g_mapRangeLevel2Range.Lookup(step.position));
    platform::PostWindowMessage(kViewWnd, WM_VIEW_ADJUST, 2, 0);
}
