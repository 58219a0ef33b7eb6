/*
 * Builds the strip's widgets once, ties each widget signal to one WorkParaModel call, runs the
 * Actions that call returns through RunPanelActions and then repaints every widget from the
 * model's PanelState in ShowState. The model alone holds the values. ShowState writes the widgets
 * with their signals blocked, and lists and check boxes commit only on user signals (activated,
 * clicked), so a repaint never commits anything again. The constructor registers the view as
 * window target kWorkParaWnd and installs the two work-mode seams, and the destructor removes
 * both. Four timers started in the constructor send the link heartbeat, check the disk, resend TVG
 * and drain queued advice.
 */
#include "ui/panel/UserWorkParaView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include "core/app/AppLanguage.h"
#include "core/app/WindowTargets.h"
#include "core/commands/AcqParams.h"
#include "core/commands/PanelBatches.h"
#include "core/config/ConfigSeams.h"
#include "core/config/SystemConfig.h"
#include "core/runtime/DeviceState.h"
#include "core/work/WorkControl.h"
#include "ui/GuiThread.h"
#include "ui/panel/ZorvikMessageBoxes.h"

namespace ui {

using panel::Actions;
using panel::Control;
using panel::Slider;

namespace {

// Timer periods in milliseconds. The 100 ms advice timer is what repaints the panel ten times a
// second, and ShowEdit has to cope with that.
constexpr int kHeartbeatMs = 1000;
constexpr int kDiskCheckMs = 30000;
constexpr int kTvgMs = 1000;
constexpr int kAdviceMs = 100;

// Picks the text by g_bEnglish when it is called. Captions are built once in BuildControls, so
// they keep the language that was current when the panel was made.
QString Lang(const char* chinese, const char* english) {
    return QString::fromUtf8(g_bEnglish.load() ? english : chinese);
}

// The widget arrays are indexed by this value, and Connect casts the index back to Slider. Both
// directions assume the Slider values run from 0 to kSliderCount - 1.
int Index(Slider s) { return static_cast<int>(s); }

// One captioned scroll bar and its caption in both languages.
struct SliderCaption {
    Slider slider;
    const char* chinese;
    const char* english;
};

// The scroll bars with a caption of their own, in the order of the strip.
constexpr SliderCaption kCaptions[] = {
    {Slider::Range, "量       程", "Range"},
    {Slider::PingRate, "最大Ping率", "Max ping rate"},
    {Slider::OpenAngle, "波束开角", "Opening angle"},
    {Slider::Power, "功       率", "Power"},
    {Slider::PulseWidth, "脉冲宽度", "Pulse width"},
    {Slider::Absorption, "吸收损失", "Absorption"},
    {Slider::Spreading, "扩展损失", "Spreading"},
    {Slider::Gain, "增       益", "Gain"},
    {Slider::GateAngle, "门限角度", "Gate angle"},
};

// The character of each window-type entry.
constexpr const char* kWindowTypes = "0123456789ABCDEF";

// Writes the model's text into a gate edit. An edit that has the focus keeps
// what is typed in it unless the model's text changed since it was last
// written there (or `force`, after a commit), so the panel's refreshes, ten a
// second from the advice timer, do not undo the typing.
void ShowEdit(QLineEdit* edit, const std::string& text, std::string& written, bool force) {
    // Example: the deep edit has the focus and shows "3.5" while the model still says "3.0", as
    // last written. The two match, so nothing is written and the typing stays. If the model moves
    // to "4.0", the comparison fails and the edit is overwritten.
    if (!force && edit->hasFocus() && text == written) return;
    // Remembered even when the edit already shows this text, so the next refresh compares against
    // the model's latest text.
    written = text;
    // The edit is written only when its text differs, so an unchanged refresh does not touch it.
    if (edit->text().toStdString() != text) edit->setText(QString::fromStdString(text));
}

// The edit commits on Enter and when it loses the focus, once per change of
// its text.
void ConnectEditCommit(QLineEdit* edit, QWidget* owner, const std::function<void(const std::string&)>& commit) {
    // The lambda holds copies of the edit pointer and the commit function. `owner` is the context
    // object, so the connection is dropped together with the view.
    QObject::connect(edit, &QLineEdit::editingFinished, owner, [edit, commit] { commit(edit->text().toStdString()); });
}

}  // namespace

// The order matters. The widgets must exist before Connect wires them, and the model's values must
// be set before the first ShowState.
CUserWorkParaView::CUserWorkParaView(QWidget* parent) : QWidget(parent) {
    BuildControls();
    Connect();
    // The model's constructor already ran InitialValues. It runs again here so that the mode setup
    // below starts from fresh defaults.
    m_model.InitialValues();
    // The work mode applied before the panel existed.
    if (CurrentWorkMode() == 1) m_model.SetupForImaging();
    else m_model.SetupForBathymetry();
    // Signals are blocked while ShowState writes the widgets, so showing the first state sends
    // nothing to the device.
    ShowState();

    // Messages posted to kWorkParaWnd reach HandleMessage through this lambda.
    RegisterGuiWindowTarget(kWorkParaWnd, this,
                            [this](unsigned msg, std::uintptr_t w, std::intptr_t l) { HandleMessage(msg, w, l); });
    // The seams let the core switch the work mode without knowing this class. Both lambdas capture
    // `this`, which is why the destructor clears them.
    g_configSeams.setupPanelForBathymetry = [this] { SetupForBathymetry(); };
    g_configSeams.setupPanelForImaging = [this] { SetupForImaging(); };

    // The timers are children of the view, so Qt deletes them with it.
    m_heartbeat = new QTimer(this);
    m_diskCheck = new QTimer(this);
    m_tvg = new QTimer(this);
    m_advice = new QTimer(this);
    connect(m_heartbeat, &QTimer::timeout, this, &CUserWorkParaView::OnHeartbeatTimer);
    connect(m_diskCheck, &QTimer::timeout, this, &CUserWorkParaView::OnDiskCheckTimer);
    connect(m_tvg, &QTimer::timeout, this, &CUserWorkParaView::OnTvgTimer);
    connect(m_advice, &QTimer::timeout, this, &CUserWorkParaView::OnAdviceTimer);
    m_heartbeat->start(kHeartbeatMs);
    m_diskCheck->start(kDiskCheckMs);
    m_tvg->start(kTvgMs);
    m_advice->start(kAdviceMs);
}

// Unregisters the target and clears the seams, so no later message or mode switch can reach a
// destroyed view through the captured `this`.
CUserWorkParaView::~CUserWorkParaView() {
    platform::UnregisterWindowTarget(kWorkParaWnd);
    g_configSeams.setupPanelForBathymetry = nullptr;
    g_configSeams.setupPanelForImaging = nullptr;
}

void CUserWorkParaView::BuildControls() {
    // Each slider gets a bar and a value label, including sliders that have no caption.
    for (int i = 0; i < panel::kSliderCount; ++i) {
        auto* bar = new QScrollBar(Qt::Horizontal, this);
        bar->setTracking(false);  // a drag commits on release
        bar->setSingleStep(1);
        bar->setPageStep(1);      // page steps move like line steps
        // Minimum widths keep the value texts, such as "1500.0 m/s", from squeezing the bars.
        bar->setMinimumWidth(110);
        m_bars[i] = bar;
        m_values[i] = new QLabel(this);
        m_values[i]->setMinimumWidth(62);
    }
    // AutoGatePercent and SoundSpeed have no entry in kCaptions, so their m_captions slots stay
    // null. place() is only called for sliders that have one.
    for (const SliderCaption& c : kCaptions) m_captions[Index(c.slider)] = new QLabel(Lang(c.chinese, c.english), this);

    m_shape = new CZorvikComboBox(this);
    m_shape->addItems({QStringLiteral("CW"), QStringLiteral("Chirp")});
    m_freq = new CZorvikComboBox(this);
    // Entry i reads 200 + 10·i kHz, so index 3 shows "230 kHz". The index is the value
    // SelectFrequency stores as CenterFreq.
    for (int i = 0; i < panel::kFrequencyEntries; ++i) m_freq->addItem(QString::asprintf("%d kHz", 200 + 10 * i));
    m_windowType = new QComboBox(this);
    // Entry i shows character i of kWindowTypes. SelectWindowType accepts the same range, 0 to 15.
    for (int i = 0; i < 16; ++i) m_windowType->addItem(QString(QChar(kWindowTypes[i])));
    m_windowTypeLabel = new QLabel(Lang("加窗选择：", "Window:"), this);

    m_deepButton = new QPushButton(Lang("深门限", "Deep gate"), this);
    m_shallowButton = new QPushButton(Lang("浅门限", "Shallow gate"), this);
    // The filter lets eventFilter see right-button releases, which QPushButton::clicked never
    // reports.
    for (QPushButton* b : {m_deepButton, m_shallowButton}) b->installEventFilter(this);
    m_deepEdit = new QLineEdit(this);
    m_shallowEdit = new QLineEdit(this);
    m_angleEdit = new QLineEdit(this);
    for (QLineEdit* e : {m_deepEdit, m_shallowEdit, m_angleEdit}) e->setMaximumWidth(60);
    // The order is deep, shallow, angle. ShowState enables all three together from GateLabels.
    m_gateUnits = {new QLabel(QStringLiteral("m"), this), new QLabel(QStringLiteral("m"), this),
                   new QLabel(QString::fromUtf8("°"), this)};

    m_agc = new QCheckBox(Lang("自动增益 不用", "AGC (unused)"), this);
    m_agc->hide();  // hidden by the panel's layout
    m_autoGate = new QCheckBox(Lang("自动门限", "Auto gate"), this);
    m_autoRange = new QCheckBox(Lang("自动量程", "Auto range"), this);
    m_autoWork = new QCheckBox(Lang("自动工作参数", "Auto work parameters"), this);
    m_manualSpeed = new QCheckBox(Lang("手动声速", "Manual sound speed"), this);

    // The button ids 0, 1 and 2 are the emitBeam index. SelectEmitBeam receives the id, and
    // ShowState looks the button up by the same id.
    m_emitBeam = new QButtonGroup(this);
    const std::array<QString, 3> radios = {Lang("大开角", "Wide"), Lang("小开角", "Narrow"), Lang("交替", "Alternate")};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(radios[i], this);
        m_emitBeam->addButton(r, i);
        m_emitRadios[i] = r;
    }

