/*
 * The main view widget: owns the display module, takes frames on a 16 ms timer through
 * CFrameIntake, converts each with CFrameConversion and paints the module's picture, with a
 * measuring line drawn over it. It also keeps the gates in step with the acquisition parameters,
 * adjusts the range after each ping, and lets the user drag the gate lines or measure a distance
 * with the mouse. Other code reaches it through g_dispModule, the g_configSeams callbacks it
 * installs, and messages posted to kViewWnd, which are queued onto the widget's thread and handled
 * by OnWindowMessage. The constructor's order matters, and the destructor undoes every
 * registration it made.
 */
#include "display/TamsenView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <cmath>
#include <cstring>

#include "core/app/App.h"
#include "core/app/AppLanguage.h"
#include "core/app/WindowTargets.h"
#include "core/commands/AcqParams.h"
#include "core/config/ConfigSeams.h"
#include "core/config/DisplaySettings.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/runtime/DeviceState.h"
#include "core/status/StatusBoard.h"
#include "display/PeakAmplitude.h"
#include "display/ViewInfoSinks.h"
#include "display/ViewPingSteps.h"
#include "display/ZorvikToolBar.h"
#include "platform/ByteOrder.h"

namespace display {

// Set by the constructor and cleared by the destructor.
CDisMoKX150A* g_dispModule = nullptr;
// Nonzero turns left-button drags into distance measurement instead of gate dragging.
uint8_t g_measureMode = 0;
// Set from each converted ping: 1 when it came from the simulation source.
uint8_t g_bShowingSimulation = 0;

namespace {

// The frame timer runs at the display rate: the view shows only the newest
// frame, so a faster timer would only repaint more often.
constexpr int kFrameTimerMs = 16;

// Offset of the fan image inside the view.
constexpr int kFanOffset = 20;

// A 20 x 20 button image: a sun (brightness), a half-dark disc (contrast), a
// gamma sign or a return arrow (default), with the step's sign.
QIcon ToolIcon(int id) {
    // Drawn on a transparent pixmap; every branch but the default ends with the step sign below.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 40);
    p.setPen(QPen(ink, 1.2));
    // Decides the sign: a minus for every adjustment icon, with a vertical bar added to make a
    // plus for the up commands.
    const bool up = id == kCmdBrightnessUp || id == kCmdContrastUp || id == kCmdGammaUp;
    if (id == kCmdBrightnessUp || id == kCmdBrightnessDown) {
        p.setBrush(QColor(250, 200, 40));
        p.drawEllipse(QPointF(8, 9), 3.5, 3.5);
        for (int k = 0; k < 8; ++k) {
            // Eight rays at 45-degree steps.
            const double a = k * 3.14159265 / 4;
            p.drawLine(QPointF(8 + 5 * std::cos(a), 9 + 5 * std::sin(a)), QPointF(8 + 7 * std::cos(a), 9 + 7 * std::sin(a)));
        }
    } else if (id == kCmdContrastUp || id == kCmdContrastDown) {
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 9), 6, 6);
        p.setBrush(ink);
        // Fills the left half, from 90 to 270 degrees in Qt's sixteenths.
        p.drawPie(QRectF(2, 3, 12, 12), 90 * 16, 180 * 16);
    } else if (id == kCmdGammaUp || id == kCmdGammaDown) {
        QFont f = p.font();
        f.setPixelSize(15);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 15, 18), Qt::AlignCenter, QString(QChar(0x03B3)));
    } else {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 1.6));
        p.drawArc(QRectF(3, 3, 14, 14), 30 * 16, 280 * 16);
        p.drawLine(QPointF(16, 3), QPointF(16, 8));
        p.drawLine(QPointF(16, 8), QPointF(11, 8));
        // The default icon returns here and gets no sign.
        return QIcon(pm);
    }
    p.setPen(QPen(QColor(0, 110, 200), 2));
    p.drawLine(QPointF(13, 16), QPointF(19, 16));
    if (up) p.drawLine(QPointF(16, 13), QPointF(16, 19));
    return QIcon(pm);
}

