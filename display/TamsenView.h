// The main view: takes the newest display frame from the core, converts it
// for the display module and lets the module draw the fan with its overlays.
// Its display toolbar (image adjustment and the range control) stands at the
// right edge; the mouse measures distances and drags the depth-gate lines.
// It is the window target of the core's view messages (kViewWnd) and installs
// the display entries of the configuration seams while it exists.
#pragma once

#include <QAction>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>

#include "display/DisMoKX150A.h"
#include "display/FrameConversion.h"
#include "display/FrameIntake.h"
#include "display/QtDraw.h"
#include "display/ViewInteraction.h"

class CZorvikToolBar;
class QScrollBar;

namespace display {

// The one display module, while the main view exists.
extern CDisMoKX150A* g_dispModule;
// Non-zero while the main frame's distance-measurement command is on: the
// left button then measures instead of dragging gate lines.
extern uint8_t g_measureMode;
// 1 while the shown ping came from the simulation source.
extern uint8_t g_bShowingSimulation;

// Width of the display toolbar at the view's right edge.
inline constexpr int kViewToolBarWidth = 24;

class CTamsenView : public QWidget {
    Q_OBJECT
public:
    explicit CTamsenView(QWidget* parent = nullptr);
    ~CTamsenView() override;

    // Converts the shown frame and feeds the module (no new frame is taken).
    void ProcessFrame();
    // Pushes the display settings (g_displayPara) and the colour map into the module.
    void ApplyDisplayParaToModule();
    // Takes a waiting frame and shows it; what the frame timer runs.
    void OnFrameTimer();
    // The gate lines into the module: lParam 1 the limits being dragged, else
    // the work parameters'; wParam 1 also redraws.
    void UpdateGates(uintptr_t wParam, intptr_t lParam);
    // One command of the display toolbar.
    void OnAdjustCommand(int id);

    CDisMoKX150A& Module() { return *m_module; }
    CZorvikToolBar& ToolBar() { return *m_toolBar; }
    QAction* Action(int id) const;
    QScrollBar* RangeScroll() const { return m_rangeScroll; }
    const GateDragState& GateDrag() const { return m_gate; }
    float DragMin() const { return m_gateDragMin; }
    float DragMax() const { return m_gateDragMax; }
    bool Measuring() const { return m_measuring; }
    float MeasuredDistance() const { return m_measureDistance; }
    // The cursor readout of the last mouse move.
    void CursorMetres(float& across, float& depth) const { m_module->GetCursorMetres(across, depth); }
    void CursorRangeAngle(float& range, float& angle) const { m_module->GetCursorRangeAngle(range, angle); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BuildToolBar();
    void UpdateToolBarStates();
    // The settings and the current colour map into the module.
    void PushDisplayPara();
    void OnWindowMessage(unsigned msg, uintptr_t wParam, intptr_t lParam);
    void PushImageAdjust();
    void AdjustImage();
    void AdjustRange();
    void FitGate(float R);
    void ApplyRange(float pingRange, int32_t workMode, int32_t dataSource);
    void WriteTargetLine();
    void TakeSensorRecord(unsigned msg);
    void UpdateRangeScroll(bool setRange);
    void InstallSeams();
    QPoint ConfinedPos(const QMouseEvent* event) const;
    void MoveOverGates(QPoint pos);

    QtTextMetrics m_metrics;
    std::unique_ptr<CDisMoKX150A> m_module;
    CFrameIntake m_intake;
    CFrameConversion m_conversion;
    QTimer m_frameTimer;
    uint32_t m_coreFrameGeneration = 0;
    float m_lastRange = 30.0f;
    float m_lastGateTilt = 0.0f;

    CZorvikToolBar* m_toolBar = nullptr;
    QScrollBar* m_rangeScroll = nullptr;
    std::map<int, QAction*> m_actions;

    // Mouse: the client rectangle the cursor is held in while the button is down.
    QRect m_clientRect;
    bool m_mouseDown = false;
    QPoint m_lastMouse;
    // Measurement.
    bool m_measuring = false;
    Point m_measureStart, m_measureEnd;
    float m_measureDistance = 0.0f;
    // Gate drag.
    GateDragState m_gate;
    float m_gateDragMin = 0.0f, m_gateDragMax = 0.0f;
};

}  // namespace display
