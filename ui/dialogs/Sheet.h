// The device settings sheet: the system page and the port page, working on
// copies of the set-up record and of the port record (as list positions).
// The caller loads them, runs the sheet and, after OK, stores them back.
#pragma once

#include <filesystem>

#include <QDialog>

#include "core/config/ParamRecords.h"

class QStackedWidget;
class QTabBar;

namespace ui {

class CPortSetting;
class CSysParaSetting;

class CSheet : public QDialog {
    Q_OBJECT
public:
    // Caption "Settings" or "设备设置" by the interface language; the port
    // page's configuration sets are kept in "AuxConfig" of the working folder.
    CSheet(QWidget* parent, const std::filesystem::path& workingFolder);

    // Before the sheet is shown: the set-up fields and the 27 port positions.
    void LoadParams(const WorkParams& settings, const PortPara& positions);
    // After OK: the pages' values into the records (BATHYHEADS 1), then the
    // main view is asked to refresh.
    void StoreParams(WorkParams& settings, PortPara& positions) const;

    CSysParaSetting* SystemPage() const { return m_system; }
    CPortSetting* PortPage() const { return m_port; }
    // Shows a page (0 system, 1 port) as a click on its tab does.
    void SelectPage(int index);

    // OK: the shown page's values are read; a field without its kind of
    // number keeps the sheet open.
    void accept() override;

private:
    bool ReadPage(int index);
    void OnTabChanged(int index);

    CSysParaSetting* m_system;
    CPortSetting* m_port;
    QTabBar* m_tabs;
    QStackedWidget* m_pages;
    int m_current = 0;
};

}  // namespace ui
