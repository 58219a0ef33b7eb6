// What a host needs to drive a settings library (Egressor.so, Vigilor.so).
//
// A host loads the library by absolute path, calls InitLibrary once (false:
// the library cannot serve, e.g. English is chosen and its translation file
// is missing; the host then reports that it could not load the library and
// frees it), calls ShowDialog with its record on its GUI thread, and frees the
// library after the call. The host must have a QApplication. Nothing the
// library creates (widget, translator) outlives the library.
#pragma once

#include <cstdint>

struct AlertConfig;
struct OutputConfig;

namespace settingsdlg {

inline constexpr const char* kInitExport = "InitLibrary";
inline constexpr const char* kShowDialogExport = "ShowDialog";

using InitLibraryFn = bool (*)();
// Egressor: true when the user confirmed (the record then holds the new
// configuration); false leaves the record exactly as it was.
using ShowOutputDialogFn = bool (*)(OutputConfig* config);
// Vigilor: the record holds the new levels after an OK, is unchanged otherwise.
using ShowAlertDialogFn = void (*)(AlertConfig* config);

}  // namespace settingsdlg
