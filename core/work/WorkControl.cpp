/*
 * Runs the surveyor's work commands against the shared device state, status board and record
 * files. StartWork and StopWork act only while the device connections are the data source, and
 * SwitchWorkMode dispatches on that source to EnterReplayMode or LeaveReplayMode. Entering stops
 * the device receive threads, writes replay statuses, saves the alarm configuration into
 * g_alertConfigSaved and starts replay. Leaving restores and applies that configuration, rewrites
 * the switch statuses from the acquisition block and restarts the device server. g_inReplayMode is
 * set last in each direction.
 */
#include "core/work/WorkControl.h"

#include <mutex>

#include "core/app/AppLanguage.h"
#include "core/app/RunFlags.h"
#include "core/app/WindowTargets.h"
#include "core/commands/AcqParams.h"
#include "core/commands/PanelBatches.h"
#include "core/commands/SonarCommands.h"
#include "core/commands/TextRecv.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/control/ExtCall.h"
#include "core/link/DeviceLinks.h"
#include "core/link/DeviceServer.h"
#include "core/recorders/RecordFiles.h"
#include "core/replay/ReplayThread.h"
#include "core/runtime/DeviceState.h"
#include "core/sensors/AuxTimeAlign.h"
#include "core/sensors/SampleFilter.h"
#include "core/sonar/SonarRecv.h"
#include "core/status/StatusBoard.h"
#include "core/work/WorkModeView.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessage.h"
#include "shared/StringTable.h"

std::atomic<uint8_t> g_inReplayMode{0};
AlertConfig g_alertConfigSaved;

namespace {

// String table: the start question while the maximum ping rate is off.
constexpr uint32_t kIdsMaxRateOffStart = 115;

// Model codes that the device identification never yields; the parameter file
// or an outside controller can set them, and their start of work begins with
// an empty sound-speed filter.
bool StartsWithEmptySvsFilter(int32_t model)
{
    return model == 3 || model == 4 || model == 5 || model == 6 || model == 8;
}

void ResetSvsFilter()
{
    // The lock is held during the reset, so the reset cannot interleave with any other holder of
    // g_svsFilterLock.
    std::lock_guard<std::mutex> guard(g_svsFilterLock);
    g_svsFilter.Reset();
}

bool AllDeviceLinksUp()
{
    // A single link being down is enough for StartWork to ask before going on.
    return g_bCmdLinkUp.load() && g_bAuxLinkUp.load() && g_bSonarLinkUp.load();
}

// The device receive threads and the external-control reader; the simulation
// threads and the external-control listener keep running.
void StopDeviceThreads()
{
    StopDeviceServer();
    StopAuxRecv();
    StopSonarRecv();
    StopCmdRecv();
    StopExtCallRecv();
}

// The status board while a file is replayed, written silently.
void SetReplayStatus()
{
    static constexpr StatusEntry kNoData[] = {SE_SVS, SE_PPS, SE_UTC, SE_HEADING, SE_ATT, SE_GNSS, SE_SONAR_DATA};
    g_statusBoard.Item(SE_DEPTH).SetState(1);
    for (StatusEntry e : kNoData)
        g_statusBoard.Item(e).SetState(4);
    // Adapter state 18 is one that the network-pane tests show as an alarm on both panes.
    g_statusBoard.Item(SE_NET_CARD).SetState(18);
    for (StatusEntry e : {SE_SONAR_NET, SE_AUX_NET, SE_CMD_NET})
        g_statusBoard.Item(e).SetState(1);
}

// The recording and stabilisation entries from the acquisition block.
void SetSwitchStatusFromAcqParams()
{
    const AcqParamBlock a = g_acqParams.Get();
    // Roll stabilisation counts as on only for exactly 1, so a value of 2 turns it off. Each save
    // flag counts as on for any nonzero value, and all four come from one copy of the block.
    g_statusBoard.SetSwitchStatus(a.rollStabEnable == 1, a.amSave != 0, a.imageSave != 0, a.netOriSave != 0);
}

void LoadReplayButtonImages()
{
    if (IReplayControlView* view = ReplayControlView())
        view->LoadButtonImages();
}

void EnterReplayMode()
{
    // Runs first, so no device receive thread is running while the replay statuses are written.
    StopDeviceThreads();
    SetReplayStatus();
    g_auxTimeAlign.Reset();
    if (IWorkModeFrame* frame = WorkModeFrame())
        frame->ShowWorkMode(ReplayModeLook(g_bEnglish != 0));
    platform::PostWindowMessage(kReplayWnd, WM_REPLAY_REFRESH, 0, 0);
    g_devState.SetDataSource(DS_REPLAY);
    // Taken before replay starts, so the configuration restored on leaving is the one in use
    // beforehand.
    g_alertConfigSaved = g_alertConfig.Get();
    if (IWorkModeFrame* frame = WorkModeFrame())
        frame->ResetReplayStatusPanes();
    platform::PostWindowMessage(kViewWnd, WM_VIEW_REFRESH, 1, 0);
    LoadReplayButtonImages();
    if (!ReplayRunning())
        StartReplay();
    g_statusBoard.StatusLog().WriteLine("ReplayMode Enabled");
    g_inReplayMode = 1;
}

void LeaveReplayMode()
{
    g_auxTimeAlign.Reset();
    if (IWorkModeFrame* frame = WorkModeFrame())
        frame->ShowWorkMode(RealTimeModeLook(g_bEnglish != 0));
    platform::PostWindowMessage(kWorkParaWnd, WM_PARAMS_RELOADED, 0, 0);
    platform::PostWindowMessage(kViewWnd, WM_PARAMS_RELOADED, 0, 0);
    StopReplay();
    g_devState.SetDataSource(DS_DEVICE);
    // Restored before ApplyAlertLevels, so the applied levels come from the saved configuration.
    g_alertConfig.Set(g_alertConfigSaved);
    ApplyAlertLevels();
    SetSwitchStatusFromAcqParams();
    LoadReplayButtonImages();
    platform::PostWindowMessage(kViewWnd, WM_VIEW_RESET, 0, 0);
    g_statusBoard.StatusLog().WriteLine("ReplayMode Disabled");
    StartDeviceServer();
    g_inReplayMode = 0;
}

}  // namespace

