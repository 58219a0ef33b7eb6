// The port page of the device settings sheet: 1PPS and the six sensor ports,
// with the two presets and the custom set kept in configuration-set files. It
// shows a CPortSettingModel and forwards the user's input to it.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>

#include <QWidget>

#include "ui/dialogs/PortSettingModel.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;

namespace ui {

class CPortSetting : public QWidget {
    Q_OBJECT
public:
    // Asks for a configuration-set file to import (save false) or to save to,
    // starting in the folder; nullopt when the user cancels.
    using FileChooser = std::function<std::optional<std::filesystem::path>(bool save, const std::filesystem::path& folder)>;

    explicit CPortSetting(QWidget* parent = nullptr);

    // The configuration-set folder: "AuxConfig" in the working folder, created
    // when missing.
    void SetWorkingFolder(const std::filesystem::path& folder) { m_setFolder = ConfigSetFolder(folder); }
    const std::filesystem::path& ConfigFolder() const { return m_setFolder; }
    // Replaces the platform's file dialogs.
    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    void Load(const PortPara& positions) { m_model.Load(positions); }
    void Store(PortPara& positions) const { m_model.Store(positions); }

    void EnsureInitialised();
    bool Initialised() const { return m_model.Initialised(); }
    // The page holds only lists: reading always succeeds.
    bool ReadControls();

    const CPortSettingModel& Model() const { return m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    template <typename F>
    void Handle(F&& change);
    void WriteControls();
    void FillLists();
    void OnImport();
    void OnSave();
    std::optional<std::filesystem::path> ChooseFile(bool save);

    CPortSettingModel m_model;
    std::filesystem::path m_setFolder;
    FileChooser m_chooser;

    // The list of each value, by its place in the record (null for the radio
    // buttons of the PPS source and the differential protocol).
    std::array<QComboBox*, kPortValueCount> m_lists{};
    QButtonGroup* m_ppsSrc;
    QLabel* m_description;
    QPushButton* m_import;
    QPushButton* m_save;
};

}  // namespace ui
