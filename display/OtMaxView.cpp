/*
 * Draws the signal-amplitude curve: each ping's peak-amplitude series as a percentage of full
 * scale across, sample index downwards, with lines at the two thresholds and a rotated column of
 * the saturation statistic at the right edge. A 50 ms timer polls g_otMaxCurve.fresh; when set it
 * keeps the series length for the vertical axis, schedules a repaint and clears the flag.
 * paintEvent works out both axes, lets DrawFrame fix the plot rectangle from g_rangeScaleShare and
 * draw labels, grid and legend, then draws the thresholds and the curve in that rectangle. The
 * vertical labels come from the shared range scale, not from the sample count.
 */
#include "display/OtMaxView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/app/AppLanguage.h"
#include "core/config/SystemConfig.h"
#include "display/DisMoPro.h"
#include "display/PeakAmplitude.h"
#include "display/QtDraw.h"

namespace display {

namespace {

constexpr uint32_t kGrey = 0xCDCDCD;
constexpr uint32_t kOrange = 0x3168D9;
constexpr int kTimerMs = 50;

// Integral within 1e-10 counts as integral, so 2.9999999999999 rounds to 3 whatever `up` says;
// anything else goes to the ceiling or floor.
double RoundNear(double v, bool up) {
    const double r = std::round(v);
    if (std::fabs(v - r) < 1e-10) return r;
    return up ? std::ceil(v) : std::floor(v);
}

QString Fmt(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return QString::fromUtf8(buf);
}

// Drops a trailing ".0": 12.0 gives "12", 12.5 stays "12.5".
QString DepthLabel(float v) {
    QString s = Fmt("%.1f", v);
    if (s.size() > 2 && s.endsWith(".0")) s.chop(2);
    return s;
}

QFont TitleFont() {
    QFont f(QString::fromUtf8("黑体"));
    f.setPixelSize(15);
    return f;
}

// y is the top of the text, turned into Qt's baseline by adding the ascent.
void TextAt(QPainter& p, int x, int y, const QString& text) { p.drawText(x, y + p.fontMetrics().ascent(), text); }

// Text written downwards (rotated by 90 degrees clockwise) from (x, y).
void TextDown(QPainter& p, int x, int y, const QString& text) {
    p.save();
    p.translate(x, y);
    p.rotate(90);
    p.drawText(0, -p.fontMetrics().descent(), text);
    p.restore();
}

}  // namespace

// Worked for 0..100 with hint 5: raw 20, log10 1.301 rounds up to e = 2, q = 0.2 picks mantissa
// 0.2, step 20, ticks 0..5, count 6. Hint 10 gives raw 10, e = 1, q = 1, step 10 and 11 ticks;
// hint 2 gives step 50 and 3 ticks.
AxisTicks ComputeAxisTicks(double minimum, double maximum, int32_t hint) {
    AxisTicks t;
    // A non-positive hint or an empty span gives count 0, which paintEvent replaces with a single
    // 0..1 interval.
    if (hint <= 0 || maximum - minimum < 1e-10) return t;
    const double raw = (maximum - minimum) / hint;
    // Rounding the exponent up keeps q in (0.1, 1], the range the mantissa choice covers.
    const double e = RoundNear(std::log10(raw), true);
    const double q = raw / std::pow(10.0, e);
    const double mantissa = q < 0.15 ? 0.1 : q < 0.35 ? 0.2 : q < 0.75 ? 0.5 : 1.0;
    t.step = std::pow(10.0, e) * mantissa;
    const double first = RoundNear(minimum / t.step, false), last = RoundNear(maximum / t.step, true);
    t.count = static_cast<int32_t>(last - first + 1);
    t.first = first * t.step;
    return t;
}

// Below 288 pixels 2 intervals, from 288 to 477 five, from 478 ten.
int32_t AmplitudeDivisions(int32_t width) { return width < 288 ? 2 : width < 478 ? 5 : 10; }

CZorvikOtMaxView::CZorvikOtMaxView(QWidget* parent) : QWidget(parent) {
    // DrawFrame fills the whole widget on every paint, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_timer, &QTimer::timeout, this, &CZorvikOtMaxView::OnTimer);
}

void CZorvikOtMaxView::Start() {
    // A running timer is left alone, so a repeated Start does not restart its interval.
    if (!m_timer.isActive()) m_timer.start(kTimerMs);
}

void CZorvikOtMaxView::Stop() { m_timer.stop(); }

void CZorvikOtMaxView::OnTimer() {
    // PublishPeakAmplitude sets fresh only when it copied at least one value.
    if (g_otMaxCurve.fresh != 1) return;
    m_yMax = g_otMaxCurve.count;
    update();
    g_otMaxCurve.fresh = 0;
}

void CZorvikOtMaxView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const RangeScaleShare& share = g_rangeScaleShare;
    const OtMaxCurve& curve = g_otMaxCurve;
    const double xMin = 0.0, xMax = 100.0, yMin = 0.0;
    // With no series the axis spans the shared range; otherwise it spans the length the timer last
    // took.
    const double yMax = curve.count == 0 ? share.range : m_yMax;
    const int m = share.tickCount;
    // tickCount marks give tickCount + 1 divisions: a maximum of 500 with 4 marks gives 5
    // divisions of 100.
    if (m >= 1) {
        m_yDivCount = m + 1, m_yAxisMin = 0, m_yAxisMax = yMax, m_yStep = yMax / (m + 1);
    } else {
        m_yDivCount = 1, m_yAxisMin = yMin, m_yAxisMax = yMax, m_yStep = yMax - yMin;
    }
    const AxisTicks x = ComputeAxisTicks(xMin, xMax, AmplitudeDivisions(width()));
    // Two or more ticks set the axis: 6 ticks of step 20 from 0 give 0..100 in 5 divisions.
    if (x.count >= 2) {
        m_xAxisMin = x.first, m_xStep = x.step, m_xAxisMax = (x.count - 1) * x.step + x.first, m_xDivCount = x.count - 1;
    } else {
        m_xDivCount = 1, m_xAxisMin = xMin, m_xAxisMax = xMin + 1, m_xStep = 1;
    }
    // DrawFrame sets the plot rectangle, so the scales below must come after it.
    DrawFrame(p);