    // Columns 0 to 11 hold four caption/bar/value groups of three columns each. Column 12 holds
    // the mixed row-end layouts.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    // Places a captioned slider as caption, bar and value in three neighbouring columns of one
    // row.
    auto place = [&](Slider s, int row, int col) {
        grid->addWidget(m_captions[Index(s)], row, col);
        grid->addWidget(m_bars[Index(s)], row, col + 1);
        grid->addWidget(m_values[Index(s)], row, col + 2);
    };
    // Row 0: range, ping rate, opening angle, power, signal shape and frequency.
    place(Slider::Range, 0, 0);
    place(Slider::PingRate, 0, 3);
    place(Slider::OpenAngle, 0, 6);
    place(Slider::Power, 0, 9);
    auto* signal = new QHBoxLayout;
    signal->addWidget(new QLabel(Lang("信号形式", "Signal"), this));
    signal->addWidget(m_shape);
    signal->addWidget(m_freq);
    grid->addLayout(signal, 0, 12);
    // Row 1: pulse width, absorption, spreading, gain, sound speed.
    place(Slider::PulseWidth, 1, 0);
    place(Slider::Absorption, 1, 3);
    place(Slider::Spreading, 1, 6);
    place(Slider::Gain, 1, 9);
    auto* speed = new QHBoxLayout;
    speed->addWidget(m_manualSpeed);
    speed->addWidget(m_bars[Index(Slider::SoundSpeed)]);
    speed->addWidget(m_values[Index(Slider::SoundSpeed)]);
    grid->addLayout(speed, 1, 12);
    // Row 2: the gates, the gate angle, the automatic switches, the emit beam
    // and the window type.
    auto* deep = new QHBoxLayout;
    deep->addWidget(m_deepButton);
    deep->addWidget(m_deepEdit);
    deep->addWidget(m_gateUnits[0]);
    // Spans three columns so the deep gate group lines up under the first slider group.
    grid->addLayout(deep, 2, 0, 1, 3);
    auto* shallow = new QHBoxLayout;
    shallow->addWidget(m_shallowButton);
    shallow->addWidget(m_shallowEdit);
    shallow->addWidget(m_gateUnits[1]);
    grid->addLayout(shallow, 2, 3, 1, 3);
    grid->addWidget(m_captions[Index(Slider::GateAngle)], 2, 6);
    grid->addWidget(m_bars[Index(Slider::GateAngle)], 2, 7);
    auto* angle = new QHBoxLayout;
    angle->addWidget(m_angleEdit);
    angle->addWidget(m_gateUnits[2]);
    grid->addLayout(angle, 2, 8);
    grid->addWidget(m_autoGate, 2, 9);
    grid->addWidget(m_bars[Index(Slider::AutoGatePercent)], 2, 10);
    grid->addWidget(m_values[Index(Slider::AutoGatePercent)], 2, 11);
    auto* rest = new QHBoxLayout;
    rest->addWidget(m_autoRange);
    rest->addWidget(m_autoWork);
    for (QWidget* r : m_emitRadios) rest->addWidget(r);
    rest->addWidget(m_windowTypeLabel);
    rest->addWidget(m_windowType);
    rest->addStretch();
    grid->addLayout(rest, 2, 12);
    m_values[Index(Slider::GateAngle)]->hide();  // the gate angle is shown in its edit
    // A wider strip widens the scroll bars, not the gaps between the groups.
    for (int column : {1, 4, 7, 10}) grid->setColumnStretch(column, 1);
}

