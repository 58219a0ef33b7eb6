// The overlay layers of the display module and the composition of a frame.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/app/AppLanguage.h"
#include "display/DisMoKX150A.h"
#include "display/PeakAmplitude.h"
#include "display/QtDraw.h"
#include "shared/StringTable.h"

namespace display {

namespace {

// Turns the radian angles firstAngle and lastAngle into the degrees the Qt arc calls take; 1 rad
// gives about 57.3 degrees.
constexpr double kRadToDeg = 57.29577951308232;

// Draws a text with its top-left corner at (x, y).
void TextAt(QPainter& p, int x, int y, const QString& text) { p.drawText(x, y + p.fontMetrics().ascent(), text); }

// Output longer than 127 bytes is cut by snprintf. The text is read as UTF-8, so the degree sign
// in some formats survives.
QString Format(const char* fmt, auto... args) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return QString::fromUtf8(buf);
}

QString Str(uint32_t id) {
    // A string_view need not end in a terminator, so the size is passed explicitly rather than
    // relying on one.
    const std::string_view s = LoadStringText(id);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString Lang(const char* chinese, const char* english) {
    // The language flag is read on every call, so a language switch shows at the next paint.
    return QString::fromUtf8(g_bEnglish.load() != 0 ? english : chinese);
}

// An image that wraps the pixels without copying them.
QImage WrapPixels(const std::vector<uint32_t>& pixels, int width, int height) {
    // A null image is returned for non-positive sizes or a short buffer, and every caller skips
    // drawing it. The QImage borrows the vector's memory, so it is used only within the draw call,
    // before the vector can change. The stride is width * 4 because each pixel is one uint32.
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height) return {};
    return QImage(reinterpret_cast<const uchar*>(pixels.data()), width, height, width * 4, QImage::Format_RGB32);
}

}  // namespace

std::string QtTextMetrics::DefaultFace() const { return QGuiApplication::font().family().toStdString(); }

TextExtent QtTextMetrics::Measure(const std::string& face, int pointSize, const std::string& text) const {
    const QFontMetrics fm(PanelFont(face, pointSize));
    // Returns the text's horizontal advance as its width and the font's line height as its height.
    return {fm.horizontalAdvance(ToQString(text)), fm.height()};
}

void CDisMoDisplay::SetResourceFolder(const std::string& folder) {
    resourceFolder = folder;
    // The old logo is cleared first, so a failed load leaves no logo and DrawLogo skips it.
    logoPixels.clear();
    logoWidth = logoHeight = 0;
    // The folder is joined to the name as it stands, so it must end with a path separator.
    const QImage logo = QImage(ToQString(folder + "ZorvikRes/Logo.png")).convertToFormat(QImage::Format_ARGB32);
    if (logo.isNull()) return;
    logoWidth = logo.width();
    logoHeight = logo.height();
    logoPixels.resize(static_cast<size_t>(logoWidth) * logoHeight);
    // The image is copied row by row because QImage rows may be padded; after the ARGB32
    // conversion each row holds exactly logoWidth * 4 meaningful bytes.
    for (int y = 0; y < logoHeight; ++y)
        std::memcpy(logoPixels.data() + static_cast<size_t>(y) * logoWidth, logo.constScanLine(y), logoWidth * 4u);
}

void CDisMoDisplay::DrawFanImage(QPainter& p) {
    const QImage img = WrapPixels(fanImage, fanRect.Width(), fanRect.Height());
    // Drawn at (0, 0) because Paint has already translated the painter to the fan rectangle's
    // corner.
    if (!img.isNull()) p.drawImage(0, 0, img);
}

void CDisMoDisplay::DrawColourBar(QPainter& p) {
    if (!colourBarOn) return;
    // With parameters hidden, the bar buffer itself is overwritten with opaque black, not just the
    // drawn copy.
    if (!showParameters) std::fill(colourBarImage.begin(), colourBarImage.end(), 0xFF000000u);
    const QImage img = WrapPixels(colourBarImage, colourBarRect.Width(), colourBarRect.Height());
    if (!img.isNull()) p.drawImage(colourBarRect.left, colourBarRect.top, img);
}