// Only SizeNS maps to the vertical-resize cursor; every other shape gives the arrow.
Qt::CursorShape QtCursor(CursorShape c) { return c == CursorShape::SizeNS ? Qt::SizeVerCursor : Qt::ArrowCursor; }

}  // namespace

CTamsenView::CTamsenView(QWidget* parent) : QWidget(parent), m_module(std::make_unique<CDisMoKX150A>()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The view has no context menu, and its parents do not get one for it.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setMouseTracking(true);
    setMinimumSize(160, 90);
    // The module is initialised before its pointer is published and before anything is pushed into
    // it.
    m_module->Init(&m_metrics);
    g_dispModule = m_module.get();
    // The working folder, with its trailing separator.
    m_module->SetResourceFolder(g_appFolder.empty() || g_appFolder.back() == '/' ? g_appFolder : g_appFolder + "/");
    // Only a later generation makes WM_VIEW_REFRESH switch back to the core's frame.
    m_coreFrameGeneration = g_viewWorkFrame.generation;
    PushImageAdjust();
    // With no frame accepted yet, the intake hands the core's work frame to this first conversion.
    ProcessFrame();
    // The colour map of the settings was loaded at start-up (and a missing
    // file reported then): the view takes it as it is.
    PushDisplayPara();
    InstallSeams();
    BuildToolBar();
    // Messages posted to kViewWnd from any thread are queued onto this widget's thread and handled
    // there.
    platform::RegisterWindowTarget(kViewWnd, [this](unsigned msg, uintptr_t w, intptr_t l) {
        QMetaObject::invokeMethod(this, [this, msg, w, l] { OnWindowMessage(msg, w, l); }, Qt::QueuedConnection);
    });
    // After BuildToolBar, since the scroll update does nothing without the scroll bar.
    UpdateRangeScroll(true);
    connect(&m_frameTimer, &QTimer::timeout, this, &CTamsenView::OnFrameTimer);
    m_frameTimer.start(kFrameTimerMs);
}

// The seams capture this, so they are cleared before the widget goes away.
CTamsenView::~CTamsenView() {
    m_frameTimer.stop();
    platform::UnregisterWindowTarget(kViewWnd);
    g_configSeams.applyDisplayParaToModule = nullptr;
    g_configSeams.setDisplayWorkMode = nullptr;
    g_configSeams.setDisplayImagePara = nullptr;
    g_configSeams.redrawMarkedLayers = nullptr;
    g_dispModule = nullptr;
}

void CTamsenView::BuildToolBar() {
    m_toolBar = new CZorvikToolBar(this);
    m_toolBar->setWindowTitle("Display Setting");
    m_toolBar->setOrientation(Qt::Vertical);
    m_toolBar->setIconSize(QSize(20, 20));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setContentsMargins(0, 0, 0, 0);
    m_toolBar->setAutoFillBackground(true);
    const bool english = g_bEnglish.load() != 0;
    // Eleven entries; an id of 0 is a separator, every other id a button named by its id.
    for (int i = 0; i < 11; ++i) {
        const int id = kViewToolBarItems[i];
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* a = m_toolBar->addAction(ToolIcon(id), QString());
        a->setObjectName(QString::number(id));
        a->setToolTip(ToQString(AdjustToolTip(i, english)));
        connect(a, &QAction::triggered, this, [this, id] { OnAdjustCommand(id); });
        m_actions[id] = a;
    }
    m_rangeScroll = m_toolBar->AddRangeScrollBar();
    m_rangeScroll->setFixedWidth(20);
    m_rangeScroll->setMinimumHeight(120);
    UpdateToolBarStates();
    // The tool bar sits against the right edge over the full height; resizeEvent keeps it there.
    m_toolBar->setGeometry(width() - kViewToolBarWidth, 0, kViewToolBarWidth, height());
    m_toolBar->show();
}

