// The signal-amplitude curve view: the newest ping's peak amplitude as a
// percentage of the full scale down the range axis, with the two amplitude
// limits and the saturation statistic. Its timer runs only while the curve
// column is shown (Start / Stop).
#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>

namespace display {

struct AxisTicks {
    int32_t count = 0;
    double first = 0.0;
    double step = 0.0;
};
// A nice step and the tick indices covering minimum..maximum with about
// `hint` intervals.
AxisTicks ComputeAxisTicks(double minimum, double maximum, int32_t hint);

// The amplitude intervals for a client width: 2, 5 or 10.
int32_t AmplitudeDivisions(int32_t clientWidth);

class CZorvikOtMaxView : public QWidget {
    Q_OBJECT
public:
    explicit CZorvikOtMaxView(QWidget* parent = nullptr);

    void Start();  // WM_OTMAX_START
    void Stop();   // WM_OTMAX_STOP
    bool TimerOn() const { return m_timer.isActive(); }
    // What the timer runs: takes a fresh series' length for the range axis.
    void OnTimer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawFrame(QPainter& p);

    QTimer m_timer;
    double m_yMax = 0.0;
    double m_xAxisMin = 0, m_xAxisMax = 100, m_xStep = 20, m_yAxisMin = 0, m_yAxisMax = 50, m_yStep = 10;
    int32_t m_xDivCount = 5, m_yDivCount = 6;
    int m_plotLeft = 55, m_plotTop = 0, m_plotRight = 0, m_plotBottom = 0;
};

}  // namespace display