void CDisMoDisplay::DrawColourBarLabels(QPainter& p) {
    if (!colourBarOn || !showParameters) return;
    p.setFont(PanelFont(fontFace, gridFontPt));
    p.setPen(ColorFromRef(gridColour));
    // The top label shows entries 1 and 3 and the bottom label entries 0 and 2. For example, {0,
    // 255, 10, 200} gives "255(200)" at the top and "0(10)" at the bottom, 5 px right of the bar.
    TextAt(p, colourBarRect.right + 5, colourBarRect.top,
           Format("%u(%u)", static_cast<unsigned>(colourBarLabel[1]), static_cast<unsigned>(colourBarLabel[3])));
    TextAt(p, colourBarRect.right + 5, colourBarRect.bottom,
           Format("%u(%u)", static_cast<unsigned>(colourBarLabel[0]), static_cast<unsigned>(colourBarLabel[2])));
}

void CDisMoDisplay::DrawQualityLegend(QPainter& p) {
    if (resultDisplayType != 1) return;
    p.setFont(PanelFont(fontFace, gridFontPt));
    // Box k is filled with classColour[4 - k] but labelled qualityLabel[k - 1]. The first box
    // therefore shows class 3's colour and the last shows class 0's. Width - 1 keeps the pen
    // outline inside the box.
    for (int k = 1; k <= 4; ++k) {
        const Rect& box = legendBox[k - 1];
        p.setPen(Qt::black);
        p.setBrush(ColorFromRef(classColour[4 - k]));
        p.drawRect(box.left, box.top, box.Width() - 1, box.Height() - 1);
        p.setPen(ColorFromRef(gridColour));
        TextAt(p, box.right + 2, box.top + 4, ToQString(qualityLabel[k - 1]));
    }
    p.setBrush(Qt::NoBrush);
}

