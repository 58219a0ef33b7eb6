// The real main frame offscreen: its toolbar, status bar, panes and client
// splitter; the pane writes and widths; the curve column restored from the
// saved state at the first layout and laid out from the splitter's height;
// the splitter's column hiding and its size reports; the English texts.

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include "core/app/App.h"
#include "core/app/AppLanguage.h"
#include "core/app/RunFlags.h"
#include "core/status/StatusBoard.h"
#include "core/work/WorkModeView.h"
#include "display/TamsenView.h"
#include "core/app/WindowTargets.h"
#include "core/config/SystemConfig.h"
#include "platform/WindowMessage.h"
#include "shared/StringTable.h"
#include "ui/EnglishResources.h"
#include "ui/TamsenUi.h"
#include "ui/frame/MainFrame.h"
#include "ui/frame/UserSplitterWndEx.h"
#include "ui/frame/WorkParaWnd.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using namespace ui;

void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

class MainFrameTest : public ::testing::Test {
protected:
    void TearDown() override {
        m_ui.reset();
        g_systemCfg.OtMaxState = 0;
        g_bEnglish = 0;
    }
    CMainFrame* Create() {
        m_ui = std::make_unique<CTamsenUi>();
        EXPECT_TRUE(m_ui->CreateMainWindow(true));
        return m_ui->MainWindow();
    }
    std::unique_ptr<CTamsenUi> m_ui;
};

TEST_F(MainFrameTest, ToolbarStatusBarPanesAndClient) {
    CMainFrame* frame = Create();
    EXPECT_EQ(g_hMainWnd.load(), static_cast<const void*>(static_cast<QWidget*>(frame)));
    const QList<QAction*> buttons = frame->ToolBar()->actions();
    ASSERT_EQ(buttons.size(), 14);
    EXPECT_EQ(buttons.front()->text(), "工作模式");
    EXPECT_EQ(buttons.back()->text(), "帮助选项");
    EXPECT_NE(buttons.back()->menu(), nullptr);  // the help menu button
    EXPECT_EQ(frame->statusBar()->findChildren<QWidget*>(QRegularExpression("^pane\\d+$")).size(), 16);
    EXPECT_EQ(frame->dockWidgetArea(frame->WorkParaPane()), Qt::BottomDockWidgetArea);
    EXPECT_EQ(frame->WorkParaPane()->windowTitle(), "工作参数");
    EXPECT_FALSE(frame->WorkParaPane()->features() & QDockWidget::DockWidgetClosable);
    EXPECT_FALSE(frame->WorkParaPane()->features() & QDockWidget::DockWidgetFloatable);
    EXPECT_EQ(frame->dockWidgetArea(frame->SideScanPane()), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(frame->SideScanPane()->isHidden());
    EXPECT_EQ(frame->Splitter()->HiddenColumn(), 0);
    EXPECT_EQ(frame->centralWidget(), frame->Splitter());
    // Blank panes before start-up has finished.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(frame->PaneText(i), "") << i;
}

TEST_F(MainFrameTest, PaneWritesAndWidths) {
    CMainFrame* frame = Create();
    EXPECT_TRUE(frame->SetStatusPane(0, 7, "声速仪"));
    EXPECT_EQ(frame->PaneIcon(7), 0);
    EXPECT_FALSE(frame->SetStatusPane(9, 7, "other"));  // a code outside 0-7 keeps the icon
    EXPECT_EQ(frame->PaneIcon(7), 0);
    EXPECT_EQ(frame->PaneText(7), "other");
    EXPECT_FALSE(frame->SetStatusPane(5, 16, "no such pane"));
    // Where every text fits, every pane has the layout width.
    frame->resize(2000, 700);
    PumpUntil([&] { return frame->width() == 2000; });
    Pump(20);
    frame->OnStatusLayoutTimer();
    Pump(20);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(frame->PaneWidth(i), (2000 - 16) / 17) << i;
}

// The longest text each pane can show, by language: the cursor readout at its
// widest and the status board's longest texts.
std::vector<std::string> LongestPaneTexts() {
    auto s = [](uint32_t id) { return std::string(LoadStringText(id)); };
    return {"L = -123.45 m", "H = 456.78 m", s(131), "ndf",  s(179), "Image", s(141), s(150),
            s(133),          s(134),         s(135), s(143), s(147), s(153),  s(137), s(140)};
}

// The interface language of one test, back to Chinese at its end.
class TestLanguage {
public:
    explicit TestLanguage(bool english) {
        if (english) EXPECT_TRUE(m_resources.Load(std::filesystem::path(TAMSEN_PROGRAM_DIR) / "TamsenMultiLang.qm"));
        g_bEnglish = english ? 1 : 0;
        SetStringTableEnglish(english);
    }
    ~TestLanguage() {
        SetStringTableEnglish(false);
        g_bEnglish = 0;
    }

private:
    CEnglishResources m_resources;
};

// Writes the longest texts into the panes (the cursor readout without an
// icon, the others with the alarm icon) and lays the panes out.
void WriteLongestTexts(CMainFrame* frame) {
    const std::vector<std::string> texts = LongestPaneTexts();
    for (int i = 0; i < 16; ++i) frame->SetStatusPane(i < 2 ? 3 : 0, i, texts[static_cast<std::size_t>(i)]);
    frame->OnStatusLayoutTimer();
    Pump(50);
}

TEST_F(MainFrameTest, StatusTextsFitAt1280InBothLanguages) {
    for (bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        TestLanguage language(english);
        CMainFrame* frame = Create();
        frame->resize(1280, 800);  // the English panel may keep the window wider
        Pump(50);
        if (!english) EXPECT_EQ(frame->width(), 1280);
        WriteLongestTexts(frame);
        const QWidget* bar = frame->statusBar();
        int right = 0;
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(frame->PaneShownText(i), frame->PaneText(i)) << i;  // nothing cut
            const QWidget* pane = bar->findChild<QWidget*>(QStringLiteral("pane%1").arg(i + 1));
            ASSERT_NE(pane, nullptr);
            EXPECT_TRUE(pane->toolTip().isEmpty()) << i;
            right = std::max(right, pane->mapTo(bar, QPoint(pane->width(), 0)).x());
        }
        EXPECT_LE(right, bar->width());  // every pane within the bar
        // A shorter text later does not narrow its pane.
        const int sonarDataPane = frame->PaneWidth(13);
        frame->SetStatusPane(1, 13, "x");
        frame->OnStatusLayoutTimer();
        EXPECT_EQ(frame->PaneWidth(13), sonarDataPane);
        m_ui.reset();
    }
}

