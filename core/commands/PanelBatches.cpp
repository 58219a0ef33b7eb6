#include "core/commands/PanelBatches.h"

#include <algorithm>
#include <mutex>

#include "core/app/RunFlags.h"
#include "core/commands/AcqParams.h"
#include "core/commands/CommandBatch.h"
#include "core/commands/CommandSend.h"
#include "core/commands/ParamBatches.h"
#include "core/commands/SonarCommands.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/link/DeviceLinks.h"
#include "core/runtime/DeviceState.h"
#include "core/status/StatusBoard.h"
#include "platform/FloatConv.h"

namespace {

int AsInt(uint32_t v) { return static_cast<int>(v); }

void AddPanelParams(CommandBatch& batch, AcqParamBlock& a, const WorkParams& w, const ModelLimits& lim,
                    int32_t deviceModel) {
    batch.Add(BuildCmdParasyncBegin);
    batch.Add(BuildCmdWorkMode, AsInt(a.workMode));
    batch.Add(BuildCmdPowSaveLevel, AsInt(a.powSaveMode));
    batch.Add(BuildCmdEmitBeamWidth, a.emitBeamMask);
    batch.Add(BuildCmdDebug, AsInt(a.debugValue));
    batch.Add(BuildCmdUploadPara, AsInt(a.uploadPara1), AsInt(a.uploadPara2));
    batch.Add(BuildCmdArraySel, AsInt(a.arraySel));
    batch.Add(BuildCmdAgcPara, a.agcMode, a.agcPara[0], a.agcPara[1], a.agcPara[2], a.agcPara[3], a.agcPara[4]);
    batch.Add(BuildCmdGainRange, a.gain, a.gainRange2);
    batch.Add(BuildCmdBeamformPara, AsInt(a.beamModeIdx), deviceModel, a.openAngleDeg);
    batch.Add(BuildCmdTvgPara, a.tvgDepth, AsInt(a.tvgPara2), a.absorption, a.spreading);
    batch.Add(BuildCmdInstallAngle, AsInt(a.headTiltAngle));
    batch.Add([&a](char* d, int c, int& l) { return BuildCmdReserve(d, c, a.reserveValue, l); });
    batch.Add(BuildCmdAttComp, AttCompFlags(w.RollStabilizeType, a.rollStabEnable, a.pitchStabEnable),
              a.rollInstallAngle, a.pitchInstallAngle, 0.0f);
    // The velocimeter's last speed when the speed comes from the sensor, else
    // the manual one.
    batch.Add(BuildCmdSvsPara, static_cast<int>(a.svsFromSensor), a.svsFromSensor ? a.surfaceSoundSpeed : a.soundSpeed);
    ComputeAcqTiming(a);
    const int32_t f = a.pulseWidthUs <= 100 ? lim.cFreq1 : lim.cFreq2;
    a.centreFreq = static_cast<uint32_t>(f);
    batch.Add(BuildCmdSignalPara, AsInt(a.signalShape), f, AsInt(a.sigParaValue), static_cast<int>(a.pulseWidthUs),
              static_cast<int>(a.powerLevel), lim.Para1 + f, lim.Para2);
    const int32_t samples = std::min<int64_t>(TimingValueToInt(a.samplesPerPing), a.maxSamples);
    batch.Add(BuildCmdSurveyPara, AsInt(a.syncOutEnable), TimingValueToInt(a.pingPeriodUs), samples,
              static_cast<float>(a.rangeM));
    batch.Add(BuildCmdDesamplePara, 1, AsInt(a.desampleA), AsInt(a.desampleB));
    batch.Add(BuildCmdDesamplePara, 2, AsInt(a.desampleC), AsInt(a.desampleD));
    batch.Add(BuildCmdPcTransCh, a.pcTransCh);
    batch.Add(BuildCmdParasyncEnd);
}

// The sensor-source builders in g_portPara's order.
using SourceBuilder = int (*)(int, int, int, int, char*, int, int&);
struct PortSource {
    SourceBuilder build;
    PortEntry PortPara::*entry;
};
constexpr PortSource kPortSources[] = {
    {BuildCmdTimeSource, &PortPara::SyncTime}, {BuildCmdPosSource, &PortPara::Gnss},
    {BuildCmdRtkSource, &PortPara::Rtk},       {BuildCmdAttSource, &PortPara::Att},
    {BuildCmdHeadSource, &PortPara::Gyro},     {BuildCmdSvsSource, &PortPara::Svs},
};

// One sysrun line on the command and the peripheral-unit connections.
void SendSysrunToBoth(int (*build)(char*, int, int&)) {
    char cmd[kCmdBufferSize];
    int len = 0;
    if (build(cmd, sizeof cmd, len) != 0) return;
    SendToCmdSocket(cmd, static_cast<std::size_t>(len));
    SendToAuxSocket(cmd, static_cast<std::size_t>(len));
}

struct HeartbeatLink {
    SonarConnection& conn;
    StatusEntry entry;
    bool restartWatchdog;
    void (CStatusBoard::*normal)();
    void (CStatusBoard::*abnormal)();
};

}  // namespace

