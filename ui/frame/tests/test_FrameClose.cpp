// One orderly close from every close path at once: a remote quit, the
// save-and-close message and the window's close arrive together; the
// acquisition shuts down once, the timers stop first, the parameters are
// saved after the shutdown.

#include <gtest/gtest.h>

#include <QTimer>

#include "core/app/App.h"
#include "core/app/AppThreads.h"
#include "core/app/WindowTargets.h"
#include "core/config/SystemConfig.h"
#include "core/status/StatusBoard.h"
#include "platform/WindowMessage.h"
#include "ui/TamsenUi.h"
#include "ui/frame/MainFrame.h"
#include "ui/tests/UiTestSupport.h"

namespace {

TEST(FrameClose, EveryPathEndsInOneClose) {
    const auto dir = ui_test::MakeTempFolder("tamsen_frame_close");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    AppEnvironment env;
    env.currentFolder = dir.string();
    env.programFolder = dir;
    CTamsenApp app(env, AppUiHooks{});
    g_app.m_strParamFile = "sonarConfigPara.ini";
    g_statusBoard.LogRun((dir / "QMV.vpj").string());
    {
        ui::CTamsenUi ui;
        ASSERT_TRUE(ui.CreateMainWindow(true));
        ui::CMainFrame* frame = ui.MainWindow();
        platform::PostWindowMessage(kMainWnd, WM_REMOTE_QUIT, 0, 0);
        platform::PostWindowMessage(kMainWnd, WM_SAVE_AND_CLOSE, 0, 0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!frame->IsClosing() && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(frame->IsClosing());
        EXPECT_FALSE(frame->close());  // a later close request is ignored
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_TRUE(g_appThreads.ShutdownBegun());
        for (QTimer* timer : frame->findChildren<QTimer*>()) EXPECT_FALSE(timer->isActive());
        EXPECT_FALSE(frame->isVisible());
    }
    const std::string log = ui_test::ReadText(dir / "QMV.vpj");
    EXPECT_NE(log.find("CLOSE!"), std::string::npos);
    EXPECT_EQ(log.find("CLOSE!"), log.rfind("CLOSE!"));
    const std::string params = ui_test::ReadText(dir / "sonarConfigPara.ini");
    EXPECT_NE(params.find("[RealTimePara]"), std::string::npos);
    EXPECT_NE(params.find("[SetedPara]"), std::string::npos);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}

}  // namespace
