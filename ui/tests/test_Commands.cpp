// The application commands on the main frame: the firmware update
// hand-over (confirmation, the tool from the program folder, the save and
// close), the command enabling by language and the accelerators.

#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "core/app/App.h"
#include "core/app/MainLog.h"
#include "core/app/RunFlags.h"
#include "core/status/StatusBoard.h"
#include "core/config/SystemConfig.h"
#include "platform/MessageBox.h"
#include "ui/Commands.h"
#include "ui/frame/MainFrame.h"
#include "ui/TamsenUi.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using namespace ui_test;

// Each test gets a fresh temporary folder as its working folder, with a bin subfolder as the
// program folder, plus a recording message box service, a CTamsenApp and a CTamsenUi; TearDown
// undoes all of it.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = MakeTempFolder("tamsen_cmd");
        fs::create_directory(m_dir / "bin");
        // The temporary folder is the working folder, as when the program runs.
        m_previousFolder = fs::current_path();
        fs::current_path(m_dir);
        // Each box text is recorded in m_boxes, and queued answers are taken front first. When the
        // queue is empty, platform::DefaultButtonResult(type) answers, so a command that shows a
        // box without a queued answer still goes on.
        platform::InstallMessageBoxService([this](std::string_view text, std::string_view, unsigned type) {
            m_boxes.emplace_back(text);
            if (m_answers.empty()) return platform::DefaultButtonResult(type);
            const int a = m_answers.front();
            m_answers.erase(m_answers.begin());
            return a;
        });
        AppEnvironment env;
        env.currentFolder = fs::current_path().string();
        env.programFolder = m_dir / "bin";
        m_app = std::make_unique<CTamsenApp>(env, AppUiHooks{});
        g_msgCaption = kProductWord;
        g_app.m_strParamFile = "sonarConfigPara.ini";
        // Opens the status log in the temporary folder, where the firmware tests look for the
        // "CLOSE!" mark of the close path.
        g_statusBoard.LogRun((m_dir / "QMV.vpj").string());
    }
    void TearDown() override {
        // The UI is destroyed first, before the app and before the box service is removed; as
        // HiddenModeKeepsTheMainWindowHidden shows, that reset also clears g_hMainWnd.
        m_ui.reset();
        m_app.reset();
        platform::InstallMessageBoxService(nullptr);
        // Tests change these globals (language, working, project ready), so they are set back to
        // zero for the next test.
        g_bEnglish = 0;
        g_bWorking = 0;
        g_app.m_bProjectReady = 0;
        g_statusBoard.LogClose();
        // The previous folder is restored before the temporary folder is removed, so later tests
        // do not run inside a deleted folder.
        fs::current_path(m_previousFolder);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Runs the GUI thread's events for a while.
    static void Pump(int ms) {
        // Pump is a busy loop: each processEvents call runs for at most 5 ms, until the deadline.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // A firmware tool that leaves a mark in the folder it was started in.
    void InstallFirmwareTool() {
        const fs::path tool = m_dir / "bin" / "Burnwick";
        // The script writes its mark relative to its current folder, so where burnwick_started
        // appears shows which folder the tool was started in.
        WriteText(tool, "#!/bin/sh\necho started > burnwick_started\n");
        // Replacing the permissions with owner_all gives the owner the execute bit the script
        // needs to run.
        fs::permissions(tool, fs::perms::owner_all);
    }

    std::unique_ptr<CTamsenApp> m_app;
    std::unique_ptr<ui::CTamsenUi> m_ui = std::make_unique<ui::CTamsenUi>();
    std::vector<std::string> m_boxes;
    std::vector<int> m_answers;
    fs::path m_dir;
    fs::path m_previousFolder;
};

TEST_F(CommandsTest, FirmwareUpdateStartsTheToolFromTheProgramFolderAndClosesTheProgram) {
    InstallFirmwareTool();
    ASSERT_TRUE(m_ui->CreateMainWindow(false));
    // One queued IDOK answers the confirmation box.
    m_answers = {platform::IDOK};
    ASSERT_TRUE(m_ui->OnCommand(ui::ID_FIRMWARE_UPDATE));
    EXPECT_EQ(m_boxes, std::vector<std::string>({"打开固件升级程序, 将关闭Tamsen, 请确认?"}));

    // The posted save-and-close runs the close path: parameters saved, the
    // acquisition shut down.
    for (int i = 0; i < 400 && !g_appThreads.ShutdownBegun(); ++i) Pump(5);
    EXPECT_TRUE(g_appThreads.ShutdownBegun());
    EXPECT_TRUE(m_ui->MainWindow()->IsClosing());
    EXPECT_NE(ReadText(m_dir / "sonarConfigPara.ini").find("[SetedPara]"), std::string::npos);
    EXPECT_NE(ReadText(m_dir / "QMV.vpj").find("CLOSE!"), std::string::npos);
    // The tool ran in the working folder.
    for (int i = 0; i < 400 && !fs::exists(m_dir / "burnwick_started"); ++i) Pump(5);
    EXPECT_TRUE(fs::exists(m_dir / "burnwick_started"));
}

TEST_F(CommandsTest, FirmwareUpdateWithoutTheToolSaysSoAndKeepsTheProgramOpen) {
    ASSERT_TRUE(m_ui->CreateMainWindow(false));
    m_answers = {platform::IDOK};
    m_ui->OnCommand(ui::ID_FIRMWARE_UPDATE);
    Pump(50);
    // Two boxes are expected: the confirmation, then the not-found message naming the tool's full
    // path under bin.
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1], "找不到固件升级程序：\n" + (m_dir / "bin" / "Burnwick").string());
    EXPECT_FALSE(m_ui->MainWindow()->IsClosing());
    EXPECT_EQ(ReadText(m_dir / "QMV.vpj").find("CLOSE!"), std::string::npos);
}

