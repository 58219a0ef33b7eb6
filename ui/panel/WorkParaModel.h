// The logic of the work-parameter panel, without widgets: the controls'
// ranges, positions, texts and enabled states, what a committed change writes
// into the work parameters (g_workParams) and the acquisition block
// (g_acqParams), and which batches and window messages it then asks for.
//
// Every input returns the actions it asks for; RunPanelActions sends the
// batches through the core's senders and posts the messages. The model runs
// on the user-interface thread; it takes the parameter lock while it changes
// the records and never holds it while anything is sent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/AutoParaAdvice.h"

struct ModelLimits;

namespace panel {

// The panel's scroll bars.
enum class Slider {
    Range,
    PingRate,
    OpenAngle,
    Power,
    PulseWidth,
    Absorption,
    Spreading,
    Gain,
    GateAngle,
    AutoGatePercent,
    SoundSpeed,
};
inline constexpr int kSliderCount = 11;

// What a change asks for, in order.
enum class Action {
    SendSignal,
    SendBeamForm,
    SendTvg,
    SendGain,
    SendSoundSpeed,
    SendEmitBeam,
    SendReserve,     // the window type: ApplyReserveSelection of reserveEntry
    SetPingRate,     // SetMaxPingRate of the ping slider's position
    PostViewRefresh, // WM_VIEW_REFRESH (1) to the main view
    PostRangeScroll, // WM_RANGE_SCROLL_UPDATE to the main view
    PostViewAdjust,  // WM_VIEW_ADJUST (2) to the main view
};

struct Actions {
    std::vector<Action> list;
    int32_t pingRate = 0;
    int32_t reserveEntry = 0;
    void Add(Action a) { list.push_back(a); }
    bool Has(Action a) const;
};

// Sends and posts what `actions` asks for.
void RunPanelActions(const Actions& actions);

struct SliderState {
    int32_t min = 0, max = 0, pos = 0;
    std::string text;
    bool enabled = true;
};

// Controls other than the sliders whose enabled or shown state changes.
enum class Control {
    SignalShape,
    Frequency,
    DeepGateButton,
    ShallowGateButton,
    DeepGateEdit,
    ShallowGateEdit,
    GateAngleEdit,
    GateLabels,      // the "m" labels of the gate edits, the gate-angle label and its "°"
    AutoGateCheck,
    AutoRangeCheck,
    AutoWorkParaCheck,
    ManualSoundSpeedCheck,
    EmitBeamRadios,
    WindowType,
};
inline constexpr int kControlCount = 14;

struct ControlState {
    bool enabled = true;
    bool shown = true;
};

// Everything the widget shows.
struct PanelState {
    std::array<SliderState, kSliderCount> sliders{};
    std::array<ControlState, kControlCount> controls{};
    int32_t signalShape = 0;  // 0 CW, 1 Chirp
    int32_t frequency = 0;    // list index
    int32_t windowType = 0;   // list index 0..15
    int32_t emitBeam = 0;     // radio 0..2
    bool agc = false, autoGate = false, autoRange = false, autoWorkPara = false, manualSoundSpeed = false;
    std::string deepGateText, shallowGateText, gateAngleText;

