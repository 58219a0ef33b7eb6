// Start-up of the application object as one sequence: injected library
// binder, recorded message boxes and a temporary working folder.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/app/App.h"
#include "core/app/AppThreads.h"
#include "core/app/tests/AppTestSupport.h"
#include "platform/InstanceLock.h"

namespace {

using namespace app_test;

// The libraries in the order start-up asks for them; the first three share one export name and
// fill g_pfnDetect 0 to 2, and the fourth fills g_pfnSideScan.
const char* const kLibraries[] = {"SondrekKX310A.so", "SondrekKX7700.so", "SondrekKX310B.so", "Flankora.so"};

// Stand-ins for the libraries' exports: distinct addresses, never called.
int g_exportMarker[4];

// A binder that "loads" every library but one and records what it was asked.
struct RecordingBinder {
    std::string missing;           // file name of the library that does not load
    std::string withoutExport;     // file name of a library that lacks its export
    std::vector<fs::path> files;   // asked for, in order
    std::vector<std::string> exports;

    // Records every request, then answers nullopt for the missing file (a load failure), nullptr
    // for the file without its export, and otherwise the marker whose index matches the library's
    // index, so each bound slot shows which file it came from.
    LibraryBinder Binder() {
        return [this](const fs::path& file, const char* exportName) -> std::optional<void*> {
            files.push_back(file);
            exports.emplace_back(exportName);
            const std::string name = file.filename().string();
            if (name == missing) return std::nullopt;
            if (name == withoutExport) return nullptr;
            // For example, the third library name returns &g_exportMarker[2].
            for (int i = 0; i < 4; ++i)
                if (name == kLibraries[i]) return &g_exportMarker[i];
            // A file name not in the list loads but has no export.
            return nullptr;
        };
    }
};

// UI steps that record what they were asked, in one list with the threads.
struct RecordingUi {
    // Points at the fixture's event list, so UI steps and thread starts are recorded in one order.
    std::vector<std::string>* events = nullptr;
    int windowToken = 0;
    bool languageLoads = true;

    AppUiHooks Hooks() {
        AppUiHooks hooks;
        hooks.loadEnglishResources = [this](const fs::path& file) {
            events->push_back("language:" + file.filename().string());
            return languageLoads;
        };
        hooks.unloadEnglishResources = [this] { events->push_back("unload language"); };
        // Setting g_hMainWnd here is what lets later boxes show their real text instead of Err!.
        hooks.createMainWindow = [this](bool shown) {
            events->push_back(shown ? "window:shown" : "window:hidden");
            g_hMainWnd = &windowToken;
            return true;
        };
        hooks.loadAccelerators = [this] { events->push_back("accelerators"); };
        return hooks;
    }
};

// Turns a function pointer into void* so it can be compared with the marker addresses.
void *AsVoid(MultiBeamSondrekFn f) { return reinterpret_cast<void*>(f); }

class StartupTest : public AppTest {
protected:
    // Every thread place plugged with a start that only records itself.
    void PlugRecordingThreads() {
        // Each start only records the thread's procedure name; the stop does nothing and the
        // running query says false, so shutdown has nothing to wait for.
        for (std::size_t i = 0; i < kAppThreadCount; ++i) {
            const auto t = static_cast<AppThread>(i);
            m_threads.Plug(t, {[this, t] { m_events.push_back(std::string("start:") + AppThreadProcName(t)); },
                               [] {}, [] { return false; }});
        }
    }