TEST_F(MainFrameTest, TooLittleRoomCutsTheLongestTextsFirst) {
    CMainFrame* frame = Create();
    Pump(50);
    WriteLongestTexts(frame);
    const QString tooLong = QString::fromStdString(std::string(LoadStringText(153)) + std::string(200, '!'));
    frame->SetStatusPane(0, 13, tooLong.toStdString());
    frame->OnStatusLayoutTimer();
    Pump(50);
    // The short texts stay whole; the text that does not fit is cut with an
    // ellipsis and told whole in the pane's tooltip.
    for (int i : {3, 8, 9}) EXPECT_EQ(frame->PaneShownText(i), frame->PaneText(i)) << i;
    const QString cut = frame->PaneShownText(13);
    EXPECT_EQ(frame->PaneText(13), tooLong);
    EXPECT_LT(cut.size(), tooLong.size());
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    const QWidget* pane = frame->statusBar()->findChild<QWidget*>(QStringLiteral("pane14"));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->toolTip(), tooLong);
    EXPECT_LE(pane->mapTo(frame->statusBar(), QPoint(pane->width(), 0)).x(), frame->statusBar()->width());
}

TEST_F(MainFrameTest, SavedCurveColumnOpensAtTheFirstLayoutAndFollowsTheHeight) {
    g_systemCfg.OtMaxState = 1;
    CMainFrame* frame = Create();
    ASSERT_TRUE(PumpUntil([&] { return frame->CurveShown(); }));
    CUserSplitterWndEx* splitter = frame->Splitter();
    EXPECT_EQ(splitter->HiddenColumn(), -1);
    EXPECT_TRUE(splitter->ColumnView(0)->isVisible());
    g_splitterHeight = 15;
    frame->ApplyCurveColumn();
    EXPECT_EQ(splitter->ColumnView(0)->minimumWidth(), 10);
    EXPECT_EQ(splitter->ColumnView(1)->minimumWidth(), 10);
    // Hiding again: the main view takes the whole client.
    frame->RunCommand(32889);
    EXPECT_EQ(splitter->HiddenColumn(), 0);
    EXPECT_FALSE(splitter->ColumnView(0)->isVisible());
    EXPECT_EQ(g_systemCfg.OtMaxState, 0);
}

