// MessageBoxLang on the real message-box service: called from a worker thread
// the box is shown on the GUI thread and the answer comes back; texts are
// plain text in the interface language. Without a display nothing waits: the
// text goes to the main log and the default button answers; a receive
// thread's notice never waits for the GUI thread.

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMessageBox>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/app/App.h"
#include "core/app/AppLanguage.h"
#include "core/app/MainLog.h"
#include "core/config/SystemConfig.h"
#include "core/runtime/DeviceState.h"
#include "core/sonar/SonarRecv.h"
#include "core/status/StatusBoard.h"
#include "platform/MessageBox.h"
#include "shared/StringTable.h"
#include "ui/QtMessageBox.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using namespace ui_test;

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        m_dir = MakeTempFolder("tamsen_box");
        g_appFolder = m_dir.string() + "/";
        g_msgCaption = kProductWord;
        g_mainLog.SetPath((m_dir / "Tamsen.vpj").string());
        g_mainLog.Open();
        g_hMainWnd = static_cast<QWidget*>(&m_mainWnd);
    }
    void TearDown() override {
        g_hMainWnd = nullptr;
        g_bEnglish = 0;
        SetStringTableEnglish(false);
        g_mainLog.Close();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Calls MessageBoxLang on a std::thread and answers the box on the GUI thread.
    int FromWorker(const char* chinese, const char* english, unsigned type, QMessageBox::StandardButton answer) {
        std::atomic<bool> done{false};
        int result = 0;
        std::thread worker([&] {
            result = MessageBoxLang(chinese, english, type);
            done = true;
        });
        EXPECT_TRUE(RunUntil([&] { return done.load(); }, m_seen, answer)) << "the worker still waits for its box";
        worker.join();
        return result;
    }

    ui::ScopedQtMessageBoxService m_service;
    QMainWindow m_mainWnd;  // hidden, as in the hidden mode
    fs::path m_dir;
    SeenBox m_seen;
};

TEST_F(MessageBoxTest, WorkerGetsTheAnswerOfTheBoxShownOnTheGuiThread) {
    const int result = FromWorker("确定停止?", "Stop now?", platform::MB_YESNO | platform::MB_ICONQUESTION,
                                  QMessageBox::No);
    EXPECT_EQ(result, platform::IDNO);
    EXPECT_TRUE(m_seen.onGuiThread);
    EXPECT_EQ(m_seen.text, QString::fromUtf8("确定停止?"));
    EXPECT_EQ(m_seen.caption, QStringLiteral("Tamsen"));
    EXPECT_EQ(m_seen.buttons, QStringList({QString::fromUtf8("是"), QString::fromUtf8("否")}));
}

TEST_F(MessageBoxTest, EnglishTextWithItsDefaultButton) {
    g_bEnglish = 1;
    SetStringTableEnglish(true);
    const int result = FromWorker("中文", "Really?", platform::MB_OKCANCEL | platform::MB_DEFBUTTON2, QMessageBox::Ok);
    EXPECT_EQ(result, platform::IDOK);
    EXPECT_EQ(m_seen.text, QStringLiteral("Really?"));
    EXPECT_EQ(m_seen.defaultButton, m_seen.buttons.value(1));
}

TEST_F(MessageBoxTest, TextIsPlainTextWithItsLineBreaks) {
    FromWorker("<b>粗体</b>\r\n第二行", "", platform::MB_OK, QMessageBox::Ok);
    EXPECT_EQ(m_seen.format, Qt::PlainText);
    EXPECT_EQ(m_seen.text, QString::fromUtf8("<b>粗体</b>\n第二行"));
}

TEST_F(MessageBoxTest, GuiThreadCallShowsTheBoxDirectly) {
    bool done = false;
    int result = 0;
    QTimer::singleShot(0, [&] {
        result = MessageBoxLang("重试?", "Retry?", platform::MB_RETRYCANCEL);
        done = true;
    });
    ASSERT_TRUE(RunUntil([&] { return done; }, m_seen, QMessageBox::Retry));
    EXPECT_EQ(result, platform::IDRETRY);
    EXPECT_TRUE(m_seen.onGuiThread);
}

