// Start and stop of work and the real-time/replay switch, with the fake sonar
// head and peripheral unit on loopback, the real recorders in a temporary
// data folder and a recording main frame and replay bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/App.h"
#include "core/app/RunFlags.h"
#include "core/commands/AcqParams.h"
#include "core/commands/tests/FakeDevices.h"
#include "core/config/ParamRecords.h"
#include "core/recorders/RecordFiles.h"
#include "core/recorders/Recorder.h"
#include "core/replay/ReplayControl.h"
#include "core/replay/ReplayThread.h"
#include "core/runtime/DeviceState.h"
#include "core/sensors/SampleFilter.h"
#include "core/sonar/SonarRecv.h"
#include "core/status/StatusBoard.h"
#include "core/work/WorkControl.h"
#include "core/work/WorkModeView.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "shared/StringTable.h"

using fake_devices::FakePeer;
using fake_devices::WaitUntil;

namespace {

// These are the framed commands the fake peers must see: start, stop, and the line that closes the
// sonar's parameter batch. Each test reads a peer's stream up to one of these marks.
const std::string kSysrunOn = "$cmd,sysrun,1*ff\r\n";
const std::string kSysrunOff = "$cmd,sysrun,0*ff\r\n";
const std::string kParamBatchEnd = "$cmd,set,parasync,1*ff\r\n";

// The main frame and the replay bar as the switch drives them.
class RecordingWindows : public IWorkModeFrame, public IReplayControlView {
public:
    // Flattens each look into one string so a test can check a whole mode switch with a single
    // vector comparison. For example, entering replay in Chinese is recorded as replay: followed
    // by the title, text, command and image joined by slashes.
    void ShowWorkMode(const WorkModeLook& look) override
    {
        calls.push_back(std::string(look.replay ? "replay:" : "realtime:") + look.paneTitle + "/" + look.buttonText +
                        "/" + std::to_string(look.buttonCommand) + "/" + std::to_string(look.buttonImage));
    }
    void ResetReplayStatusPanes() override { calls.push_back("panes"); }
    void SetMainTitle(const std::string& title) override { calls.push_back("title:" + title); }
    void LoadButtonImages() override { calls.push_back("images"); }

    // Calls are kept in order across both interfaces, because one object stands in for both the
    // frame and the bar.
    std::vector<std::string> calls;
};

class WorkControlTest : public fake_devices::DeviceServerTest {
protected:
    // Each test starts in device mode with nothing running, the fake windows installed and every
    // box answered yes.
    void SetUp() override
    {
        DeviceServerTest::SetUp();
        g_app.m_strDataPath = File("data");
        // Both recorders see 2^40 free bytes whatever the real disk holds, so free space never
        // decides a test.
        for (CRecorder* r : {&g_procRecorder, &g_rawRecorder})
            r->SetFreeSpaceQuery([](const std::filesystem::path&) { return std::optional<uint64_t>(uint64_t{1} << 40); });
        SetupRecorders();
        BuildAcqParamBlock();
        // These run flags are globals that outlive a test in the same process, so each one is
        // reset here.
        g_sonarRunning = 0;
        g_bWorking = 0;
        g_pingResumePending = 0;
        g_maxRateOff = 0;
        g_inReplayMode = 0;
        g_devState.SetDataSource(DS_DEVICE);
        SetWorkModeFrame(&m_windows);
        SetReplayControlView(&m_windows);
        // A default answer of yes lets a test that expects no box still proceed if one appears,
        // while m_boxTexts records its text.
        AnswerBoxes(platform::IDYES);
        g_hMainWnd = this;  // the owner of the bilingual boxes
    }
    void TearDown() override
    {
        // The window pointers are uninstalled here, before m_windows is destroyed with the
        // fixture, so the globals never point at a dead object.
        g_hMainWnd = nullptr;
        SetWorkModeFrame(nullptr);
        SetReplayControlView(nullptr);
        // Files and the receive thread are stopped and the free-space query emptied, so the next
        // test starts with no open recording.
        g_procRecorder.Stop();
        g_rawRecorder.Stop();
        for (CRecorder* r : {&g_procRecorder, &g_rawRecorder})
            r->SetFreeSpaceQuery({});
        StopSonarRecv();
        g_devState.SetDataSource(DS_DEVICE);
        g_maxRateOff = 0;
        g_bWorking = 0;
        DeviceServerTest::TearDown();
    }

