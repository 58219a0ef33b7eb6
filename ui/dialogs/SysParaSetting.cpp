/*
 * Presents a CSysParaModel as the system page: radio groups, check boxes, combo boxes and number
 * edits, all filled from the model. A user click runs through Handle, which copies every control
 * into the model, applies the matching model handler and then writes all values and enabled states
 * back. The model's Init waits for the first showing, so the sheet can Load the record into the
 * model before then. ReadControls is the sheet's check when the page is left or OK is pressed: it
 * refuses a number edit it cannot parse before anything is copied. Hidden controls are still read
 * and written like the visible ones.
 */
#include "ui/dialogs/SysParaSetting.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/app/AppLanguage.h"
#include "ui/controls/ZorvikComboBox.h"
#include "ui/dialogs/EditNumbers.h"
#include "ui/dialogs/FieldMessage.h"

namespace ui {

namespace {

// Translation context "CSysParaSetting".
QString Tr(const char* text) { return QCoreApplication::translate("CSysParaSetting", text); }

// Buttons get the ids 0, 1, 2, … in list order, which are the model's mode numbers. checkedId and
// CheckIn therefore convert directly, for example workImaging has id 1, which is imaging. Buttons
// and group belong to the owner.
QButtonGroup* RadioGroup(QWidget* owner, QBoxLayout* layout, std::initializer_list<std::pair<const char*, const char*>> buttons) {
    auto* group = new QButtonGroup(owner);
    int id = 0;
    for (const auto& [name, text] : buttons) {
        auto* radio = new QRadioButton(Tr(text), owner);
        radio->setObjectName(QString::fromLatin1(name));
        group->addButton(radio, id++);
        layout->addWidget(radio);
    }
    return group;
}

// The group box takes the layout over.
QGroupBox* Group(QWidget* owner, const char* title, QLayout* layout) {
    auto* box = new QGroupBox(Tr(title), owner);
    box->setLayout(layout);
    return box;
}

// An id with no button, such as -1, leaves the group as it is.
void CheckIn(QButtonGroup* group, int id) {
    if (QAbstractButton* b = group->button(id)) b->setChecked(true);
}

}  // namespace

// Nothing is filled here; the controls stay blank until EnsureInitialised.
CSysParaSetting::CSysParaSetting(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CSysParaSetting"));
    setWindowTitle(Tr("系统参数设置"));

    auto* workRow = new QHBoxLayout;
    m_workMode = RadioGroup(this, workRow, {{"workBathymetry", "多波束测深模式"}, {"workImaging", "图像声纳模式"}});
    auto* powerRow = new QHBoxLayout;
    m_powerMode = RadioGroup(this, powerRow, {{"powerHigh", "高性能工作模式"}, {"powerLow", "低功耗工作模式"}});

    auto* installBox = new QVBoxLayout;
    auto* installRow = new QHBoxLayout;
    m_installMode = RadioGroup(this, installRow, {{"installHorizontal", "水平安装模式"}, {"installTilted", "倾斜安装模式"}});
    installBox->addLayout(installRow);
    auto* tiltRow = new QHBoxLayout;
    m_tiltLabel = new QLabel(Tr("倾斜角度"), this);
    m_tiltAngle = new QLineEdit(this);
    m_tiltAngle->setObjectName(QStringLiteral("tiltAngle"));
    m_tiltUnit = new QLabel(Tr("度"), this);
    tiltRow->addWidget(m_tiltLabel);
    tiltRow->addWidget(m_tiltAngle);
    tiltRow->addWidget(m_tiltUnit);
    installBox->addLayout(tiltRow);
    auto* beamRow = new QHBoxLayout;
    // Left empty here; WriteControls fills it from the model's beam-mode names.
    m_beamMode = new CZorvikComboBox(this);
    m_beamMode->setObjectName(QStringLiteral("beamMode"));
    beamRow->addWidget(new QLabel(Tr("波束模式："), this));
    beamRow->addWidget(m_beamMode, 1);
    installBox->addLayout(beamRow);

    auto* emitRow = new QHBoxLayout;
    auto* emitLabel = new QLabel(Tr("发射波束角模式："), this);
    emitRow->addWidget(emitLabel);
    // Ids 0 wide, 1 narrow and 2 alternating, matching SysParaValues::emitBeamAngle.
    m_emitBeamAngle = RadioGroup(this, emitRow, {{"emitWide", "大开角"}, {"emitNarrow", "小开角"}, {"emitAlternating", "大、小交替"}});
    // The emit beam angle row is not offered.
    emitLabel->hide();
    for (QAbstractButton* b : m_emitBeamAngle->buttons()) b->hide();
    installBox->addLayout(emitRow);

    auto* stabBox = new QGridLayout;
    m_rollStab = new QCheckBox(Tr("实时横摇稳定"), this);
    m_rollStab->setObjectName(QStringLiteral("rollStab"));
    m_rollLabel = new QLabel(Tr("横摇安装偏差"), this);
    m_rollOffset = new QLineEdit(this);
    m_rollOffset->setObjectName(QStringLiteral("rollOffset"));
    m_rollUnit = new QLabel(Tr("度"), this);
    m_pitchStab = new QCheckBox(Tr("实时纵摇稳定"), this);
    m_pitchStab->setObjectName(QStringLiteral("pitchStab"));
    m_pitchLabel = new QLabel(Tr("纵摇安装偏差"), this);
    m_pitchOffset = new QLineEdit(this);
    m_pitchOffset->setObjectName(QStringLiteral("pitchOffset"));
    m_pitchUnit = new QLabel(Tr("度"), this);
    stabBox->addWidget(m_rollStab, 0, 0);
    stabBox->addWidget(m_rollLabel, 0, 1);
    stabBox->addWidget(m_rollOffset, 0, 2);
    stabBox->addWidget(m_rollUnit, 0, 3);
    stabBox->addWidget(m_pitchStab, 1, 0);
    stabBox->addWidget(m_pitchLabel, 1, 1);
    stabBox->addWidget(m_pitchOffset, 1, 2);
    stabBox->addWidget(m_pitchUnit, 1, 3);
    // Pitch stabilisation is not offered.
    for (QWidget* w : {static_cast<QWidget*>(m_pitchStab), static_cast<QWidget*>(m_pitchLabel),
                       static_cast<QWidget*>(m_pitchOffset), static_cast<QWidget*>(m_pitchUnit)})
        w->hide();

    auto* syncBox = new QVBoxLayout;
    auto* syncRow = new QHBoxLayout;
    m_syncMode = RadioGroup(this, syncRow, {{"syncInternal", "内同步模式"}, {"syncExternal", "外同步模式"}});
    syncBox->addLayout(syncRow);
    auto* polarityRow = new QHBoxLayout;
    m_polarity = new CZorvikComboBox(this);
    m_polarity->setObjectName(QStringLiteral("syncPolarity"));
    // The polarity list is fixed, so its index is the OUTSYSNEDGE value.
    m_polarity->addItems({Tr("正脉冲"), Tr("负脉冲")});
    polarityRow->addWidget(new QLabel(Tr("同步输入极性："), this));
    polarityRow->addWidget(m_polarity, 1);
    syncBox->addLayout(polarityRow);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Group(this, "工作模式", workRow));
    layout->addWidget(Group(this, "功耗模式", powerRow));
    layout->addWidget(Group(this, "安装模式", installBox));
    layout->addWidget(Group(this, "姿态稳定设置", stabBox));
    layout->addWidget(Group(this, "同步设置", syncBox));
    layout->addStretch(1);

