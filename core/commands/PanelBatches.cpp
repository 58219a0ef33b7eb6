/*
 * Builds the sonar and peripheral command batches from the acquisition block g_acqParams, the work
 * parameters and the model limits, and sends them on the command, aux and sonar connections.
 * Batches that derive values follow one order. First the velocimeter reading is taken under the
 * filter lock. Then, under g_paramLock, the block is copied, and its sound speed, timing and
 * centre frequency are derived while lines are added. The copy is written back, and the batch is
 * sent only after the lock is released. Single-line resends go through SendBracketed, which wraps
 * the line in parasync begin and end and writes nothing back.
 */
#include "core/commands/PanelBatches.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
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
#include "core/sensors/SampleFilter.h"
#include "core/status/StatusBoard.h"
#include "platform/FloatConv.h"

namespace {

// Passes the block's unsigned fields to builders that take int.
int AsInt(uint32_t v) { return static_cast<int>(v); }

// The signal lines with the model's frequency for the block's pulse width,
// which is also stored as the block's frequency.
void AddSignalLines(CommandBatch& batch, AcqParamBlock& a, const ModelLimits& lim) {
    // Pulse widths up to 100 pick cFreq1 and longer ones pick cFreq2, e.g. 30 picks cFreq1 and
    // 1000 picks cFreq2. The chosen value also enters the builder as Para1 + f.
    const int32_t f = a.pulseWidthUs <= 100 ? lim.cFreq1 : lim.cFreq2;
    a.centreFreq = static_cast<uint32_t>(f);
    batch.Add(BuildCmdSignalPara, AsInt(a.signalShape), f, AsInt(a.sigParaValue), static_cast<int>(a.pulseWidthUs),
              static_cast<int>(a.powerLevel), lim.Para1 + f, lim.Para2);
}

// The survey line of the block's timing; the sample count is limited to the
// block's maximum.
void BuildSurveyLine(const AcqParamBlock& a, CommandBatch& line) {
    // A negative timing value becomes a large unsigned one in the cast, so min falls back to
    // maxSamples. For example, 5000 samples against a maximum of 4096 sends 4096.
    const int32_t samples = static_cast<int32_t>(
        std::min<uint32_t>(static_cast<uint32_t>(TimingValueToInt(a.samplesPerPing)), a.maxSamples));
    line.Add(BuildCmdSurveyPara, AsInt(a.syncOutEnable), TimingValueToInt(a.pingPeriodUs), samples,
             static_cast<float>(a.rangeM));
}

void AddDesampleLines(CommandBatch& batch, const AcqParamBlock& a) {
    batch.Add(BuildCmdDesamplePara, 1, AsInt(a.desampleA), AsInt(a.desampleB));
    batch.Add(BuildCmdDesamplePara, 2, AsInt(a.desampleC), AsInt(a.desampleD));
}

// The sound speed the batches send: from the velocimeter (its filtered value
// when valid, which is remembered, else the last one remembered) or the
// manual one; it becomes the block's sound speed.
void ChooseSoundSpeed(AcqParamBlock& a, const WorkParams& w, bool sensorValid, float sensorValue) {
    if (a.svsFromSensor) {
        // surfaceSoundSpeed keeps the last valid reading, so an invalid reading reuses it.
        if (sensorValid) a.surfaceSoundSpeed = sensorValue;
        a.soundSpeed = a.surfaceSoundSpeed;
    } else {
        // ACVELOCITY is divided by ten, so 15003 gives 1500.3.
        a.soundSpeed = static_cast<float>(w.ACVELOCITY) / 10.0f;
    }
}

// The velocimeter's filtered sound speed, read under the filter's locks
// (never while the parameter lock is held).
bool ReadSensorSoundSpeed(float& value) {
    // Every caller in this file reads the filter before taking g_paramLock, so the two locks are
    // never held together.
    std::lock_guard<std::mutex> filterLock(g_svsFilterLock);
    return g_svsFilter.Read(value);
}

void AddPanelParams(CommandBatch& batch, AcqParamBlock& a, const WorkParams& w, const ModelLimits& lim,
                    int32_t deviceModel, bool sensorValid, float sensorValue) {
    batch.Add(BuildCmdParasyncBegin);
    batch.Add(BuildCmdWorkMode, AsInt(a.workMode));
    batch.Add(BuildCmdPowSaveLevel, a.powSaveMode == 1 ? 1 : 0);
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
    // The sound speed is chosen before the svs line. The timing is computed before the signal,
    // survey and desample lines that read the block's derived values. Because `a` is changed here,
    // the caller writes it back.
    ChooseSoundSpeed(a, w, sensorValid, sensorValue);
    batch.Add(BuildCmdSvsPara, static_cast<int>(a.svsFromSensor), a.soundSpeed);
    ComputeAcqTiming(a);
    AddSignalLines(batch, a, lim);
    BuildSurveyLine(a, batch);
    AddDesampleLines(batch, a);
    batch.Add(BuildCmdPcTransCh, a.pcTransCh);
    batch.Add(BuildCmdParasyncEnd);
}

// One bracketed batch of the block's values on the command connection; the
// block is read under its lock.
template <typename AddLines>
void SendBracketed(std::size_t limit, AddLines addLines) {
    // A copy is read, so the lines see one snapshot and the stored block is not changed.
    const AcqParamBlock a = g_acqParams.Get();
    CommandBatch batch(limit);
    batch.Add(BuildCmdParasyncBegin);
    addLines(batch, a);
    batch.Add(BuildCmdParasyncEnd);
    SendBatchToCmdSocket(batch.Data(), batch.Size());
}

// The timing run on the block, then parasync 0, the survey line, the
// desample lines and the signal lines; the survey line also by itself in
// `surveyAlone`, for the peripheral unit.
void AddTimedLines(CommandBatch& batch, CommandBatch& surveyAlone, AcqParamBlock& a, const ModelLimits& lim) {
    // Each caller closes the parasync begin opened here after adding its own trailing lines.
    // surveyAlone gets no bracket.
    ComputeAcqTiming(a);
    batch.Add(BuildCmdParasyncBegin);
    BuildSurveyLine(a, batch);
    BuildSurveyLine(a, surveyAlone);
    AddDesampleLines(batch, a);
    AddSignalLines(batch, a, lim);
}

void SendSurveyToAuxThenBatchToCmd(const CommandBatch& surveyAlone, const CommandBatch& batch) {
    // The aux socket gets the survey line first, and is skipped when that batch is empty.
    if (surveyAlone.Size() > 0) SendToAuxSocket(surveyAlone.Data(), surveyAlone.Size());
    SendBatchToCmdSocket(batch.Data(), batch.Size());
}

// The sensor-source builders in g_portPara's order.
using SourceBuilder = int (*)(int, int, int, int, char*, int, int&);
// The member pointer picks the port entry, and the array order is the order of the source lines in
// the aux batch.
struct PortSource {
    SourceBuilder build;
    PortEntry PortPara::*entry;
};
constexpr PortSource kPortSources[] = {
    {BuildCmdTimeSource, &PortPara::SyncTime}, {BuildCmdPosSource, &PortPara::Gnss},
    {BuildCmdRtkSource, &PortPara::Rtk},       {BuildCmdAttSource, &PortPara::Att},
    {BuildCmdHeadSource, &PortPara::Gyro},     {BuildCmdSvsSource, &PortPara::Svs},
};

struct HeartbeatLink {
    SonarConnection& conn;
    StatusEntry entry;
    // Set for the sonar and aux links only, so a good heartbeat on the control link does not reset
    // its watchdog.
    bool restartWatchdog;
    void (CStatusBoard::*normal)();
    void (CStatusBoard::*abnormal)();
};

}  // namespace

