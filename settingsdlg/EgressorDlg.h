// The output-settings dialog: the output switch, the target list and one page
// per target program, placed over one another in the page area and shown one
// at a time (the empty page while the output is off).
//
// The dialog edits its own copy of the values; values() is read after an OK.
#pragma once

#include <QDialog>
#include <QWidget>

#include <vector>

#include "settingsdlg/OutputPages.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace settingsdlg {

// The translation context of every text of the output-settings library.
inline constexpr const char* kEgressorContext = "Egressor";
QString EgressorText(const char* source);

// A dotted IPv4 address field (host-order values).
class CIpAddressEdit;

// One target page (or the empty page, type 0).
class COutputPage : public QWidget {
public:
    COutputPage(int32_t type, bool consumeEnterEscape, QWidget* parent);
    int32_t Type() const { return m_type; }
    // Puts the page's values into its controls.
    virtual void Show(const OutputDialogValues& values) = 0;
    // Reads the controls into the values. A port whose text fails its checks
    // keeps its previous value; the first such edit and its check are returned
    // (nullptr when every field passed).
    struct Failure {
        QLineEdit* edit = nullptr;
        PortTextCheck check = PortTextCheck::Ok;
    };
    virtual Failure Read(OutputDialogValues& values) const = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    const int32_t m_type;
    const bool m_consumeEnterEscape;
};

class CEgressor : public QDialog {
public:
    explicit CEgressor(const OutputDialogValues& values, QWidget* parent = nullptr);
    ~CEgressor() override;

    const OutputDialogValues& values() const { return m_values; }
    // The page of a target type (0: the empty page); nullptr for none.
    COutputPage* PageOf(int32_t type) const;

    // OK: reads the pages the user can edit; a failing port keeps the dialog
    // open with the standard message and the focus on that field.
    void accept() override;

private:
    void CreatePages(QWidget* area);
    void FillTargetList();
    void ApplySwitch();
    void ShowPageForSelection(bool resetFromUser);
    void OnSwitchClicked();
    void OnTargetChosen();
    void ShowAllPages();
    void ReportPortFailure(const COutputPage::Failure& failure);

    OutputDialogValues m_values;
    QCheckBox* m_switch = nullptr;
    QComboBox* m_target = nullptr;
    std::vector<COutputPage*> m_pages;  // creation order, the empty page among them
};

}  // namespace settingsdlg