    // idClicked and clicked fire on user clicks but not on setChecked, so WriteControls never
    // re-triggers these handlers. The id is captured by reference, which is valid because Handle
    // runs at once.
    connect(m_workMode, &QButtonGroup::idClicked, this, [this](int id) { Handle([&] { m_model.SetWorkMode(id); }); });
    connect(m_installMode, &QButtonGroup::idClicked, this, [this](int id) { Handle([&] { m_model.SetInstallMode(id); }); });
    connect(m_syncMode, &QButtonGroup::idClicked, this, [this](int id) { Handle([&] { m_model.SetSyncMode(id); }); });
    connect(m_rollStab, &QCheckBox::clicked, this, [this](bool on) { Handle([&] { m_model.SetRollStab(on); }); });
    connect(m_pitchStab, &QCheckBox::clicked, this, [this](bool on) { Handle([&] { m_model.SetPitchStab(on); }); });
}

// Initialises before the base showEvent, so the page appears already filled.
void CSysParaSetting::showEvent(QShowEvent* event) {
    EnsureInitialised();
    QWidget::showEvent(event);
}

void CSysParaSetting::EnsureInitialised() {
    if (m_initialised) return;
    m_initialised = true;
    m_model.Init(g_bEnglish.load() != 0);
    WriteControls();
}

// ReadChoices comes first because WriteControls overwrites every control from the model. For
// example, a tilt angle of 30 typed before a click on the roll check box is saved into the model
// first and written back as 30, not as the old value.
template <typename F>
void CSysParaSetting::Handle(F&& change) {
    ReadChoices();
    change();
    WriteControls();
}

