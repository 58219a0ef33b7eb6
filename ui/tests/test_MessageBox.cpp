// MessageBoxLang on the real message-box service: called from a worker thread
// the box is shown on the GUI thread and the answer comes back; texts are
// plain text in the interface language.

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMessageBox>

#include <atomic>
#include <thread>

#include "core/app/AppLanguage.h"
#include "core/app/MainLog.h"
#include "core/config/SystemConfig.h"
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

}  // namespace
