/*
 * Keeps the panel's PanelState and turns each user change, core message or piece of queued advice
 * into writes to the shared stores g_workParams and g_acqParams, made under g_paramLock. Each
 * change returns an Actions list of batches to send and view messages to post, which
 * RunPanelActions carries out in order. Free helpers compute the gate button steps, the edit
 * clamps and the advice checks. Advice is applied field by field, only while the matching auto
 * switch is on and only for values in range. Rejected fields are unflagged, so AddAdviceBatches
 * sends only what was taken. The m_last*Edit values mirror what is stored, so committing unchanged
 * text does nothing.
 */
#include "ui/panel/WorkParaModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <system_error>

#include "core/app/AppLanguage.h"
#include "core/app/RunFlags.h"
#include "core/app/WindowTargets.h"
#include "core/commands/AcqParams.h"
#include "core/commands/PanelBatches.h"
#include "core/config/DisplaySettings.h"
#include "core/config/ParamRecords.h"
#include "core/config/ParamTables.h"
#include "core/config/SystemConfig.h"
#include "core/processing/AlgoThread.h"
#include "core/runtime/DeviceState.h"

namespace panel {

namespace {

// The margin used when gate values are compared, so float rounding does not count as a change or
// as a crossing.
constexpr double kGateTolerance = 1e-7;
// The gate-angle slider position is degrees + 60, so positions 0 to 120 mean −60° to 60°.
constexpr int32_t kGateAngleOffset = 60;
// Sound speed is kept in tenths of m/s: 14000 to 16500 means 1400.0 to 1650.0 m/s.
constexpr int32_t kSoundSpeedMin = 14000, kSoundSpeedMax = 16500;

// The "off" text is chosen in the language current at the call.
const char* OffText() { return g_bEnglish.load() ? "Off" : "关"; }

template <typename... Args>
std::string Format(const char* format, Args... args) {
    // Texts longer than 63 characters are cut off by snprintf.
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// A gate as the steps see it: a value within 1e-3 of a tenth is that tenth,
// so a gate that reached 1.0 by steps of 0.1 in float (0.99999994) steps on
// as 1.0 does.
double SnapToTenth(float gate) {
    // Example: 0.99999994·10 = 9.9999994 rounds to 10 and lies within 1e-3, so the result is 1.0.
    // 2.35 gives 23.5 against 24, a gap of 0.5, so it stays 2.35.
    const double tenths = std::round(static_cast<double>(gate) * 10.0);
    return std::fabs(static_cast<double>(gate) * 10.0 - tenths) < 1e-3 ? tenths / 10.0 : static_cast<double>(gate);
}

// The step of a gate of at least 1 m, by its band.
double UpStep(double gate) { return gate < 50.0 ? 1.0 : (gate < 100.0 ? 2.0 : 5.0); }
// The bands differ at their edges. Down from exactly 50 is a step of 1 (to 49), while up from 50
// is a step of 2 (to 52). Likewise 100 steps down by 2 and up by 5.
double DownStep(double gate) { return gate <= 50.0 ? 1.0 : (gate <= 100.0 ? 2.0 : 5.0); }

// Up from at least 0.1 m: +0.1 below 1 m, else the integer part + its step.
double StepUp(double gate) { return gate < 1.0 ? gate + 0.1 : std::floor(gate) + UpStep(gate); }

// The depth-scale range in metres, which bounds the deep gate.
uint32_t DisplayRange() { return g_displayPara.DepthScaleRange; }

// 95 % of the display range: a range of 100 m caps the deep gate at 95.0.
double GateLimit(uint32_t displayRange) { return 0.95 * static_cast<double>(displayRange); }

// A number of the whole text (no locale), or nothing.
std::optional<double> ParseNumber(const std::string& text) {
    // Only spaces are trimmed, not tabs. from_chars ignores the locale, so "12,5" and any trailing
    // text are rejected.
    const char* first = text.data();
    const char* last = first + text.size();
    while (first < last && *first == ' ') ++first;
    while (last > first && last[-1] == ' ') --last;
    double v = 0.0;
    const auto r = std::from_chars(first, last, v);
    // "inf" and "nan", which from_chars accepts, are turned away by the isfinite check.
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int32_t> ParseInteger(const std::string& text) {
    const std::optional<double> v = ParseNumber(text);
    // The ±1e9 bound keeps the cast inside int32. The cast truncates toward zero: "12.9" gives 12
    // and "-3.7" gives -3.
    if (!v || *v < -1e9 || *v > 1e9) return std::nullopt;
    return static_cast<int32_t>(*v);
}

// Shape 1 uses the chirp limits; any other shape uses the CW limits.
int32_t PulseMin(const ModelLimits& l, int32_t shape) { return shape == 1 ? l.PulseWidthChirpMin : l.PulseWidthCWMin; }
int32_t PulseMax(const ModelLimits& l, int32_t shape) { return shape == 1 ? l.PulseWidthChirpMax : l.PulseWidthCWMax; }
int32_t PowerMin(int32_t shape) { return shape == 1 ? kPowerMinChirp : kPowerMinCw; }

// The CW pulse width of a level, nothing above level 72.
std::optional<uint32_t> CwPulseOfLevel(int32_t level) {
    // Up to level 32 the width grows by 5 per level, then by 10. Level 20 gives 40, 32 gives 100,
    // 33 gives 110 and 72 gives 500.
    if (level <= 32) return static_cast<uint32_t>((level - 12) * 5);
    if (level <= 72) return static_cast<uint32_t>((level - 22) * 10);
    return std::nullopt;
}

// The CW pulse level of an advised pulse width.
int32_t CwLevelOfPulse(uint32_t us) {
    const int32_t v = static_cast<int32_t>(us);
    // The inverse of CwPulseOfLevel for levels 12 to 72. 40 gives (25/5)+15 = 20, 100 gives 32 and
    // 110 gives (10/10)+32 = 33.
    return v <= 100 ? (v - 15) / 5 + 15 : (v - 100) / 10 + 32;
}

uint16_t BlockPower(int32_t power, int32_t shape) {
    // The lowest power of the shape is sent as 0. SetSliderText shows that same slider position as
    // "off".
    return power == PowerMin(shape) ? 0 : static_cast<uint16_t>(power);
}

int32_t DeviceModel() { return g_devState.GetDeviceModel(); }
bool FrequencyListEnabled() {
    const int32_t m = DeviceModel();
    // Three device models have the frequency list disabled.
    return m != 10 && m != 12 && m != 16;
}

}  // namespace

// Linear search over the list.
bool Actions::Has(Action a) const { return std::find(list.begin(), list.end(), a) != list.end(); }

void RunPanelActions(const Actions& actions) {
    // Runs in the order the actions were added. Each action maps to one core sender or one message
    // posted to the view.
    for (Action a : actions.list) {
        switch (a) {
            case Action::SendSignal: SendSignalParams(); break;
            case Action::SendBeamForm: SendBeamFormPara(); break;
            case Action::SendTvg: SendTvgPara(); break;
            case Action::SendGain: SendGainRange(); break;
            case Action::SendSoundSpeed: SendSoundSpeedParams(); break;
            case Action::SendEmitBeam: SendEmitBeamWidth(); break;
            case Action::SendReserve: ApplyReserveSelection(actions.reserveEntry); break;
            case Action::SetPingRate: SetMaxPingRate(actions.pingRate); break;
            case Action::PostViewRefresh: platform::PostWindowMessage(kViewWnd, WM_VIEW_REFRESH, 1, 0); break;
            case Action::PostRangeScroll: platform::PostWindowMessage(kViewWnd, WM_RANGE_SCROLL_UPDATE, 0, 0); break;
            case Action::PostViewAdjust: platform::PostWindowMessage(kViewWnd, WM_VIEW_ADJUST, 2, 0); break;
        }
    }
}

// ---- gate steps ----

std::optional<float> DeepGateUp(float deep, uint32_t displayRange) {
    const double limit = GateLimit(displayRange);
    const double g = SnapToTenth(deep);
    // Written as !(g < limit), so a gate at or above the limit refuses to move, and so does a NaN
    // gate. Gates below 0.1 also refuse.
    if (!(g < limit) || g < 0.1) return std::nullopt;
    // Capped at the limit. With a 20 m range the limit is 19, so 18.5 steps to 19 and 19 does not
    // step at all.
    return static_cast<float>(std::min(StepUp(g), limit));
}

std::optional<float> DeepGateDown(float deep, float shallow) {
    const double g = SnapToTenth(deep);
    // 0.1 m is the floor.
    if (g <= 0.1 + kGateTolerance) return std::nullopt;
    // Below 1 m the gate steps down in tenths and must stay above the shallow gate by more than
    // the tolerance.
    if (g <= 1.0) {
        const double next = g - 0.1;
        if (next > shallow + kGateTolerance) return static_cast<float>(next);
        return std::nullopt;
    }
    const double whole = std::floor(g);
    // Example: deep 51.3 gives whole 51, a step of 2, so 49.
    const double next = whole - DownStep(whole);
    if (next > shallow + kGateTolerance) return static_cast<float>(next);
    // If the step would reach the shallow gate, only the fraction is dropped. Deep 5.6 with
    // shallow 4.5 gives whole 5, next 4 is not above 4.5, so the result is 5.0.
    return static_cast<float>(whole);
}

std::optional<float> ShallowGateUp(float shallow, float deep) {
    const double g = SnapToTenth(shallow);
    // A gate below 0.1 m does not step up.
    if (g < 0.1) return std::nullopt;
    const double next = StepUp(g);
    // Must stay below the deep gate. Shallow 3.0 with deep 4.0 gives next 4, which is not below
    // 4.0, so nothing happens.
    if (next < deep - kGateTolerance) return static_cast<float>(next);
    return std::nullopt;
}

std::optional<float> ShallowGateDown(float shallow) {
    const double g = SnapToTenth(shallow);
    if (!(g > 0.1 + kGateTolerance)) return std::nullopt;
    // At 1 m and below the gate steps in tenths, so 0.5 goes to 0.4.
    if (g <= 1.0) return static_cast<float>(g - 0.1);
    // Below 2 m a whole-metre step would reach 0 m, where the up button no
    // longer moves the gate: it keeps its whole metre instead, as the deep
    // gate does above the shallow one.
    const double whole = std::floor(g);
    const double next = whole - DownStep(g);
    // Example: 3.4 goes to 2.0. 1.5 has whole 1, and next 0 is below 0.1, so the result is 1.0.
    return static_cast<float>(next >= 0.1 ? next : whole);
}

float ClampDeepGateEdit(float value, float shallow, uint32_t displayRange) {
    double v = value;
    // At least half a metre below the deep gate is kept first. The display cap comes last and
    // wins: shallow 30 with a 20 m range gives 30.5, then 19.
    if (v < shallow + 0.5) v = shallow + 0.5;
    if (v > GateLimit(displayRange)) v = GateLimit(displayRange);
    return static_cast<float>(v);
}

float ClampShallowGateEdit(float value, float deep) {
    double v = value;
    // Half a metre below the deep gate is kept first. The 0.1 m floor comes last and wins: deep
    // 0.4 gives -0.1, then 0.1.
    if (v > deep - 0.5) v = deep - 0.5;
    if (v < 0.1) v = 0.1;
    return static_cast<float>(v);
}

// ---- advice ----

bool CheckSignalAdvice(uint32_t selector, uint32_t power, uint32_t pulseUs, const ModelLimits& limits) {
    // Selector 1 is CW and selector 2 is chirp, one above the shape. Any other selector fails.
    if (selector == 1) {
        if (power < kPowerMinCw || power > kPowerMax) return false;
        for (int32_t level = limits.PulseWidthCWMin; level <= limits.PulseWidthCWMax; ++level) {
            const std::optional<uint32_t> us = CwPulseOfLevel(level);
            // The scan stops at the first level without a CW width, which is any level above 72.
            if (!us) break;
            if (*us == pulseUs) return true;
        }
        return false;
    }
    if (selector == 2) {
        if (power < kPowerMinChirp || power > kPowerMax) return false;
        // A chirp width counts only if it is the table width of a code inside the model's chirp
        // limits.
        for (int32_t code = limits.PulseWidthChirpMin; code <= limits.PulseWidthChirpMax; ++code)
            if (g_mapChirpCode2Us.Contains(code) && static_cast<uint32_t>(g_mapChirpCode2Us.Lookup(code)) == pulseUs)
                return true;
        return false;
    }
    return false;
}

std::optional<AutoParaAdvice> MergeAdvice(const std::vector<AutoParaAdvice>& records) {
    // Later records override earlier ones field by field, and flags from every record accumulate.
    // If A advises a 50 m range and B advises 80 m and a gain, the merge holds 80 m and B's gain.
    AutoParaAdvice merged{};
    bool any = false;
    for (const AutoParaAdvice& r : records) {
        for (std::size_t f = 0; f <= autopara::kGateAngle; ++f) {
            const auto field = static_cast<autopara::Field>(f);
            if (!r.Flag(field)) continue;
            // The flag byte is copied as it is, not reduced to true or false.
            merged.SetFlag(field, r.FlagByte(field));
            any = true;
        }
        // The values of the flagged fields, copied field by field.
        if (r.Flag(autopara::kRange)) merged.SetRangeCm(r.RangeCm());
        if (r.Flag(autopara::kSignalShape)) merged.SetSignalShape(r.SignalShape());
        if (r.Flag(autopara::kPulseWidth)) merged.SetPulseWidthUs(r.PulseWidthUs());
        if (r.Flag(autopara::kPower)) merged.SetPower(r.Power());
        if (r.Flag(autopara::kSpreading)) merged.SetSpreading(r.Spreading());
        if (r.Flag(autopara::kAbsorption)) merged.SetAbsorption(r.Absorption());
        if (r.Flag(autopara::kGain)) merged.SetGain(r.Gain());
        if (r.Flag(autopara::kShallowGate)) merged.SetShallowGateM(r.ShallowGateM());
        if (r.Flag(autopara::kDeepGate)) merged.SetDeepGateM(r.DeepGateM());
        if (r.Flag(autopara::kGateAngle)) merged.SetGateAngleDeg(r.GateAngleDeg());
    }
    // Queued records that flag nothing yield no advice at all.
    if (!any) return std::nullopt;
    return merged;
}

// ---- the model ----

WorkParaModel::WorkParaModel() {
    InitialValues();
}

void WorkParaModel::SetSliderText(Slider s) {
    SliderState& st = m_state.Of(s);
    // The pulse-width text uses the block's signal shape, not m_state.signalShape.
    const AcqParamBlock a = g_acqParams.Get();
    const int32_t model = DeviceModel();
    switch (s) {
        // Range positions are levels, and the text shows that level's metres from the table.
        case Slider::Range: st.text = Format("%d m", g_mapRangeLevel2Range.Lookup(st.pos)); break;
        case Slider::PingRate: st.text = st.pos == 0 ? OffText() : Format("%d Hz", st.pos); break;
        case Slider::OpenAngle:
            st.text = Format("%d°", OpenArcIdx2DegTable(model).Lookup(static_cast<uint8_t>(st.pos)));
            break;
        // The bottom of the power scale shows as "off", matching the 0 that BlockPower sends.
        case Slider::Power: st.text = st.pos == st.min ? OffText() : Format("%d dB", st.pos); break;
        case Slider::PulseWidth:
            // The level becomes a width in µs, divided by 1000. A width of 500 shows "0.5 ms".
            st.text = Format("%g ms", PulseWidthFromLevel(static_cast<int>(a.signalShape), st.pos) / 1000.0);
            break;
        case Slider::Absorption: st.text = Format("%d dB/km", st.pos); break;
        case Slider::Spreading: st.text = Format("%d dB", st.pos); break;
        case Slider::Gain: st.text = Format("%d dB", st.pos); break;
        case Slider::GateAngle: break;  // shown in the gate-angle edit
        // The percent sign is passed as an argument, so it is never read as a format directive.
        case Slider::AutoGatePercent: st.text = Format("%d%s", st.pos, "%"); break;
        // Position 15000 shows "1500.0 m/s".
        case Slider::SoundSpeed: st.text = Format("%0.1f m/s", st.pos / 10.0); break;
    }
}

// Gate texts and the last-edit values are taken from the block, so a later commit of the same text
// is recognised as unchanged.
void WorkParaModel::ShowGates() {
    const AcqParamBlock a = g_acqParams.Get();
    m_state.deepGateText = Format("%0.1f", a.deepThreshold);
    m_state.shallowGateText = Format("%0.1f", a.lowThreshold);
    m_lastDeepEdit = a.deepThreshold;
    m_lastShallowEdit = a.lowThreshold;
}

void WorkParaModel::SetPowerScale(int32_t shape) {
    SliderState& p = m_state.Of(Slider::Power);
    p.min = PowerMin(shape);
    p.max = kPowerMax;
}

void WorkParaModel::SetPulseScale(int32_t shape) {
    const ModelLimits l = g_modelLimits.Get();
    SliderState& p = m_state.Of(Slider::PulseWidth);
    p.min = PulseMin(l, shape);
    p.max = PulseMax(l, shape);
}

void WorkParaModel::InitialValues() {
    const ModelLimits l = g_modelLimits.Get();
    const WorkParams w = g_workParams.Get();
    auto set = [this](Slider s, int32_t min, int32_t max, int32_t pos) {
        SliderState& st = m_state.Of(s);
        st.min = min;
        st.max = max;
        st.pos = pos;
    };
    set(Slider::Range, l.RangeLevelMin, l.RangeLevelMax, 6);
    set(Slider::PingRate, l.PingLevelMin, l.PingLevelMax, 60);
    set(Slider::OpenAngle, l.OpenAngleMin, l.OpenAngleMax, 4);
    set(Slider::Power, kPowerMinCw, kPowerMax, kPowerMax);
    set(Slider::PulseWidth, l.PulseWidthCWMin, l.PulseWidthCWMax, w.pulseWidth);
    set(Slider::Absorption, 0, 120, 0);
    set(Slider::Spreading, 0, 60, 20);
    set(Slider::Gain, l.GainMin, l.GainMax, l.GainMin);
    set(Slider::GateAngle, 0, 120, kGateAngleOffset);
    set(Slider::AutoGatePercent, 5, 100, 90);
    set(Slider::SoundSpeed, kSoundSpeedMin, kSoundSpeedMax, 15000);
    m_state.signalShape = 0;
    m_state.frequency = w.CenterFreq;
    m_state.agc = false;
    m_state.autoGate = true;
    m_state.manualSoundSpeed = false;
    m_state.emitBeam = w.emitBeamAngle;
    m_state.gateAngleText = "0";
    m_state.Of(Control::Frequency).enabled = FrequencyListEnabled();
    // The window-type list appears only when the debug configuration enables it.
    const bool windowType = g_debugCfg.WindowControlType != 0;
    m_state.Of(Control::WindowType).shown = windowType;
    // The window type shown starts from the block's reserve value.
    m_state.windowType = ReserveSelectionEntry(AcqField(&AcqParamBlock::reserveValue));
    // Texts are made after every range is set, because the power text compares the position with
    // the minimum.
    for (int i = 0; i < kSliderCount; ++i) SetSliderText(static_cast<Slider>(i));
    ShowGates();
}

void WorkParaModel::ReloadFromParams() {
    const ModelLimits l = g_modelLimits.Get();
    WorkParams w = g_workParams.Get();
    AcqParamBlock a = g_acqParams.Get();
    // Any shape other than 1 is treated as CW.
    const int32_t shape = w.signalShape == 1 ? 1 : 0;

    // An auto switch whose control the debug configuration turns off is forced off, and is written
    // back to both stores below.
    w.autoRangEnable = g_debugCfg.AutoRangControlON ? w.autoRangEnable : 0;
    w.autoGateEnable = g_debugCfg.AutoGateControlON ? w.autoGateEnable : 0;
    w.autoWorkParaEnable = g_debugCfg.AutoWorkParaControlON ? w.autoWorkParaEnable : 0;
    {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        g_workParams.Update([&w, shape](WorkParams& cur) {
            cur.powerMin = PowerMin(shape);
            cur.autoRangEnable = w.autoRangEnable;
            cur.autoGateEnable = w.autoGateEnable;
            cur.autoWorkParaEnable = w.autoWorkParaEnable;
        });
        // The block returned by Update is kept as `a`, so the texts below read the block just
        // written.
        a = g_acqParams.Update([&w, shape](AcqParamBlock& b) {
            b.powerLevel = BlockPower(w.power, shape);
            b.autoRangeEnable = static_cast<uint32_t>(w.autoRangEnable);
            b.autoGateEnable = static_cast<uint32_t>(w.autoGateEnable);
            b.autoWorkParaEnable = static_cast<uint32_t>(w.autoWorkParaEnable);
            return b;
        });
    }
    auto set = [this](Slider s, int32_t min, int32_t max, int32_t pos) {
        SliderState& st = m_state.Of(s);
        st.min = min;
        st.max = max;
        st.pos = pos;
        SetSliderText(s);
    };
    set(Slider::Range, l.RangeLevelMin, l.RangeLevelMax, w.RangeLevel);
    // Several texts are taken from the block's own values in place of the level tables: range,
    // opening angle, pulse, absorption, spreading and gain.
    m_state.Of(Slider::Range).text = Format("%d m", static_cast<int>(a.rangeM));
    set(Slider::PingRate, l.PingLevelMin, l.PingLevelMax, w.MaxPing);
    set(Slider::OpenAngle, l.OpenAngleMin, l.OpenAngleMax, w.openArc);
    m_state.Of(Slider::OpenAngle).text = Format("%d°", static_cast<int>(a.openAngleDeg));
    set(Slider::Power, PowerMin(shape), kPowerMax, w.power);
    m_state.signalShape = shape;
    m_state.frequency = w.CenterFreq;
    m_state.Of(Control::Frequency).enabled = FrequencyListEnabled();
    set(Slider::PulseWidth, PulseMin(l, shape), PulseMax(l, shape), w.pulseWidth);
    m_state.Of(Slider::PulseWidth).text = Format("%g ms", a.pulseWidthUs / 1000.0);
    set(Slider::Absorption, 0, 120, w.Absorption);
    m_state.Of(Slider::Absorption).text = Format("%g dB/km", static_cast<double>(a.absorption));
    set(Slider::Spreading, 0, 60, w.Spreading);
    m_state.Of(Slider::Spreading).text = Format("%g dB", static_cast<double>(a.spreading));
    m_state.agc = a.agcMode != 0;
    set(Slider::Gain, l.GainMin, l.GainMax, w.begainGain);
    m_state.Of(Slider::Gain).text = Format("%d dB", static_cast<int>(a.gain));
    set(Slider::GateAngle, 0, 120, w.DepthGateAngle + kGateAngleOffset);
    m_state.gateAngleText = Format("%d", static_cast<int32_t>(a.depthGateAngle));
    m_lastAngleEdit = static_cast<int32_t>(a.depthGateAngle);
    m_state.autoRange = w.autoRangEnable != 0;
    m_state.autoGate = w.autoGateEnable != 0;
    m_state.autoWorkPara = w.autoWorkParaEnable != 0;
    set(Slider::AutoGatePercent, 5, 100, w.fiterRange);
    ShowGates();
    m_state.manualSoundSpeed = w.SAVS != 0;
    set(Slider::SoundSpeed, kSoundSpeedMin, kSoundSpeedMax, w.ACVELOCITY);
    m_state.emitBeam = w.emitBeamAngle;
    m_state.windowType = ReserveSelectionEntry(a.reserveValue);
    // Runs last, because it reads the auto flags just set.
    EnableByAutoSwitches();
}

// Only the ranges follow the new limits. Positions are not clamped here, and the power scale is
// left as it is.
void WorkParaModel::ApplyModelLimits() {
    const ModelLimits l = g_modelLimits.Get();
    auto range = [this](Slider s, int32_t min, int32_t max) {
        m_state.Of(s).min = min;
        m_state.Of(s).max = max;
    };
    range(Slider::Range, l.RangeLevelMin, l.RangeLevelMax);
    range(Slider::PingRate, l.PingLevelMin, l.PingLevelMax);
    range(Slider::OpenAngle, l.OpenAngleMin, l.OpenAngleMax);
    range(Slider::PulseWidth, PulseMin(l, m_state.signalShape), PulseMax(l, m_state.signalShape));
    range(Slider::Absorption, 0, 120);
    range(Slider::Spreading, 0, 60);
    range(Slider::Gain, l.GainMin, l.GainMax);
    range(Slider::AutoGatePercent, 5, 100);
    range(Slider::GateAngle, 0, 120);
    range(Slider::SoundSpeed, kSoundSpeedMin, kSoundSpeedMax);
    // While the frequency list is disabled, the stored frequency is shown.
    if (!FrequencyListEnabled()) m_state.frequency = g_workParams.Get().CenterFreq;
}

void WorkParaModel::EnableByAutoSwitches() {
    // Outside normal mode every control listed here is disabled.
    const bool normal = g_app.m_bNormalMode.load();
    const WorkParams w = g_workParams.Get();
    const bool manualRange = normal && !m_state.autoRange;
    const bool manualWork = normal && !m_state.autoWorkPara;
    const bool manualGates = normal && !m_state.autoGate;
    m_state.Of(Slider::Range).enabled = manualRange;
    for (Slider s : {Slider::Power, Slider::Absorption, Slider::PulseWidth, Slider::Spreading, Slider::Gain})
        m_state.Of(s).enabled = manualWork;
    m_state.Of(Control::SignalShape).enabled = manualWork;
    for (Control c : {Control::DeepGateButton, Control::ShallowGateButton, Control::DeepGateEdit,
                      Control::ShallowGateEdit, Control::GateAngleEdit})
        m_state.Of(c).enabled = manualGates;
    m_state.Of(Slider::GateAngle).enabled = manualGates;
    m_state.Of(Slider::OpenAngle).enabled = normal && w.HeadInstallMode != 1;
    m_state.Of(Control::ManualSoundSpeedCheck).enabled = normal;
    m_state.Of(Slider::SoundSpeed).enabled = normal && m_state.manualSoundSpeed;
    m_state.Of(Slider::PingRate).enabled = normal;
    // The auto-gate percentage is the opposite of the manual gates: it is enabled only while auto
    // gate is on.
    m_state.Of(Slider::AutoGatePercent).enabled = normal && m_state.autoGate;
}

namespace {

// The AGC state cleared by either work mode.
void ClearAgc(PanelState& st) {
    st.agc = false;
    // The block's AGC is written only if the work parameters had AGC on.
    const bool wasOn = g_workParams.Update([](WorkParams& w) {
        const bool on = w.AgcMode != 0;
        w.AgcMode = 0;
        return on;
    });
    if (wasOn) g_acqParams.Update([](AcqParamBlock& a) { a.agcMode = 0; });
}

}  // namespace

void WorkParaModel::SetupForImaging() {
    m_state.Of(Control::EmitBeamRadios).shown = true;
    m_state.Of(Control::GateLabels).enabled = false;
    m_state.Of(Control::AutoGateCheck).enabled = false;
    EnableByAutoSwitches();
    // Set after EnableByAutoSwitches, which would otherwise enable it again from autoGate.
    m_state.Of(Slider::AutoGatePercent).enabled = false;
    ClearAgc(m_state);
}

void WorkParaModel::SetupForBathymetry() {
    m_state.Of(Control::EmitBeamRadios).shown = false;
    m_state.Of(Control::GateLabels).enabled = true;
    m_state.Of(Control::AutoGateCheck).enabled = true;
    m_state.Of(Control::AutoRangeCheck).shown = g_debugCfg.AutoRangControlON != 0;
    m_state.Of(Control::AutoWorkParaCheck).shown = g_debugCfg.AutoWorkParaControlON != 0;
    m_state.Of(Control::AutoGateCheck).shown = g_debugCfg.AutoGateControlON != 0;
    EnableByAutoSwitches();
    ClearAgc(m_state);
}

void WorkParaModel::DragSlider(Slider s, int32_t pos) {
    SliderState& st = m_state.Of(s);
    // Clamped to the slider's range, with the maximum kept at least at the minimum. Only the panel
    // state changes; the stores are not touched.
    st.pos = std::clamp(pos, st.min, std::max(st.min, st.max));
    SetSliderText(s);
    if (s == Slider::GateAngle) m_state.gateAngleText = Format("%d", st.pos - kGateAngleOffset);
}

Actions WorkParaModel::CommitSlider(Slider s, int32_t pos) {
    // The position is clamped first, so the stores only ever get values inside the slider's range.
    DragSlider(s, pos);
    return ApplySliderValue(s, m_state.Of(s).pos);
}

Actions WorkParaModel::ApplySliderValue(Slider s, int32_t pos) {
    Actions out;
    const WorkParams w = g_workParams.Get();
    // The lock is held for the whole switch, across both store updates.
    std::lock_guard<std::mutex> paramLock(g_paramLock);
    switch (s) {
        case Slider::Range: {
            // Every case returns no actions when the position equals the stored value, so a
            // valueChanged that repeats the stored value sends nothing.
            if (pos == w.RangeLevel) break;
            const int32_t metres = g_mapRangeLevel2Range.Lookup(pos);
            g_acqParams.Update([metres](AcqParamBlock& a) { a.rangeM = static_cast<uint32_t>(metres); });
            const bool working = g_bWorking.load() != 0;
            g_workParams.Update([pos, working](WorkParams& c) {
                c.RangeLevel = pos;
                // While work is stopped, maxRange and the depth scale also follow. While working,
                // only RangeLevel changes.
                if (!working) c.maxRange = pos;
            });
            if (!working) {
                g_displayPara.DepthScaleRange = static_cast<uint32_t>(metres);
                out.Add(Action::PostRangeScroll);
                out.Add(Action::PostViewAdjust);
            }
            out.Add(Action::SendSignal);
            break;
        }
        case Slider::PingRate: {
            if (pos == w.MaxPing) break;
            g_workParams.Update([pos](WorkParams& c) { c.MaxPing = pos; });
            g_acqParams.Update([pos](AcqParamBlock& a) { a.maxPingRate = static_cast<uint32_t>(pos); });
            // A ping rate of 0, shown as "off", sends no signal batch but still sets the maximum
            // ping rate.
            if (pos != 0) out.Add(Action::SendSignal);
            out.pingRate = pos;
            out.Add(Action::SetPingRate);
            break;
        }
        case Slider::OpenAngle: {
            if (pos == w.openArc) break;
            const uint8_t deg = OpenArcIdx2DegTable(DeviceModel()).Lookup(static_cast<uint8_t>(pos));
            g_workParams.Update([pos](WorkParams& c) { c.openArc = pos; });
            g_acqParams.Update([deg](AcqParamBlock& a) { a.openAngleDeg = deg; });
            out.Add(Action::SendBeamForm);
            break;
        }
        case Slider::Power: {
            if (pos == w.power) break;
            // The lowest power is stored in the block as 0.
            const uint16_t power = pos == m_state.Of(Slider::Power).min ? 0 : static_cast<uint16_t>(pos);
            g_workParams.Update([pos](WorkParams& c) { c.power = pos; });
            g_acqParams.Update([power](AcqParamBlock& a) { a.powerLevel = power; });
            out.Add(Action::SendSignal);
            break;
        }
        case Slider::PulseWidth: {
            if (pos == w.pulseWidth) break;
            g_workParams.Update([pos](WorkParams& c) { c.pulseWidth = pos; });
            g_acqParams.Update([pos](AcqParamBlock& a) {
                // The width is computed from the block's signal shape.
                a.pulseWidthUs = static_cast<uint16_t>(PulseWidthFromLevel(static_cast<int>(a.signalShape), pos));
            });
            out.Add(Action::SendSignal);
            break;
        }
        case Slider::Absorption:
        case Slider::Spreading: {
            const bool absorption = s == Slider::Absorption;
            if (pos == (absorption ? w.Absorption : w.Spreading)) break;
            g_workParams.Update([pos, absorption](WorkParams& c) { (absorption ? c.Absorption : c.Spreading) = pos; });
            g_acqParams.Update([pos, absorption](AcqParamBlock& a) {
                (absorption ? a.absorption : a.spreading) = static_cast<float>(pos);
            });
            out.Add(Action::SendTvg);
            break;
        }
        case Slider::Gain: {
            if (pos == w.begainGain) break;
            g_workParams.Update([pos](WorkParams& c) { c.begainGain = pos; });
            g_acqParams.Update([pos](AcqParamBlock& a) { a.gain = static_cast<uint16_t>(pos); });
            out.Add(Action::SendGain);
            break;
        }
        case Slider::GateAngle: {
            // Example: position 75 means 15°.
            const int32_t deg = pos - kGateAngleOffset;
            if (deg == w.DepthGateAngle) break;
            StoreGateAngle(deg);
            out.Add(Action::PostViewRefresh);
            break;
        }
        case Slider::AutoGatePercent: {
            if (pos == w.fiterRange) break;
            g_workParams.Update([pos](WorkParams& c) { c.fiterRange = pos; });
            // Stored as a fraction, so 90 becomes 0.9. No batch is sent.
            g_acqParams.Update([pos](AcqParamBlock& a) { a.filterRange = static_cast<float>(pos) / 100.0f; });
            break;
        }
        case Slider::SoundSpeed: {
            if (pos == w.ACVELOCITY) break;
            g_workParams.Update([pos](WorkParams& c) { c.ACVELOCITY = pos; });
            // The block is updated and the batch sent only when sound speed is set by hand (SAVS
            // on, read before this update). 15012 becomes 1501.2 m/s.
            if (w.SAVS != 0) {
                g_acqParams.Update([pos](AcqParamBlock& a) { a.soundSpeed = static_cast<float>(pos) / 10.0f; });
                out.Add(Action::SendSoundSpeed);
            }
            break;
        }
    }
    return out;
}

// Keeps both stores, the last edit, the slider and the text in step. Every caller in this file
// holds g_paramLock.
void WorkParaModel::StoreGateAngle(int32_t deg) {
    g_workParams.Update([deg](WorkParams& c) { c.DepthGateAngle = deg; });
    g_acqParams.Update([deg](AcqParamBlock& a) { a.depthGateAngle = static_cast<uint32_t>(deg); });
    m_lastAngleEdit = deg;
    m_state.Of(Slider::GateAngle).pos = deg + kGateAngleOffset;
    m_state.gateAngleText = Format("%d", deg);
}

void WorkParaModel::StoreDeepGate(float v) {
    g_workParams.Update([v](WorkParams& c) { c.deepMenxian = v; });
    // Both deep thresholds in the block are set to the same value.
    g_acqParams.Update([v](AcqParamBlock& a) { a.deepThreshold = a.deepThreshold2 = v; });
    m_state.deepGateText = Format("%0.1f", v);
    m_lastDeepEdit = v;
}

void WorkParaModel::StoreShallowGate(float v) {
    g_workParams.Update([v](WorkParams& c) { c.lowMenxian = v; });
    // Both shallow thresholds in the block are set to the same value.
    g_acqParams.Update([v](AcqParamBlock& a) { a.lowThreshold = a.lowThreshold2 = v; });
    m_state.shallowGateText = Format("%0.1f", v);
    m_lastShallowEdit = v;
}

Actions WorkParaModel::SelectSignalShape(int32_t index) {
    Actions out;
    const int32_t shape = index == 1 ? 1 : 0;
    // Only 0 (CW) and 1 (chirp) are accepted. Choosing the current shape changes nothing.
    if (index != 0 && index != 1) return out;
    if (shape == g_workParams.Get().signalShape) return out;
    const ModelLimits l = g_modelLimits.Get();
    std::lock_guard<std::mutex> paramLock(g_paramLock);
    const WorkParams w = g_workParams.Update([&](WorkParams& c) {
        c.signalShape = shape;
        // A new shape starts at its smallest pulse level.
        c.pulseWidth = PulseMin(l, shape);
        // From chirp to CW, a power at the chirp minimum moves to the CW minimum. From CW to
        // chirp, a power at or below the chirp minimum moves to the chirp minimum if it was at the
        // CW minimum, and to 200 otherwise.
        if (shape == 0 && c.power == kPowerMinChirp) c.power = kPowerMinCw;
        if (shape == 1 && c.power <= kPowerMinChirp) c.power = c.power == kPowerMinCw ? kPowerMinChirp : 200;
        c.powerMin = PowerMin(shape);
        return c;
    });
    g_acqParams.Update([&w, shape](AcqParamBlock& a) {
        a.signalShape = static_cast<uint32_t>(g_mapSignalShape.Lookup(static_cast<uint8_t>(shape + 1)));
        // Uses the block's signal shape, which was set one line earlier inside the same update.
        a.pulseWidthUs = static_cast<uint16_t>(PulseWidthFromLevel(static_cast<int>(a.signalShape), w.pulseWidth));
        a.powerLevel = BlockPower(w.power, shape);
    });
    m_state.signalShape = shape;
    SetPowerScale(shape);
    SetPulseScale(shape);
    m_state.Of(Slider::Power).pos = w.power;
    m_state.Of(Slider::PulseWidth).pos = w.pulseWidth;
    SetSliderText(Slider::Power);
    SetSliderText(Slider::PulseWidth);
    out.Add(Action::SendSignal);
    return out;
}

Actions WorkParaModel::SelectFrequency(int32_t index) {
    Actions out;
    // Out-of-range or unchanged indices return no actions.
    if (index < 0 || index >= kFrequencyEntries || index == g_workParams.Get().CenterFreq) return out;
    std::lock_guard<std::mutex> paramLock(g_paramLock);
    g_workParams.Update([index](WorkParams& c) { c.CenterFreq = index; });
    g_acqParams.Update([index](AcqParamBlock& a) { a.centreFreq = static_cast<uint32_t>(g_mapFreqIdx2Hz.Lookup(index)); });
    m_state.frequency = index;
    out.Add(Action::SendSignal);
    return out;
}

Actions WorkParaModel::SelectWindowType(int32_t index) {
    Actions out;
    // Nothing is stored in either parameter store. Only the reserve entry goes to
    // ApplyReserveSelection.
    if (g_debugCfg.WindowControlType == 0 || index < 0 || index > 15) return out;
    m_state.windowType = index;
    out.reserveEntry = index;
    out.Add(Action::SendReserve);
    return out;
}

Actions WorkParaModel::SelectEmitBeam(int32_t index) {
    Actions out;
    if (index < 0 || index > 2) return out;
    std::lock_guard<std::mutex> paramLock(g_paramLock);
    g_workParams.Update([index](WorkParams& c) { c.emitBeamAngle = index; });
    g_acqParams.Update([index](AcqParamBlock& a) {
        // In block work mode 1 the mask is index + 1. In any other work mode it is always 2.
        a.emitBeamMask = a.workMode == 1 ? static_cast<uint64_t>(index) + 1 : 2;
    });
    m_state.emitBeam = index;
    out.Add(Action::SendEmitBeam);
    return out;
}

Actions WorkParaModel::SetAgc(bool on) {
    std::lock_guard<std::mutex> paramLock(g_paramLock);
    g_workParams.Update([on](WorkParams& c) { c.AgcMode = on ? 1 : 0; });
    g_acqParams.Update([on](AcqParamBlock& a) { a.agcMode = on ? 1 : 0; });
    m_state.agc = on;
    // AGC changes send no batch.
    return {};
}

Actions WorkParaModel::SetAutoGate(bool on) {
    Actions out;
    // An unchanged switch does nothing. SetAutoRange and SetAutoWorkPara have no such check and
    // always post a refresh.
    if (on == m_state.autoGate) return out;
    {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        g_workParams.Update([on](WorkParams& c) { c.autoGateEnable = on ? 1 : 0; });
        g_acqParams.Update([on](AcqParamBlock& a) { a.autoGateEnable = on ? 1 : 0; });
    }
    m_state.autoGate = on;
    EnableByAutoSwitches();
    out.Add(Action::PostViewRefresh);
    return out;
}

Actions WorkParaModel::SetAutoRange(bool on) {
    {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        g_workParams.Update([on](WorkParams& c) { c.autoRangEnable = on ? 1 : 0; });
        g_acqParams.Update([on](AcqParamBlock& a) { a.autoRangeEnable = on ? 1 : 0; });
    }
    m_state.autoRange = on;
    EnableByAutoSwitches();
    Actions out;
    out.Add(Action::PostViewRefresh);
    return out;
}

Actions WorkParaModel::SetAutoWorkPara(bool on) {
    {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        g_workParams.Update([on](WorkParams& c) { c.autoWorkParaEnable = on ? 1 : 0; });
        g_acqParams.Update([on](AcqParamBlock& a) { a.autoWorkParaEnable = on ? 1 : 0; });
    }
    m_state.autoWorkPara = on;
    EnableByAutoSwitches();
    Actions out;
    out.Add(Action::PostViewRefresh);
    return out;
}

Actions WorkParaModel::SetManualSoundSpeed(bool on) {
    Actions out;
    if (on == m_state.manualSoundSpeed) return out;
    {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        g_workParams.Update([on](WorkParams& c) { c.SAVS = on ? 1 : 0; });
        // The sensor flag is the inverse of the manual switch.
        g_acqParams.Update([on](AcqParamBlock& a) { a.svsFromSensor = on ? 0 : 1; });
    }
    m_state.manualSoundSpeed = on;
    EnableByAutoSwitches();
    out.Add(Action::SendSoundSpeed);
    return out;
}

Actions WorkParaModel::DeepGateButtonUp() {
    Actions out;
    const AcqParamBlock a = g_acqParams.Get();
    // Gate buttons step from the block's thresholds, not from the work parameters.
    if (const std::optional<float> v = DeepGateUp(a.deepThreshold, DisplayRange())) {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        StoreDeepGate(*v);
        out.Add(Action::PostViewRefresh);
    }
    return out;
}

Actions WorkParaModel::DeepGateButtonDown() {
    Actions out;
    const AcqParamBlock a = g_acqParams.Get();
    if (const std::optional<float> v = DeepGateDown(a.deepThreshold, a.lowThreshold)) {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        StoreDeepGate(*v);
        out.Add(Action::PostViewRefresh);
    }
    return out;
}

Actions WorkParaModel::ShallowGateButtonUp() {
    Actions out;
    const AcqParamBlock a = g_acqParams.Get();
    if (const std::optional<float> v = ShallowGateUp(a.lowThreshold, a.deepThreshold)) {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        StoreShallowGate(*v);
        out.Add(Action::PostViewRefresh);
    }
    return out;
}

Actions WorkParaModel::ShallowGateButtonDown() {
    Actions out;
    const AcqParamBlock a = g_acqParams.Get();
    if (const std::optional<float> v = ShallowGateDown(a.lowThreshold)) {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        StoreShallowGate(*v);
        out.Add(Action::PostViewRefresh);
    }
    return out;
}

Actions WorkParaModel::CommitDeepGateEdit(const std::string& text) {
    Actions out;
    const std::optional<double> v = ParseNumber(text);
    if (!v) {
        // Text that does not parse brings back the last stored gate. The view's forced refresh
        // then shows it in the edit.
        m_state.deepGateText = Format("%0.1f", m_lastDeepEdit);
        return out;
    }
    // A value within tolerance of the stored gate is no change. Text such as "12.50" when 12.5 is
    // stored sends nothing.
    if (std::fabs(*v - m_lastDeepEdit) <= kGateTolerance) return out;
    const AcqParamBlock a = g_acqParams.Get();
    std::lock_guard<std::mutex> paramLock(g_paramLock);
    StoreDeepGate(ClampDeepGateEdit(static_cast<float>(*v), a.lowThreshold, DisplayRange()));
    out.Add(Action::PostViewRefresh);
    return out;
}

Actions WorkParaModel::CommitShallowGateEdit(const std::string& text) {
    Actions out;
    const std::optional<double> v = ParseNumber(text);
    if (!v) {
        m_state.shallowGateText = Format("%0.1f", m_lastShallowEdit);
        return out;
    }
    if (std::fabs(*v - m_lastShallowEdit) <= kGateTolerance) return out;
    const AcqParamBlock a = g_acqParams.Get();
    std::lock_guard<std::mutex> paramLock(g_paramLock);
    StoreShallowGate(ClampShallowGateEdit(static_cast<float>(*v), a.deepThreshold));
    out.Add(Action::PostViewRefresh);
    return out;
}

Actions WorkParaModel::CommitGateAngleEdit(const std::string& text) {
    Actions out;
    const std::optional<int32_t> v = ParseInteger(text);
    if (!v) {
        m_state.gateAngleText = Format("%d", m_lastAngleEdit);
        return out;
    }
    if (*v == m_lastAngleEdit) return out;
    std::lock_guard<std::mutex> paramLock(g_paramLock);
    // Clamped to ±60°, so "75" stores 60.
    StoreGateAngle(std::clamp(*v, -kGateAngleOffset, kGateAngleOffset));
    out.Add(Action::PostViewRefresh);
    return out;
}

Actions WorkParaModel::TakeGateFromBlock(int32_t which) {
    Actions out;
    // 1 is the shallow gate and 2 the deep gate. Any other value does nothing.
    if (which != 1 && which != 2) return out;
    const AcqParamBlock a = g_acqParams.Get();
    if (which == 1) {
        // The core has already changed the block. This copies its value into the work parameters
        // and the panel's texts.
        g_workParams.Update([&a](WorkParams& c) { c.lowMenxian = a.lowThreshold; });
        m_state.shallowGateText = Format("%0.1f", a.lowThreshold);
        m_lastShallowEdit = a.lowThreshold;
    } else {
        g_workParams.Update([&a](WorkParams& c) { c.deepMenxian = a.deepThreshold; });
        m_state.deepGateText = Format("%0.1f", a.deepThreshold);
        m_lastDeepEdit = a.deepThreshold;
    }
    out.Add(Action::PostViewRefresh);
    return out;
}

Actions WorkParaModel::RefreshForResend() {
    const WorkParams w = g_workParams.Get();
    const AcqParamBlock a = g_acqParams.Get();
    const ModelLimits l = g_modelLimits.Get();
    // Positions are read back from the work parameters before a resend.
    const int32_t shape = w.signalShape == 1 ? 1 : 0;
    m_state.Of(Slider::Range).pos = w.RangeLevel;
    SetSliderText(Slider::Range);
    SetPowerScale(shape);
    m_state.Of(Slider::Power).pos = w.power;
    SetSliderText(Slider::Power);
    m_state.signalShape = shape;
    m_state.frequency = w.CenterFreq;
    m_state.Of(Slider::PulseWidth).min = PulseMin(l, shape);
    m_state.Of(Slider::PulseWidth).max = PulseMax(l, shape);
    m_state.Of(Slider::PulseWidth).pos = w.pulseWidth;
    SetSliderText(Slider::PulseWidth);
    m_state.Of(Slider::Gain).pos = w.begainGain;
    SetSliderText(Slider::Gain);
    m_state.emitBeam = w.emitBeamAngle;
    Actions out;
    // Only work mode 1 asks the view to adjust.
    if (a.workMode == 1) out.Add(Action::PostViewAdjust);
    return out;
}

// ---- advice ----

Actions WorkParaModel::DrainAdviceQueue() {
    const std::vector<AutoParaAdvice> taken = g_autoParaQueue.TakeAll();
    // An empty queue returns at once. Otherwise every queued record is merged, so the latest value
    // per field is applied once per tick.
    if (taken.empty()) return {};
    const std::optional<AutoParaAdvice> merged = MergeAdvice(taken);
    if (!merged) return {};
    return ApplyAutoAdvice(*merged);
}

Actions WorkParaModel::ApplyAutoAdvice(const AutoParaAdvice& advice) {
    using namespace autopara;
    // The advice is copied into m_advice, so fields unflagged below stay unflagged when
    // CurrentAdvice is applied again later.
    m_advice = advice;
    AutoParaAdvice& adv = m_advice;
    const ModelLimits l = g_modelLimits.Get();
    bool applied = false;
    // The lock covers reading, changing and writing back both stores, so the whole advice is
    // applied as one step.
    std::unique_lock<std::mutex> paramLock(g_paramLock);
    WorkParams w = g_workParams.Get();
    AcqParamBlock a = g_acqParams.Get();

    if (a.autoWorkParaEnable) {
        const bool signal = adv.Flag(kSignalShape) || adv.Flag(kPulseWidth) || adv.Flag(kPower);
        // Missing signal fields fall back to the current values. Example: advice with only power
        // 30 on a CW block checks 30 against CW with the current pulse width.
        const uint32_t selector = adv.Flag(kSignalShape) ? adv.SignalShape() : a.signalShape + 1;
        const uint32_t power = adv.Flag(kPower) ? adv.Power() : static_cast<uint32_t>(w.power);
        const uint32_t pulse = adv.Flag(kPulseWidth) ? adv.PulseWidthUs() : a.pulseWidthUs;
        // Shape, pulse and power are taken or dropped together.
        if (!signal || !CheckSignalAdvice(selector, power, pulse, l)) {
            adv.SetFlag(kSignalShape, 0);
            adv.SetFlag(kPulseWidth, 0);
            adv.SetFlag(kPower, 0);
        } else {
            const int32_t shape = static_cast<int32_t>(selector) - 1;
            a.signalShape = static_cast<uint32_t>(g_mapSignalShape.Lookup(static_cast<uint8_t>(selector)));
            w.signalShape = shape;
            w.power = static_cast<int32_t>(power);
            w.powerMin = PowerMin(shape);
            a.powerLevel = BlockPower(w.power, shape);
            a.pulseWidthUs = static_cast<uint16_t>(pulse);
            // CW levels come from the formula, chirp codes from the table.
            w.pulseWidth = shape == 0 ? CwLevelOfPulse(pulse) : g_mapChirpUs2Code.Lookup(static_cast<int32_t>(pulse));
            m_state.signalShape = shape;
            SetPowerScale(shape);
            m_state.Of(Slider::Power).pos = w.power;
            m_state.Of(Slider::Power).text = a.powerLevel == 0 ? OffText() : Format("%d dB", w.power);
            SliderState& p = m_state.Of(Slider::PulseWidth);
            p.min = PulseMin(l, shape);
            p.max = PulseMax(l, shape);
            p.pos = w.pulseWidth;
            p.text = Format("%g ms", pulse / 1000.0);
            applied = true;
        }
        if (adv.Flag(kAbsorption)) {
            const float v = adv.Absorption();
            // Accepted from 0 to 120 and truncated: 35.7 becomes 35.
            if (v >= 0.0f && v <= 120.0f) {
                w.Absorption = static_cast<int32_t>(v);
                a.absorption = static_cast<float>(w.Absorption);
                m_state.Of(Slider::Absorption).pos = w.Absorption;
                m_state.Of(Slider::Absorption).text = Format("%g dB/km", static_cast<double>(a.absorption));
                applied = true;
            } else {
                adv.SetFlag(kAbsorption, 0);
            }
        }
        if (adv.Flag(kSpreading)) {
            const float v = adv.Spreading();
            if (v >= 0.0f && v <= 60.0f) {
                w.Spreading = static_cast<int32_t>(v);
                a.spreading = static_cast<float>(w.Spreading);
                m_state.Of(Slider::Spreading).pos = w.Spreading;
                m_state.Of(Slider::Spreading).text = Format("%g dB", static_cast<double>(a.spreading));
                applied = true;
            } else {
                adv.SetFlag(kSpreading, 0);
            }
        }
        if (adv.Flag(kGain)) {
            const int32_t g = adv.Gain();
            if (g >= l.GainMin && g <= l.GainMax) {
                w.begainGain = g;
                a.gain = static_cast<uint16_t>(g);
                m_state.Of(Slider::Gain).pos = g;
                m_state.Of(Slider::Gain).text = Format("%d dB", g);
                applied = true;
            } else {
                adv.SetFlag(kGain, 0);
            }
        }
    }

    float deep = a.deepThreshold, shallow = a.lowThreshold;
    bool gatesChanged = false;
    bool rangeScroll = false;
    if (a.autoRangeEnable && adv.Flag(kRange)) {
        // Only a range of the ladder within the model's levels is taken.
        const uint32_t cm = adv.RangeCm();
        const int32_t metres = static_cast<int32_t>(cm / 100);
        // Only whole metres that appear in the range table are accepted. 5000 cm becomes 50 m if
        // 50 is a table entry.
        const bool onLadder = cm % 100 == 0 && g_mapRange2RangeLevel.Contains(metres);
        const int32_t level = g_mapRange2RangeLevel.Lookup(metres);
        if (onLadder && level >= l.RangeLevelMin && level <= l.RangeLevelMax) {
            a.rangeM = static_cast<uint32_t>(metres);
            g_displayPara.DepthScaleRange = static_cast<uint32_t>(metres);
            w.maxRange = w.RangeLevel = level;
            m_state.Of(Slider::Range).pos = level;
            m_state.Of(Slider::Range).text = Format("%d m", metres);
            rangeScroll = true;
            // The gates are pulled inside the new range. With 20 m, a deep gate of 30 becomes 19,
            // and a shallow gate above 18.5 becomes 18.5.
            if (deep > 0.95 * metres) deep = static_cast<float>(0.95 * metres);
            if (shallow < 0.1f || shallow > deep - 0.5f) shallow = deep - 0.5f;
            gatesChanged = true;
            applied = true;
        } else {
            adv.SetFlag(kRange, 0);
        }
    }

    if (a.autoGateEnable) {
        if (adv.Flag(kShallowGate)) {
            const float v = adv.ShallowGateM();
            // The shallow gate is checked against the deep gate, which may just have been clipped
            // by the range.
            if (v > 0.1f && v < deep - 0.5f) {
                shallow = v;
                gatesChanged = true;
            } else {
                adv.SetFlag(kShallowGate, 0);
            }
        }
        if (adv.Flag(kDeepGate)) {
            const float v = adv.DeepGateM();
            // Checked after the shallow update and against the range just applied, so the order of
            // these checks matters.
            if (v > shallow + 0.5f && v < 0.95 * DisplayRange()) {
                deep = v;
                gatesChanged = true;
            } else {
                adv.SetFlag(kDeepGate, 0);
            }
        }
        // Gate-angle advice goes straight into both stores. It sets neither gatesChanged nor
        // applied.
        if (adv.Flag(kGateAngle)) {
            const auto deg = static_cast<int32_t>(adv.GateAngleDeg());
            if (deg >= -kGateAngleOffset && deg <= kGateAngleOffset) {
                w.DepthGateAngle = deg;
                a.depthGateAngle = static_cast<uint32_t>(deg);
                m_state.Of(Slider::GateAngle).pos = deg + kGateAngleOffset;
                m_state.gateAngleText = Format("%d", deg);
                m_lastAngleEdit = deg;
            } else {
                adv.SetFlag(kGateAngle, 0);
            }
        }
    }
    if (gatesChanged) {
        // Both gates are written to the work parameters and to both threshold pairs of the block.
        w.deepMenxian = a.deepThreshold = a.deepThreshold2 = deep;
        w.lowMenxian = a.lowThreshold = a.lowThreshold2 = shallow;
    }
    g_workParams.Set(w);
    g_acqParams.Set(a);
    // Released once both stores are written. What follows reads the stored values.
    paramLock.unlock();
    if (gatesChanged) ShowGates();

    Actions out;
    if (rangeScroll) out.Add(Action::PostRangeScroll);
    // Batches are added only if a signal, TVG, gain or range field was taken. Gate changes add no
    // action here.
    if (applied) AddAdviceBatches(adv, out);
    EnableByAutoSwitches();
    return out;
}

void WorkParaModel::AddAdviceBatches(const AutoParaAdvice& adv, Actions& out) const {
    using namespace autopara;
    const AcqParamBlock a = g_acqParams.Get();
    // With both auto range and auto work off, no batch is sent.
    if (!a.autoRangeEnable && !a.autoWorkParaEnable) return;
    const bool signal = adv.Flag(kRange) || adv.Flag(kSignalShape) || adv.Flag(kPulseWidth) || adv.Flag(kPower);
    if (signal) out.Add(Action::SendSignal);
    // TVG and gain batches need auto work to be on, even when auto range alone allows the signal
    // batch.
    if (!a.autoWorkParaEnable) return;
    if (adv.Flag(kSpreading) || adv.Flag(kAbsorption)) out.Add(Action::SendTvg);
    if (adv.Flag(kGain)) out.Add(Action::SendGain);
}

}  // namespace panel