void CUserWorkParaView::Connect() {
    // Each bar gets two connections: a drag that only updates the text, and a commit.
    for (int i = 0; i < panel::kSliderCount; ++i) {
        const auto s = static_cast<Slider>(i);
        QScrollBar* bar = m_bars[i];
        // While dragging only the text follows; a release or a step commits.
        connect(bar, &QScrollBar::sliderMoved, this, [this, s](int pos) {
            m_model.DragSlider(s, pos);
            ShowState();
        });
        // With tracking off, valueChanged fires on release or on a step, never mid-drag. Because
        // ShowState blocks the bar's signals, its own setValue does not commit again.
        connect(bar, &QScrollBar::valueChanged, this, [this, s](int pos) { Run(m_model.CommitSlider(s, pos)); });
    }
    // activated fires only on the user's choice, not on setCurrentIndex, so repaints never select
    // anything.
    connect(m_shape, &QComboBox::activated, this, [this](int i) { Run(m_model.SelectSignalShape(i)); });
    connect(m_freq, &QComboBox::activated, this, [this](int i) { Run(m_model.SelectFrequency(i)); });
    connect(m_windowType, &QComboBox::activated, this, [this](int i) { Run(m_model.SelectWindowType(i)); });
    connect(m_emitBeam, &QButtonGroup::idClicked, this, [this](int i) { Run(m_model.SelectEmitBeam(i)); });
    // clicked fires only on user clicks, not on setChecked from ShowState.
    connect(m_agc, &QCheckBox::clicked, this, [this](bool on) { Run(m_model.SetAgc(on)); });
    connect(m_autoGate, &QCheckBox::clicked, this, [this](bool on) { Run(m_model.SetAutoGate(on)); });
    connect(m_autoRange, &QCheckBox::clicked, this, [this](bool on) { Run(m_model.SetAutoRange(on)); });
    connect(m_autoWork, &QCheckBox::clicked, this, [this](bool on) { Run(m_model.SetAutoWorkPara(on)); });
    connect(m_manualSpeed, &QCheckBox::clicked, this, [this](bool on) { Run(m_model.SetManualSoundSpeed(on)); });
    // Left click raises a gate, right click lowers it.
    connect(m_deepButton, &QPushButton::clicked, this, [this] { Run(m_model.DeepGateButtonUp()); });
    connect(m_shallowButton, &QPushButton::clicked, this, [this] { Run(m_model.ShallowGateButtonUp()); });
    // Edit commits pass forceEdits, so a focused edit shows the stored value after clamping.
    // Example: typing 500 in the deep edit with a display range of 100 stores 95.0, and the edit
    // then reads "95.0".
    ConnectEditCommit(m_deepEdit, this, [this](const std::string& t) { Run(m_model.CommitDeepGateEdit(t), true); });
    ConnectEditCommit(m_shallowEdit, this, [this](const std::string& t) { Run(m_model.CommitShallowGateEdit(t), true); });
    ConnectEditCommit(m_angleEdit, this, [this](const std::string& t) { Run(m_model.CommitGateAngleEdit(t), true); });
}

