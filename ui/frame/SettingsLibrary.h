// The two settings-dialog libraries (Egressor.so for the network data output,
// Vigilor.so for the alarms): loaded by absolute path from the program's
// folder when their command runs, initialised ("InitLibrary"), their
// "ShowDialog" called on the record, and freed again.
#pragma once

#include <filesystem>
#include <string>

struct AlertConfig;
struct OutputConfig;

namespace ui {

enum class LibraryCallResult {
    Confirmed,      // ShowDialog ran; the output library reported OK
    NotConfirmed,   // ShowDialog ran; cancelled (always so for the alarm library)
    LoadFailed,     // the library did not load, or its initialisation failed
    ExportMissing,  // the library has no ShowDialog
};

// Runs the output-settings dialog on `config` (edited in place).
LibraryCallResult RunOutputSettingsLibrary(const std::filesystem::path& library, OutputConfig& config);
// Runs the alarm-settings dialog on `config` (edited in place).
LibraryCallResult RunAlarmSettingsLibrary(const std::filesystem::path& library, AlertConfig& config);

inline constexpr const char* kOutputLibraryName = "Egressor.so";
inline constexpr const char* kAlarmLibraryName = "Vigilor.so";

}  // namespace ui
