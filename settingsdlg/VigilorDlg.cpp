/*
 * Builds the alarm-settings dialog and moves its values between the AlertDialogValues copy and the
 * widgets. The constructor lays out six radio groups and the shallow-water row, then fills them
 * through ShowValues. Each button's id in its QButtonGroup is its position, which is the level,
 * and LevelOf maps a group to the field it edits. ReadValues pulls the controls back into
 * m_values, and accept runs it before closing, so values() holds the user's choices after an OK.
 * Clicks on the depth switch enable or disable the depth edit.
 */
#include "settingsdlg/VigilorDlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace settingsdlg {

// Every text goes through the Vigilor context, so an installed translator for that context
// replaces the source texts; without one the source texts show.
QString VigilorText(const char* source) { return QCoreApplication::translate(kVigilorContext, source); }

namespace {

// QT_TRANSLATE_NOOP only marks these texts for extraction under the Vigilor context; they are
// translated at use through VigilorText, so the translator active while the dialog is built
// decides the language.
constexpr const char* kCaption = QT_TRANSLATE_NOOP("Vigilor", "报警设置");
constexpr const char* kNoAlarm = QT_TRANSLATE_NOOP("Vigilor", "不报警");
constexpr const char* kAbnormalData = QT_TRANSLATE_NOOP("Vigilor", "采集数据异常报警");
constexpr const char* kNotPositioned = QT_TRANSLATE_NOOP("Vigilor", "未定位报警");
constexpr const char* kNoDifferential = QT_TRANSLATE_NOOP("Vigilor", "未到差分解报警");
constexpr const char* kNoFixed = QT_TRANSLATE_NOOP("Vigilor", "未到固定解报警");
constexpr const char* kAbnormalStatus = QT_TRANSLATE_NOOP("Vigilor", "状态异常报警");
constexpr const char* kGpsGroup = QT_TRANSLATE_NOOP("Vigilor", "GPS报警");
constexpr const char* kUtcGroup = QT_TRANSLATE_NOOP("Vigilor", "UTC时间报警");
constexpr const char* kPpsGroup = QT_TRANSLATE_NOOP("Vigilor", "1PPS报警");
constexpr const char* kAttGroup = QT_TRANSLATE_NOOP("Vigilor", "姿态报警");
constexpr const char* kGyroGroup = QT_TRANSLATE_NOOP("Vigilor", "罗经报警");
constexpr const char* kSvsGroup = QT_TRANSLATE_NOOP("Vigilor", "表面声速仪报警");
constexpr const char* kDepthGroup = QT_TRANSLATE_NOOP("Vigilor", "浅水报警");
constexpr const char* kDepthSwitch = QT_TRANSLATE_NOOP("Vigilor", "开关");
constexpr const char* kOk = QT_TRANSLATE_NOOP("Vigilor", "确定");
constexpr const char* kCancel = QT_TRANSLATE_NOOP("Vigilor", "取消");

// Selects the button at the level's position; a level without a button
// clears the group.
void SelectLevel(QButtonGroup* group, int level) {
    // Levels are the button ids given by AddGroup, counting from 0; button() returns null for an
    // id not in the group, e.g. 5 in the five-button GPS group, or -1.
    if (QAbstractButton* button = group->button(level)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
    // every button is cleared and then restored; the group then reports checkedId -1.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
}

}  // namespace

CVigilorDlg::CVigilorDlg(const AlertDialogValues& values, QWidget* parent) : QDialog(parent), m_values(values) {
    setWindowTitle(VigilorText(kCaption));
    setObjectName(QStringLiteral("CVigilorDlg"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The number of texts sets the valid levels: 0-4 for GPS, 0-2 for attitude, 0-1 for the other
    // four groups.
    AddGroup(grid, 0, 0, kGnss, kGpsGroup, {kNoAlarm, kAbnormalData, kNotPositioned, kNoDifferential, kNoFixed});
    AddGroup(grid, 0, 1, kUtc, kUtcGroup, {kNoAlarm, kAbnormalData});
    AddGroup(grid, 0, 2, kPps, kPpsGroup, {kNoAlarm, kAbnormalData});
    AddGroup(grid, 1, 0, kAtt, kAttGroup, {kNoAlarm, kAbnormalData, kAbnormalStatus});
    AddGroup(grid, 1, 1, kGyro, kGyroGroup, {kNoAlarm, kAbnormalData});
    AddGroup(grid, 1, 2, kSvs, kSvsGroup, {kNoAlarm, kAbnormalData});

    auto* depthBox = new QGroupBox(VigilorText(kDepthGroup), this);
    auto* depthRow = new QHBoxLayout(depthBox);
    m_depthSwitch = new QCheckBox(VigilorText(kDepthSwitch), depthBox);
    m_depthSwitch->setObjectName(QStringLiteral("depthSwitch"));
    m_depth = new QLineEdit(depthBox);
    m_depth->setObjectName(QStringLiteral("depth"));
    depthRow->addWidget(m_depthSwitch);
    depthRow->addWidget(m_depth, 1);
    depthRow->addWidget(new QLabel(QStringLiteral("m"), depthBox));
    // The depth box spans all three columns of the third grid row.
    grid->addWidget(depthBox, 2, 0, 1, 3);
    layout->addLayout(grid);

    auto* buttons = new QDialogButtonBox(this);
    // The object names ok and cancel are how the tests find these buttons.
    buttons->addButton(VigilorText(kOk), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("ok"));
    buttons->addButton(VigilorText(kCancel), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CVigilorDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CVigilorDlg::reject);
    layout->addWidget(buttons);

    // Called only once every group and both depth widgets exist, since it dereferences all of
    // them.
    ShowValues();
    const bool svsPresent = m_values.svsPresent != 0;
    // Without the sensor the sound-velocity buttons are disabled but still show their level, and
    // ReadValues reads it back as usual.
    for (QAbstractButton* b : m_groups[kSvs]->buttons()) b->setEnabled(svsPresent);
    m_depth->setEnabled(m_values.depthOn != 0);
    // clicked fires on a user toggle but not on setChecked, so ShowValues setting the switch does
    // not re-enter this handler.
    connect(m_depthSwitch, &QCheckBox::clicked, this, [this] { OnSwitchClicked(); });
}

CVigilorDlg::~CVigilorDlg() = default;

QButtonGroup* CVigilorDlg::AddGroup(QGridLayout* grid, int row, int column, Group group, const char* title,
                                    std::initializer_list<const char*> buttons) {
    // Indexed by Group; these object names let the tests find each group box.
    static const char* const kNames[kGroupCount] = {"gnss", "utc", "pps", "att", "gyro", "svs"};
    auto* box = new QGroupBox(VigilorText(title), this);
    box->setObjectName(QString::fromLatin1(kNames[group]));
    auto* column_ = new QVBoxLayout(box);
    // Parented to the box, so the group is deleted with the box and can be found as its child.
    auto* buttonGroup = new QButtonGroup(box);
    int level = 0;
    for (const char* text : buttons) {
        auto* radio = new QRadioButton(VigilorText(text), box);
        // Ids count from 0 in the order of the texts, so a button's id is its level.
        buttonGroup->addButton(radio, level++);
        column_->addWidget(radio);
    }
    column_->addStretch(1);
    grid->addWidget(box, row, column);
    m_groups[group] = buttonGroup;
    return buttonGroup;
}

// Returns a reference so ShowValues and ReadValues share one group-to-field mapping; kSvs and
// kGroupCount both land on svs.
int& CVigilorDlg::LevelOf(Group group) {
    switch (group) {
        case kGnss: return m_values.gnss;
        case kUtc: return m_values.utc;
        case kPps: return m_values.pps;
        case kAtt: return m_values.att;
        case kGyro: return m_values.gyro;
        case kSvs: break;
        case kGroupCount: break;
    }
    return m_values.svs;
}

void CVigilorDlg::ShowValues() {
    for (int g = 0; g < kGroupCount; ++g) SelectLevel(m_groups[g], LevelOf(static_cast<Group>(g)));
    m_depthSwitch->setChecked(m_values.depthOn != 0);
    m_depth->setText(QString::fromStdString(m_values.depthText));
}

void CVigilorDlg::ReadValues() {
    // checkedId is -1 for a group with no selection, so a level that had no button on entry comes
    // back as -1.
    for (int g = 0; g < kGroupCount; ++g) LevelOf(static_cast<Group>(g)) = m_groups[g]->checkedId();
    m_values.depthOn = m_depthSwitch->isChecked() ? 1 : 0;
    // The text is read even while the edit is disabled, so the limit still goes through the
    // conversion.
    m_values.depthText = m_depth->text().toStdString();
}

// Reads every control first so depthOn holds the new switch state, enables the edit from it, then
// redisplays the values just read so widgets and m_values agree.
void CVigilorDlg::OnSwitchClicked() {
    ReadValues();
    m_depth->setEnabled(m_values.depthOn != 0);
    ShowValues();
}

void CVigilorDlg::accept() {
    // The depth text is not checked here; whatever was typed is converted later by the record
    // conversion.
    ReadValues();
    QDialog::accept();
}

}  // namespace settingsdlg