void CDisMoDisplay::DrawFanOutline(QPainter& p) {
    if (!showGrid) return;
    const double a0 = firstAngle * kRadToDeg, a1 = lastAngle * kRadToDeg;
    const int w = sectorBox[2] - sectorBox[0], h = sectorBox[3] - sectorBox[1];
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    if (viewMode == 0) {
        p.setPen(QPen(ColorFromRef(gridColour), 1));
        // Angles are measured from straight up, clockwise. Qt counts counter-clockwise from 3
        // o'clock, hence 90 - a0 and a negative span. For example, a0 = -60 and a1 = 60 start at
        // 150 and sweep -120 through the top.
        p.drawPie(sectorBox[0], sectorBox[1], w, h, QtAngle16(90.0 - a0), QtAngle16(-(a1 - a0)));
    } else if (viewMode == 1) {
        p.setPen(QPen(ColorFromRef(gridColour), 2));
        // Here the fan opens downward: 270 is 6 o'clock and the span is positive. a0 = -60 and a1
        // = 60 give a start of 210 and a span of 120. The box is shifted down by half its height
        // and drawn with a 2 px pen.
        p.drawPie(sectorBox[0], sectorBox[1] + h / 2, w, h, QtAngle16(a0 + 270.0), QtAngle16(a1 - a0));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

void CDisMoDisplay::DrawRangeScale(QPainter& p) {
    if (!showRuler) return;
    p.setFont(PanelFont(fontFace, gridFontPt));
    const QFontMetrics fm = p.fontMetrics();
    const auto label = [](float v) {
        QString s = Format("%.1f", static_cast<double>(v));
        // One decimal, with a trailing ".0" dropped: 12.0 becomes "12 m" and 12.5 stays "12.5 m".
        // The size check keeps at least one digit.
        if (s.size() > 2 && s.endsWith(".0")) s.chop(2);
        return s + " m";
    };
    // The count is clamped so the fixed tick arrays are never read past kMaxTicks, even if
    // tickCount is larger.
    const uint32_t n = std::min<uint32_t>(tickCount, kMaxTicks);
    if (viewMode == 0) {
        p.setPen(QPen(ColorFromRef(gridColour), 1));
        p.drawLine(scaleAxis[0].x, scaleAxis[0].y, scaleAxis[1].x, scaleAxis[1].y);
        for (uint32_t i = 0; i < n; ++i) {
            const Point& r = tickRight[i];
            p.drawLine(tickLeft[i].x, tickLeft[i].y, r.x, r.y);
            // The label is centred vertically on the tick's right end.
            TextAt(p, r.x + 2, r.y - fm.height() / 2, label(tickValue[i]));
        }
    } else {
        const double a0 = firstAngle * kRadToDeg, a1 = lastAngle * kRadToDeg;
        QPen dotted(ColorFromRef(gridColour), 2, Qt::DotLine);
        for (uint32_t i = 0; i < n; ++i) {
            p.setPen(dotted);
            p.drawArc(ringBox[i][0], ringBox[i][1], ringBox[i][2], ringBox[i][3], QtAngle16(a0 + 270.0), QtAngle16(a1 - a0));
            p.setPen(ColorFromRef(gridColour));
            const QString text = label(tickValue[i]);
            // On the first edge the label is right-aligned to the ring's end point; on the last
            // edge it is left-aligned.
            TextAt(p, ringFirstEnd[i].x - fm.horizontalAdvance(text) - 1, ringFirstEnd[i].y + 1, text);
            TextAt(p, ringLastEnd[i].x + 1, ringLastEnd[i].y + 1, text);
        }
    }
}

void CDisMoDisplay::DrawProbeGlyph(QPainter& p) {
    if (!showProbeGlyph) return;
    const int32_t* g = probeGlyph;
    const QColor grey = ColorFromRef(0xA6A6A6);
    p.setPen(QPen(grey, 1));
    p.setBrush(Qt::NoBrush);
    // The corners are taken in the order 2-3, 4-5, 8-9, 6-7 and back to the start, closing the
    // outline. The filled circle is centred at entries 12 and 13, with radius entry 14.
    const QPoint outline[5] = {{g[2], g[3]}, {g[4], g[5]}, {g[8], g[9]}, {g[6], g[7]}, {g[2], g[3]}};
    p.drawPolyline(outline, 5);
    p.setBrush(grey);
    const int r = g[14];
    p.drawEllipse(g[12] - r, g[13] - r, 2 * r, 2 * r);
    p.setBrush(Qt::NoBrush);
}

// Straight segments and pies of one gate list.
static void DrawSegments(QPainter& p, const std::vector<GateSegment>& list, uint32_t pieKind) {
    // Kind 0 is always drawn as a straight line; a pie only when its kind equals pieKind; any
    // other kind is skipped. Pie angles follow the fan outline's from-up, clockwise convention.
    for (const GateSegment& s : list) {
        if (s.kind == 0) {
            p.drawLine(s.x1, s.y1, s.x2, s.y2);
        } else if (s.kind == pieKind) {
            p.drawPie(s.boxX, s.boxY, s.boxWidth, s.boxHeight, QtAngle16(90.0 - s.startAngle),
                      QtAngle16(-(s.endAngle - s.startAngle)));
        }
    }
}

void CDisMoDisplay::DrawGateLines(QPainter& p) {
    if (!showGates) return;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(ColorFromRef(gateColour), 1));
    p.setBrush(Qt::NoBrush);
    // The first list draws kind-1 pies and the second kind-2 pies.
    DrawSegments(p, gateSegment1, 1);
    DrawSegments(p, gateSegment2, 2);
    p.setRenderHint(QPainter::Antialiasing, false);
}

void CDisMoDisplay::DrawAutoGateLines(QPainter& p) {
    if (!showGates) return;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(ColorFromRef(autoGateLineColour), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    // Both auto gate lists draw kind-1 pies, with a dashed pen.
    if (showAutoGate1 == 1) DrawSegments(p, autoGateSegment1, 1);
    if (showAutoGate2 == 1) DrawSegments(p, autoGateSegment2, 1);
    p.setRenderHint(QPainter::Antialiasing, false);
}

// Detections are written into fanImage itself, so this must run before DrawFanImage copies the
// buffer to the screen; Paint calls it first.
void CDisMoDisplay::DrawDetections() {
    if (!showDetections) return;
    const int32_t w = fanRect.Width(), h = fanRect.Height();
    if (fanImage.size() < static_cast<size_t>(std::max(w, 0)) * std::max(h, 0)) return;
    const auto mark = [&](const Point& pt, uint32_t argb) {
        // Each mark is a five-pixel plus. Any point whose plus would leave the image is skipped.
        // With w = 100, x must lie between 1 and 98.
        if (pt.x - 1 < 0 || pt.y - 1 < 0 || pt.x + 1 >= w || pt.y + 1 >= h) return;
        uint32_t* row = fanImage.data() + static_cast<size_t>(pt.y) * w;
        row[pt.x - 1] = row[pt.x] = row[pt.x + 1] = argb;
        // An offset of -w is the pixel in the row above, and +w the pixel in the row below.
        row[pt.x - w] = row[pt.x + w] = argb;
    };
    const size_t n = std::min<size_t>(detectionCount, detectionPixels.size());
    if (resultDisplayType == 0 || resultDisplayType == 1) {
        for (size_t i = 0; i < n; ++i) {
            // A missing class entry counts as 0, and a class above 3 uses classArgb[0].
            const uint8_t c = i < detectionClass.size() ? detectionClass[i] : 0;
            mark(detectionPixels[i], resultDisplayType == 0 ? resultArgb : classArgb[c > 3 ? 0 : c]);
        }
    }
    if (setCount == 0 || n == 0) return;
    // Extra set j occupies detectionPixels[j*n, j*n + n) in colour setColours[j - 1]. For example,
    // with n = 100 and two colours, indices 100 to 199 use the first colour and 200 to 299 the
    // second. Drawing stops at the first index past the data. These sets are drawn even when the
    // type marks no primary detections.
    for (size_t j = 1; j <= setColours.size(); ++j) {
        for (size_t i = 0; i < n; ++i) {
            const size_t k = j * n + i;
            if (k >= detectionPixels.size()) return;
            mark(detectionPixels[k], ColorRefToArgb(setColours[j - 1]));
        }
    }
}

void CDisMoDisplay::DrawLogo(QPainter& p) {
    if (!showLogo || logoPixels.empty()) return;
    // The ARGB32 format keeps the logo's alpha, so its transparent parts let the frame show
    // through.
    const QImage img(reinterpret_cast<const uchar*>(logoPixels.data()), logoWidth, logoHeight, logoWidth * 4,
                     QImage::Format_ARGB32);
    p.drawImage(QRect(10, 10, 153, 50), img);
}

void CDisMoDisplay::DrawDepthText(QPainter& p) {
    if (!showDepth) return;
    p.setPen(ColorFromRef(depthColour));
    p.setFont(PanelFont(fontFace, workInfoFontPt));
    const QString label = Str(169);
    TextAt(p, depthTextRect.left, depthTextRect.top, label);
    // The value sits one label-font line height plus lineGap below the label, though it uses the
    // larger depth font.
    const int step = lineGap + p.fontMetrics().height();
    p.setFont(PanelFont(fontFace, depthFontPt));
    // Any depth below 1e-7, including zero and negatives, shows N/A; 3.5 shows "3.50 m".
    const QString value = depthValue < 1e-7f ? QStringLiteral("N/A") : Format("%0.2f m", static_cast<double>(depthValue));
    TextAt(p, depthTextRect.left, depthTextRect.top + step, value);
}

void CDisMoDisplay::DrawWorkInfoPanel(QPainter& p) {
    if (!showWorkInfo) return;
    const WorkInfo& w = workInfo;
    const bool english = g_bEnglish.load() != 0;
    // A year before 1970 marks the record as timeless, and every line built through value then
    // shows N/A. The emit line does not go through value, so it still shows its mode.
    const bool noTime = w.year < 1970;
    const QString na = QStringLiteral("N/A");
    const auto value = [&](bool invalid, const QString& text) { return (noTime || invalid) ? na : text; };
    struct Line {
        QString text;
        uint32_t colour;
    };
    std::vector<Line> lines;
    const uint32_t c = workInfoColour;
    // The microseconds are folded into the seconds: hour 12, minute 3, second 5 and 250000
    // microseconds give "12:03:05.250".
    lines.push_back({Str(155) + value(false, Format("%02d:%02d:%06.3f", w.hour, w.minute, w.second + w.microseconds * 1e-6)), c});
    lines.push_back({Str(156) + value(false, Format("%04d-%02d-%02d", w.year, w.month, w.day)), c});
    lines.push_back({Str(157) + value(std::fabs(w.soundSpeed) < 1e-7f, Format("%.2f m/s", double(w.soundSpeed))), c});
    lines.push_back({Str(164) + value(w.spreading < 0, Format("%d dB", w.spreading)), c});
    lines.push_back({Str(165) + value(w.absorption < 0, Format("%d dB/km", w.absorption)), c});
    static const char* const kBeamEn[3] = {"EquiDistant", "EquiAngle", "TileAngle"};
    static const char* const kBeamZh[3] = {"等距", "等角", "倾斜"};
    // The inner test keeps the tables from being indexed past entry 2; the outer one shows N/A
    // instead.
    lines.push_back({Str(185) + value(w.beamMode > 2, w.beamMode <= 2 ? QString::fromUtf8(english ? kBeamEn[w.beamMode]
                                                                                              : kBeamZh[w.beamMode])
                                                                     : na),
                     c});
    lines.push_back({Str(160) + value(std::fabs(w.openingAngle) < 1e-7f, Format("%0.1f °", double(w.openingAngle))), c});
    if (viewMode == 1) {
        static const char* const kEmitEn[3] = {"Big", "Small", "InTurn"};
        static const char* const kEmitZh[3] = {"大开角", "小开角", "交替"};
        // Modes 1 to 3 map to table entries 0 to 2; any other mode shows N/A.
        const bool known = w.emitMode >= 1 && w.emitMode <= 3;
        lines.push_back({Lang("发射 : ", "Emit: ") +
                             (known ? QString::fromUtf8(english ? kEmitEn[w.emitMode - 1] : kEmitZh[w.emitMode - 1]) : na),
                         c});
    }
    lines.push_back({Str(162) + value(w.pulseLengthMs < 0, Format("%g ms", double(w.pulseLengthMs))), c});
    lines.push_back({Str(161) + value(w.gain < 0, Format("%0.1f dB", double(w.gain))), c});
    lines.push_back({Str(163) + value(w.power < 0, Format("%d dB", w.power)), c});
    lines.push_back({Str(184) + value(w.signalKind > 1, Format(w.signalKind == 0 ? "%d kHz(CW)" : "%d kHz(Chirp)",
                                                                 w.frequencyKHz)),
                     c});
    lines.push_back({Lang("量程: ", "Range:") + value(false, Format("%0.0f m", double(w.range))), c});
    lines.push_back({Str(166) + value(false, Format("%0.2f Hz", double(w.pingRate))), c});
    lines.push_back({Str(167) + value(false, Format("%d", w.pingNumber)), c});
    if (amSampleRateOn) lines.push_back({QString::fromUtf8("AM采样抽样率: ") + value(false, Format("%d", amSampleDecimation)), c});
    if (pingSampleRateOn) lines.push_back({QString::fromUtf8("AM Ping抽样率: ") + value(false, Format("%u", amPingDecimation)), c});
    const uint32_t state = g_saturationStat.state;
    // States 1 and 2 replace the panel colour with their own fixed colours; any other state reads
    // Normal.
    if (state == 1) lines.push_back({Lang("信号幅度: ", "Siganl level:") + value(false, Lang("限幅", "Limiting Amp.")), 0x0000FF});
    else if (state == 2) lines.push_back({Lang("信号幅度: ", "Siganl level:") + value(false, Lang("信号弱", "Weak signal")), 0x00FFFF});
    else lines.push_back({Lang("信号幅度: ", "Siganl level:") + value(false, Lang("正常", "Normal")), c});

    p.setFont(PanelFont(fontFace, workInfoFontPt));
    const int step = lineGap + p.fontMetrics().height();
    // Lines stack upward from the bottom of the panel: the time sits lowest and the signal level,
    // added last, highest.
    int top = workInfoRect.bottom - step;
    for (const Line& line : lines) {
        p.setPen(ColorFromRef(line.colour));
        TextAt(p, workInfoRect.left, top, line.text);
        top -= step;
    }
    p.setPen(ColorFromRef(workInfoColour));
    TextAt(p, modelTextPos.x, modelTextPos.y, ToQString(modelName));
}

// The order matters. Detections are stamped into the fan image before it is drawn. Fan-relative
// layers are drawn under a translate and clip, so they use fan-image pixels and cannot spill out.
// Each save and restore drops that transform before the client-coordinate layers. The colour bar
// is drawn between the two translated blocks, in client coordinates and unclipped.
void CDisMoKX150A::Paint(QPainter& p) {
    sizeChanged = 0;
    const QColor back = ColorFromRef(backColour);
    p.fillRect(QRect(clientRect.left, clientRect.top, clientRect.Width(), clientRect.Height()), back);
    // With no data, the fan image is refilled with the background on every paint, so detections in
    // mode 0 are then drawn on a blank fan.
    if (!dataPresent) std::fill(fanImage.begin(), fanImage.end(), ColorRefToArgb(backColour));
    if (viewMode == 0) DrawDetections();
    p.save();
    p.translate(fanRect.left, fanRect.top);
    p.setClipRect(0, 0, fanRect.Width(), fanRect.Height());
    DrawFanImage(p);
    p.restore();
    DrawColourBar(p);
    p.save();
    p.translate(fanRect.left, fanRect.top);
    p.setClipRect(0, 0, fanRect.Width(), fanRect.Height());
    DrawFanOutline(p);
    DrawRangeScale(p);
    if (viewMode == 0) {
        DrawAutoGateLines(p);
        DrawGateLines(p);
    }
    p.restore();
    DrawColourBarLabels(p);
    DrawProbeGlyph(p);
    DrawLogo(p);
    DrawQualityLegend(p);
    DrawWorkInfoPanel(p);
    if (viewMode == 0) DrawDepthText(p);
}

}  // namespace display
