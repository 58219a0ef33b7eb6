/*
 * Owns the main frame and the map of application commands. OnCommand and IsCommandEnabled settle
 * the built-in commands (about, firmware update, language) before looking in the map filled by
 * SetCommandHandler, so a handler set for a built-in id is never used. The firmware update asks
 * first, then checks the tool, posts a save-and-close message to the main window and starts the
 * tool.
 */
#include "ui/TamsenUi.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <string>

#include "core/app/AppLanguage.h"
#include "core/app/MainLog.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessage.h"
#include "core/app/WindowTargets.h"
#include "ui/AboutDlg.h"
#include "ui/Commands.h"
#include "ui/QtMessageBox.h"
#include "ui/frame/MainFrame.h"

namespace ui {

namespace {

constexpr const char* kAskFirmwareEnglish =
    "Open the firmware upgrade program and tamsen will be closed. Please confirm?";
constexpr const char* kAskFirmwareChinese = "打开固件升级程序, 将关闭Tamsen, 请确认?";

// False for a directory or a missing path as well as for a file without execute permission.
bool IsExecutableFile(const std::filesystem::path& file) {
    const QFileInfo info(QString::fromStdString(file.string()));
    return info.isFile() && info.isExecutable();
}

}  // namespace

CTamsenUi::CTamsenUi() = default;

CTamsenUi::~CTamsenUi() = default;

bool CTamsenUi::CreateMainWindow(bool shown) {
    m_mainWnd = std::make_unique<CMainFrame>(*this);
    if (shown) m_mainWnd->show();
    // Published only after the frame is built and shown, so boxes raised meanwhile have no owner;
    // the call always reports success.
    g_hMainWnd = static_cast<QWidget*>(m_mainWnd.get());
    return true;
}

void CTamsenUi::LoadAccelerators() {
    if (m_mainWnd) m_mainWnd->LoadAccelerators();
}

void CTamsenUi::RequestClose() {
    if (m_mainWnd) {
        m_mainWnd->close();
        return;
    }
    // Before the main window exists: start-up stops at its next step.
    if (CTamsenApp* app = TheApp()) app->RequestClose();
    // Ending the boxes lets a start-up step that waits on a box return now instead of after a
    // click.
    EndBoxesForClose();
}

bool CTamsenUi::OnCommand(int id) {
    switch (id) {
        case ID_APP_ABOUT:
        case ID_ABOUT: OnAppAbout(); return true;
        case ID_STAYS_ENABLED: return true;
        case ID_FIRMWARE_UPDATE: OnUpgradeFirmware(); return true;
        case ID_LANG_CHINESE: SwitchToChinese(); return true;
        case ID_LANG_ENGLISH: SwitchToEnglish(); return true;
        default: break;
    }
    auto it = m_commands.find(id);
    // An empty handler counts as no handler, here and in IsCommandEnabled.
    if (it == m_commands.end() || !it->second) return false;
    it->second();
    return true;
}

bool CTamsenUi::IsCommandEnabled(int id) const {
    switch (id) {
        case ID_APP_ABOUT:
        case ID_ABOUT:
        case ID_STAYS_ENABLED:
        case ID_FIRMWARE_UPDATE: return true;
        // Each language item is enabled only while the other language is active.
        case ID_LANG_CHINESE: return g_bEnglish != 0;
        case ID_LANG_ENGLISH: return g_bEnglish == 0;
        default: break;
    }
    auto it = m_commands.find(id);
    return it != m_commands.end() && it->second;
}

// Replaces any handler already set for the id.
void CTamsenUi::SetCommandHandler(int id, std::function<void()> handler) { m_commands[id] = std::move(handler); }

void CTamsenUi::OnAppAbout() {
    CAboutDlg dlg(m_mainWnd.get());
    dlg.exec();
}

void CTamsenUi::OnUpgradeFirmware() {
    // Without a main window the question is reported as an error instead of being asked.
    if (!g_hMainWnd.load()) {
        ShowErrForMissingMainWindow(g_bEnglish ? kAskFirmwareEnglish : kAskFirmwareChinese);
        return;
    }
    const int answer = platform::ShowMessageBox(g_bEnglish ? kAskFirmwareEnglish : kAskFirmwareChinese, g_msgCaption,
                                                platform::MB_OKCANCEL | platform::MB_ICONQUESTION);
    if (answer != platform::IDOK) return;

    // The firmware tool comes from the program's own folder, never from the
    // working folder; without it the program stays open.
    const CTamsenApp* app = TheApp();
    const std::filesystem::path tool = app ? app->FirmwareToolFile() : std::filesystem::path();
    if (tool.empty() || !IsExecutableFile(tool)) {
        MessageBoxLang("找不到固件升级程序：\n" + tool.string(),
                       "The firmware upgrade program cannot be found:\n" + tool.string(),
                       platform::MB_OK | platform::MB_ICONERROR);
        return;
    }

    // Posted before the tool starts, so the close runs on the GUI thread after this returns even
    // if the start fails, which is then only logged.
    platform::PostWindowMessage(kMainWnd, WM_SAVE_AND_CLOSE, 0, 0);
    // Started directly (no shell), without arguments, in the working folder,
    // and not waited for.
    if (!QProcess::startDetached(QString::fromStdString(tool.string()), {}))
        g_mainLog.WriteLine("The firmware upgrade program could not be started: " + tool.string());
}

}  // namespace ui