bool CUserWorkParaView::eventFilter(QObject* watched, QEvent* event) {
    const bool deep = watched == m_deepButton;
    // Only the release is acted on, as with a normal click.
    if ((deep || watched == m_shallowButton) && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        auto* button = static_cast<QPushButton*>(watched);
        // Acts only if the release is inside the button, so dragging off the button cancels it as
        // a left click would. A disabled button ignores the right click.
        if (mouse->button() == Qt::RightButton && button->isEnabled() && button->rect().contains(mouse->position().toPoint())) {
            Run(deep ? m_model.DeepGateButtonDown() : m_model.ShallowGateButtonDown());
            // Consumes the right-button release. Left releases pass on, so clicked still fires.
            return true;
        }
    }
    // Hands every other event to the normal filter chain.
    return QWidget::eventFilter(watched, event);
}

// The actions run first, so the batches read the stores the model has just updated. Only then is
// the new state shown.
void CUserWorkParaView::Run(const Actions& actions, bool forceEdits) {
    panel::RunPanelActions(actions);
    ShowState(forceEdits);
}

void CUserWorkParaView::ShowState(bool forceEdits) {
    const panel::PanelState& st = m_model.State();
    for (int i = 0; i < panel::kSliderCount; ++i) {
        const panel::SliderState& s = st.sliders[i];
        QScrollBar* bar = m_bars[i];
        {
            // Blocks the bar's signals while range and value are set, so neither counts as a
            // commit.
            const QSignalBlocker block(bar);
            // Keeps the maximum at least at the minimum, even if the model's limits are inverted.
            bar->setRange(s.min, std::max(s.min, s.max));
            // The thumb is left alone while the user holds it, so the repaints ten times a second
            // do not snap it back mid-drag.
            if (!bar->isSliderDown()) bar->setValue(s.pos);
        }
        bar->setEnabled(s.enabled);
        m_values[i]->setText(QString::fromStdString(s.text));
        m_values[i]->setEnabled(s.enabled);
    }
    {
        // Blocks every list, box and the button group while they are written, so the repaint does
        // not reach the model.
        const QSignalBlocker b1(m_shape), b2(m_freq), b3(m_windowType), b4(m_agc), b5(m_autoGate), b6(m_autoRange),
            b7(m_autoWork), b8(m_manualSpeed), b9(m_emitBeam);
        m_shape->setCurrentIndex(st.signalShape);
        // An out-of-range frequency index shows entry 0. For example, a CenterFreq of 99 selects
        // the first entry.
        m_freq->setCurrentIndex(st.frequency >= 0 && st.frequency < m_freq->count() ? st.frequency : 0);
        m_windowType->setCurrentIndex(st.windowType);
        m_agc->setChecked(st.agc);
        m_autoGate->setChecked(st.autoGate);
        m_autoRange->setChecked(st.autoRange);
        m_autoWork->setChecked(st.autoWorkPara);
        m_manualSpeed->setChecked(st.manualSoundSpeed);
        // button() returns null for ids other than 0 to 2, so an unknown emitBeam leaves the
        // radios as they are.
        if (QAbstractButton* r = m_emitBeam->button(st.emitBeam)) r->setChecked(true);
    }
    // The three edits follow ShowEdit's focus rule unless forceEdits is set.
    ShowEdit(m_deepEdit, st.deepGateText, m_editTexts[0], forceEdits);
    ShowEdit(m_shallowEdit, st.shallowGateText, m_editTexts[1], forceEdits);
    ShowEdit(m_angleEdit, st.gateAngleText, m_editTexts[2], forceEdits);

    m_shape->setEnabled(st.Of(Control::SignalShape).enabled);
    m_freq->setEnabled(st.Of(Control::Frequency).enabled);
    m_deepButton->setEnabled(st.Of(Control::DeepGateButton).enabled);
    m_shallowButton->setEnabled(st.Of(Control::ShallowGateButton).enabled);
    m_deepEdit->setEnabled(st.Of(Control::DeepGateEdit).enabled);
    m_shallowEdit->setEnabled(st.Of(Control::ShallowGateEdit).enabled);
    m_angleEdit->setEnabled(st.Of(Control::GateAngleEdit).enabled);
    const bool labels = st.Of(Control::GateLabels).enabled;
    for (QLabel* l : m_gateUnits) l->setEnabled(labels);
    m_captions[Index(Slider::GateAngle)]->setEnabled(labels);
    m_autoGate->setEnabled(st.Of(Control::AutoGateCheck).enabled);
    // The percentage bar and its value are shown or hidden together with the auto-gate check box.
    m_autoGate->setVisible(st.Of(Control::AutoGateCheck).shown);
    m_bars[Index(Slider::AutoGatePercent)]->setVisible(st.Of(Control::AutoGateCheck).shown);
    m_values[Index(Slider::AutoGatePercent)]->setVisible(st.Of(Control::AutoGateCheck).shown);
    m_autoRange->setVisible(st.Of(Control::AutoRangeCheck).shown);
    m_autoWork->setVisible(st.Of(Control::AutoWorkParaCheck).shown);
    m_manualSpeed->setEnabled(st.Of(Control::ManualSoundSpeedCheck).enabled);
    for (QWidget* r : m_emitRadios) r->setVisible(st.Of(Control::EmitBeamRadios).shown);
    m_windowType->setVisible(st.Of(Control::WindowType).shown);
    m_windowTypeLabel->setVisible(st.Of(Control::WindowType).shown);
}

