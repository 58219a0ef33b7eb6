#include "display/TamsenView.h"

#include <QMouseEvent>
#include <QPainter>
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
#include "display/PeakAmplitude.h"
#include "platform/ByteOrder.h"
#include "platform/FloatConv.h"

namespace display {

CDisMoKX150A* g_dispModule = nullptr;

namespace {

// The frame timer runs at the display rate: the view shows only the newest
// frame, so a faster timer would only repaint more often.
constexpr int kFrameTimerMs = 16;

}  // namespace

CTamsenView::CTamsenView(QWidget* parent) : QWidget(parent), m_module(std::make_unique<CDisMoKX150A>()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(160, 90);
    m_module->Init(&m_metrics);
    g_dispModule = m_module.get();
    // The working folder, with its trailing separator.
    m_module->SetResourceFolder(g_appFolder.empty() || g_appFolder.back() == '/' ? g_appFolder : g_appFolder + "/");
    UpdateImageAdjust();
    ProcessFrame();
    // The colour map of the settings was loaded at start-up (and a missing
    // file reported then): the view takes it as it is.
    PushDisplayPara();
    InstallSeams();
    platform::RegisterWindowTarget(kViewWnd, [this](unsigned msg, uintptr_t w, intptr_t l) {
        QMetaObject::invokeMethod(this, [this, msg, w, l] { OnWindowMessage(msg, w, l); }, Qt::QueuedConnection);
    });
    connect(&m_frameTimer, &QTimer::timeout, this, &CTamsenView::OnFrameTimer);
    m_frameTimer.start(kFrameTimerMs);
}

CTamsenView::~CTamsenView() {
    platform::UnregisterWindowTarget(kViewWnd);
    g_configSeams.applyDisplayParaToModule = nullptr;
    g_configSeams.setDisplayWorkMode = nullptr;
    g_configSeams.setDisplayImagePara = nullptr;
    g_configSeams.redrawMarkedLayers = nullptr;
    g_dispModule = nullptr;
}

void CTamsenView::InstallSeams() {
    g_configSeams.applyDisplayParaToModule = [this] { ApplyDisplayParaToModule(); };
    g_configSeams.setDisplayWorkMode = [this](int32_t mode) { m_module->SetViewMode(mode); };
    g_configSeams.setDisplayImagePara = [this](const ImagePara&) { UpdateImageAdjust(); };
    g_configSeams.redrawMarkedLayers = [this] {
        m_module->RebuildLayers();
        update();
    };
}

void CTamsenView::UpdateImageAdjust() {
    ImageAdjust a;
    static_assert(sizeof(ImagePara) == sizeof(a.v));
    std::memcpy(a.v, &g_imagePara, sizeof a.v);
    m_module->SetImageAdjust(a);
}

void CTamsenView::ApplyDisplayParaToModule() {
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
    if (!g_app.m_bNormalMode.load()) return;
    const int32_t source = g_devState.GetDataSource();
    if (m_intake.Take(g_frameBuf, source, 0) != CFrameIntake::Outcome::Accepted) return;
    if (m_intake.View().wcArrays[0] != nullptr) {
        const SystemCfg& cfg = g_systemCfg;
        const SaturationLimits limits{cfg.OtMaxThreshold, cfg.OtMaxThreshold2, cfg.OtMaxProportionThreshold,
                                      cfg.OtMaxProportionThreshold2};
        PublishPeakAmplitude(m_intake.Frame(), m_intake.View(), limits, g_otMaxCurve, g_saturationStat);
    }
    ProcessFrame();
    update();
}

void CTamsenView::ProcessFrame() {
    const WorkParams wp = g_workParams.Get();
    ConversionContext ctx;
    const DisplayPara& d = g_displayPara;
    ctx.displayForm = d.DisplayForm;
    ctx.showWaterColumn = d.DisAm;
    ctx.timeZoneHour = d.TimeZoneHour;
    ctx.timeZoneMinute = d.TimeZoneMinute;
    ctx.gateDepthMin = wp.lowMenxian;
    ctx.gateDepthMax = wp.deepMenxian;
    ctx.gateTilt = static_cast<float>(wp.DepthGateAngle);
    ctx.autoGateOn = static_cast<uint32_t>(wp.autoGateEnable);
    ctx.workMode = CurrentWorkMode();
    ctx.dataSource = g_devState.GetDataSource();
    ctx.deviceModel = g_devState.GetDeviceModel();
    ctx.english = g_bEnglish.load() != 0;
    ctx.amSampleRate = g_debugCfg.AmSampleRate;
    ctx.pingSampleRate = g_debugCfg.PingSampleRate;
    ctx.colourBarFunc = g_debugCfg.ColorBarFunc;
    const DisplayFrameView& view = m_intake.View();
    if (m_intake.Frame() == nullptr || view.pingHeader == nullptr) return;
    const ConversionResult r = m_conversion.Convert(m_intake.Frame(), view, ctx, *m_module);
    UpdateGates();
    g_devState.SetCurrentDepth(r.nadirTime);
    g_devState.UpdateSmoothedDepth(r.nadirTime);
    ApplyRange(r.pingRange, ctx.workMode);
    m_module->RebuildLayers();
}

void CTamsenView::UpdateGates() {
    const WorkParams wp = g_workParams.Get();
    const DisplayFrameView& v = m_intake.View();
    const uint32_t beams = v.angles != nullptr ? v.angleCount : 0;
    if (g_devState.GetDataSource() == 1) {
        const uint32_t present = v.gates != nullptr ? 1 : 0;
        m_module->MarkGatesDirty(present);
        m_module->SetGateMode(present);
        m_module->SetAutoGateVisible(0, 0);
        return;
    }
    const float L = wp.lowMenxian, U = wp.deepMenxian;
    uint32_t a = 0, b = 0;
    if (v.gates != nullptr) {
        a = std::fabs(platform::ReadF32LE(v.gates) - L) >= 1e-7f;
        b = std::fabs(platform::ReadF32LE(v.gates + 4) - U) >= 1e-7f;
        const float tilt = static_cast<float>(wp.DepthGateAngle);
        if (std::fabs(m_lastGateTilt - tilt) > 1e-7f) {
            m_lastGateTilt = tilt;
            a = b = 1;
        }
    }
    m_module->MarkGatesDirty(v.gates != nullptr);
    m_module->SetGateMode(v.gates != nullptr);
    m_module->SetAutoGates(beams, L, U, a, b);
}

void CTamsenView::ApplyRange(float pingRange, int32_t workMode) {
    if (workMode == 1) {
        m_module->SetRange(pingRange);
        return;
    }
    if (std::fabs(pingRange - m_lastRange) <= 1e-7f) return;
    m_lastRange = pingRange;
    g_displayPara.DepthScaleRange = static_cast<uint32_t>(platform::SaturatingCast<int32_t>(pingRange));
    m_module->SetRange(pingRange);
}

void CTamsenView::OnWindowMessage(unsigned msg, uintptr_t wParam, intptr_t) {
    switch (msg) {
        case WM_VIEW_REFRESH:
            if (wParam == 1) m_intake.UseCoreFrame();
            ProcessFrame();
            update();
            break;
        case WM_VIEW_ADJUST:
            UpdateImageAdjust();
            m_module->RebuildLayers();
            update();
            break;
        case WM_WORKMODE_CHANGED:
            m_module->SetViewMode(CurrentWorkMode());
            UpdateImageAdjust();
            m_module->RebuildLayers();
            update();
            break;
        default:
            break;
    }
}

void CTamsenView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_module->Paint(p);
}

void CTamsenView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_module->SetClientSize(width(), height());
    m_module->RebuildLayers();
}

void CTamsenView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    m_module->OnMouse(kMouseMove, pos.x(), pos.y());
}

}  // namespace display