void SendAllParams() {
    float sensorValue = 0.0f;
    // The velocimeter is read before the parameter lock is taken, and the batch is sent after the
    // lock is released, so no socket write happens under the lock.
    const bool sensorValid = ReadSensorSoundSpeed(sensorValue);
    CommandBatch batch(kSonarBatchLimit);
    {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        AcqParamBlock a = g_acqParams.Get();
        AddPanelParams(batch, a, g_workParams.Get(), g_modelLimits.Get(), g_devState.GetDeviceModel(), sensorValid,
                       sensorValue);
        g_acqParams.Set(a);
    }
    SendBatchToCmdSocket(batch.Data(), batch.Size());
}

void SendAuxPortBatch() {
    const PortPara p = g_portPara.Get();
    const AcqParamBlock a = g_acqParams.Get();
    CommandBatch batch(kAuxBatchLimit);
    // Line order: sync mode, PPS mode, the six sensor sources in kPortSources order, then a
    // heading IP of all zeros.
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
    // If the builder fails, nothing is sent.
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
        // Only a send that reports all 16 bytes counts as up. Anything shorter or failing clears
        // LinkUp and logs the link as abnormal.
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

bool SendSysrunToBoth(int (*build)(char*, int, int&), SysrunOrder order) {
    char cmd[kCmdBufferSize];
    int len = 0;
    // Returns false only when the builder fails; the send results are not checked.
    if (build(cmd, sizeof cmd, len) != 0) return false;
    const auto n = static_cast<std::size_t>(len);
    if (order == SysrunOrder::CommandFirst) {
        SendToCmdSocket(cmd, n);
        SendToAuxSocket(cmd, n);
    } else {
        SendToAuxSocket(cmd, n);
        SendToCmdSocket(cmd, n);
    }
    return true;
}

void SetMaxPingRate(int32_t rate) {
    // A zero rate marks the rate off and, if the sonar is running, stops it on both links and
    // records that pings are to resume. A nonzero rate sends sysrun on only when a resume is
    // pending and the sonar is still running. The rate value itself is only compared with zero.
    if (rate == 0) {
        g_maxRateOff.store(1);
        if (g_sonarRunning.load() == 1) {
            SendSysrunToBoth(BuildCmdSysrunOff, SysrunOrder::CommandFirst);
            g_pingResumePending.store(1);
        }
        return;
    }
    g_maxRateOff.store(0);
    if (g_pingResumePending.load() == 1 && g_sonarRunning.load() == 1) SendSysrunToBoth(BuildCmdSysrunOn, SysrunOrder::CommandFirst);
}

void SendTvgUpdate() {
    if (g_devState.GetDataSource() != DS_DEVICE) return;
    // Mode 0 scales the smoothed depth, saturating at the uint32_t range: depth 12.5 with scale
    // 0.8 gives 12.5 × 0.8 × 1000000 = 10000000. Other modes take the fixed value. Nothing happens
    // unless the data source is the device.
    const uint32_t tvgDepth =
        g_systemCfg.TvgOffsetMode == 0
            ? platform::SaturatingCast<uint32_t>(static_cast<double>(g_devState.GetSmoothedDepth()) *
                                                 g_systemCfg.TvgOffsetScale * 1000000.0)
            : static_cast<uint32_t>(g_systemCfg.TvgOffsetFixValue);
    g_acqParams.Update([tvgDepth](AcqParamBlock& b) { b.tvgDepth = tvgDepth; });
    SendTvgPara();
    // The sound speed batch is sent only when the speed has changed by more than
    // kSoundSpeedChange.
    SendSoundSpeedParams();
}

char ReserveSelectionChar(int32_t entry) {
    // 1..9 give '1'..'9' and 10..15 give 'A'..'F', e.g. 12 gives 'C'. Zero and any value out of
    // range give '0'.
    if (entry >= 1 && entry <= 9) return static_cast<char>('0' + entry);
    if (entry >= 10 && entry <= 15) return static_cast<char>('A' + (entry - 10));
    return '0';
}

int32_t ReserveSelectionEntry(std::string_view value) {
    // Reads the second character back, so "xC" gives 12. A short text, a lowercase letter or any
    // other character gives 0.
    if (value.size() < 2) return 0;
    const char c = value[1];
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

void ApplyReserveSelection(int32_t entry) {
    const char selected = ReserveSelectionChar(entry);
    // The character replaces position 1 of the stored reserve text, e.g. entry 12 turns "x3..."
    // into "xC...". A text shorter than two characters is left as it is, and nothing is sent or
    // written.
    const std::optional<std::string> value = g_acqParams.Update([selected](AcqParamBlock& a) -> std::optional<std::string> {
        if (a.reserveValue.size() < 2) return std::nullopt;
        a.reserveValue[1] = selected;
        return a.reserveValue;
    });
    if (!value) return;
    SendReserveCmd();
    // The text written is the one returned from the update.
    WriteSystemCfgReserveVal(*value);
}

void SendGainRange() {
    SendBracketed(kSonarBatchLimit,
                  [](CommandBatch& b, const AcqParamBlock& a) { b.Add(BuildCmdGainRange, a.gain, a.gainRange2); });
}

void SendBeamFormPara() {
    // The model is read before, and outside, the block snapshot taken in SendBracketed.
    const int32_t model = g_devState.GetDeviceModel();
    SendBracketed(kSonarBatchLimit, [model](CommandBatch& b, const AcqParamBlock& a) {
        b.Add(BuildCmdBeamformPara, AsInt(a.beamModeIdx), model, a.openAngleDeg);
    });
}

void SendTvgPara() {
    SendBracketed(kSonarBatchLimit, [](CommandBatch& b, const AcqParamBlock& a) {
        b.Add(BuildCmdTvgPara, a.tvgDepth, AsInt(a.tvgPara2), a.absorption, a.spreading);
    });
}

void SendEmitBeamWidth() {
    SendBracketed(kSonarBatchLimit,
                  [](CommandBatch& b, const AcqParamBlock& a) { b.Add(BuildCmdEmitBeamWidth, a.emitBeamMask); });
}

void SendReserveCmd() {
    // The reserve line uses its own batch limit, kReserveBatchLimit.
    SendBracketed(kReserveBatchLimit, [](CommandBatch& b, const AcqParamBlock& a) {
        b.Add([&a](char* d, int c, int& l) { return BuildCmdReserve(d, c, a.reserveValue, l); });
    });
}

void SendSignalParams() {
    CommandBatch batch(kSonarBatchLimit), survey(kSonarBatchLimit);
    {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        AcqParamBlock a = g_acqParams.Get();
        AddTimedLines(batch, survey, a, g_modelLimits.Get());
        batch.Add(BuildCmdPcTransCh, a.pcTransCh);
        batch.Add(BuildCmdParasyncEnd);
        g_acqParams.Set(a);
    }
    // The survey line goes to the aux socket before the full batch goes to the command socket.
    SendSurveyToAuxThenBatchToCmd(survey, batch);
}

bool SendSoundSpeedParams() {
    float sensorValue = 0.0f;
    const bool sensorValid = ReadSensorSoundSpeed(sensorValue);
    CommandBatch batch(kSonarBatchLimit), survey(kSonarBatchLimit);
    {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        AcqParamBlock a = g_acqParams.Get();
        ChooseSoundSpeed(a, g_workParams.Get(), sensorValid, sensorValue);
        // At or below kSoundSpeedChange the chosen speed is still written back, keeping the
        // remembered reading, but no batch is built and false is returned.
        const bool changed = std::fabs(a.soundSpeed - a.timingSoundSpeed) > kSoundSpeedChange;
        if (!changed) {
            g_acqParams.Set(a);
            return false;
        }
        AddTimedLines(batch, survey, a, g_modelLimits.Get());
        batch.Add(BuildCmdPcTransCh, a.pcTransCh);
        // Passes 0 as the svs source, where AddPanelParams passes svsFromSensor.
        batch.Add(BuildCmdSvsPara, 0, a.soundSpeed);
        batch.Add(BuildCmdParasyncEnd);
        g_acqParams.Set(a);
    }
    // Only the command batch is sent here; the survey-only batch is filled but not sent to the aux
    // socket.
    SendBatchToCmdSocket(batch.Data(), batch.Size());
    return true;
}

void SendSurveyResendBatch() {
    CommandBatch batch(kSonarBatchLimit), survey(kSonarBatchLimit);
    {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        AcqParamBlock a = g_acqParams.Get();
        AddTimedLines(batch, survey, a, g_modelLimits.Get());
        batch.Add(BuildCmdPcTransCh, a.pcTransCh);
        // On top of the lines SendSignalParams sends, this resend adds the gain range and emit
        // beam width lines.
        batch.Add(BuildCmdGainRange, a.gain, a.gainRange2);
        batch.Add(BuildCmdEmitBeamWidth, a.emitBeamMask);
        batch.Add(BuildCmdParasyncEnd);
        g_acqParams.Set(a);
    }
    SendSurveyToAuxThenBatchToCmd(survey, batch);
}
