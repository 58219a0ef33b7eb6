/*
 * Opens a settings library by path, looks up its dialog export, initialises it, runs the dialog on
 * the caller's record and closes it. The export is looked up before initialisation, so a library
 * without ShowDialog reports ExportMissing without being initialised.
 */
#include "ui/frame/SettingsLibrary.h"

#include "platform/DynLib.h"
#include "settingsdlg/SettingsLibrary.h"
#include "shared/AlertConfig.h"
#include "shared/OutputConfig.h"

namespace ui {

namespace {

// A library whose initialisation fails (its English resources missing while
// English is chosen) counts as one that did not load.
bool Initialised(platform::DynLib& lib) {
    const auto init = lib.Function<settingsdlg::InitLibraryFn>(settingsdlg::kInitExport);
    // A missing init export counts as a failure, because a null function is treated as false.
    return init && init();
}

}  // namespace

LibraryCallResult RunOutputSettingsLibrary(const std::filesystem::path& library, OutputConfig& config) {
    platform::DynLib lib;
    if (!lib.Open(library)) return LibraryCallResult::LoadFailed;
    const auto show = lib.Function<settingsdlg::ShowOutputDialogFn>(settingsdlg::kShowDialogExport);
    if (!show) return LibraryCallResult::ExportMissing;
    if (!Initialised(lib)) return LibraryCallResult::LoadFailed;
    const bool confirmed = show(&config);
    lib.Close();
    return confirmed ? LibraryCallResult::Confirmed : LibraryCallResult::NotConfirmed;
}

LibraryCallResult RunAlarmSettingsLibrary(const std::filesystem::path& library, AlertConfig& config) {
    platform::DynLib lib;
    if (!lib.Open(library)) return LibraryCallResult::LoadFailed;
    const auto show = lib.Function<settingsdlg::ShowAlertDialogFn>(settingsdlg::kShowDialogExport);
    if (!show) return LibraryCallResult::ExportMissing;
    if (!Initialised(lib)) return LibraryCallResult::LoadFailed;
    // The dialog's return value is not used; this function reports NotConfirmed whenever the
    // dialog ran.
    show(&config);
    lib.Close();
    return LibraryCallResult::NotConfirmed;
}

}  // namespace ui
