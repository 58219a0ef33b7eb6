// Calls from the configuration code into parts of the program that sit above
// the acquisition core (the display module, the work-parameter panel, the main
// frame). Each is a function
// that its owner installs once, on the user-interface thread, before the
// configuration code needs it; an empty one does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "core/config/DisplaySettings.h"

struct ConfigSeams {
    // ---- display module (installed while the module exists) ----
    // Pushes g_displayPara (layer switches, colours, colour map) into the module.
    std::function<void()> applyDisplayParaToModule;
    // The module's SetWorkMode, SetImagePara and RedrawMarkedLayers.
    std::function<void(int32_t mode)> setDisplayWorkMode;
    std::function<void(const ImagePara&)> setDisplayImagePara;
    std::function<void()> redrawMarkedLayers;

    // ---- work-parameter panel ----
    std::function<void()> setupPanelForBathymetry;
    std::function<void()> setupPanelForImaging;

    // ---- messages ----
    // The bilingual message box: shows the text of the interface language and
    // returns the button. Until it is installed, ShowMessageLang uses the
    // platform's message-box service directly.
    std::function<int(std::string_view chinese, std::string_view english, unsigned type)> messageBoxLang;
};

extern ConfigSeams g_configSeams;

// Shows a bilingual message box through messageBoxLang, or, while that is not
// installed, through the platform service with the text of the string table's
// current language and the caption "Tamsen".
int ShowMessageLang(std::string_view chinese, std::string_view english, unsigned type);

// Runs a seam when it is installed.
template <typename F, typename... Args>
void CallSeam(const std::function<F>& seam, Args&&... args) {
    if (seam) seam(std::forward<Args>(args)...);
}
