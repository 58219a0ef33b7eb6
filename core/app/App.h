// The application object of the main program: start-up in a fixed order,
// the shutdown of the acquisition and the exit.
//
// CTamsenApp holds what the application itself owns (the single-instance
// lock, the processing libraries, the start flag); the
// configuration fields that the acquisition core reads live in g_app
// (SystemConfig.h). The steps that need the user interface (the English
// resources, the main window, the accelerators) are handed in as AppUiHooks,
// so the whole order runs, and is tested, without a display.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/app/AppLanguage.h"
#include "core/app/AppThreads.h"
#include "core/runtime/LockedRecord.h"
#include "core/work/WorkControl.h"
#include "platform/DynLib.h"
#include "platform/InstanceLock.h"
#include "shared/DetectRecords.h"
#include "shared/SideScanRecords.h"

// Window messages of the main frame.
// Save the parameters and close the program; both parameters 0.
inline constexpr unsigned WM_SAVE_AND_CLOSE = 0x4CE;
// "cmd,quit" arrived on the remote-text channel: send the stop batch and
// close as the normal close does; both parameters 0. Its number is one no
// other window message of the program uses (0x4D3 is the main view's
// sound-speed update), so that no other message can be taken for a quit.
inline constexpr unsigned WM_REMOTE_QUIT = 0x4DA;

// The program's version (major, minor, build, revision).
inline constexpr uint16_t kAppVersion[4] = {6, 3, 0, 24};

// "V%d.%d.%d.%d" of kAppVersion, set when the application object is built.
extern std::string g_versionText;

// MultiBeamSondrek of SondrekKX310A.so, SondrekKX7700.so and SondrekKX310B.so,
// in this order, and Flankora of Flankora.so. Bound by start-up before any
// worker starts; null when a library lacks the export.
extern MultiBeamSondrekFn g_pfnDetect[3];
extern FlankoraProc g_pfnSideScan;

// The working folder from the folder the program was started in: trailing
// '/' trimmed, then one '/' appended ("/" stays "/").
std::string AppFolderFromCurrentFolder(std::string currentFolder);

// The hidden, externally controlled mode: the command line (after the
// program name, with the toolkit's own arguments taken out) is exactly "pc".
bool IsHiddenModeCommandLine(const std::vector<std::string>& arguments);

// Loads a library by absolute path and looks up one export: nothing when the
// library does not load, else the export's address (null when it is missing).
// A loaded library stays loaded.
using LibraryBinder = std::function<std::optional<void*>(const std::filesystem::path& file, const char* exportName)>;

// Where the program runs.
struct AppEnvironment {
    // The folder the program was started in; the working folder is made from
    // it. Data and ini files are found there.
    std::string currentFolder;
    // The folder of the executable; code (the libraries, the firmware tool)
    // and the translation file are found there, by absolute path.
    std::filesystem::path programFolder;
    // The command line after the program name.
    std::vector<std::string> arguments;
    // Empty: the libraries are loaded with dlopen and kept for the process.
    LibraryBinder bindLibrary;
    // Where the single-instance lock file lies; empty: the user's runtime
    // folder (XDG_RUNTIME_DIR), else the temporary folder.
    std::filesystem::path lockFolder;
    // The worker threads start-up starts.
    CAppThreadRegistry* threads = &g_appThreads;
};

// The steps of start-up and exit that need the user interface.
struct AppUiHooks {
    // Loads the English resources (translation file); false when it cannot.
    EnglishResourceLoader loadEnglishResources;
    // Frees the English resources loaded before; at exit.
    std::function<void()> unloadEnglishResources;
    // Creates the main window, shown or hidden, and records it in g_hMainWnd;
    // false when it cannot be created.
    std::function<bool(bool shown)> createMainWindow;
    // Loads the accelerator table.
    std::function<void()> loadAccelerators;
};

class CTamsenApp {
public:
    // Fixes the working folder (g_appFolder) and the version text and puts
    // the application fields to their start values. One object at a time.
    CTamsenApp(AppEnvironment env, AppUiHooks ui);
    ~CTamsenApp();
    CTamsenApp(const CTamsenApp&) = delete;
    CTamsenApp& operator=(const CTamsenApp&) = delete;

    // Brings the program up; false ends it (ExitInstance still runs). Start-up
    // stops at its next step once a close was requested or shutdown has
    // begun (CloseRequested then tells the two failures apart).
    bool InitInstance();
    // Releases what the application holds; the process's exit code.
    int ExitInstance();

    const AppEnvironment& Environment() const { return m_env; }

    // The English resource file: the program folder + "TamsenMultiLang.qm".
    std::filesystem::path LanguageResourceFile() const;
    // The firmware update program: the program folder + "Burnwick".
    std::filesystem::path FirmwareToolFile() const;

    // Asks the program to close. During start-up the start-up stops at its
    // next step and the caller of InitInstance runs the orderly close; safe
    // from any thread.
    void RequestClose() { m_closeRequested = true; }
    bool CloseRequested() const { return m_closeRequested.load(); }
    // True while InitInstance runs.
    bool StartingUp() const { return m_startingUp.load(); }

    // Commands of the application object (core/work/WorkControl.h): start and
    // stop of work, the real-time/replay switch, and the free space of the
    // data folder in GiB for the work panel.
    void OnStartWork() { StartWork(); }
    void OnStopWork() { StopWork(); }
    void OnSwitchMode() { SwitchWorkMode(); }
    int GetFreeDiskGB() const { return ::GetFreeDiskGB(); }

    std::string m_strMarkFile;                  // ini file of the quick-mark counter
    std::atomic<uint8_t> m_bStarted{0};         // 1 once every start-up thread was started

private:
    bool RunStartup();
    bool TakeInstanceLock();
    bool BindProcessingLibraries();
    // A close request or a begun shutdown ends start-up.
    bool StartupStopped() const;

    AppEnvironment m_env;
    AppUiHooks m_ui;
    platform::InstanceLock m_instanceLock;      // the single-instance lock
    std::vector<platform::DynLib> m_libraries;  // loaded processing libraries
    std::atomic<bool> m_closeRequested{false};
    std::atomic<bool> m_startingUp{false};
};

// The application object while one exists (main() builds it); null otherwise.
CTamsenApp* TheApp();

// Stops the acquisition, once, from whatever close path: sends the sonar stop
// on the command and peripheral connections, saves [DisplayPara] and
// [OtMaxView] OtMaxState (each only when start-up has read its file, so a close
// during start-up never puts defaults over the saved values), stops the worker threads in their fixed order, stops
// the processed recorder (normal mode), the raw recorder and the network
// output server, closes the three device sockets, writes "CLOSE!" to the
// status log, closes the main log and stops the UDP command listener. A call
// after the first (also one made while the first still runs) does nothing.
// Runs on the user-interface thread; window messages are handled meanwhile.
void ShutdownAcquisition();
void ShutdownAcquisition(CAppThreadRegistry& threads);
