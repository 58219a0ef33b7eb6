/*
 * Connects the two information dialog singletons to the main frame's commands and to the callbacks
 * in display::g_viewInfoSinks.
 */
#include "ui/info/InfoDialogs.h"

#include "display/ViewInfoSinks.h"
#include "ui/info/AuxDeviceInfoDlg.h"
#include "ui/info/SonarDeviceInfoDlg.h"

namespace ui {

void OpenDeviceInfoDialog(QWidget* frame) {
    // Show must come first: both Fill calls do nothing until the window exists, so filling earlier
    // would leave the lists empty.
    CSonarDeviceInfoDlg& dialog = SonarDeviceInfoDlg();
    dialog.Show(frame);
    dialog.FillStatusList(g_sonarStatus.Get());
    dialog.FillAdapterList();
}

void OpenAuxInfoDialog(QWidget* frame) { AuxDeviceInfoDlg().Show(frame); }

void ConnectInfoDialogsToView() {
    display::ViewInfoSinks& s = display::g_viewInfoSinks;
    s.position = [](double latitude, double longitude) { AuxDeviceInfoDlg().FormatLatLonText(latitude, longitude); };
    s.attitude = [](float roll, float pitch, float heave) { AuxDeviceInfoDlg().FormatAttitudeText(roll, pitch, heave); };
    s.heading = [](const std::string& text) { AuxDeviceInfoDlg().SetHeadingText(text); };
    s.soundSpeed = [](const std::string& text) { AuxDeviceInfoDlg().SetSoundSpeedText(text); };
    s.statusList = [](const SonarStatusStrings& status) { SonarDeviceInfoDlg().FillStatusList(status); };
    s.adapterList = [] { SonarDeviceInfoDlg().FillAdapterList(); };
}

// Assigning default-constructed sinks drops every lambda set by ConnectInfoDialogsToView.
void DisconnectInfoDialogsFromView() { display::g_viewInfoSinks = display::ViewInfoSinks{}; }

}  // namespace ui