    std::vector<std::string> m_events;
    CAppThreadRegistry m_threads;
    RecordingBinder m_binder;
    RecordingUi m_ui{&m_events};
};

// For each position of the missing library, start-up fails right after asking for it, shows one
// error box naming it, and keeps the slots bound before it.
TEST_F(StartupTest, EachMissingLibraryEndsStartUpWithItsMessageAndKeepsTheEarlierOnes) {
    for (int missing = 0; missing < 4; ++missing) {
        SCOPED_TRACE(kLibraries[missing]);
        m_events.clear();
        // The slots are cleared on every pass because the previous pass bound the earlier ones.
        for (auto& fn : g_pfnDetect) fn = nullptr;
        g_pfnSideScan = nullptr;
        RecordingBinder binder;
        binder.missing = kLibraries[missing];
        AppEnvironment env = Environment(m_threads);
        env.bindLibrary = binder.Binder();
        const std::size_t boxesBefore = Boxes().size();
        {
            // Scoped so that the object is destroyed before the next pass constructs another.
            CTamsenApp app(env, m_ui.Hooks());
            EXPECT_FALSE(app.InitInstance());
            app.ExitInstance();
        }

        // Each library by absolute path from the program folder, in order, and
        // none after the missing one.
        ASSERT_EQ(binder.files.size(), static_cast<std::size_t>(missing + 1));
        // For example, a missing third library gives three requests, all for the detect export,
        // with slots 0 and 1 bound and slot 2 null.
        for (int i = 0; i <= missing; ++i) {
            EXPECT_EQ(binder.files[i], m_dir / "bin" / kLibraries[i]);
            EXPECT_TRUE(binder.files[i].is_absolute());
            EXPECT_EQ(binder.exports[i], i < 3 ? "MultiBeamSondrek" : "Flankora");
        }
        const std::vector<ShownBox> boxes = Boxes();
        ASSERT_EQ(boxes.size(), boxesBefore + 1);
        EXPECT_EQ(boxes.back().text, std::string("Load ") + kLibraries[missing] + " error!");
        EXPECT_EQ(boxes.back().caption, "Tamsen");
        EXPECT_EQ(boxes.back().type, platform::MB_OK | platform::MB_ICONERROR);

        // The libraries before it are bound, the rest not.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(AsVoid(g_pfnDetect[i]), i < missing ? static_cast<void*>(&g_exportMarker[i]) : nullptr);
        // The side-scan slot stays null on every pass: the fourth library is either the missing
        // one or never asked for.
        EXPECT_EQ(g_pfnSideScan, nullptr);
        // Start-up ended before the logs and the main window.
        EXPECT_FALSE(fs::exists(m_dir / "QMV.vpj"));
        EXPECT_FALSE(fs::exists(m_dir / "Tamsen.vpj"));
        // Only the unload of the language resources reached the UI hooks; no window was created
        // and no accelerators were loaded.
        EXPECT_EQ(m_events, std::vector<std::string>({"unload language"}));
    }
}

// With a valid configuration, start-up creates the shown window, loads the accelerators and then
// starts seven thread places in a fixed order.
TEST_F(StartupTest, RunsEveryStepInOrderAndStartsTheThreads) {
    WriteSystemCfg(0);
    PlugRecordingThreads();
    // The second library then loads without its export, which must not stop start-up.
    m_binder.withoutExport = "SondrekKX7700.so";
    AppEnvironment env = Environment(m_threads);
    env.bindLibrary = m_binder.Binder();
    CTamsenApp app(env, m_ui.Hooks());
    // The working folder and the version text are already set by the constructor, before
    // InitInstance.
    EXPECT_EQ(g_appFolder, m_dir.string() + "/");
    EXPECT_EQ(g_versionText, "V6.3.0.24");

    ASSERT_TRUE(app.InitInstance());

    // A missing export is stored as null and not reported.
    EXPECT_EQ(AsVoid(g_pfnDetect[0]), static_cast<void*>(&g_exportMarker[0]));
    EXPECT_EQ(g_pfnDetect[1], nullptr);
    EXPECT_EQ(AsVoid(g_pfnDetect[2]), static_cast<void*>(&g_exportMarker[2]));
    EXPECT_EQ(reinterpret_cast<void*>(g_pfnSideScan), static_cast<void*>(&g_exportMarker[3]));
    EXPECT_EQ(m_binder.files.size(), 4u);

    // InitInstance starts only these seven places; the other plugged places are never started
    // here.
    const std::vector<std::string> expected = {
        "window:shown",
        "accelerators",
        "start:UdpCmdThreadProc",
        "start:DeviceServerThreadProc",
        "start:ExtCallListenThreadProc",
        "start:RemoteCtrlThreadProc",
        "start:PingProcThreadProc",
        "start:AlgoThreadProc",
        "start:SideScanThreadProc",
    };
    EXPECT_EQ(m_events, expected);
    EXPECT_EQ(app.m_bStarted.load(), 1);
    EXPECT_EQ(g_msgCaption, "Tamsen");
    EXPECT_NE(ReadText(m_dir / "QMV.vpj").find("INFO:RUN!"), std::string::npos);
    EXPECT_TRUE(fs::exists(m_dir / "Tamsen.vpj"));
    EXPECT_EQ(g_app.m_strParamFile, "sonarConfigPara.ini");
    // Start-up sizes the external-command buffer to its fixed single-block capacity.
    EXPECT_EQ(g_extCmdBuf.SingleCapacity(), kExtCmdBufSize);

    // Shutdown runs before ExitInstance, closing the threads and both logs while the app object
    // still exists.
    ShutdownAcquisition(m_threads);
    app.ExitInstance();
}

// A box needed before the main window exists shows Err!, while its real text goes to the main log;
// a missing colour map triggers such a box.
TEST_F(StartupTest, MessageBeforeTheMainWindowIsErrAndGoesToTheMainLog) {
    // No colour map in the working folder: the display defaults report it
    // before the main window exists.
    WriteSystemCfg(0);
    AppEnvironment env = Environment(m_threads);
    env.bindLibrary = m_binder.Binder();
    CTamsenApp app(env, m_ui.Hooks());
    ASSERT_TRUE(app.InitInstance());
    ShutdownAcquisition(m_threads);
    app.ExitInstance();

    const std::vector<ShownBox> boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front().text, "Err!");
    const std::string log = ReadText(m_dir / "Tamsen.vpj");
    EXPECT_NE(log.find("颜色文件丢失或损坏：copper.clr"), std::string::npos) << log;
}

