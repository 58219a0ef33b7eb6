// The main view: takes the newest display frame from the core, converts it
// for the display module and lets the module draw the fan with its overlays.
// It is the window target of the core's view messages (kViewWnd) and installs
// the display entries of the configuration seams while it exists.
#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

#include "display/DisMoKX150A.h"
#include "display/FrameConversion.h"
#include "display/FrameIntake.h"
#include "display/QtDraw.h"

namespace display {

// The one display module, while the main view exists.
extern CDisMoKX150A* g_dispModule;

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

    CDisMoKX150A& Module() { return *m_module; }
    // The cursor readout of the last mouse move.
    void CursorMetres(float& across, float& depth) const { m_module->GetCursorMetres(across, depth); }
    void CursorRangeAngle(float& range, float& angle) const { m_module->GetCursorRangeAngle(range, angle); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The settings and the current colour map into the module.
    void PushDisplayPara();
    void OnWindowMessage(unsigned msg, uintptr_t wParam, intptr_t lParam);
    void UpdateImageAdjust();
    void UpdateGates();
    void ApplyRange(float pingRange, int32_t workMode);
    void InstallSeams();

    QtTextMetrics m_metrics;
    std::unique_ptr<CDisMoKX150A> m_module;
    CFrameIntake m_intake;
    CFrameConversion m_conversion;
    QTimer m_frameTimer;
    float m_lastRange = 30.0f;
    float m_lastGateTilt = 0.0f;
    bool m_firstDepth = true;
};

}  // namespace display
