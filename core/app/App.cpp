#include "core/app/App.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "core/app/AppHooks.h"
#include "core/commands/CommandSend.h"
#include "core/commands/SonarCommands.h"
#include "core/config/ConfigSeams.h"
#include "core/link/DeviceLinks.h"
#include "core/output/DataOutput.h"
#include "core/processing/DisplayFrame.h"
#include "core/runtime/DeviceState.h"
#include "core/config/DisplaySettings.h"
#include "core/app/MainLog.h"
#include "core/config/ParamRecords.h"
#include "core/status/StatusBoard.h"
#include "core/config/SystemConfig.h"
#include "core/recorders/Recorder.h"
#include "core/sensors/AuxTimeAlign.h"
#include "core/app/WindowTargets.h"
#include "core/work/WorkControl.h"
#include "platform/MessageBox.h"
#include "platform/Socket.h"
#include "platform/WindowMessage.h"
#include "shared/StringTable.h"

std::string g_versionText;
MultiBeamSondrekFn g_pfnDetect[3] = {nullptr, nullptr, nullptr};
FlankoraProc g_pfnSideScan = nullptr;
AppLifecycleHooks g_appHooks;

namespace {

namespace fs = std::filesystem;

CTamsenApp* g_theApp = nullptr;

constexpr const char* kInstanceLockName = "Tamsen";
constexpr const char* kLanguageResourceName = "TamsenMultiLang.qm";
constexpr const char* kFirmwareToolName = "Burnwick";
constexpr const char* kMainLogName = "Tamsen.vpj";
constexpr const char* kStatusLogName = "QMV.vpj";
// String table: "Tamsen 已运行！"
constexpr uint32_t kIdsAlreadyRunning = 127;

std::string FormatVersion(const uint16_t (&v)[4]) {
    return "V" + std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
}

fs::path RuntimeFolder() {
    std::error_code ec;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        fs::path folder(runtime);
        if (folder.is_absolute() && fs::is_directory(folder, ec)) return folder;
    }
    fs::path temp = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : temp;
}

// The processing libraries in the order start-up binds them, with the export
// each gives and where its address goes.
struct ProcessingLibrary {
    const char* file;
    const char* exportName;
    void (*store)(void* address);
};

const ProcessingLibrary kProcessingLibraries[] = {
    {"SondrekKX310A.so", "MultiBeamSondrek", [](void* a) { g_pfnDetect[0] = reinterpret_cast<MultiBeamSondrekFn>(a); }},
    {"SondrekKX7700.so", "MultiBeamSondrek", [](void* a) { g_pfnDetect[1] = reinterpret_cast<MultiBeamSondrekFn>(a); }},
    {"SondrekKX310B.so", "MultiBeamSondrek", [](void* a) { g_pfnDetect[2] = reinterpret_cast<MultiBeamSondrekFn>(a); }},
    {"Flankora.so", "Flankora", [](void* a) { g_pfnSideScan = reinterpret_cast<FlankoraProc>(a); }},
};

// The text of every message box goes to the main log (from its opening at
// start-up to its closing at shutdown; stderr has every one).
void WriteBoxLineToMainLog(std::string_view line) { g_mainLog.WriteLine(line); }

}  // namespace

std::string AppFolderFromCurrentFolder(std::string currentFolder) {
    while (!currentFolder.empty() && currentFolder.back() == '/') currentFolder.pop_back();
    currentFolder += '/';
    return currentFolder;
}

bool IsHiddenModeCommandLine(const std::vector<std::string>& arguments) {
    return arguments.size() == 1 && arguments[0] == "pc";
}

CTamsenApp* TheApp() { return g_theApp; }

CTamsenApp::CTamsenApp(AppEnvironment env, AppUiHooks ui) : m_env(std::move(env)), m_ui(std::move(ui)) {
    g_appFolder = AppFolderFromCurrentFolder(m_env.currentFolder);
    g_versionText = FormatVersion(kAppVersion);
    g_app.m_bNormalMode = true;
    g_app.m_nRunMode = 0;
    g_app.m_nDeviceModel = 10;
    g_app.m_strDeviceId.Set(std::string());
    // Every bilingual box of the acquisition core goes through MessageBoxLang.
    g_configSeams.messageBoxLang = MessageBoxLang;
    platform::InstallMessageBoxLogSink(WriteBoxLineToMainLog);
    g_theApp = this;
}

CTamsenApp::~CTamsenApp() {
    platform::InstallMessageBoxLogSink(nullptr);
    g_configSeams.messageBoxLang = nullptr;
    if (g_theApp == this) g_theApp = nullptr;
}

fs::path CTamsenApp::LanguageResourceFile() const { return m_env.programFolder / kLanguageResourceName; }

fs::path CTamsenApp::FirmwareToolFile() const { return m_env.programFolder / kFirmwareToolName; }

bool CTamsenApp::TakeInstanceLock() {
    const fs::path folder = m_env.lockFolder.empty() ? RuntimeFolder() : m_env.lockFolder;
    switch (m_instanceLock.Acquire(folder, kInstanceLockName)) {
        case platform::InstanceLockResult::Acquired:
            return true;
        case platform::InstanceLockResult::HeldElsewhere:
            platform::ShowMessageBox(LoadStringText(kIdsAlreadyRunning), g_msgCaption, platform::MB_OK);
            return false;
        case platform::InstanceLockResult::Failed:
            // As with a named mutex that cannot be created, the program runs
            // on without the single-instance guard.
            std::fprintf(stderr, "Tamsen: the single-instance lock in %s cannot be taken\n", folder.c_str());
            return true;
    }
    return true;
}