// With no button checked, checkedId gives -1, and an empty combo gives -1; these are stored as
// they are. An edit whose text does not parse keeps the model's old number, which the next
// WriteControls puts back into the edit.
void CSysParaSetting::ReadChoices() {
    SysParaValues& v = m_model.Values();
    v.workMode = m_workMode->checkedId();
    v.powerMode = m_powerMode->checkedId();
    v.installMode = m_installMode->checkedId();
    v.syncMode = m_syncMode->checkedId();
    v.emitBeamAngle = m_emitBeamAngle->checkedId();
    v.beamMode = m_beamMode->currentIndex();
    v.polarity = m_polarity->currentIndex();
    v.rollStab = m_rollStab->isChecked() ? 1 : 0;
    v.pitchStab = m_pitchStab->isChecked() ? 1 : 0;
    if (auto n = ParseWholeNumber(m_tiltAngle->text())) v.tiltAngle = *n;
    if (auto n = ParseDecimalNumber(m_rollOffset->text())) v.rollOffset = *n;
    if (auto n = ParseDecimalNumber(m_pitchOffset->text())) v.pitchOffset = *n;
}

// Before the first showing the page was never filled, so it reports success and leaves the model
// untouched. The edits are checked in the order tilt, roll, pitch. The first that fails goes to
// RefuseField, and its result is returned without ReadChoices.
bool CSysParaSetting::ReadControls() {
    if (!m_initialised) return true;
    if (!ParseWholeNumber(m_tiltAngle->text())) return RefuseField(m_tiltAngle, FieldKind::WholeNumber);
    if (!ParseDecimalNumber(m_rollOffset->text())) return RefuseField(m_rollOffset, FieldKind::DecimalNumber);
    if (!ParseDecimalNumber(m_pitchOffset->text())) return RefuseField(m_pitchOffset, FieldKind::DecimalNumber);
    ReadChoices();
    return true;
}

// Values are set first and enabled states last.
void CSysParaSetting::WriteControls() {
    const SysParaValues& v = m_model.Values();
    const SysParaEnables& e = m_model.Enables();
    CheckIn(m_workMode, v.workMode);
    CheckIn(m_powerMode, v.powerMode);
    CheckIn(m_installMode, v.installMode);
    CheckIn(m_syncMode, v.syncMode);
    CheckIn(m_emitBeamAngle, v.emitBeamAngle);
    m_tiltAngle->setText(QString::number(v.tiltAngle));
    m_rollOffset->setText(FormatDecimalNumber(v.rollOffset));
    m_pitchOffset->setText(FormatDecimalNumber(v.pitchOffset));
    m_rollStab->setChecked(v.rollStab == 1);
    m_pitchStab->setChecked(v.pitchStab == 1);

    QStringList names;
    for (const std::string& n : m_model.BeamModeNames()) names << QString::fromStdString(n);
    QStringList shown;
    for (int i = 0; i < m_beamMode->count(); ++i) shown << m_beamMode->itemText(i);
    // The combo is cleared and refilled only when the model's names differ from the ones shown,
    // for example after a change of install mode or language. The index is set after any refill
    // because clearing drops the selection.
    if (shown != names) {
        m_beamMode->clear();
        m_beamMode->addItems(names);
    }
    m_beamMode->setCurrentIndex(v.beamMode);
    m_polarity->setCurrentIndex(v.polarity);

    // Each row's label, edit and unit are enabled or disabled together from one flag in
    // SysParaEnables.
    for (QAbstractButton* b : m_installMode->buttons()) b->setEnabled(e.installRadios);
    for (QAbstractButton* b : m_emitBeamAngle->buttons()) b->setEnabled(e.emitRadios);
    for (QWidget* w : {static_cast<QWidget*>(m_tiltLabel), static_cast<QWidget*>(m_tiltAngle),
                       static_cast<QWidget*>(m_tiltUnit)})
        w->setEnabled(e.tiltRow);
    for (QWidget* w : {static_cast<QWidget*>(m_rollLabel), static_cast<QWidget*>(m_rollOffset),
                       static_cast<QWidget*>(m_rollUnit)})
        w->setEnabled(e.rollRow);
    for (QWidget* w : {static_cast<QWidget*>(m_pitchLabel), static_cast<QWidget*>(m_pitchOffset),
                       static_cast<QWidget*>(m_pitchUnit)})
        w->setEnabled(e.pitchRow);
    m_beamMode->setEnabled(e.beamList);
    m_rollStab->setEnabled(e.rollCheck);
    m_polarity->setEnabled(e.polarityList);
}

}  // namespace ui
