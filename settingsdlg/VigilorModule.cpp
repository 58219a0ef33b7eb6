// The alarm-settings library Vigilor.so: InitLibrary and ShowDialog.
#include <memory>

#include "settingsdlg/LibraryLanguage.h"
#include "settingsdlg/SettingsLibrary.h"
#include "settingsdlg/VigilorDlg.h"

namespace {

// Set only by a successful InitLibrary; while it is null, ShowDialog does nothing.
std::unique_ptr<settingsdlg::CLibraryLanguage> g_language;

}  // namespace

extern "C" __attribute__((visibility("default"))) bool InitLibrary() {
    if (!settingsdlg::HostHasWidgetApplication()) return false;
    g_language = std::make_unique<settingsdlg::CLibraryLanguage>("Vigilor");
    // The address of this function locates the loaded library's own folder, where the translation
    // file is looked for.
    const auto folder = settingsdlg::FolderOfModule(reinterpret_cast<const void*>(&InitLibrary));
    if (!g_language->Load(folder / "VigilorMultiLang.qm")) {
        g_language.reset();
        return false;
    }
    return true;
}

extern "C" __attribute__((visibility("default"))) void ShowDialog(AlertConfig* config) {
    if (!g_language || !config) return;
    // The translation is installed for this call only and removed when the scope ends.
    const settingsdlg::CLibraryLanguage::Scope translation(*g_language);
    settingsdlg::CVigilorDlg dialog(settingsdlg::RecordToAlertValues(*config));
    // Cancel or closing the window leaves the record untouched.
    if (dialog.exec() != QDialog::Accepted) return;
    settingsdlg::AlertValuesToRecord(dialog.values(), *config);
}