QAction* CTamsenView::Action(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CTamsenView::UpdateToolBarStates() {
    // Each button's state comes from the current display parameters.
    for (const auto& [id, action] : m_actions) action->setEnabled(AdjustCommandEnabled(id, g_displayPara));
}

void CTamsenView::OnAdjustCommand(int id) {
    // A refused command changes nothing; an applied one posts WM_VIEW_ADJUST with 3, which
    // OnWindowMessage routes to AdjustImage.
    if (!ApplyAdjustCommand(id, g_displayPara)) return;
    UpdateToolBarStates();
    platform::PostWindowMessage(kViewWnd, WM_VIEW_ADJUST, 3, 0);
}

void CTamsenView::InstallSeams() {
    g_configSeams.applyDisplayParaToModule = [this] { ApplyDisplayParaToModule(); };
    g_configSeams.setDisplayWorkMode = [this](int32_t mode) { m_module->SetViewMode(mode); };
    g_configSeams.setDisplayImagePara = [this](const ImagePara&) { PushImageAdjust(); };
    g_configSeams.redrawMarkedLayers = [this] {
        m_module->RebuildLayers();
        update();
    };
}

void CTamsenView::PushImageAdjust() {
    ImageAdjust a;
    // The memcpy copies exactly ImagePara's size, which must match the module's array.
    static_assert(sizeof(ImagePara) == sizeof(a.v));
    std::memcpy(a.v, &g_imagePara, sizeof a.v);
    m_module->SetImageAdjust(a);
}

void CTamsenView::ApplyDisplayParaToModule() {
    // The colour map is reloaded from the display parameters' selection before everything is
    // pushed.
    LoadColourMap(g_displayPara.ambkcolor);
    PushDisplayPara();
}

void CTamsenView::PushDisplayPara() {
    const DisplayPara& d = g_displayPara;
    CDisMoKX150A& m = *m_module;
    m.ShowColourBarScale(d.DisAm);
    m.ShowLogo(d.DisLogo);
    m.ShowGrid(d.DisGrid);
    m.ShowRuler(d.DisRuler);
    m.ShowDepthText(d.DisDepth);
    m.ShowWorkInfo(d.DisWorkInfo);
    m.ShowImageAdjust(d.DisPara);
    m.ShowDetections(d.DisResult);
    m.ShowProbeGlyph(d.DisProbeView);
    m.ShowGates(d.DisGate);
    // The same word colour, with 100, goes to five text and grid styles.
    m.SetAttitudeStyle(d.paraWordColor, 100);
    m.SetDepthTextStyle(d.paraWordColor, 100);
    m.SetWorkInfoStyle(d.paraWordColor, 100);
    m.SetImageAdjustStyle(d.paraWordColor, 100);
    m.SetGridStyle(d.paraWordColor, 100);
    m.SetResultColour(d.resultColor);
    m.SetResultDisplayType(d.resultDisplayType);
    m.SetGateColour(d.gateColor);
    m.SetAutoGateColour(d.autoGateColor);
    m.SetColourMap(g_colourMap, static_cast<uint32_t>(kColourMapEntries));
}

void CTamsenView::OnFrameTimer() {
    // Hidden mode takes no frames; its picture does not change.
    if (!MainViewWindowShown()) return;
    // Anything but an accepted frame leaves the picture as it is.
    const int32_t source = g_devState.GetDataSource();
    const uint32_t minInterval = AcqField(&AcqParamBlock::viewIntervalMs);
    if (m_intake.Take(g_frameBuf, source, minInterval) != CFrameIntake::Outcome::Accepted) return;
    // The peak series is published only from frames that carry a water column.
    if (m_intake.View().wcArrays[0] != nullptr) {
        const SystemCfg& cfg = g_systemCfg;
        const SaturationLimits limits{cfg.OtMaxThreshold, cfg.OtMaxThreshold2, cfg.OtMaxProportionThreshold,
                                      cfg.OtMaxProportionThreshold2};
        PublishPeakAmplitude(m_intake.Frame(), m_intake.View(), limits, g_otMaxCurve, g_saturationStat);
    }
    ProcessFrame();
    update();
}

// Gathers the conversion context from the display, acquisition, device and debug settings,
// converts the shown frame into the module, then handles what the view owns: simulation flag,
// gates, depth, range, layers and, in imaging mode, the target line.
void CTamsenView::ProcessFrame() {
    const AcqParamBlock acq = g_acqParams.Get();
    ConversionContext ctx;
    const DisplayPara& d = g_displayPara;
    ctx.displayForm = d.DisplayForm;
    ctx.showWaterColumn = d.DisAm;
    ctx.timeZoneHour = d.TimeZoneHour;
    ctx.timeZoneMinute = d.TimeZoneMinute;
    ctx.detectSetCount = acq.viewOption;
    ctx.gateDepthMin = acq.lowThreshold;
    ctx.gateDepthMax = acq.deepThreshold;
    ctx.gateTilt = static_cast<float>(static_cast<int32_t>(acq.depthGateAngle));
    ctx.autoGateOn = acq.autoGateEnable;
    ctx.workMode = static_cast<int32_t>(acq.workMode);
    ctx.dataSource = g_devState.GetDataSource();
    ctx.deviceModel = g_devState.GetDeviceModel();
    ctx.deviceModelName = g_deviceType.Get();
    ctx.english = g_bEnglish.load() != 0;
    ctx.amSampleRate = g_debugCfg.AmSampleRate;
    ctx.pingSampleRate = g_debugCfg.PingSampleRate;
    ctx.colourBarFunc = g_debugCfg.ColorBarFunc;
    const DisplayFrameView& view = m_intake.View();
    // Without a frame or a ping header nothing is converted and the module keeps its last picture.
    if (m_intake.Frame() == nullptr || view.pingHeader == nullptr) return;
    const ConversionResult r = m_conversion.Convert(m_intake.Frame(), view, ctx, *m_module);
    g_bShowingSimulation = r.simulation ? 1 : 0;
    // During a gate drag the dragged values, not the stored thresholds, stay on screen.
    UpdateGates(0, m_gate.dragging ? 1 : 0);
    g_devState.SetCurrentDepth(r.nadirTime);
    g_devState.UpdateSmoothedDepth(r.nadirTime);
    // The nadir time is two-way, so depth is half of time x speed: 0.02 s at 1500 m/s gives 15 m.
    g_statusBoard.SetCurrentDepth(static_cast<float>(static_cast<double>(r.nadirTime) * r.soundSpeed * 0.5));
    ApplyRange(r.pingRange, ctx.workMode, ctx.dataSource);
    // Range and gates are set before the layers are rebuilt, so the rebuild sees them.
    m_module->RebuildLayers();
    if (ctx.workMode == 1) WriteTargetLine();
}

// For replayed data (source 1) the gates follow the frame: shown when it carries gates, auto gates
// hidden. Otherwise the gate limits are the drag values when lParam is 1, else the stored
// thresholds, and each flag is set when the frame's gate differs from its limit by 1e-7 or more,
// or both when the tilt changed since the last call. wParam 1 rebuilds and repaints at once.
void CTamsenView::UpdateGates(uintptr_t wParam, intptr_t lParam) {
    const DisplayFrameView& v = m_intake.View();
    const uint32_t beams = v.angles != nullptr ? v.angleCount : 0;
    if (g_devState.GetDataSource() == 1) {
        const uint32_t present = v.gates != nullptr ? 1 : 0;
        m_module->MarkGatesDirty(present);
        m_module->SetGateMode(present);
        m_module->SetAutoGateVisible(0, 0);
    } else {
        const AcqParamBlock acq = g_acqParams.Get();
        const float L = lParam == 1 ? m_gateDragMin : acq.lowThreshold;
        const float U = lParam == 1 ? m_gateDragMax : acq.deepThreshold;
        uint32_t a = 0, b = 0;
        if (v.gates != nullptr) {
            a = std::fabs(platform::ReadF32LE(v.gates) - L) >= 1e-7f;
            b = std::fabs(platform::ReadF32LE(v.gates + 4) - U) >= 1e-7f;
            const float tilt = static_cast<float>(static_cast<int32_t>(acq.depthGateAngle));
            if (std::fabs(m_lastGateTilt - tilt) > 1e-7f) {
                m_lastGateTilt = tilt;
                a = b = 1;
            }
        }
        m_module->MarkGatesDirty(v.gates != nullptr);
        m_module->SetGateMode(v.gates != nullptr);
        m_module->SetAutoGates(beams, L, U, a, b);
    }
    if (wParam == 1) {
        m_module->RebuildLayers();
        update();
    }
}

void CTamsenView::FitGate(float R) {
    // Only the device's pings have the work parameters' range; a replayed or
    // simulated ping brings its own, and the gate is not fitted to a range
    // the pings do not have.
    if (g_devState.GetDataSource() != 0) return;
    const AcqParamBlock acq = g_acqParams.Get();
    // Nothing is stored or posted unless the fit changed a limit.
    const GateFit fit = FitGateToRange(acq.lowThreshold, acq.deepThreshold, R);
    if (!fit.changed) return;
    g_acqParams.Update([&fit](AcqParamBlock& a) {
        // Both copies of each threshold are written.
        a.lowThreshold = a.lowThreshold2 = fit.min;
        a.deepThreshold = a.deepThreshold2 = fit.max;
    });
    // The shallow notice is posted before the gates are redrawn and the deep one after.
    if (fit.postShallow) platform::PostWindowMessage(kWorkParaWnd, WM_DEPTHSCALE_UPDATE, 1, 0);
    UpdateGates(0, 0);
    if (fit.postDeep) platform::PostWindowMessage(kWorkParaWnd, WM_DEPTHSCALE_UPDATE, 2, 0);
}

// Imaging mode takes the ping's range as it is. Bathymetry asks BathymetryRangeStep whether to
// step; when it does, the display word and the work parameters' range level are stored, the scroll
// bar is updated by message, and the gate is fitted to the configured range. Any other mode
// changes nothing.
void CTamsenView::ApplyRange(float pingRange, int32_t workMode, int32_t dataSource) {
    if (workMode == 1) {
        m_module->SetRange(pingRange);
        return;
    }
    if (workMode != 0) return;
    const int32_t rangeMetres = static_cast<int32_t>(AcqField(&AcqParamBlock::rangeM));
    const std::optional<RangeStep> step = BathymetryRangeStep(pingRange, m_lastRange, dataSource, rangeMetres);
    if (!step) return;
    g_displayPara.DepthScaleRange = step->rangeWord;
    g_workParams.Update([&step](WorkParams& w) { w.maxRange = step->rangeLevel; });
    platform::PostWindowMessage(kViewWnd, WM_RANGE_SCROLL_UPDATE, 0, 0);
    m_module->SetRange(pingRange);
    FitGate(static_cast<float>(rangeMetres));
}

void CTamsenView::WriteTargetLine() {
    const QScreen* s = screen();
    if (s == nullptr) return;
    const QSize screenSize = s->size();
    const LayoutMetrics lm = m_module->GetLayoutMetrics(screenSize.width(), screenSize.height());
    // Ping number, time, range and emit word are read from fixed header offsets.
    const uint8_t* H = m_intake.View().pingHeader;
    InfoLineInput in;
    in.pingNumber = platform::ReadU32LE(H + 320);
    in.year = platform::ReadU16LE(H + 252);
    in.month = H[254], in.day = H[255], in.hour = H[256], in.minute = H[257], in.second = H[258];
    in.microseconds = platform::ReadU32LE(H + 260);
    in.range = platform::ReadF32LE(H + 152);
    in.emitWord = platform::ReadU32LE(H + 76);
    in.screenWidth = lm.screenWidth, in.screenHeight = lm.screenHeight;
    // The fan apex in screen coordinates, offset by the fan's position inside the view.
    const QPoint p = mapToGlobal(QPoint(lm.apexX + kFanOffset, lm.apexBottomY + kFanOffset));
    in.apexScreen = {p.x(), p.y()};
    in.radius = lm.radius;
    // A line is written only when BuildInfoLine produces one.
    if (const std::optional<std::string> line = BuildInfoLine(in)) WriteInfoLine(g_infoLineRing, *line);
}

void CTamsenView::AdjustImage() {
    ::UpdateImageAdjust();
    PushImageAdjust();
    UpdateToolBarStates();
    m_module->RebuildLayers();
    update();
}

// Imaging mode shows the configured range; bathymetry shows the display parameters' range and fits
// the gate to the configured one.
void CTamsenView::AdjustRange() {
    const int32_t rangeMetres = static_cast<int32_t>(AcqField(&AcqParamBlock::rangeM));
    if (CurrentWorkMode() == 1) {
        m_module->SetRange(static_cast<float>(rangeMetres));
    } else {
        m_module->SetRange(static_cast<float>(g_displayPara.DepthScaleRange));
        FitGate(static_cast<float>(rangeMetres));
    }
    m_module->RebuildLayers();
    update();
}

void CTamsenView::UpdateRangeScroll(bool setRange) {
    if (m_rangeScroll == nullptr) return;
    const int32_t level = g_workParams.Get().maxRange;
    // The maximum is reset only when asked; the value always follows the work parameters' range
    // level.
    if (setRange) m_rangeScroll->setRange(0, level);
    m_rangeScroll->setValue(level);
}

// Each case takes the newest record and passes values only when the record reaches the last field
// read: GNSS reads doubles at 36 and 44, ending at 52; attitude floats at 36, 40 and 44 end at 48;
// heading and sound speed end at 40.
void CTamsenView::TakeSensorRecord(unsigned msg) {
    uint8_t record[72];
    const bool english = g_bEnglish.load() != 0;
    const ViewInfoSinks& sinks = g_viewInfoSinks;
    switch (msg) {
        case WM_GNSS_UPDATE:
            if (g_gnssBuf.TakeSingle(record, 72) >= 52)
                CallSeam(sinks.position, platform::ReadF64LE(record + 36), platform::ReadF64LE(record + 44));
            break;
        case WM_ATT_UPDATE:
            if (g_attBuf.TakeSingle(record, 56) >= 48)
                CallSeam(sinks.attitude, platform::ReadF32LE(record + 36), platform::ReadF32LE(record + 40),
                         platform::ReadF32LE(record + 44));
            break;
        case WM_HEADING_UPDATE:
            if (g_headingBuf.TakeSingle(record, 44) >= 40)
                CallSeam(sinks.heading, HeadingText(platform::ReadF32LE(record + 36), english));
            break;
        case WM_SOUNDSPEED_UPDATE:
            if (g_soundSpeedBuf.TakeSingle(record, 48) >= 40)
                CallSeam(sinks.soundSpeed, SoundSpeedText(platform::ReadF32LE(record + 36), english));
            break;
        default: break;
    }
}

void CTamsenView::OnWindowMessage(unsigned msg, uintptr_t wParam, intptr_t lParam) {
    switch (msg) {
        case WM_VIEW_REFRESH:
            // A new default frame from the core replaces the frame shown.
            if (g_viewWorkFrame.generation != m_coreFrameGeneration) {
                m_coreFrameGeneration = g_viewWorkFrame.generation;
                m_intake.UseCoreFrame();
            }
            ProcessFrame();
            update();
            break;
        case WM_VIEW_ADJUST:
            if (wParam == 3) AdjustImage();
            else if (wParam == 2) AdjustRange();
            break;
        // A reset is turned into a refresh posted to this view.
        case WM_VIEW_RESET: platform::PostWindowMessage(kViewWnd, WM_VIEW_REFRESH, 3, 0); break;
        case WM_GATE_UPDATE: UpdateGates(wParam, lParam); break;
        case WM_PARAMS_RELOADED:
            // After a parameter reload the scroll value follows without resetting its maximum, and
            // the range is reapplied through WM_VIEW_ADJUST 2.
            UpdateRangeScroll(false);
            platform::PostWindowMessage(kViewWnd, WM_VIEW_ADJUST, 2, 0);
            break;
        case WM_RANGE_SCROLL_UPDATE: UpdateRangeScroll(true); break;
        case WM_WORKMODE_CHANGED: {
            const int32_t mode = CurrentWorkMode();
            // The scroll bar is usable only in bathymetry mode; modes other than 0 and 1 leave it
            // as it is.
            if (m_rangeScroll != nullptr && (mode == 0 || mode == 1)) m_rangeScroll->setEnabled(mode == 0);
            break;
        }
        case WM_GNSS_UPDATE:
        case WM_ATT_UPDATE:
        case WM_HEADING_UPDATE:
        case WM_SOUNDSPEED_UPDATE: TakeSensorRecord(msg); break;
        case WM_DEVINFO_REFRESH:
            if (wParam == 0) CallSeam(g_viewInfoSinks.statusList, g_sonarStatus.Get());
            else if (wParam == 1) CallSeam(g_viewInfoSinks.adapterList);
            break;
        default: break;
    }
}

void CTamsenView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_module->Paint(p);
    // The measuring overlay shows only in measure mode while a measurement is in progress, so it
    // disappears on release.
    if (g_measureMode == 0 || !m_measuring) return;
    // The measured line inverts what it crosses, so it shows on any picture.
    p.save();
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(m_measureStart.x, m_measureStart.y, m_measureEnd.x, m_measureEnd.y);
    p.restore();
    p.setFont(font());
    const QString text = ToQString(MeasureText(m_measureDistance));
    const QFontMetrics fm(p.font());
    // The distance is written on a black box 40 pixels left of and 20 above the line's start.
    const QPoint at(m_measureStart.x - 40, m_measureStart.y - 20);
    p.fillRect(QRect(at, fm.size(0, text)), Qt::black);
    p.setPen(Qt::white);
    p.drawText(QRect(at, fm.size(0, text)), Qt::AlignLeft | Qt::AlignTop, text);
}

