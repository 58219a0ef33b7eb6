// The alarm-settings dialog: one group of radio buttons per sensor (the
// selected button's position is the level) and the shallow-water alarm with
// its switch and depth.
//
// The dialog edits its own copy of the values; values() is read after an OK.
#pragma once

#include <QDialog>

#include "settingsdlg/AlertValues.h"

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLineEdit;

namespace settingsdlg {

// The translation context of every text of the alarm-settings library.
inline constexpr const char* kVigilorContext = "Vigilor";
QString VigilorText(const char* source);

class CVigilorDlg : public QDialog {
public:
    explicit CVigilorDlg(const AlertDialogValues& values, QWidget* parent = nullptr);
    ~CVigilorDlg() override;

    const AlertDialogValues& values() const { return m_values; }
    // OK: every text is accepted; the controls are read and the dialog closes.
    void accept() override;

private:
    enum Group { kGnss, kUtc, kPps, kAtt, kGyro, kSvs, kGroupCount };
    int& LevelOf(Group group);
    QButtonGroup* AddGroup(QGridLayout* grid, int row, int column, Group group, const char* title,
                           std::initializer_list<const char*> buttons);
    void ShowValues();
    void ReadValues();
    void OnSwitchClicked();

    AlertDialogValues m_values;
    QButtonGroup* m_groups[kGroupCount] = {};
    QCheckBox* m_depthSwitch = nullptr;
    QLineEdit* m_depth = nullptr;
};

}  // namespace settingsdlg