void StartWork()
{
    if (g_devState.GetDataSource() != DS_DEVICE)
        return;
    if (StartsWithEmptySvsFilter(g_devState.GetDeviceModel()))
        ResetSvsFilter();
    // Set before the question, so it stays set even when the user declines to start.
    g_app.m_bProjectReady = 1;
    if (!AllDeviceLinksUp() &&
        MessageBoxLang("设备未连接，是否开始工作?", "The device is not connected. continue?",
                       platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
        return;
    // The main title changes only when a frame exists and OpenRecordFiles returned a title.
    const OpenRecordFilesResult files = OpenRecordFiles();
    if (IWorkModeFrame* frame = WorkModeFrame(); frame && files.title)
        frame->SetMainTitle(*files.title);
    SendAllParams();
    SendAuxPortBatch();
    SendAmDataEnable();
    SendSysrunOn();
}

void SendSysrunOn()
{
    // With the maximum ping rate off, nothing is sent. Yes only marks a pending resume and sets
    // the running flags, and either answer returns here.
    if (g_maxRateOff.load() == 1) {
        const std::string_view text = LoadStringText(kIdsMaxRateOffStart);
        if (platform::ShowMessageBox(text, g_msgCaption, platform::MB_YESNO) == platform::IDYES) {
            g_pingResumePending = 1;
            g_sonarRunning = 1;
            g_bWorking = 1;
        }
        return;
    }
    // Sends to the peripheral unit first; the running flags are set only when SendSysrunToBoth
    // reports success.
    if (SendSysrunToBoth(BuildCmdSysrunOn, SysrunOrder::PeripheralFirst)) {
        g_sonarRunning = 1;
        g_bWorking = 1;
    }
}

void SendSysrunOff()
{
    SendSysrunToBoth(BuildCmdSysrunOff, SysrunOrder::CommandFirst);
}

void StopWork()
{
    if (g_devState.GetDataSource() != DS_DEVICE)
        return;
    SendSysrunOff();
    CloseRecordFiles();
    g_sonarRunning = 0;
    g_bWorking = 0;
}

void SwitchWorkMode()
{
    switch (g_devState.GetDataSource()) {
    case DS_DEVICE:
        EnterReplayMode();
        break;
    case DS_REPLAY:
        LeaveReplayMode();
        break;
    default:
        break;
    }
}

int GetFreeDiskGB()
{
    if (g_app.m_bProjectReady.load() == 0)
        return -1;
    const std::optional<uint64_t> free = platform::FreeDiskBytes(g_app.m_strDataPath);
    if (!free)
        return -1;
    // Shifting right by 30 floors the byte count to whole GiB, so 5,905,580,032 bytes (5.5 GiB)
    // gives 5.
    return static_cast<int>(*free >> 30);
}
