/*
 * Runs a two-page settings dialog in which a QTabBar and a QStackedWidget are kept in step by
 * hand, with m_current recording the shown page. A page's controls are read only when the user
 * leaves its tab or presses OK. A page that fails to read stays shown. Callers use LoadParams
 * before the sheet runs and StoreParams after it is accepted.
 */
#include "ui/dialogs/Sheet.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/app/AppLanguage.h"
#include "core/app/WindowTargets.h"
#include "ui/dialogs/PortSetting.h"
#include "ui/dialogs/SysParaSetting.h"

namespace ui {

namespace {

// Translation context "CSheet".
QString Tr(const char* text) { return QCoreApplication::translate("CSheet", text); }

}  // namespace

// The pages are created without a parent. QStackedWidget::addWidget reparents them, so the sheet
// deletes them.
CSheet::CSheet(QWidget* parent, const std::filesystem::path& workingFolder)
    : QDialog(parent),
      m_system(new CSysParaSetting),
      m_port(new CPortSetting),
      m_tabs(new QTabBar(this)),
      m_pages(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("CSheet"));
    // The interface language is read once here, so the caption does not follow a later change.
    setWindowTitle(g_bEnglish.load() ? QStringLiteral("Settings") : QStringLiteral("设备设置"));
    m_port->SetWorkingFolder(workingFolder);

    // Tabs must be added in the same order as the pages, with 0 for the system page and 1 for the
    // port page, because ReadPage and SelectPage index both by the same number.
    m_tabs->addTab(m_system->windowTitle());
    m_tabs->addTab(m_port->windowTitle());
    m_pages->addWidget(m_system);
    m_pages->addWidget(m_port);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Tr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(Tr("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSheet::reject);
    connect(m_tabs, &QTabBar::currentChanged, this, &CSheet::OnTabChanged);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_pages, 1);
    layout->addWidget(buttons);
}

void CSheet::LoadParams(const WorkParams& settings, const PortPara& positions) {
    m_port->Load(positions);
    m_system->Load(settings);
}

// BATHYHEADS is set before the system page stores its own fields. The refresh request is posted to
// the view window only after both records hold the new values.
void CSheet::StoreParams(WorkParams& settings, PortPara& positions) const {
    m_port->Store(positions);
    settings.BATHYHEADS = 1;
    m_system->Store(settings);
    platform::PostWindowMessage(kViewWnd, WM_VIEW_REFRESH, 0, 0);
}

// Any index other than 0 reads the port page.
bool CSheet::ReadPage(int index) { return index == 0 ? m_system->ReadControls() : m_port->ReadControls(); }

// setCurrentIndex emits currentChanged, so a page chosen here is validated by OnTabChanged just as
// a click would be.
void CSheet::SelectPage(int index) { m_tabs->setCurrentIndex(index); }

// The check against m_current ignores signals for the tab already shown, including the revert
// below.
void CSheet::OnTabChanged(int index) {
    if (index == m_current) return;
    // A page is read when it is left; one with a bad field stays shown.
    if (!ReadPage(m_current)) {
        // Blocks the tab bar's signals so that moving back does not re-enter OnTabChanged. For
        // example, on page 0 with a bad tilt angle, a click on tab 1 puts the bar back on 0 and
        // the stack never moves.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_current);
        return;
    }
    m_current = index;
    m_pages->setCurrentIndex(index);
}

// Only the shown page is read here, because the other page was already read when it was left.
void CSheet::accept() {
    if (!ReadPage(m_current)) return;
    QDialog::accept();
}

}  // namespace ui