// Reached through setupPanelForImaging, which is set in the constructor.
void CUserWorkParaView::SetupForImaging() {
    m_model.SetupForImaging();
    ShowState();
}

void CUserWorkParaView::SetupForBathymetry() {
    m_model.SetupForBathymetry();
    ShowState();
}

// Each known message changes the model and is then repainted. lParam is not used.
void CUserWorkParaView::HandleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
    switch (msg) {
        case WM_PARAMS_RELOADED: m_model.ReloadFromParams(); break;
        case WM_MODEL_LIMITS_CHANGED: m_model.ApplyModelLimits(); break;
        // wParam picks the gate that the core changed in the block: 1 is shallow, 2 is deep (see
        // TakeGateFromBlock).
        case WM_DEPTHSCALE_UPDATE: panel::RunPanelActions(m_model.TakeGateFromBlock(static_cast<int32_t>(wParam))); break;
        // Applies the advice the model last stored once more, with its rejected fields already
        // unflagged.
        case WM_AUTOPARA_UPDATE: panel::RunPanelActions(m_model.ApplyAutoAdvice(m_model.CurrentAdvice())); break;
        case WM_RESEND_SURVEY_PARAMS:
            panel::RunPanelActions(m_model.RefreshForResend());
            // 0 sends the survey parameters again; 1 and 2 start and stop work.
            if (wParam == 0) SendSurveyResendBatch();
            else if (wParam == 1) StartWork();
            else if (wParam == 2) StopWork();
            break;
        // Unknown messages return before ShowState, so they cause no repaint.
        default: return;
    }
    ShowState();
}

