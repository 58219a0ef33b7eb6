// The storage options dialog: the recording switches and the data folder.
// The caller sets the switches before the dialog runs and takes them back
// after OK; the dialog's own OK applies and stores a newly chosen folder.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QDialog>

#include "ui/dialogs/SaveOptionModel.h"

class QCheckBox;
class QLineEdit;

namespace ui {

class CSaveOption : public QDialog {
    Q_OBJECT
public:
    // Asks for a folder; nullopt when the user cancels.
    using FolderChooser = std::function<std::optional<std::string>(QWidget* owner)>;

    explicit CSaveOption(QWidget* parent = nullptr);

    // Replaces the platform's folder browser.
    void SetFolderChooser(FolderChooser chooser) { m_chooser = std::move(chooser); }

    CSaveOptionModel& Model() { return m_model; }
    const CSaveOptionModel& Model() const { return m_model; }

    // "浏览".
    void Browse();

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ReadControls();
    void WriteControls();

    CSaveOptionModel m_model;
    FolderChooser m_chooser;
    bool m_initialised = false;
    QCheckBox* m_amSave;
    QCheckBox* m_image;
    QCheckBox* m_raw;
    QCheckBox* m_aux;
    QLineEdit* m_folder;
};

}  // namespace ui