// The one shown column takes the client's whole width, so a window taller
// than it is wide keeps its width: the client height never becomes the
// window's minimum width.
TEST_F(MainFrameTest, ATallWindowKeepsItsWidthWithTheCurveColumnHidden) {
    CMainFrame* frame = Create();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    frame->resize(1300, 2000);
    ASSERT_TRUE(PumpUntil([&] { return g_splitterHeight > 1300; }));
    Pump(100);
    CUserSplitterWndEx* splitter = frame->Splitter();
    EXPECT_EQ(splitter->HiddenColumn(), 0);
    EXPECT_LT(splitter->minimumSizeHint().width(), 100);
    EXPECT_EQ(frame->width(), 1300);
    // The splitter holds just the two views, and the main view fills it.
    EXPECT_EQ(splitter->count(), 2);
    EXPECT_EQ(splitter->widget(1), splitter->ColumnView(1));
    EXPECT_GE(splitter->ColumnView(1)->width(), splitter->width() - 8);
}

TEST_F(MainFrameTest, StatusTimerAfterStartUpWritesPanesAndTitle) {
    AppEnvironment env;
    env.currentFolder = std::filesystem::temp_directory_path().string();
    CTamsenApp app(env, AppUiHooks{});
    CMainFrame* frame = Create();
    frame->OnStatusTimer();  // start-up not finished: nothing
    EXPECT_EQ(frame->PaneText(3), "");
    app.m_bStarted = 1;
    g_app.m_strDataPath = "/survey/data";
    g_app.m_bTitlePathShown = false;
    frame->OnStatusTimer();
    EXPECT_EQ(frame->windowTitle(), "Tamsen--/survey/data --已配置");
    EXPECT_EQ(frame->PaneText(3), "ndf");
    EXPECT_EQ(frame->PaneText(2), "横摇稳定");
    EXPECT_FALSE(frame->PaneText(14).isEmpty());
    EXPECT_EQ(frame->PaneText(13), "");  // idle
    // The title is written once while idle.
    g_app.m_strDataPath = "/elsewhere";
    frame->OnStatusTimer();
    EXPECT_EQ(frame->windowTitle(), "Tamsen--/survey/data --已配置");
    // Working but not recording: the title stays; pane 13 shows the sonar data.
    g_bWorking = 1;
    frame->OnStatusTimer();
    EXPECT_EQ(frame->windowTitle(), "Tamsen--/survey/data --已配置");
    EXPECT_FALSE(frame->PaneText(13).isEmpty());
    g_bWorking = 0;
    // Not working, but a simulated ping is shown: pane 13 shows the sonar data too.
    frame->OnStatusTimer();
    EXPECT_EQ(frame->PaneText(13), "");
    display::g_bShowingSimulation = 1;
    frame->OnStatusTimer();
    EXPECT_FALSE(frame->PaneText(13).isEmpty());
    display::g_bShowingSimulation = 0;
    g_app.m_strDataPath.clear();
}

TEST_F(MainFrameTest, FirmwareCheckMessageBlocksAndAllowsStartOfWork) {
    CMainFrame* frame = Create();
    m_ui->SetCommandHandler(32779, [] {});
    g_app.m_bProjectReady = 1;
    frame->UpdateCommandStates();
    ASSERT_TRUE(frame->Action(32779)->isEnabled());
    g_app.m_strFirmwareVersion.Set("V1.2.14.8");
    platform::PostWindowMessage(kMainWnd, WM_CHECK_FIRMWARE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !frame->Action(32779)->isEnabled(); }));
    EXPECT_EQ(g_firmwareCheck.warnShown, 1);
    g_app.m_strFirmwareVersion.Set("V1.2.14.9");
    platform::PostWindowMessage(kMainWnd, WM_CHECK_FIRMWARE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return frame->Action(32779)->isEnabled(); }));
    EXPECT_EQ(g_firmwareCheck.warnShown, 0);
    g_app.m_strFirmwareVersion.Set(std::string());
    g_app.m_bProjectReady = 0;
}