    // A span under 1e-7 is treated as 0.1 so the scale never divides by zero.
    const auto scale = [](double span, double pixels) { return pixels / (std::fabs(span) < 1e-7 ? 0.1 : span); };
    const double xScale = scale(m_xAxisMax - m_xAxisMin, m_plotRight - m_plotLeft);
    const double yScale = scale(m_yAxisMax - m_yAxisMin, m_plotBottom - m_plotTop);
    // OtMax_Max of zero falls back to the 16-bit full scale.
    const double fullScale = g_systemCfg.OtMax_Max != 0 ? g_systemCfg.OtMax_Max : 65535.0;
    // Threshold lines, like the statistic in DrawFrame, appear only for a series of more than one
    // value.
    if (curve.count > 1) {
        const auto limitLine = [&](int32_t limit, uint32_t colour) {
            p.setPen(QPen(ColorFromRef(colour), 2));
            // Threshold to percent to pixels: 30000 of 65535 is about 45.8 %, placed 45.8 x xScale
            // right of the plot's left edge.
            const int lx = static_cast<int>(m_plotLeft + limit / fullScale * 100 * xScale);
            p.drawLine(lx, static_cast<int>(m_plotBottom - m_yAxisMin * yScale), lx,
                       static_cast<int>(m_plotBottom - m_yAxisMax * yScale));
        };
        limitLine(g_systemCfg.OtMaxThreshold, 0x0000FF);
        limitLine(g_systemCfg.OtMaxThreshold2, 0x00FFFF);
    }
    if (curve.count > 0) {
        p.setPen(QPen(ColorFromRef(0x00FF00), 1));
        const auto point = [&](uint32_t i, double percent) {
            // Sample index i maps straight down from the plot top, so the first sample is at the
            // top.
            return QPoint(static_cast<int>((percent - m_xAxisMin) * xScale + m_plotLeft),
                          static_cast<int>(i * yScale + m_plotTop));
        };
        QPoint last = point(0, curve.values[0] * 100.0 / fullScale);
        for (uint32_t i = 1; i < curve.count; ++i) {
            // Each later value is clamped to 100 % so the curve stays inside the axis.
            const QPoint next = point(i, std::min(curve.values[i] * 100.0 / fullScale, 100.0));
            p.drawLine(last, next);
            last = next;
        }
    }
}