// The arguments, the RunMode written to SystemCfg.ini, and the expected mode and first UI event.
struct CommandLineCase {
    std::vector<std::string> arguments;
    int runMode;
    bool normalMode;
    const char* window;
};

// Only a single argument equal to lower-case pc selects hidden mode; upper case, an extra argument
// or a trailing space keep normal mode. The window is hidden only with hidden mode and RunMode 0,
// so pc with RunMode 1 creates a shown window.
TEST_F(StartupTest, CommandLineSelectsTheHiddenModeOnlyForExactlyPc) {
    const CommandLineCase cases[] = {
        {{"pc"}, 0, false, "window:hidden"},
        {{"pc"}, 1, false, "window:shown"},
        {{"PC"}, 0, true, "window:shown"},
        {{"pc", "x"}, 0, true, "window:shown"},
        {{"pc "}, 0, true, "window:shown"},
        {{}, 0, true, "window:shown"},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments) + " RunMode=" + std::to_string(c.runMode));
        WriteSystemCfg(c.runMode);
        m_events.clear();
        g_hMainWnd = nullptr;
        // A fresh registry for each case, because a registry refuses every start once shutdown has
        // begun.
        CAppThreadRegistry threads;
        AppEnvironment env = Environment(threads);
        env.arguments = c.arguments;
        env.bindLibrary = m_binder.Binder();
        CTamsenApp app(env, m_ui.Hooks());
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(g_app.m_bNormalMode.load(), c.normalMode);
        // The free function must agree with the mode InitInstance chose.
        EXPECT_EQ(IsHiddenModeCommandLine(c.arguments), !c.normalMode);
        ASSERT_FALSE(m_events.empty());
        EXPECT_EQ(m_events.front(), c.window);
        ShutdownAcquisition(threads);
        app.ExitInstance();
    }
}

// A missing trailing slash is added and any run of slashes at the end collapses to one; the root
// stays a single slash.
TEST(WorkingFolder, EndsInExactlyOneSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b", "/a/b/"}, {"/a/b/", "/a/b/"}, {"/a/b//", "/a/b/"}, {"/", "/"}, {"//", "/"},
    };
    for (const auto& [current, expected] : cases) EXPECT_EQ(AppFolderFromCurrentFolder(current), expected) << current;
}

TEST_F(StartupTest, WorkingFolderOfTheApplicationObjectComesFromTheCurrentFolder) {
    // The constructor alone sets g_appFolder, so no InitInstance is needed here.
    for (const std::string suffix : {"", "/", "//"}) {
        AppEnvironment env = Environment(m_threads);
        env.currentFolder = m_dir.string() + suffix;
        CTamsenApp app(env, m_ui.Hooks());
        EXPECT_EQ(g_appFolder, m_dir.string() + "/") << suffix;
    }
}

// With English chosen in Multi.lang and the resource load failing, start-up ends after the
// resource box, before the instance lock and before any library is bound.
TEST_F(StartupTest, FailedEnglishResourcesEndStartUpBeforeTheInstanceLock) {
    WriteText(m_dir / "Multi.lang", "[English]\r\nbEnglish=1\r\n");
    m_ui.languageLoads = false;
    AppEnvironment env = Environment(m_threads);
    env.bindLibrary = m_binder.Binder();
    {
        CTamsenApp app(env, m_ui.Hooks());
        EXPECT_FALSE(app.InitInstance());
        // The lock was never taken: another instance gets it now.
        platform::InstanceLock other;
        EXPECT_EQ(other.Acquire(m_dir / "lock", "Tamsen"), platform::InstanceLockResult::Acquired);
        app.ExitInstance();
    }
    // The resource file name is fixed, and the unload still runs after the failed load.
    EXPECT_EQ(m_events, std::vector<std::string>({"language:TamsenMultiLang.qm", "unload language"}));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>({"Unable to load resource DLL!"}));
    EXPECT_TRUE(m_binder.files.empty());
}

// A lock already held by another instance makes start-up refuse before binding any library, with
// string 127 of the string table as the box text.
TEST_F(StartupTest, SecondInstanceIsRefusedWithString127) {
    platform::InstanceLock first;
    ASSERT_EQ(first.Acquire(m_dir / "lock", "Tamsen"), platform::InstanceLockResult::Acquired);
    AppEnvironment env = Environment(m_threads);
    env.bindLibrary = m_binder.Binder();
    CTamsenApp app(env, m_ui.Hooks());
    EXPECT_FALSE(app.InitInstance());
    app.ExitInstance();

    const std::vector<ShownBox> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LoadStringText(127));
    EXPECT_EQ(boxes[0].caption, "Tamsen");
    EXPECT_TRUE(m_binder.files.empty());
    // The refusal leaves the other holder's lock in place.
    EXPECT_TRUE(first.IsHeld());

    // The Chinese text is expected because the fixture sets the string table to Chinese.
    EXPECT_EQ(boxes[0].text, "Tamsen 已运行！");
}

}  // namespace