    SliderState& Of(Slider s) { return sliders[static_cast<int>(s)]; }
    const SliderState& Of(Slider s) const { return sliders[static_cast<int>(s)]; }
    ControlState& Of(Control c) { return controls[static_cast<int>(c)]; }
    const ControlState& Of(Control c) const { return controls[static_cast<int>(c)]; }
};

// The entries of the frequency list: "200 kHz" .. "700 kHz" in 10 kHz steps.
inline constexpr int kFrequencyEntries = 51;
// Power scales: CW 174..220, Chirp 199..220; the minimum means off.
inline constexpr int32_t kPowerMinCw = 174, kPowerMinChirp = 199, kPowerMax = 220;

// The next deep or shallow gate of a button click, in metres; nothing when the
// click changes nothing. `displayRange` is the shown range in metres.
std::optional<float> DeepGateUp(float deep, uint32_t displayRange);
std::optional<float> DeepGateDown(float deep, float shallow);
std::optional<float> ShallowGateUp(float shallow, float deep);
std::optional<float> ShallowGateDown(float shallow);
// An edited deep gate raised to shallow + 0.5, then cut to 0.95 x range; an
// edited shallow gate lowered to deep - 0.5, then raised to 0.1.
float ClampDeepGateEdit(float value, float shallow, uint32_t displayRange);
float ClampShallowGateEdit(float value, float deep);

// Whether advised signal settings are ones the model can send: selector 1
// (CW) with power 174..220 and the pulse width of a CW level within the
// limits, selector 2 (Chirp) with power 199..220 and the pulse width of a
// chirp code within the limits.
bool CheckSignalAdvice(uint32_t selector, uint32_t power, uint32_t pulseUs, const ModelLimits& limits);
// The advice records merged in order: the newest value of each flagged field
// wins. Nothing when no field is flagged.
std::optional<AutoParaAdvice> MergeAdvice(const std::vector<AutoParaAdvice>& records);

class WorkParaModel {
public:
    WorkParaModel();

    const PanelState& State() const { return m_state; }

    // The first values of a new panel, before the stored parameters arrive.
    void InitialValues();
    // Every control from the work parameters and the block.
    void ReloadFromParams();
    // The slider ranges of the current model limits; positions stay.
    void ApplyModelLimits();
    // The work mode's controls (the core's work-mode switch calls these).
    void SetupForImaging();
    void SetupForBathymetry();
    // The enabled states by the automatic switches (all off in the hidden mode).
    void EnableByAutoSwitches();

    // The thumb being dragged: only the text follows.
    void DragSlider(Slider s, int32_t pos);
    // A committed position (released thumb, line or page step): the reaction
    // runs when the value differs from the parameter's.
    Actions CommitSlider(Slider s, int32_t pos);

    Actions SelectSignalShape(int32_t index);
    Actions SelectFrequency(int32_t index);
    Actions SelectWindowType(int32_t index);
    Actions SelectEmitBeam(int32_t index);
    Actions SetAgc(bool on);
    Actions SetAutoGate(bool on);
    Actions SetAutoRange(bool on);
    Actions SetAutoWorkPara(bool on);
    Actions SetManualSoundSpeed(bool on);

    Actions DeepGateButtonUp();
    Actions DeepGateButtonDown();
    Actions ShallowGateButtonUp();
    Actions ShallowGateButtonDown();
    Actions CommitDeepGateEdit(const std::string& text);
    Actions CommitShallowGateEdit(const std::string& text);
    Actions CommitGateAngleEdit(const std::string& text);

    // The main view changed its depth scale: 1 takes the block's shallow gate,
    // 2 its deep gate.
    Actions TakeGateFromBlock(int32_t which);
    // The survey parameters again (refreshing the controls first).
    Actions RefreshForResend();

    // Takes every queued advice record and applies the merged advice.
    Actions DrainAdviceQueue();
    Actions ApplyAutoAdvice(const AutoParaAdvice& advice);
    const AutoParaAdvice& CurrentAdvice() const { return m_advice; }

private:
    void SetSliderText(Slider s);
    void ShowGates();
    void SetPowerScale(int32_t shape);
    void SetPulseScale(int32_t shape);
    void StoreDeepGate(float v);
    void StoreShallowGate(float v);
    void StoreGateAngle(int32_t deg);
    Actions ApplySliderValue(Slider s, int32_t pos);
    void AddAdviceBatches(const AutoParaAdvice& applied, Actions& out) const;

    PanelState m_state;
    float m_lastDeepEdit = -10000.0f;
    float m_lastShallowEdit = -10000.0f;
    int32_t m_lastAngleEdit = -10000;
    AutoParaAdvice m_advice{};
};

}  // namespace panel