void CTamsenView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_toolBar != nullptr) m_toolBar->setGeometry(width() - kViewToolBarWidth, 0, kViewToolBarWidth, height());
    // The module draws in the client width left of the tool bar.
    m_module->SetClientSize(width() - kViewToolBarWidth, height());
    m_module->RebuildLayers();
}

QPoint CTamsenView::ConfinedPos(const QMouseEvent* event) const {
    QPoint pos = event->position().toPoint();
    // While the button is held the cursor stays inside the client area.
    if (m_mouseDown && m_clientRect.isValid()) {
        pos.setX(std::clamp(pos.x(), m_clientRect.left(), m_clientRect.right()));
        pos.setY(std::clamp(pos.y(), m_clientRect.top(), m_clientRect.bottom()));
    }
    return pos;
}

void CTamsenView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    m_module->OnMouse(0, pos.x(), pos.y());
    m_mouseDown = true;
    // The rectangle kept here bounds ConfinedPos until release.
    m_clientRect = rect();
    // Measure mode starts a zero-length line; otherwise a press on a hovered gate line starts a
    // drag only while the automatic gate is off, seeded with the stored thresholds.
    if (g_measureMode != 0) {
        m_measureStart = m_measureEnd = {pos.x(), pos.y()};
        m_measureDistance = 0.0f;
        m_measuring = true;
    } else if (!m_gate.hoverShallow && !m_gate.hoverDeep) {
        if (!m_gate.dragging) setCursor(Qt::ArrowCursor);
    } else if (AcqField(&AcqParamBlock::autoGateEnable) == 0) {
        setCursor(Qt::SizeVerCursor);
        m_gate.dragging = true;
        const AcqParamBlock acq = g_acqParams.Get();
        m_gateDragMin = acq.lowThreshold;
        m_gateDragMax = acq.deepThreshold;
        m_lastMouse = pos;
    }
    QWidget::mousePressEvent(event);
}

