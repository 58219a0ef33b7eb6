#include "ui/TamsenProcess.h"

#include <QApplication>

#include <utility>

#include "platform/FileSystem.h"
#include "ui/MainFrameStandIn.h"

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

CTamsenProcess::CTamsenProcess(std::vector<std::string> arguments)
    : m_closeSignals([this] { m_ui.RequestClose(); }),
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
    if (!m_app.InitInstance()) {
        m_app.ExitInstance();
        return 1;
    }
    // A close that happened during start-up has ended everything already.
    CMainFrameStandIn* frame = m_ui.MainWindow();
    if (frame && !frame->IsClosing()) QApplication::exec();
    // An event loop that ended another way takes the same close path.
    if (frame && !frame->IsClosing()) frame->close();
    ShutdownAcquisition();
    return m_app.ExitInstance();
}

}  // namespace ui