bool CTamsenApp::BindProcessingLibraries() {
    for (const ProcessingLibrary& lib : kProcessingLibraries) {
        const fs::path file = m_env.programFolder / lib.file;
        std::optional<void*> address;
        if (m_env.bindLibrary) {
            address = m_env.bindLibrary(file, lib.exportName);
        } else {
            platform::DynLib loaded;
            if (loaded.Open(file)) {
                address = loaded.Symbol(lib.exportName);
                m_libraries.push_back(std::move(loaded));
            } else {
                std::fprintf(stderr, "Tamsen: %s\n", loaded.Error().c_str());
            }
        }
        if (!address) {
            platform::ShowMessageBox(std::string("Load ") + lib.file + " error!", g_msgCaption,
                                     platform::MB_OK | platform::MB_ICONERROR);
            return false;
        }
        lib.store(*address);
    }
    return true;
}

bool CTamsenApp::StartupStopped() const { return CloseRequested() || m_env.threads->ShutdownBegun(); }

bool CTamsenApp::InitInstance() {
    m_startingUp = true;
    const bool started = RunStartup();
    m_startingUp = false;
    return started;
}

// Every step that may show a box is followed by a check: a close requested
// while the box was open ends start-up there.
bool CTamsenApp::RunStartup() {
    // 1. Sensor queues and device status texts.
    g_auxTimeAlign.Reset();
    ClearDeviceInfo();
    // 2. Caption of every message box.
    g_msgCaption = kProductWord;
    // 3. Interface language (it has shown its own message on failure).
    if (!LoadLanguageResources(LanguageResourceFile(), m_ui.loadEnglishResources) || StartupStopped()) return false;
    // 4. Single instance.
    if (!TakeInstanceLock() || StartupStopped()) return false;
    // 5. Processing libraries.
    if (!BindProcessingLibraries() || StartupStopped()) return false;
    // 6-8. Configuration and mode.
    LoadDebugCfg();
    g_app.LoadSystemCfg();
    g_app.m_bNormalMode = !IsHiddenModeCommandLine(m_env.arguments);
    LoadModelIni();
    // 9. Logs.
    g_mainLog.SetPath(g_appFolder + kMainLogName);
    g_mainLog.Open();
    g_statusBoard.LogRun(g_appFolder + kStatusLogName);
    // 10. Defaults of the work parameters, display and output.
    g_app.DefaultWorkParams();
    InitDisplayFrame();
    InitDisplayDefaults();
    DefaultOutputTargets();
    CallSeam(g_appHooks.setImageCachePrefix);
    if (StartupStopped()) return false;
    // 11-16. The main window: hidden in the hidden mode unless RunMode is 1.
    const bool shown = g_app.m_bNormalMode || g_app.m_nRunMode == 1;
    if (!m_ui.createMainWindow || !m_ui.createMainWindow(shown) || StartupStopped()) return false;
    // 17-18. Project set-up; models 12 and 16 have model limits of their own.
    g_app.SetupProject();
    if (StartupStopped()) return false;
    const int32_t model = g_devState.GetDeviceModel();
    if (model == 12 || model == 16) {
        LoadModelIni();
        platform::PostWindowMessage(kWorkParaWnd, WM_MODEL_LIMITS_CHANGED, 0, 0);
    }
    // 19. Accelerators.
    CallSeam(m_ui.loadAccelerators);
    // 20. (The socket layer needs no start-up.)
    // 21. Output configuration, external command buffer, worker threads.
    g_dataOutput.ApplyConfig(g_outputConfig);
    if (!g_extCmdBuf.InitSingle(kExtCmdBufSize))
        g_mainLog.WriteLine("External command buffer could not be allocated");
    if (StartupStopped()) return false;
    m_env.threads->StartAll();
    // 22.
    m_bStarted = 1;
    return true;
}

int CTamsenApp::ExitInstance() {
    CallSeam(g_appHooks.destroyImageCache);
    CallSeam(m_ui.unloadEnglishResources);
    // No window or toolbar layout is ever saved, so a pending language change
    // has no saved layout to reset.
    g_bLangChanged = 0;
    m_instanceLock.Release();
    return 0;
}

void ShutdownAcquisition() { ShutdownAcquisition(g_appThreads); }

void ShutdownAcquisition(CAppThreadRegistry& threads) {
    if (!threads.BeginShutdown()) return;

    // 1. Stop the sonar.
    SendSysrunOff();

    // 2-3. The last display settings and the amplitude-curve column, each
    // into a file that start-up has read (the parameter file is written only
    // once project set-up has read it).
    WriteParamFileSection("DisplayPara");
    if (g_app.m_bSystemCfgLoaded) {
        const bool curveShown =
            g_appHooks.curveColumnShown ? g_appHooks.curveColumnShown() : g_systemCfg.OtMaxState != 0;
        WriteSystemCfgOtMaxState(curveShown);
    }

    // 4. The worker threads, in their order; threads that do not run are skipped.
    for (AppThread t : kShutdownThreads) threads.Stop(t);

    // 5. Recorders and the output server, with nothing left that feeds them.
    // Each stop writes what its recorder had accepted and closes the file.
    if (g_app.m_bNormalMode) g_procRecorder.Stop();
    g_rawRecorder.Stop();
    g_dataOutput.StopOutputServer();

    // 6. Device sockets: peripheral unit, sonar data, sonar command.
    g_sockConn_AUX.Close();
    g_sockConn_SONAR.Close();
    g_sockConn_CONTROL.Close();

    // 7. (The socket layer needs no clean-up.)
    // 8-9. Logs.
    g_statusBoard.LogClose();
    g_mainLog.Close();

    // 10. The UDP command listener last.
    threads.Stop(AppThread::UdpCmd);
}