TEST_F(CommandsTest, FirmwareUpdateCancelledOrWithoutMainWindowDoesNothing) {
    InstallFirmwareTool();
    g_bEnglish = 1;
    // With no main window the command only shows "Err!", answered by the default result because no
    // answers are queued yet.
    m_ui->OnCommand(ui::ID_FIRMWARE_UPDATE);  // no main window yet
    ASSERT_TRUE(m_ui->CreateMainWindow(true));
    // IDCANCEL answers the second call's confirmation, so neither the tool nor the close starts.
    m_answers = {platform::IDCANCEL};
    m_ui->OnCommand(ui::ID_FIRMWARE_UPDATE);
    Pump(50);
    EXPECT_EQ(m_boxes, std::vector<std::string>(
                           {"Err!", "Open the firmware upgrade program and tamsen will be closed. Please confirm?"}));
    EXPECT_FALSE(m_ui->MainWindow()->IsClosing());
    EXPECT_FALSE(fs::exists(m_dir / "burnwick_started"));
}

TEST_F(CommandsTest, HiddenModeKeepsTheMainWindowHidden) {
    ASSERT_TRUE(m_ui->CreateMainWindow(false));
    EXPECT_FALSE(m_ui->MainWindow()->isVisible());
    // g_hMainWnd holds the main window as a QWidget pointer cast to const void*.
    EXPECT_EQ(g_hMainWnd.load(), static_cast<const void*>(static_cast<QWidget*>(m_ui->MainWindow())));
    m_ui.reset();
    EXPECT_EQ(g_hMainWnd.load(), nullptr);
}

TEST_F(CommandsTest, LanguageCommandsAreEnabledOnlyForTheOtherLanguage) {
    // In each language only the command for the other language is enabled, while About and
    // ID_STAYS_ENABLED stay enabled in both.
    for (const uint8_t english : {0, 1}) {
        g_bEnglish = english;
        EXPECT_EQ(m_ui->IsCommandEnabled(ui::ID_LANG_ENGLISH), english == 0);
        EXPECT_EQ(m_ui->IsCommandEnabled(ui::ID_LANG_CHINESE), english == 1);
        EXPECT_TRUE(m_ui->IsCommandEnabled(ui::ID_ABOUT));
        EXPECT_TRUE(m_ui->IsCommandEnabled(ui::ID_STAYS_ENABLED));
    }
    // Start of work belongs to the work control: enabled once it is plugged in.
    EXPECT_FALSE(m_ui->IsCommandEnabled(ui::ID_START_WORK));
    EXPECT_FALSE(m_ui->OnCommand(ui::ID_START_WORK));
}

TEST_F(CommandsTest, AcceleratorsReachTheCommands) {
    std::vector<int> ran;
    for (int id : {ui::ID_START_WORK, ui::ID_STOP_WORK})
        m_ui->SetCommandHandler(id, [&ran, id] { ran.push_back(id); });
    ASSERT_TRUE(m_ui->CreateMainWindow(true));
    m_ui->LoadAccelerators();
    ui::CMainFrame* wnd = m_ui->MainWindow();
    wnd->activateWindow();
    // Key clicks are sent to the window, which has to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(wnd));
    // Start needs a project and stop a running work, as their buttons do.
    g_app.m_bProjectReady = 1;
    wnd->UpdateCommandStates();
    QTest::keyClick(wnd, Qt::Key_F1);
    g_bWorking = 1;
    wnd->UpdateCommandStates();
    QTest::keyClick(wnd, Qt::Key_F2);
    EXPECT_EQ(ran, std::vector<int>({ui::ID_START_WORK, ui::ID_STOP_WORK}));
}

}  // namespace