void SendAllParams() {
    CommandBatch batch(kSonarBatchLimit);
    {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        AcqParamBlock a = g_acqParams.Get();
        AddPanelParams(batch, a, g_workParams.Get(), g_modelLimits.Get(), g_devState.GetDeviceModel());
        g_acqParams.Set(a);
    }
    SendBatchToCmdSocket(batch.Data(), batch.Size());
}

void SendAuxPortBatch() {
    const PortPara p = g_portPara.Get();
    const AcqParamBlock a = g_acqParams.Get();
    CommandBatch batch(kAuxBatchLimit);
    batch.Add(BuildCmdSyncMode, AsInt(a.syncOutEnable), AsInt(a.syncOutEdge));
    batch.Add(BuildCmdPpsMode, p.ppsSrc, p.ppsSignalPolarity);
    for (const PortSource& s : kPortSources) {
        const PortEntry& e = p.*s.entry;
        batch.Add(s.build, e.comPort, e.comBps, static_cast<int>(e.flowCtrl), static_cast<int>(e.protocol));
    }
    batch.Add(BuildCmdHeadingIp, 0, 0, 0, 0, 0);
    SendBatchToAuxSocket(batch.Data(), batch.Size());
}

void SendAmDataEnable() {
    char cmd[kCmdBufferSize];
    int len = 0;
    if (BuildCmdAmDataEn(AsInt(AcqField(&AcqParamBlock::amDataEnable)), cmd, sizeof cmd, len) != 0) return;
    SendToSonarSocket(cmd, static_cast<std::size_t>(len));
}

void SendLinkHeartbeat() {
    static constexpr char kZeros[16] = {};
    const HeartbeatLink links[] = {
        {g_sockConn_SONAR, SE_SONAR_NET, true, &CStatusBoard::LogSonarNetNormal, &CStatusBoard::LogSonarNetAbnormal},
        {g_sockConn_CONTROL, SE_CMD_NET, false, &CStatusBoard::LogCmdNetNormal, &CStatusBoard::LogCmdNetAbnormal},
        {g_sockConn_AUX, SE_AUX_NET, true, &CStatusBoard::LogAuxNetNormal, &CStatusBoard::LogAuxNetAbnormal},
    };
    for (const HeartbeatLink& l : links) {
        if (SendToConnection(l.conn, kZeros, sizeof kZeros) == static_cast<int>(sizeof kZeros)) {
            l.conn.LinkUp().store(true);
            if (l.restartWatchdog) g_statusBoard.Item(l.entry).ResetWatchdog();
            (g_statusBoard.*l.normal)();
        } else {
            l.conn.LinkUp().store(false);
            (g_statusBoard.*l.abnormal)();
        }
    }
}

void SetMaxPingRate(int32_t rate) {
    if (rate == 0) {
        g_maxRateOff.store(1);
        if (g_sonarRunning.load() == 1) {
            SendSysrunToBoth(BuildCmdSysrunOff);
            g_pingResumePending.store(1);
        }
        return;
    }
    g_maxRateOff.store(0);
    if (g_pingResumePending.load() == 1 && g_sonarRunning.load() == 1) SendSysrunToBoth(BuildCmdSysrunOn);
}

void SendTvgUpdate() {
    if (g_devState.GetDataSource() != DS_DEVICE) return;
    const uint32_t tvgDepth =
        g_systemCfg.TvgOffsetMode == 0
            ? platform::SaturatingCast<uint32_t>(static_cast<double>(g_devState.GetSmoothedDepth()) *
                                                 g_systemCfg.TvgOffsetScale * 1000000.0)
            : static_cast<uint32_t>(g_systemCfg.TvgOffsetFixValue);
    const AcqParamBlock a = g_acqParams.Update([tvgDepth](AcqParamBlock& b) {
        b.tvgDepth = tvgDepth;
        return b;
    });
    CommandBatch batch(kSonarBatchLimit);
    batch.Add(BuildCmdParasyncBegin);
    batch.Add(BuildCmdTvgPara, a.tvgDepth, AsInt(a.tvgPara2), a.absorption, a.spreading);
    batch.Add(BuildCmdParasyncEnd);
    SendBatchToCmdSocket(batch.Data(), batch.Size());
}

void ApplyReserveSelection(int32_t entry) {
    if (entry < 1) return;
    const char selected = entry <= 9 ? static_cast<char>('0' + entry) : static_cast<char>('A' + (entry - 10));
    const std::string value = g_acqParams.Update([selected](AcqParamBlock& a) {
        if (a.reserveValue.size() >= 2) a.reserveValue[1] = selected;
        return a.reserveValue;
    });
    char cmd[kCmdBufferSize];
    int len = 0;
    if (BuildCmdReserve(cmd, sizeof cmd, value, len) == 0) SendToCmdSocket(cmd, static_cast<std::size_t>(len));
    WriteSystemCfgReserveVal(value);
}