TEST_F(MessageBoxTest, WithoutMainWindowTheWorkerGetsErrAndMinusOne) {
    g_hMainWnd = nullptr;
    const int result = FromWorker("串口打开失败", "Serial port failed", platform::MB_OK, QMessageBox::Ok);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(m_seen.text, QStringLiteral("Err!"));
    EXPECT_NE(ReadText(m_dir / "Tamsen.vpj").find("串口打开失败"), std::string::npos);
}

// Waits without running the GUI thread's events until `done` holds.
bool WaitWithoutEvents(const std::atomic<bool>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done;
}

// The application object sends every box text to the main log.
AppEnvironment EnvironmentIn(const fs::path& dir) {
    AppEnvironment env;
    env.currentFolder = dir.string();
    return env;
}

TEST_F(MessageBoxTest, RingFullNoticeLeavesTheReceiveThreadReadingAndShowsLater) {
    CTamsenApp app(EnvironmentIn(m_dir), AppUiHooks{});
    g_statusBoard.LogRun((m_dir / "QMV.vpj").string());
    ASSERT_TRUE(g_sonarRing.InitRing(5000));
    const std::vector<uint8_t> ping(2048, 0x5A);
    std::atomic<bool> pushed{false};
    std::thread receiver([&] {
        PushSonarPing(ping.data(), 2048);
        PushSonarPing(ping.data(), 2048);
        PushSonarPing(ping.data(), 2048);  // no room
        pushed = true;
    });
    // The GUI thread is busy (it runs no events): the receive thread goes on anyway.
    const bool returned = WaitWithoutEvents(pushed, 2000);
    EXPECT_TRUE(returned) << "the receive thread waits for the GUI thread";
    EXPECT_TRUE(RunUntil([&] { return !m_seen.text.isEmpty(); }, m_seen, QMessageBox::Ok));
    receiver.join();
    EXPECT_EQ(m_seen.text, QStringLiteral("Sonar data receiving buffer is full. Residual size:0"));
    EXPECT_TRUE(m_seen.onGuiThread);
    const char* line = "Sonar data receiving buffer is full. Residual size:0";
    EXPECT_NE(ReadText(m_dir / "Tamsen.vpj").find(line), std::string::npos);
    g_statusBoard.LogClose();
    EXPECT_NE(ReadText(m_dir / "QMV.vpj").find(line), std::string::npos);
    ASSERT_TRUE(g_sonarRing.InitRing(kSonarRingSize));
}

TEST_F(MessageBoxTest, HeadlessBoxIsLoggedAndAnsweredWithItsDefaultButtonAtOnce) {
    CTamsenApp app(EnvironmentIn(m_dir), AppUiHooks{});
    ui::ScopedQtMessageBoxService headless(ui::BoxDisplay::Headless);
    std::atomic<bool> done{false};
    int fromWorker = 0;
    std::thread worker([&] {
        fromWorker = MessageBoxLang("确定停止?", "Stop now?", platform::MB_YESNO | platform::MB_DEFBUTTON2);
        done = true;
    });
    EXPECT_TRUE(WaitWithoutEvents(done, 2000));
    // On the GUI thread too, no box opens (one that did would be closed here).
    bool boxOpened = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            boxOpened = true;
            box->close();
        }
    });
    EXPECT_EQ(MessageBoxLang("重试?", "Retry?", platform::MB_RETRYCANCEL), platform::IDRETRY);
    QCoreApplication::processEvents();
    EXPECT_FALSE(boxOpened);
    worker.join();
    EXPECT_EQ(fromWorker, platform::IDNO);
    const std::string log = ReadText(m_dir / "Tamsen.vpj");
    EXPECT_NE(log.find("[message box] Tamsen: 确定停止?"), std::string::npos) << log;
    EXPECT_NE(log.find("[message box] Tamsen: 重试?"), std::string::npos) << log;
}

}  // namespace
