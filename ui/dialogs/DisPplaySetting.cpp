/*
 * Edits a DisplayPara record through a model: the constructor builds the controls, loads the
 * record into the model and writes the model into the controls. ReadControls copies combo indices
 * and check states into the model values, and WriteControls copies them back together with the
 * four colour swatches. The colour buttons, the defaults button and the show-all switch change the
 * model and refresh the controls, and accept stores the model into the record. Colours are held in
 * the model as Windows RGB values and turned into QColor only for display and choosing.
 */
#include "ui/dialogs/DisPplaySetting.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/controls/ColorButton.h"
#include "ui/controls/ZorvikComboBox.h"
#include "ui/dialogs/ColorRef.h"

namespace ui {

namespace {

// The translation context is the dialog's class name, the same string as its object name.
QString Tr(const char* text) { return QCoreApplication::translate("CDisPplaySetting", text); }

// An invalid colour from the dialog means no choice was made, given as nullopt; m_chooser starts
// as this function.
std::optional<QColor> PickColour(const QColor& start, QWidget* owner) {
    const QColor chosen = QColorDialog::getColor(start, owner);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

void ShowColour(CColorButton* button, uint32_t ref) { button->SetSwatchColour(ColorFromColorRef(ref)); }

}  // namespace

CDisPplaySetting::CDisPplaySetting(DisplayPara& record, QWidget* parent)
    : QDialog(parent), m_record(record), m_chooser(PickColour) {
    setObjectName(QStringLiteral("CDisPplaySetting"));
    setWindowTitle(Tr("显示设置"));
    // Each control's object name is the name of the model field it edits, e.g. disAll.
    auto check = [this](const char* name, const char* text) {
        auto* box = new QCheckBox(Tr(text), this);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    auto combo = [this](const char* name, bool wheelFree) {
        // Combo boxes made with wheelFree ignore the mouse wheel; the result type box is a plain
        // QComboBox and still reacts to it.
        QComboBox* box = wheelFree ? new CZorvikComboBox(this) : new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    // Entry i names the button for slot i, so this order has to follow ColourSlot.
    const char* colourNames[kColourSlots] = {"paraWordColor", "resultColor", "gateColor", "autoGateColor"};
    for (int i = 0; i < kColourSlots; ++i) {
        m_colours[i] = new CColorButton(this);
        m_colours[i]->setObjectName(QString::fromLatin1(colourNames[i]));
        m_colours[i]->setFixedSize(48, 20);
        // The slot index is captured by value, so each button opens the chooser for its own slot.
        connect(m_colours[i], &CColorButton::clicked, this, [this, i] { ChooseColour(static_cast<ColourSlot>(i)); });
    }
    m_disAll = check("disAll", "全部显示开关");
    m_disAm = check("disAm", "开关");
    m_displayForm = combo("displayForm", true);
    m_displayForm->addItems({Tr("信噪比"), Tr("强度"), Tr("幅度")});
    m_colourMap = combo("colourMap", true);
    // The colour map's index in this list is the value kept in the model.
    for (const char* name : kColourMapNames) m_colourMap->addItem(QString::fromLatin1(name));
    m_disResult = check("disResult", "开关");
    m_resultType = combo("resultDisplayType", false);
    m_resultType->addItems({Tr("传统"), Tr("质量分级")});
    m_disLogo = check("disLogo", "Logo显示开关");
    m_disProbeView = check("disProbeView", "探头示意图显示开关");
    m_disWorkInfo = check("disWorkInfo", "声纳参数显示开关");
    m_timeZone = combo("timeZone", true);
    // The time zone is likewise kept as its index in TimeZoneNames.
    for (const char* name : TimeZoneNames()) m_timeZone->addItem(QString::fromLatin1(name));
    m_disGrid = check("disGrid", "坐标线显示开关");
    m_disRuler = check("disRuler", "（随坐标线开关）标尺显示开关");
    m_disDepth = check("disDepth", "探头下深度显示开关");
    m_disPara = check("disPara", "（不用）图像参数显示开关");
    m_disGate = check("disGate", "开关");
    // The ruler follows the grid switch, the image parameters and the
    // automatic gate are not offered.
    m_disRuler->hide();
    m_disPara->hide();

    auto group = [this](const char* title, QLayout* layout) {
        auto* box = new QGroupBox(Tr(title), this);
        box->setLayout(layout);
        return box;
    };
    auto label = [this](const char* text) { return new QLabel(Tr(text), this); };

    auto* water = new QHBoxLayout;
    water->addWidget(m_disAm);
    water->addWidget(label("形式"));
    water->addWidget(m_displayForm);
    water->addWidget(label("颜色"));
    water->addWidget(m_colourMap);
    auto* depth = new QHBoxLayout;
    depth->addWidget(m_disResult);
    depth->addWidget(label("形式"));
    depth->addWidget(m_resultType);
    depth->addWidget(label("颜色"));
    depth->addWidget(m_colours[kResult]);
    depth->addStretch(1);
    auto* marks = new QHBoxLayout;
    marks->addWidget(m_disLogo);
    marks->addWidget(m_disProbeView);
    marks->addStretch(1);
    auto* params = new QGridLayout;
    params->addWidget(m_disWorkInfo, 0, 0);
    params->addWidget(label("显示时间时区"), 0, 1);
    params->addWidget(m_timeZone, 0, 2);
    params->addWidget(m_disGrid, 1, 0);
    params->addWidget(m_disRuler, 1, 1);
    params->addWidget(m_disDepth, 2, 0);
    params->addWidget(m_disPara, 2, 1);
    params->addWidget(label("颜色"), 3, 0);
    params->addWidget(m_colours[kParaWord], 3, 1);
    auto* gate = new QHBoxLayout;
    gate->addWidget(m_disGate);
    gate->addWidget(label("检波门限颜色"));
    gate->addWidget(m_colours[kGate]);
    // The auto gate colour label and button are built and hidden; WriteControls still sets the
    // button's colour.
    QLabel* autoGateLabel = label("（不用）自动门限颜色");
    gate->addWidget(autoGateLabel);
    gate->addWidget(m_colours[kAutoGate]);
    autoGateLabel->hide();
    m_colours[kAutoGate]->hide();
    gate->addStretch(1);

    auto* restore = new QPushButton(Tr("恢复默认"), this);
    restore->setObjectName(QStringLiteral("restoreDefaults"));
    auto* ok = new QPushButton(Tr("确定"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(Tr("取消"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(restore);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_disAll);
    layout->addWidget(group("水体显示设置", water));
    layout->addWidget(group("深度点显示设置", depth));
    layout->addWidget(group("标识显示设置", marks));
    layout->addWidget(group("参数显示设置", params));
    layout->addWidget(group("门限显示设置", gate));
    layout->addLayout(buttons);

    connect(restore, &QPushButton::clicked, this, &CDisPplaySetting::RestoreDefaults);
    connect(ok, &QPushButton::clicked, this, &CDisPplaySetting::accept);
    connect(cancel, &QPushButton::clicked, this, &CDisPplaySetting::reject);
    // These handlers hang on clicked, which setChecked does not emit, so WriteControls never
    // triggers them.
    connect(m_disAll, &QCheckBox::clicked, this, &CDisPplaySetting::OnShowAll);
    // The switch only copies the controls into the model; nothing is written back.
    connect(m_disAm, &QCheckBox::clicked, this, &CDisPplaySetting::ReadControls);

    // Load runs after every control exists, since WriteControls touches all of them.
    m_model.Load(m_record);
    WriteControls();
}

// Returns a reference into the model's values, so callers can both read and set a colour; any slot
// other than the first three maps to autoGateColor.
uint32_t& CDisPplaySetting::Colour(ColourSlot slot) {
    DisplaySettingValues& v = m_model.Values();
    switch (slot) {
    case kParaWord: return v.paraWordColor;
    case kResult: return v.resultColor;
    case kGate: return v.gateColor;
    default: return v.autoGateColor;
    }
}

// Hidden check boxes are read too, so they pass on whatever state WriteControls last gave them.
void CDisPplaySetting::ReadControls() {
    DisplaySettingValues& v = m_model.Values();
    v.colourMap = m_colourMap->currentIndex();
    v.resultDisplayType = m_resultType->currentIndex();
    v.displayForm = m_displayForm->currentIndex();
    v.timeZone = m_timeZone->currentIndex();
    const std::pair<int*, QCheckBox*> switches[] = {
        {&v.disAm, m_disAm},     {&v.disGrid, m_disGrid},           {&v.disLogo, m_disLogo},
        {&v.disPara, m_disPara}, {&v.disRuler, m_disRuler},         {&v.disDepth, m_disDepth},
        {&v.disGate, m_disGate}, {&v.disProbeView, m_disProbeView}, {&v.disResult, m_disResult},
        {&v.disWorkInfo, m_disWorkInfo}, {&v.disAll, m_disAll}};
    // Each switch is stored as 1 or 0.
    for (const auto& [value, box] : switches) *value = box->isChecked() ? 1 : 0;
}

void CDisPplaySetting::WriteControls() {
    const DisplaySettingValues& v = m_model.Values();
    m_colourMap->setCurrentIndex(v.colourMap);
    m_resultType->setCurrentIndex(v.resultDisplayType);
    m_displayForm->setCurrentIndex(v.displayForm);
    m_timeZone->setCurrentIndex(v.timeZone);
    const std::pair<int, QCheckBox*> switches[] = {
        {v.disAm, m_disAm},     {v.disGrid, m_disGrid},           {v.disLogo, m_disLogo},
        {v.disPara, m_disPara}, {v.disRuler, m_disRuler},         {v.disDepth, m_disDepth},
        {v.disGate, m_disGate}, {v.disProbeView, m_disProbeView}, {v.disResult, m_disResult},
        {v.disWorkInfo, m_disWorkInfo}, {v.disAll, m_disAll}};
    // Any nonzero stored value shows as checked.
    for (const auto& [value, box] : switches) box->setChecked(value != 0);
    for (int i = 0; i < kColourSlots; ++i) ShowColour(m_colours[i], Colour(static_cast<ColourSlot>(i)));
}

// The stored value is turned into the chooser's start colour; a cancelled choice leaves it alone,
// and a chosen QColor(10, 200, 30) is stored as 0x001EC80A, its alpha dropped.
void CDisPplaySetting::ChooseColour(ColourSlot slot) {
    const std::optional<QColor> chosen = m_chooser(ColorFromColorRef(Colour(slot)), this);
    if (!chosen) return;
    Colour(slot) = ColorRefFromColor(*chosen);
    ShowColour(m_colours[slot], Colour(slot));
}

// Only the model returns to its defaults here; the record changes only when accept stores the
// model.
void CDisPplaySetting::RestoreDefaults() {
    m_model.RestoreDefaults();
    WriteControls();
}

// The controls are read first so edits not yet in the model survive the WriteControls that follows
// SetShowAll.
void CDisPplaySetting::OnShowAll() {
    ReadControls();
    m_model.SetShowAll(m_model.Values().disAll != 0);
    WriteControls();
}

void CDisPplaySetting::accept() {
    // Combo boxes and most switches have no handler, so their edits reach the model only here,
    // before the model is stored into the record.
    ReadControls();
    m_model.Store(m_record);
    QDialog::accept();
}

}  // namespace ui