// All four timers stop. OnDiskCheckTimer reads the stopped heartbeat as the sign that the program
// is closing.
void CUserWorkParaView::StopTimers() {
    for (QTimer* t : {m_heartbeat, m_diskCheck, m_tvg, m_advice}) t->stop();
}

void CUserWorkParaView::OnHeartbeatTimer() {
    // The heartbeat is sent only while data comes from the device.
    if (g_devState.GetDataSource() == DS_DEVICE) SendLinkHeartbeat();
}

void CUserWorkParaView::OnDiskCheckTimer() {
    // Stopped first and restarted at the end, so the next 30 s count from the end of this check
    // and its message box.
    m_diskCheck->stop();
    // Warns only in normal mode, and only when the free space reads 0 GB.
    if (g_app.m_bNormalMode.load() && GetFreeDiskGB() == 0) {
        PanelMessageBox().SetText(Lang("当前工程所在磁盘剩余空间不足1G，请修改工程目录！",
                                       "The disk of the current project has less than 1G free space. Please "
                                       "modify the project directory!"));
        PanelMessageBox().Show(window());
    }
    // Again in 30 s, unless the close stopped the timers meanwhile.
    if (m_heartbeat->isActive()) m_diskCheck->start(kDiskCheckMs);
}

// Sends the TVG update once per second.
void CUserWorkParaView::OnTvgTimer() { SendTvgUpdate(); }

// Ten times a second, merges the queued advice, applies it and repaints.
void CUserWorkParaView::OnAdviceTimer() { Run(m_model.DrainAdviceQueue()); }

}  // namespace ui