    // Every box is answered with `answer`; its text is kept.
    void AnswerBoxes(int answer)
    {
        platform::InstallMessageBoxService([this, answer](std::string_view text, std::string_view, unsigned) {
            // The text is copied into a std::string because the view is only valid during the
            // call.
            m_boxTexts.emplace_back(text);
            return answer;
        });
    }

    // Brings up the command link, the peripheral unit and the sonar data link. The data-link flag
    // can lag the connect, so it is polled rather than read once.
    void ConnectAll()
    {
        ConnectSonarCommand(m_sonar);
        ConnectPeripheralUnit(m_unit);
        ASSERT_TRUE(m_data.Connect("127.0.0.2", 25150, m_port));
        ASSERT_TRUE(WaitUntil([] { return g_bSonarLinkUp.load(); }));
    }

    // Work counts as recording only when both the processed and the raw recorder are recording;
    // one without the other reads false.
    bool Recording() const { return g_procRecorder.IsRecording() && g_rawRecorder.IsRecording(); }

    FakePeer m_sonar, m_unit, m_data;
    RecordingWindows m_windows;
    std::vector<std::string> m_boxTexts;
};

// With every link up, no box appears, the project becomes ready and the title names the new
// processed file.
TEST_F(WorkControlTest, StartWithEveryLinkUpSendsTheBatchesThenTheStartCommand)
{
    ConnectAll();
    g_app.m_bProjectReady = 0;
    StartWork();

    EXPECT_TRUE(m_boxTexts.empty());
    EXPECT_EQ(1, g_app.m_bProjectReady.load());
    EXPECT_EQ(1, g_sonarRunning.load());
    EXPECT_TRUE(Recording());
    ASSERT_EQ(1u, m_windows.calls.size());
    EXPECT_EQ("title:Tamsen--" + g_procRecorder.GetFilePath() + " --已配置", m_windows.calls[0]);

    // Command connection: the panel's parameter batch, then the start command.
    const std::string cmd = m_sonar.ReadThrough(kSysrunOn);
    // The batch opens with parasync 0 at the very start and closes with parasync 1, and the start
    // command follows right after it with nothing in between.
    ASSERT_EQ(0u, cmd.find("$cmd,set,parasync,0*ff\r\n"));
    const std::size_t batchEnd = cmd.find(kParamBatchEnd);
    ASSERT_NE(std::string::npos, batchEnd);
    EXPECT_EQ(kSysrunOn, cmd.substr(batchEnd + kParamBatchEnd.size()));
    // Peripheral unit: the port batch, then the start command.
    const std::string aux = m_unit.ReadThrough(kSysrunOn);
    EXPECT_EQ(0u, aux.find("$cmd,set,syncmode,"));
    // The first occurrence of the start command sits at the very end, so it is sent once and last.
    EXPECT_EQ(aux.size() - kSysrunOn.size(), aux.find(kSysrunOn));
    // Sonar data connection: the amplitude-data switch only.
    EXPECT_EQ("$cmd,set,amdataen," + std::to_string(g_acqParams.Get().amDataEnable) + "*ff\r\n",
              m_data.ReadThrough("\n"));
}

// Only the command link is up, so StartWork asks first. No leaves nothing recording, running or
// sent, while a second call answered Yes proceeds on the link that is up.
TEST_F(WorkControlTest, StartWithADeviceDownAsksFirst)
{
    ConnectSonarCommand(m_sonar);
    AnswerBoxes(platform::IDNO);
    StartWork();
    ASSERT_EQ(std::vector<std::string>{"设备未连接，是否开始工作?"}, m_boxTexts);
    EXPECT_EQ(1, g_app.m_bProjectReady.load());  // set before the question
    EXPECT_FALSE(Recording());
    EXPECT_EQ(0, g_sonarRunning.load());
    // The empty result of a timed read shows that nothing at all was sent.
    EXPECT_EQ("", m_sonar.ReadFor(100));

    // Yes goes on on the links that are up.
    AnswerBoxes(platform::IDYES);
    StartWork();
    EXPECT_TRUE(Recording());
    EXPECT_EQ(1, g_sonarRunning.load());
    EXPECT_NE(std::string::npos, m_sonar.ReadThrough(kSysrunOn).find(kSysrunOn));
}

TEST_F(WorkControlTest, StartWithTheMaximumRateOffWaitsForTheUsersChoice)
{
    // With the maximum-rate flag set, the batches go out and the recorders start whatever the
    // answer. No leaves the sonar stopped; Yes marks it running with a ping resume pending.
    // Neither answer sends the start command.
    struct Case {
        int answer;
        uint8_t running;  // g_sonarRunning afterwards
        uint8_t pending;  // g_pingResumePending afterwards
    };  // g_bWorking follows g_sonarRunning
    for (const Case c : {Case{platform::IDNO, 0, 0}, Case{platform::IDYES, 1, 1}}) {
        SCOPED_TRACE(c.answer);
        // Each case reconnects, because the end of the loop closes every peer.
        ConnectAll();
        g_sonarRunning = 0;
        g_bWorking = 0;
        g_pingResumePending = 0;
        g_maxRateOff = 1;
        AnswerBoxes(c.answer);
        // Clearing after the new service is installed means only this case's box is counted.
        m_boxTexts.clear();
        StartWork();
        EXPECT_EQ(std::vector<std::string>{std::string(LoadStringText(115))}, m_boxTexts);
        EXPECT_TRUE(Recording());
        EXPECT_EQ(c.running, g_sonarRunning.load());
        EXPECT_EQ(c.running, g_bWorking.load());
        EXPECT_EQ(c.pending, g_pingResumePending.load());
        // The batches went out, the start command did not.
        const std::string cmd = m_sonar.ReadThrough(kParamBatchEnd);
        EXPECT_NE(std::string::npos, cmd.find(kParamBatchEnd));
        // Appending a further timed read catches a start command that might arrive after the batch
        // end.
        EXPECT_EQ(std::string::npos, (cmd + m_sonar.ReadFor(100)).find(kSysrunOn));
        EXPECT_EQ(std::string::npos, m_unit.ReadFor(100).find(kSysrunOn));
        CloseRecordFiles();
        for (FakePeer* p : {&m_sonar, &m_unit, &m_data})
            p->Close();
        // Waiting until all three flags drop ensures the next case's ConnectAll starts from no
        // links.
        ASSERT_TRUE(WaitUntil([] { return !g_bCmdLinkUp && !g_bAuxLinkUp && !g_bSonarLinkUp; }));
    }
}

TEST_F(WorkControlTest, StopSendsTheStopCommandClosesTheFilesAndClearsRunning)
{
    ConnectAll();
    StartWork();
    EXPECT_EQ(1, g_bWorking.load());
    // Draining the start traffic means the next reads see only what StopWork sends.
    m_sonar.ReadThrough(kSysrunOn);
    m_unit.ReadThrough(kSysrunOn);
    StopWork();
    // ReadThrough returns everything up to and including the mark, so equality proves the stop
    // command is the only thing sent.
    EXPECT_EQ(kSysrunOff, m_sonar.ReadThrough(kSysrunOff));
    EXPECT_EQ(kSysrunOff, m_unit.ReadThrough(kSysrunOff));
    EXPECT_FALSE(g_procRecorder.IsRecording() || g_rawRecorder.IsRecording());
    EXPECT_EQ(0, g_sonarRunning.load());
    EXPECT_EQ(0, g_bWorking.load());
}

// In replay and simulation both calls leave every flag, the project state, the recorders, the
// boxes and the peers untouched: values set to 1 stay 1.
TEST_F(WorkControlTest, StartAndStopDoNothingInReplayOrSimulation)
{
    ConnectAll();
    for (int32_t source : {DS_REPLAY, DS_SIMULATION}) {
        SCOPED_TRACE(source);
        g_devState.SetDataSource(source);
        g_sonarRunning = 1;
        g_bWorking = 1;
        g_app.m_bProjectReady = 0;
        StartWork();
        StopWork();
        EXPECT_EQ(1, g_sonarRunning.load());
        EXPECT_EQ(1, g_bWorking.load());
        EXPECT_EQ(0, g_app.m_bProjectReady.load());
        EXPECT_FALSE(g_procRecorder.IsRecording() || g_rawRecorder.IsRecording());
    }
    EXPECT_TRUE(m_boxTexts.empty());
    EXPECT_EQ("", m_sonar.ReadFor(100) + m_unit.ReadFor(1) + m_data.ReadFor(1));
}

TEST_F(WorkControlTest, StartEmptiesTheSoundSpeedFilterOnlyForUnidentifiedModels)
{
    ConnectAll();
    for (int32_t model : {3, 4, 5, 6, 8, 10, 11, 12, 16, 7}) {
        SCOPED_TRACE(model);
        g_devState.SetDeviceModel(model);
        g_svsFilter.Push(1500.0f);
        StartWork();
        float value = 0.0f;
        // Models 3, 4, 5, 6 and 8 empty the filter at start, so Read then fails; the other models
        // keep the pushed 1500.
        const bool reset = model == 3 || model == 4 || model == 5 || model == 6 || model == 8;
        EXPECT_EQ(!reset, g_svsFilter.Read(value));
    }
    // Puts the model back to 10 for the tests that follow.
    g_devState.SetDeviceModel(10);
}

TEST_F(WorkControlTest, ReplayAndBackInOrderRestoresTheAlarmsAndWaitsForTheDevicesToReconnect)
{
    // Opens the run log so the two mode changes are written to it and can be read back at the end.
    g_statusBoard.LogRun(File("QMV.vpj"));
    // These parameters and the 12.5 depth limit are the state that leaving replay must bring back.
    g_acqParams.Update([](AcqParamBlock& a) {
        a.rollStabEnable = 1;
        a.amSave = 0;
        a.imageSave = 1;
        a.netOriSave = 2;
    });
    AlertConfig before{};
    before.DepthLimit = 12.5f;
    g_alertConfig.Set(before);
    ConnectSonarCommand(m_sonar);

    SwitchWorkMode();
    EXPECT_EQ(DS_REPLAY, g_devState.GetDataSource());
    EXPECT_EQ(1, g_inReplayMode.load());
    EXPECT_TRUE(ReplayRunning());
    // Entering replay sets the frame's look first, then the status panes, then the bar's images.
    EXPECT_EQ((std::vector<std::string>{"replay:回放控制/回放模式/32773/14", "panes", "images"}), m_windows.calls);
    EXPECT_EQ((std::vector<config_test::PostedMessage>{{kReplayWnd, WM_REPLAY_REFRESH}, {kViewWnd, WM_VIEW_REFRESH}}),
              Posts());
    // Each status item takes a fixed state in replay, whatever the links were before.
    const std::pair<StatusEntry, int32_t> replayStates[] = {
        {SE_DEPTH, 1},      {SE_SVS, 4},       {SE_PPS, 4},        {SE_UTC, 4},     {SE_HEADING, 4},
        {SE_ATT, 4},        {SE_GNSS, 4},      {SE_SONAR_DATA, 4}, {SE_NET_CARD, 18}, {SE_SONAR_NET, 1},
        {SE_AUX_NET, 1},    {SE_CMD_NET, 1},
    };
    for (const auto& [entry, state] : replayStates)
        EXPECT_EQ(state, g_statusBoard.Item(entry).GetState()) << entry;
    // The device server no longer listens; the receive threads are gone with it.
    FakePeer late;
    // WaitUntil returning false within 300 shows that no connect brought the aux link up.
    EXPECT_FALSE(WaitUntil([&late, this] { return late.Connect("127.0.0.14", 25060, m_port) && g_bAuxLinkUp; }, 300));

    // Replay changes the alarms; leaving it puts the earlier ones back.
    AlertConfig replayed{};
    replayed.DepthLimit = 99.0f;
    g_alertConfig.Set(replayed);
    // Only the window calls are cleared, so Posts() keeps the two messages from entering replay
    // ahead of the four from leaving it.
    m_windows.calls.clear();
    SwitchWorkMode();
    EXPECT_EQ(DS_DEVICE, g_devState.GetDataSource());
    EXPECT_EQ(0, g_inReplayMode.load());
    EXPECT_FALSE(ReplayRunning());
    EXPECT_EQ(12.5f, g_alertConfig.Get().DepthLimit);
    // Leaving replay shows the real-time look and reloads the images but leaves the status panes
    // alone.
    EXPECT_EQ((std::vector<std::string>{"realtime:工作参数/测量模式/32773/0", "images"}), m_windows.calls);
    EXPECT_EQ((std::vector<config_test::PostedMessage>{{kReplayWnd, WM_REPLAY_REFRESH},
                                                       {kViewWnd, WM_VIEW_REFRESH},
                                                       {kWorkParaWnd, WM_PARAMS_RELOADED},
                                                       {kViewWnd, WM_PARAMS_RELOADED},
                                                       {kReplayWnd, WM_REPLAY_STOPPED},
                                                       {kViewWnd, WM_VIEW_RESET}}),
              Posts());
    // These states come back from the block set at the start: rollStabEnable 1, amSave 0,
    // imageSave 1 and netOriSave 2.
    EXPECT_EQ(2, g_statusBoard.Item(SE_ROLL_STAB).GetState());
    EXPECT_EQ(3, g_statusBoard.Item(SE_WATER_COLUMN_SAVE).GetState());
    EXPECT_EQ(2, g_statusBoard.Item(SE_IMAGE_SAVE).GetState());
    EXPECT_EQ(2, g_statusBoard.Item(SE_NDF_SAVE).GetState());
    // The server listens again, and a device that reconnects is served.
    FakePeer unit;
    ConnectPeripheralUnit(unit);
    // The log is closed before it is read back.
    g_statusBoard.LogClose();
    const std::string log = config_test::ReadText(Path("QMV.vpj"));
    const std::size_t enabled = log.find("ReplayMode Enabled");
    ASSERT_NE(std::string::npos, enabled);
    // The search for Disabled starts at the Enabled position, so this also proves their order.
    EXPECT_NE(std::string::npos, log.find("ReplayMode Disabled", enabled));
}

// Simulation ignores the switch entirely: no window calls, no posts and no replay flag.
TEST_F(WorkControlTest, SwitchDoesNothingInSimulation)
{
    g_devState.SetDataSource(DS_SIMULATION);
    SwitchWorkMode();
    EXPECT_EQ(DS_SIMULATION, g_devState.GetDataSource());
    EXPECT_TRUE(m_windows.calls.empty());
    EXPECT_TRUE(Posts().empty());
    EXPECT_EQ(0, g_inReplayMode.load());
}

// GetFreeDiskGB gives -1 without a ready project or when the path has no free-space answer.
// Otherwise it returns the free bytes divided by 2^30 and truncated, so 5.9 GiB free reads 5.
TEST_F(WorkControlTest, FreeDiskSpaceInWholeGibOnlyWhileAProjectIsReady)
{
    std::filesystem::create_directories(g_app.m_strDataPath);
    g_app.m_bProjectReady = 0;
    EXPECT_EQ(-1, GetFreeDiskGB());
    g_app.m_bProjectReady = 1;
    const std::optional<uint64_t> free = platform::FreeDiskBytes(g_app.m_strDataPath);
    ASSERT_TRUE(free.has_value());
    EXPECT_EQ(static_cast<int>(*free / (uint64_t{1} << 30)), GetFreeDiskGB());
    g_app.m_strDataPath = File("missing/drive");
    EXPECT_EQ(-1, GetFreeDiskGB());
}

}  // namespace
