// The output-settings library Egressor.so: InitLibrary and ShowDialog.
#include <memory>

#include "settingsdlg/EgressorDlg.h"
#include "settingsdlg/LibraryLanguage.h"
#include "settingsdlg/SettingsLibrary.h"

namespace {

// Stays null until InitLibrary has succeeded; ShowDialog returns false while it is null.
std::unique_ptr<settingsdlg::CLibraryLanguage> g_language;

}  // namespace

extern "C" __attribute__((visibility("default"))) bool InitLibrary() {
    // Without a QApplication no dialog can be shown, so initialisation fails before anything is
    // loaded.
    if (!settingsdlg::HostHasWidgetApplication()) return false;
    g_language = std::make_unique<settingsdlg::CLibraryLanguage>("Egressor");
    const auto folder = settingsdlg::FolderOfModule(reinterpret_cast<const void*>(&InitLibrary));
    if (!g_language->Load(folder / "EgressorMultiLang.qm")) {
        // Dropping the language object after a failed load also makes every later ShowDialog fail.
        g_language.reset();
        return false;
    }
    return true;
}

extern "C" __attribute__((visibility("default"))) bool ShowDialog(OutputConfig* config) {
    if (!g_language || !config) return false;
    // The English translation is installed only while this scope lives, which covers the dialog's
    // whole run.
    const settingsdlg::CLibraryLanguage::Scope translation(*g_language);
    settingsdlg::CEgressor dialog(settingsdlg::RecordToPages(*config));
    if (dialog.exec() != QDialog::Accepted) return false;
    // The caller's record is changed only after OK; a cancelled dialog leaves it untouched.
    settingsdlg::PagesToRecord(dialog.values(), *config);
    return true;
}