void CZorvikOtMaxView::DrawFrame(QPainter& p) {
    const RangeScaleShare& share = g_rangeScaleShare;
    const bool english = g_bEnglish.load() != 0;
    const int W = width(), H = height();
    // The plot's top and bottom follow the shared range scale's glyph centre and apex, 20 pixels
    // lower at the bottom; left is fixed at 55 and right 20 pixels in from the edge.
    m_plotLeft = 55, m_plotTop = share.glyphCentreY, m_plotRight = W - 20, m_plotBottom = share.apexBottomY + 20;
    p.fillRect(rect(), palette().color(QPalette::Window).darker(300));
    const QColor grey = ColorFromRef(kGrey);

    p.setFont(TitleFont());
    p.setPen(grey);
    // The vertical title is written downwards near the left edge; the text and its offset depend
    // on the language.
    TextDown(p, 20, english ? H / 2 - 70 : H / 2 - 50,
             QString::fromUtf8(english ? "Range Value(m)" : "量 程 值 (m)"));
    TextAt(p, english ? W / 2 - 80 : W / 2 - 50, m_plotBottom + 3,
           QString::fromUtf8(english ? "SignalAmplitudePercent(%)" : "信号幅度百分比(%)"));

    QFont tick(QString::fromUtf8("微软雅黑"));
    tick.setPointSize(10);
    p.setFont(tick);
    // Pixels per division; yb is the bottom axis line.
    const double yPix = static_cast<double>(m_plotBottom - m_plotTop) / m_yDivCount;
    const int yb = static_cast<int>(m_yDivCount * yPix + m_plotTop);
    // The top label shows the shared scale's first value only when its step exceeds 0.1, else 0.
    TextAt(p, 20, m_plotTop - 8, Fmt("%.0f", share.step > 0.1 ? share.first : 0.0));
    TextAt(p, 20, yb - 8, Fmt("%.0f", share.range));
    p.setPen(QPen(grey, 1));
    p.drawLine(55, m_plotTop, m_plotRight, m_plotTop);
    p.drawLine(55, yb, m_plotRight, yb);
    const double xPix = static_cast<double>(m_plotRight - m_plotLeft) / m_xDivCount;
    const double xr = m_xDivCount * xPix + 55;
    TextAt(p, 40, m_plotTop - 20, Fmt("%.0f", m_xAxisMin));
    TextAt(p, static_cast<int>(xr - 25), m_plotTop - 20, Fmt("%.0f", m_xDivCount * m_xStep + m_xAxisMin));
    p.drawLine(55, m_plotTop, 55, m_plotBottom);
    p.drawLine(static_cast<int>(xr), m_plotTop, static_cast<int>(xr), m_plotBottom);

    const QPen dotted(grey, 1, Qt::DotLine);
    // Interior horizontal grid: one per division boundary, at most kMaxTicks, placed from the
    // shared marks and drawn 18 pixels below each mark.
    for (int i = 1; i <= m_yDivCount - 1 && i <= kMaxTicks; ++i) {
        const int y = share.markY[i - 1];
        p.setPen(grey);
        TextAt(p, 20, y + 7, DepthLabel(share.markDepth[i - 1]));
        p.setPen(dotted);
        p.drawLine(55, y + 18, m_plotRight, y + 18);
    }
    for (int i = 1; i <= m_xDivCount - 1; ++i) {
        const int x = static_cast<int>(i * xPix + 55);
        p.setPen(grey);
        // Each amplitude label starts 20 pixels left of its grid line.
        TextAt(p, static_cast<int>(i * xPix + 55 - 20), m_plotTop - 20, Fmt("%.0f", i * m_xStep + m_xAxisMin));
        p.setPen(dotted);
        p.drawLine(x, m_plotTop, x, m_plotBottom);
    }

    // The statistic and the legend need more than one value, as the threshold lines do.
    if (g_otMaxCurve.count <= 1) return;
    const SaturationStat& s = g_saturationStat;
    p.setFont(TitleFont());
    const int h = p.fontMetrics().height();
    char buf[96];
    int y = m_plotTop;
    // Writes one rotated line at the right edge and moves y down by `advance`; the advances differ
    // between languages.
    const auto item = [&](const QString& text, uint32_t colour, int advance) {
        p.setPen(ColorFromRef(colour));
        TextDown(p, W - h, y, text);
        y += advance;
    };
    // The two ratios, then the counts and window, then the peak, each under its caption.
    std::snprintf(buf, sizeof buf, "%.2f %.2f", double(s.ratioAbove), double(s.ratioBelow));
    item(QString::fromUtf8(english ? "OM Ratio：" : "OM比例："), kOrange, h + (english ? 60 : 40));
    item(QString::fromUtf8(buf), kGrey, h + 75);
    std::snprintf(buf, sizeof buf, "%u %u %d", s.countAbove, s.countBelow, s.window);
    item(QString::fromUtf8(english ? "OM Number：" : "OM数量："), kOrange, h + (english ? 65 : 40));
    item(QString::fromUtf8(buf), kGrey, h + 75);
    std::snprintf(buf, sizeof buf, "%u", s.peak);
    item(QString::fromUtf8(english ? "OM Max Value：" : "OM最大值："), kOrange, h + (english ? 88 : 55));
    item(QString::fromUtf8(buf), kGrey, 0);

    // Legend swatches in the same colours as the two threshold lines in paintEvent, with their
    // captions written downwards.
    p.setPen(QPen(ColorFromRef(0x0000FF), 2));
    p.drawLine(10, m_plotTop, 10, m_plotTop + 50);
    p.setPen(ColorFromRef(kOrange));
    TextDown(p, 20, m_plotTop + 55, QString::fromUtf8(english ? "Limiting Amp." : "信号限幅幅度线"));
    p.setPen(QPen(ColorFromRef(0x00FFFF), 2));
    const int weakTop = english ? m_plotBottom - 135 : m_plotBottom - 155;
    p.drawLine(10, weakTop, 10, weakTop + 50);
    p.setPen(ColorFromRef(kOrange));
    TextDown(p, 20, english ? m_plotBottom - 80 : m_plotBottom - 100,
             QString::fromUtf8(english ? "Weak Amp." : "信号达标幅度线"));
}

}  // namespace display
