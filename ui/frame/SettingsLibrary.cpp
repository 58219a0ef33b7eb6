#include "ui/frame/SettingsLibrary.h"

#include "platform/DynLib.h"
#include "shared/AlertConfig.h"
#include "shared/OutputConfig.h"

namespace ui {

namespace {

using OutputShowDialog = bool (*)(OutputConfig*);
using AlarmShowDialog = void (*)(AlertConfig*);

}  // namespace

LibraryCallResult RunOutputSettingsLibrary(const std::filesystem::path& library, OutputConfig& config) {
    platform::DynLib lib;
    if (!lib.Open(library)) return LibraryCallResult::LoadFailed;
    const auto show = lib.Function<OutputShowDialog>("ShowDialog");
    if (!show) return LibraryCallResult::ExportMissing;
    const bool confirmed = show(&config);
    lib.Close();
    return confirmed ? LibraryCallResult::Confirmed : LibraryCallResult::NotConfirmed;
}

LibraryCallResult RunAlarmSettingsLibrary(const std::filesystem::path& library, AlertConfig& config) {
    platform::DynLib lib;
    if (!lib.Open(library)) return LibraryCallResult::LoadFailed;
    const auto show = lib.Function<AlarmShowDialog>("ShowDialog");
    if (!show) return LibraryCallResult::ExportMissing;
    show(&config);
    lib.Close();
    return LibraryCallResult::NotConfirmed;
}

}  // namespace ui