void CTamsenView::MoveOverGates(QPoint pos) {
    // Gate lines react only in bathymetry mode and not to replayed data.
    if (CurrentWorkMode() != 0 || g_devState.GetDataSource() == 1) return;
    // Positions relative to the fan image, whose origin is kFanOffset into the view.
    const int32_t xa = pos.x() - kFanOffset, ya = pos.y() - kFanOffset;
    float m = 0.0f, p = 0.0f;
    m_module->GetScaleFactorsPublic(m, p);
    SectorLayout layout;
    m_module->GetSectorLayout(layout);
    const float across = static_cast<float>(xa - layout.apexX) * m;
    float s1 = 0, i1 = 0, s2 = 0, i2 = 0;
    std::vector<GateSegment> list1, list2;
    m_module->GetAutoGateLine1(s1, i1);
    m_module->AppendAutoGateSegment1(list1);
    // The gate line's row at the cursor's horizontal position.
    const int32_t row1 = GateLineRow(layout.apexY, s1, i1, across, p);
    const float moduleRange = m_module->GetRange();
    m_module->GetAutoGateLine2(s2, i2);
    m_module->AppendAutoGateSegment2(list2);
    const int32_t row2 = GateLineRow(layout.apexY, s2, i2, across, p);
    // Without a button held only the hover state and cursor change.
    if (!m_mouseDown) {
        const GateHit hit = HitTestGateLines({xa, ya, row1, row2, &list1, &list2, layout.radius});
        const CursorShape c = ApplyGateHover(hit, AcqField(&AcqParamBlock::autoGateEnable) != 0, m_gate);
        if (c != CursorShape::Keep) setCursor(QtCursor(c));
        return;
    }
    const int dy = pos.y() - m_lastMouse.y();
    // The last position moves even when no drag runs, so a drag's first step starts from here.
    m_lastMouse = pos;
    const float delta = static_cast<float>(dy) * m;
    if (!m_gate.dragging) return;
    if (m_gate.hoverShallow) {
        m_gateDragMin = DragShallowGate(m_gateDragMin, m_gateDragMax, delta);
    } else if (m_gate.hoverDeep) {
        const int32_t rangeMetres = static_cast<int32_t>(AcqField(&AcqParamBlock::rangeM));
        m_gateDragMax = DragDeepGate(m_gateDragMin, m_gateDragMax, delta, moduleRange, rangeMetres);
    }
    // Redraws at once with the dragged values; the thresholds are stored only on release.
    UpdateGates(1, 1);
}

