/*
 * Builds the application object with hooks into the user-interface side and drives one run of the
 * program. Command handlers are set first, then start-up runs. The Qt event loop runs only when
 * start-up succeeded and nothing asked to close. The main frame's close path and the acquisition
 * shutdown then run before ExitInstance gives the exit code.
 */
#include "ui/TamsenProcess.h"

#include <QApplication>

#include <utility>

#include "platform/FileSystem.h"
#include "ui/Commands.h"
#include "ui/controls/ImageCache.h"
#include "ui/frame/MainFrame.h"

namespace ui {

namespace {

AppEnvironment ProgramEnvironment(std::vector<std::string> arguments) {
    AppEnvironment env;
    env.currentFolder = platform::CurrentFolder().string();
    env.programFolder = platform::ExecutableFolder();
    env.arguments = std::move(arguments);
    return env;
}

}  // namespace

BoxDisplay BoxDisplayOf(const std::vector<std::string>& arguments) {
    return IsHiddenModeCommandLine(arguments) ? BoxDisplay::Headless : DisplayOfPlatform();
}

// m_app is built before m_ui, so the hooks from UiHooks only capture this; they reach m_ui when
// they are called later.
CTamsenProcess::CTamsenProcess(std::vector<std::string> arguments, BoxDisplay display)
    : m_messageBoxes(display),
      m_closeSignals([this] { m_ui.RequestClose(); }),
      m_app(ProgramEnvironment(std::move(arguments)), UiHooks()) {}

AppUiHooks CTamsenProcess::UiHooks() {
    // Called only from InitInstance and ExitInstance, while every member exists.
    AppUiHooks hooks;
    hooks.loadEnglishResources = [this](const std::filesystem::path& file) {
        return m_ui.EnglishResources().Load(file);
    };
    hooks.unloadEnglishResources = [this] { m_ui.EnglishResources().Unload(); };
    hooks.createMainWindow = [this](bool shown) { return m_ui.CreateMainWindow(shown); };
    hooks.loadAccelerators = [this] { m_ui.LoadAccelerators(); };
    return hooks;
}

int CTamsenProcess::Run() {
    PlugAcquisitionThreads(g_appThreads);
    InstallImageCacheHooks();
    m_ui.SetCommandHandler(ID_START_WORK, [this] { m_app.OnStartWork(); });
    m_ui.SetCommandHandler(ID_STOP_WORK, [this] { m_app.OnStopWork(); });
    m_ui.SetCommandHandler(ID_WORK_MODE, [this] { m_app.OnSwitchMode(); });
    const bool started = m_app.InitInstance();
    // A failed start-up with no close requested exits with 1 and skips the close path. A failed
    // start-up caused by a close request goes on to the close path and returns ExitInstance's
    // code.
    if (!started && !m_app.CloseRequested()) {
        m_app.ExitInstance();
        return 1;
    }
    CMainFrame* frame = m_ui.MainWindow();
    if (started && !m_app.CloseRequested() && frame && !frame->IsClosing()) QApplication::exec();
    // A close during start-up, or an event loop that ended another way, takes
    // the one close path; a close that ran already makes this do nothing.
    if (frame) frame->close();
    ShutdownAcquisition();
    return m_app.ExitInstance();
}

}  // namespace ui
