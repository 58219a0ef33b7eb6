// The two information dialogs as the main frame and the main view use them:
// the frame's commands open them, and the view's sensor and
// device-information messages reach them.
#pragma once

class QWidget;

namespace ui {

// "设备信息": shows the device information dialog with `frame` as parent and
// fills its lists from the published status and adapter texts.
void OpenDeviceInfoDialog(QWidget* frame);
// "辅助数据信息": shows the sensor information dialog with `frame` as parent.
void OpenAuxInfoDialog(QWidget* frame);

// Hands the main view's sensor values and refreshes to the two dialogs, and
// takes them away again.
void ConnectInfoDialogsToView();
void DisconnectInfoDialogsFromView();

}  // namespace ui
