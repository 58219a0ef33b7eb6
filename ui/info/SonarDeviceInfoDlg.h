// The device information dialog ("设备信息"): the sonar's status texts and the
// local network adapter's texts in three report lists. One object for the
// whole run; its window is made at the first showing with the main frame as
// parent and afterwards only shown and hidden (OK and Cancel hide it).
#pragma once

#include <QDialog>
#include <QPointer>

#include <vector>

#include "core/status/SonarStatus.h"
#include "ui/adapters/NetAdapter.h"
#include "ui/info/SonarInfoRows.h"

class QTableWidget;
class QWidget;

namespace ui {

class CSonarDeviceInfoDlg {
public:
    // Makes the window with `parent` the first time, then shows it.
    void Show(QWidget* parent);
    // Write the lists from a copy of the published status texts (taken
    // under g_sonarStatus's lock by the caller) or of the adapter texts
    // (g_adapterInfo); nothing before the window was made.
    void FillStatusList(const SonarStatusStrings& status);
    void FillAdapterList();

    // The window (null before the first Show) and its lists by control id
    // (kSystemInfoList, kPowerInfoList, kBufferInfoList).
    QDialog* Window() const { return m_window.data(); }
    QTableWidget* List(int id) const;

private:
    void WriteCells(const std::vector<InfoCell>& cells);

    SonarStatusStrings m_status;
    AdapterInfoStrings m_adapter;
    QPointer<QDialog> m_window;  // null again should its parent go
    QTableWidget* m_system = nullptr;
    QTableWidget* m_power = nullptr;
    QTableWidget* m_buffer = nullptr;
};

// The program's device information dialog.
CSonarDeviceInfoDlg& SonarDeviceInfoDlg();

}  // namespace ui
