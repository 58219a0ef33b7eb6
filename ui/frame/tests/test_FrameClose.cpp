// One orderly close from every close path at once: a remote quit, the
// save-and-close message and the window's close arrive together; the
// acquisition shuts down once, the timers stop first, the parameters are
// saved after the shutdown. The remote quit is told apart from every message
// the core posts to the other windows.

#include <gtest/gtest.h>

#include <QTimer>

#include <memory>

#include "core/app/App.h"
#include "core/app/AppThreads.h"
#include "core/app/WindowTargets.h"
#include "core/config/SystemConfig.h"
#include "core/replay/ReplayControl.h"
#include "core/status/StatusBoard.h"
#include "platform/WindowMessage.h"
#include "ui/TamsenUi.h"
#include "ui/frame/MainFrame.h"
#include "ui/frame/UserSplitterWndEx.h"
#include "ui/tests/UiTestSupport.h"

namespace {

// The application object in a working folder of its own, the current folder
// for the test.
class FrameClose : public ::testing::Test {
protected:
    FrameClose() : m_dir(ui_test::MakeTempFolder("tamsen_frame_close")), m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(m_dir);
        m_app = std::make_unique<CTamsenApp>(Environment(m_dir), AppUiHooks{});
        g_app.m_strParamFile = "sonarConfigPara.ini";
    }
    ~FrameClose() override {
        m_app.reset();
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_dir);
    }
    static AppEnvironment Environment(const std::filesystem::path& dir) {
        AppEnvironment env;
        env.currentFolder = dir.string();
        env.programFolder = dir;
        return env;
    }

    std::filesystem::path m_dir, m_previous;
    std::unique_ptr<CTamsenApp> m_app;
};

TEST_F(FrameClose, EveryPathEndsInOneClose) {
    g_statusBoard.LogRun((m_dir / "QMV.vpj").string());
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
    const std::string log = ui_test::ReadText(m_dir / "QMV.vpj");
    EXPECT_NE(log.find("CLOSE!"), std::string::npos);
    EXPECT_EQ(log.find("CLOSE!"), log.rfind("CLOSE!"));
    const std::string params = ui_test::ReadText(m_dir / "sonarConfigPara.ini");
    EXPECT_NE(params.find("[RealTimePara]"), std::string::npos);
    EXPECT_NE(params.find("[SetedPara]"), std::string::npos);
}

TEST_F(FrameClose, OnlyTheRemoteQuitClosesAmongTheCoresMessages) {
    {
        ui::CTamsenUi ui;
        ASSERT_TRUE(ui.CreateMainWindow(true));
        ui::CMainFrame* frame = ui.MainWindow();
        // What the core and the panels post to the main view, the work-parameter
        // panel and the replay bar, here posted to the main frame instead.
        const unsigned others[] = {
            WM_VIEW_REFRESH,       WM_VIEW_ADJUST,         WM_VIEW_RESET,          WM_REPLAY_REFRESH,
            WM_PARAMS_RELOADED,    WM_WORKMODE_CHANGED,    WM_RANGE_SCROLL_UPDATE, WM_MODEL_LIMITS_CHANGED,
            WM_DEVINFO_REFRESH,    WM_ATT_UPDATE,          WM_HEADING_UPDATE,      WM_GNSS_UPDATE,
            WM_SOUNDSPEED_UPDATE,  WM_DEPTHSCALE_UPDATE,   WM_RESEND_SURVEY_PARAMS, WM_AUTOPARA_UPDATE,
            WM_REPLAY_SHOW_START,  WM_REPLAY_STOPPED,      WM_REPLAY_SHOWN,
        };
        const unsigned frameOwn[] = {WM_SAVE_AND_CLOSE, WM_CHECK_FIRMWARE, ui::WM_SPLITTER_RELAYOUT};
        for (unsigned msg : others) {
            EXPECT_NE(msg, WM_REMOTE_QUIT) << std::hex << msg;
            for (unsigned own : frameOwn) EXPECT_NE(msg, own) << std::hex << msg;
            platform::PostWindowMessage(kMainWnd, msg, 0, 0);
        }
        for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_FALSE(frame->IsClosing());

        platform::PostWindowMessage(kMainWnd, WM_REMOTE_QUIT, 0, 0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!frame->IsClosing() && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_TRUE(frame->IsClosing());
    }
}

}  // namespace
