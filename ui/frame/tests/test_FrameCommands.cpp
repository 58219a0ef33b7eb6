// The frame's command states over the flags, and the real frame's actions:
// every toolbar button, menu item and accelerator follows the one update; a
// disabled command never runs.

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "core/app/App.h"
#include "core/app/RunFlags.h"
#include "core/config/SystemConfig.h"
#include "ui/Commands.h"
#include "ui/TamsenUi.h"
#include "ui/frame/FrameCommands.h"
#include "ui/frame/MainFrame.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using namespace ui;

// Each case row gives a command's enabled state under eight flag sets. Each set differs from idle
// by one flag, except noProject, which keeps every default, so projectReady is false. For example,
// ID_START_WORK is enabled only in idle and replayPlaying, while ID_WORK_MODE is disabled in
// replayPlaying.
TEST(FrameCommandStates, EnableRulesOverTheFlags) {
    CommandFlags idle;             // interactive, project ready, device source, firmware ok
    idle.projectReady = true;
    CommandFlags working = idle;
    working.working = true;
    CommandFlags noProject;
    CommandFlags hidden = idle;
    hidden.normalMode = false;
    CommandFlags replaying = idle;
    replaying.dataSource = 1;
    CommandFlags simulating = idle;
    simulating.dataSource = 2;
    CommandFlags oldFirmware = idle;
    oldFirmware.firmwareOk = false;
    CommandFlags replayPlaying = idle;
    replayPlaying.replayBarIdle = false;

    struct Case {
        int id;
        // enabled with: idle, working, noProject, hidden, replaying, simulating, oldFirmware, replayPlaying
        bool on[8];
    };
    // The last row uses an id that is not in the table and expects it to be disabled under every
    // set.
    const Case cases[] = {
        {ID_WORK_MODE, {1, 0, 0, 0, 1, 0, 1, 0}},
        {ID_DEVICE_SETTING, {1, 0, 0, 0, 0, 0, 1, 1}},
        {ID_START_WORK, {1, 0, 0, 0, 0, 0, 0, 1}},
        {ID_STOP_WORK, {0, 1, 0, 0, 0, 0, 0, 0}},
        {ID_QUICK_SCREENSHOT, {1, 1, 1, 0, 1, 1, 1, 1}},
        {ID_DISPLAY_SETTING, {1, 1, 1, 0, 1, 1, 1, 1}},
        {ID_QUICK_MARK, {0, 1, 0, 0, 0, 0, 0, 0}},
        {ID_OUTPUT_SETTING, {1, 0, 1, 0, 1, 1, 1, 1}},
        {ID_STORAGE_OPTIONS, {1, 1, 0, 0, 0, 1, 1, 1}},
        {ID_ALARM_SETTING, {1, 1, 0, 0, 0, 1, 1, 1}},
        {ID_HELP_OPTIONS, {1, 1, 1, 0, 1, 1, 1, 1}},
        {ID_FIRMWARE_UPDATE, {1, 1, 1, 1, 1, 1, 1, 1}},
        {ID_DEVICE_INFO, {1, 1, 1, 1, 1, 1, 1, 1}},
        {ID_SIDESCAN_IMAGE, {0, 0, 0, 0, 0, 0, 0, 0}},
        {ID_DIFF_SETTING, {0, 0, 0, 0, 0, 0, 0, 0}},
        {ID_AMPLITUDE_CURVE, {1, 1, 1, 1, 1, 1, 1, 1}},
        {12345, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // This order must match the column order of the on[] rows above.
    const CommandFlags* flags[8] = {&idle, &working, &noProject, &hidden, &replaying, &simulating, &oldFirmware,
                                    &replayPlaying};
    for (const Case& c : cases)
        for (int i = 0; i < 8; ++i) EXPECT_EQ(FrameCommandState(c.id, *flags[i]).enabled, c.on[i]) << c.id << " " << i;

    // The checked state comes from the measuring and curveShown flags rather than from the enable
    // rules.
    CommandFlags ticks = idle;
    ticks.measuring = true;
    ticks.curveShown = true;
    EXPECT_TRUE(FrameCommandState(ID_DISTANCE_MEASURE, ticks).checked);
    EXPECT_TRUE(FrameCommandState(ID_AMPLITUDE_CURVE, ticks).checked);
    EXPECT_FALSE(FrameCommandState(ID_AMPLITUDE_CURVE, idle).checked);
}

TEST(FrameCommandTable, ToolbarButtonsInTheirOrderWithTheirKeys) {
    std::vector<int> toolbar;
    for (const FrameCommand& c : FrameCommandTable())
        if (c.place == CommandPlace::Toolbar) toolbar.push_back(c.id);
    // The expected list follows the order of the command table, so reordering the table changes
    // the toolbar.
    EXPECT_EQ(toolbar, std::vector<int>({32773, 32777, 32861, 32859, 32779, 32780, 32782, 32783, 32809, 32784, 32869,
                                         32812, 32864, 32852}));
    const std::pair<int, int> keys[] = {{ID_START_WORK, Qt::Key_F1}, {ID_STOP_WORK, Qt::Key_F2},
                                        {ID_DEVICE_SETTING, Qt::Key_F4}, {ID_ALARM_SETTING, Qt::Key_F5},
                                        {ID_STORAGE_OPTIONS, Qt::Key_F6}, {ID_QUICK_MARK, Qt::Key_F10},
                                        {ID_QUICK_SCREENSHOT, Qt::Key_F12}};
    for (auto [id, key] : keys) EXPECT_EQ(FindFrameCommand(id)->key, key) << id;
}

class FrameActionsTest : public ::testing::Test {
protected:
    // Handlers are registered before the window is created. The app folder points at a temporary
    // folder so that QuickMark.ini is written there.
    void SetUp() override {
        m_dir = ui_test::MakeTempFolder("tamsen_frame_cmd");
        g_appFolder = m_dir.string() + "/";
        m_ui.SetCommandHandler(ID_START_WORK, [this] { ++m_starts; });
        m_ui.SetCommandHandler(ID_STOP_WORK, [this] { ++m_stops; });
        ASSERT_TRUE(m_ui.CreateMainWindow(true));
        // Without the loaded accelerators, the F-key clicks below would reach no command.
        m_ui.LoadAccelerators();
        m_frame = m_ui.MainWindow();
    }
    // These globals outlive the fixture, so they are reset here to keep one test's flags out of
    // the next.
    void TearDown() override {
        g_bWorking = 0;
        g_app.m_bProjectReady = 0;
        std::filesystem::remove_all(m_dir);
    }
    std::filesystem::path m_dir;
    CTamsenUi m_ui;
    CMainFrame* m_frame = nullptr;
    int m_starts = 0;
    int m_stops = 0;
};

TEST_F(FrameActionsTest, DisabledCommandsDoNotRunFromButtonsOrKeys) {
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    // F1 with no project ready is ignored. RunCommand also returns false and does not call the
    // handler.
    QTest::keyClick(m_frame, Qt::Key_F1);  // no project yet
    EXPECT_FALSE(m_frame->RunCommand(ID_START_WORK));
    EXPECT_EQ(m_starts, 0);

    g_app.m_bProjectReady = 1;
    // Changing the globals does not change the actions by itself; the enabled states change only
    // after UpdateCommandStates.
    m_frame->UpdateCommandStates();
    EXPECT_TRUE(m_frame->Action(ID_START_WORK)->isEnabled());
    EXPECT_FALSE(m_frame->Action(ID_STOP_WORK)->isEnabled());
    m_frame->Action(ID_START_WORK)->trigger();
    EXPECT_EQ(m_starts, 1);

    g_bWorking = 1;
    m_frame->UpdateCommandStates();
    EXPECT_FALSE(m_frame->Action(ID_START_WORK)->isEnabled());
    // Once working, F1 (start) is disabled and ignored, while F2 (stop) is enabled and runs its
    // handler once.
    QTest::keyClick(m_frame, Qt::Key_F1);
    QTest::keyClick(m_frame, Qt::Key_F2);
    EXPECT_EQ(m_starts, 1);
    EXPECT_EQ(m_stops, 1);
    // Commands whose window is not part of the program yet stay disabled.
    EXPECT_FALSE(m_frame->Action(ID_SIDESCAN_IMAGE)->isEnabled());
}

// Each mark while working is written under [FlagPonit] with numbers counting from 1. When not
// working, the command is refused.
TEST_F(FrameActionsTest, QuickMarksCountFromOneIntoTheirSection) {
    g_app.m_bProjectReady = 1;
    g_bWorking = 1;
    EXPECT_TRUE(m_frame->RunCommand(ID_QUICK_MARK));
    EXPECT_TRUE(m_frame->RunCommand(ID_QUICK_MARK));
    const std::string marks = ui_test::ReadText(m_dir / "QuickMark.ini");
    EXPECT_NE(marks.find("[FlagPonit]"), std::string::npos);
    EXPECT_NE(marks.find("1="), std::string::npos);
    EXPECT_NE(marks.find("2="), std::string::npos);
    g_bWorking = 0;
    EXPECT_FALSE(m_frame->RunCommand(ID_QUICK_MARK));
}

// Each run flips the curve column, the action's tick and OtMaxState in the system config together,
// between 1 and 0.
TEST_F(FrameActionsTest, CurveCommandTogglesTheColumnAndItsTick) {
    QAction* curve = m_frame->Action(ID_AMPLITUDE_CURVE);
    EXPECT_FALSE(curve->isChecked());
    EXPECT_TRUE(m_frame->RunCommand(ID_AMPLITUDE_CURVE));
    EXPECT_TRUE(curve->isChecked());
    EXPECT_TRUE(m_frame->CurveShown());
    EXPECT_EQ(g_systemCfg.OtMaxState, 1);
    EXPECT_TRUE(m_frame->RunCommand(ID_AMPLITUDE_CURVE));
    EXPECT_FALSE(curve->isChecked());
    EXPECT_EQ(g_systemCfg.OtMaxState, 0);
}

}  // namespace