void CTamsenView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = ConfinedPos(event);
    m_module->OnMouse(kMouseMove, pos.x(), pos.y());
    if (g_measureMode != 0) {
        if (m_measuring) {
            float m = 0.0f, p = 0.0f;
            m_module->GetScaleFactorsPublic(m, p);
            m_measureEnd = {pos.x(), pos.y()};
            m_measureDistance = MeasureDistance(m_measureStart, m_measureEnd, m);
            update();
        }
    } else {
        MoveOverGates(pos);
    }
    QWidget::mouseMoveEvent(event);
}

void CTamsenView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const QPoint pos = ConfinedPos(event);
    m_module->OnMouse(1, pos.x(), pos.y());
    m_mouseDown = false;
    if (g_measureMode != 0) {
        if (!m_measuring) return;
        m_measuring = false;
        update();
        return QWidget::mouseReleaseEvent(event);
    }
    // A finished drag stores both copies of the dragged threshold and tells the work-parameter
    // window which one changed: 1 shallow, 2 deep.
    if (m_gate.dragging) {
        if (m_gate.hoverShallow) {
            const float v = m_gateDragMin;
            g_acqParams.Update([v](AcqParamBlock& a) { a.lowThreshold = a.lowThreshold2 = v; });
            platform::PostWindowMessage(kWorkParaWnd, WM_DEPTHSCALE_UPDATE, 1, 0);
        } else if (m_gate.hoverDeep) {
            const float v = m_gateDragMax;
            g_acqParams.Update([v](AcqParamBlock& a) { a.deepThreshold = a.deepThreshold2 = v; });
            platform::PostWindowMessage(kWorkParaWnd, WM_DEPTHSCALE_UPDATE, 2, 0);
        }
    }
    m_gate.dragging = false;
    // The cursor goes back to the hover state.
    setCursor(!m_gate.hoverShallow && !m_gate.hoverDeep ? Qt::ArrowCursor : Qt::SizeVerCursor);
    QWidget::mouseReleaseEvent(event);
}

}  // namespace display