TEST_F(MainFrameTest, ModeSwitchReachesThePaneAndTheFirstButton) {
    CMainFrame* frame = Create();
    ASSERT_EQ(WorkModeFrame(), static_cast<IWorkModeFrame*>(frame));
    WorkModeFrame()->ShowWorkMode(ReplayModeLook(false));
    EXPECT_TRUE(frame->WorkParaPane()->ShowsReplay());
    EXPECT_EQ(frame->WorkParaPane()->windowTitle(), "回放控制");
    EXPECT_EQ(frame->ToolBar()->actions().front()->text(), "回放模式");
    frame->SetStatusPane(0, 14, "x");
    WorkModeFrame()->ResetReplayStatusPanes();
    EXPECT_EQ(frame->PaneText(14), "");
    EXPECT_EQ(frame->PaneIcon(14), 3);
    WorkModeFrame()->ShowWorkMode(RealTimeModeLook(false));
    EXPECT_FALSE(frame->WorkParaPane()->ShowsReplay());
    EXPECT_EQ(frame->WorkParaPane()->windowTitle(), "工作参数");
    WorkModeFrame()->SetMainTitle("Tamsen--/d/1.vrk --已配置");
    EXPECT_EQ(frame->windowTitle(), "Tamsen--/d/1.vrk --已配置");
    m_ui.reset();
    EXPECT_EQ(WorkModeFrame(), nullptr);
}

TEST_F(MainFrameTest, ModeSwitchGivesTheFirstButtonItsImage) {
    CMainFrame* frame = Create();
    QAction* first = frame->ToolBar()->actions().front();
    const qint64 liveImage = frame->ToolbarImage(0).cacheKey();
    const qint64 replayImage = frame->ToolbarImage(14).cacheKey();
    ASSERT_FALSE(frame->ToolbarImage(14).isNull());
    ASSERT_NE(liveImage, replayImage);
    WorkModeFrame()->ShowWorkMode(ReplayModeLook(false));
    EXPECT_EQ(first->icon().cacheKey(), replayImage);
    EXPECT_FALSE(first->isCheckable());
    WorkModeFrame()->ShowWorkMode(RealTimeModeLook(false));
    EXPECT_EQ(first->icon().cacheKey(), liveImage);
    EXPECT_FALSE(first->isCheckable());
}

TEST_F(MainFrameTest, EnglishTexts) {
    CEnglishResources english;
    ASSERT_TRUE(english.Load(std::filesystem::path(TAMSEN_PROGRAM_DIR) / "TamsenMultiLang.qm"));
    g_bEnglish = 1;
    SetStringTableEnglish(true);
    CMainFrame* frame = Create();
    EXPECT_EQ(frame->WorkParaPane()->windowTitle(), "Control Panel");
    EXPECT_EQ(frame->Action(32779)->text(), "Start Work");
    EXPECT_EQ(frame->Action(32889)->text(), "Signal Amplitude Curve");
    frame->WorkParaPane()->ShowReplayView();
    EXPECT_EQ(frame->WorkParaPane()->windowTitle(), "Replay Ctrl");
    SetStringTableEnglish(false);
}

TEST(UserSplitter, HidingKeepsTheWidthMovesTheFocusAndResizesReport) {
    int relayouts = 0;
    platform::RegisterWindowTarget(kMainWnd, [&](unsigned msg, std::uintptr_t, std::intptr_t) {
        if (msg == WM_SPLITTER_RELAYOUT) ++relayouts;
    });
    CUserSplitterWndEx splitter;
    auto* curve = new QLabel("curve");
    auto* view = new QLabel("view");
    curve->setFocusPolicy(Qt::StrongFocus);
    view->setFocusPolicy(Qt::StrongFocus);
    splitter.SetColumnView(0, curve);
    splitter.SetColumnView(1, view);
    splitter.resize(600, 300);
    splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
    EXPECT_GE(relayouts, 1);
    EXPECT_EQ(g_splitterHeight, 300);
    splitter.setSizes({200, 396});
    curve->setFocus();
    splitter.activateWindow();
    PumpUntil([&] { return curve->hasFocus(); }, 2000);
    const int before = relayouts;
    splitter.resize(600, 280);
    PumpUntil([&] { return relayouts > before; });
    EXPECT_EQ(relayouts, before + 1);
    EXPECT_EQ(g_splitterHeight, 280);

    const int width = splitter.sizes()[0];
    splitter.HideColumn();
    EXPECT_FALSE(curve->isVisible());
    if (QApplication::focusWidget()) EXPECT_EQ(QApplication::focusWidget(), view);
    splitter.ShowColumn();
    EXPECT_TRUE(curve->isVisible());
    EXPECT_EQ(splitter.sizes()[0], width);
    platform::UnregisterWindowTarget(kMainWnd);
}

}  // namespace
