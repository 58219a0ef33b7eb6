/*
 * Builds the three command batches: the sonar parameter batch, the peripheral unit's port batch
 * and the stop batch. Each one is a CommandBatch of lines, sent with one call on its connection.
 * SendSonarParamBatch reads the sound-speed filter first and then takes the parameter lock. Under
 * the lock it copies the work, acquisition, work-parameter and model-limit records.
 * BuildSonarBatch both appends lines and changes the copies, and the changed copies are stored
 * back before the lock is released. All three batches open with parasync 0 and close with parasync
 * 1. The two start batches put sysrun 1 just before the closing bracket.
 */
#include "core/commands/ParamBatches.h"

#include <algorithm>
#include <mutex>

#include "core/app/RunFlags.h"
#include "core/commands/CommandBatch.h"
#include "core/commands/CommandSend.h"
#include "core/commands/SonarCommands.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/runtime/DeviceState.h"
#include "core/sensors/SampleFilter.h"

namespace {

// The sensor-source builders in the port block's entry order.
using SourceBuilder = int (*)(int, int, int, int, char*, int, int&);
// Indexed by port-block entry: SendExtPortParaBatch pairs ports[i] with builder i, so this order
// must match the order of the port block's entries.
constexpr SourceBuilder kSourceBuilders[kPortBlockEntries] = {
    BuildCmdTimeSource, BuildCmdPosSource, BuildCmdRtkSource,
    BuildCmdAttSource,  BuildCmdHeadSource, BuildCmdSvsSource,
};

// The unsigned record fields go to int-taking builders; the conversion is modular, so a value
// above INT_MAX arrives negative.
int AsInt(uint32_t v) { return static_cast<int>(v); }

// The sonar batch's steps, on copies held under the parameter lock.
void BuildSonarBatch(CommandBatch& batch, WorkParaBlock& b, AcqParamBlock& a, const WorkParams& w,
                     const ModelLimits& lim, int32_t deviceModel, bool svsValid, float svsValue) {
    batch.Add(BuildCmdParasyncBegin);
    batch.Add(BuildCmdWorkMode, AsInt(b.workMode));
    batch.Add(BuildCmdPowSaveLevel, 0);
    // Work mode 0 forces emit-beam mask 2. Mode 1 maps emitBeamAngle 0..2 to mask 1..3 (angle 2
    // gives 3) and keeps the previous mask for any other angle. Other modes change neither the
    // acquisition work mode nor the mask.
    if (b.workMode == 0) {
        a.workMode = 0;
        a.emitBeamMask = 2;
    } else if (b.workMode == 1) {
        a.workMode = 1;
        if (w.emitBeamAngle >= 0 && w.emitBeamAngle <= 2) a.emitBeamMask = static_cast<uint64_t>(w.emitBeamAngle) + 1;
    }
    // Added after the mask is chosen, so the line carries the mask of this work mode.
    batch.Add(BuildCmdEmitBeamWidth, a.emitBeamMask);
    batch.Add(BuildCmdDebug, AsInt(a.debugValue));
    batch.Add(BuildCmdUploadPara, AsInt(a.uploadPara1), AsInt(a.uploadPara2));
    batch.Add(BuildCmdArraySel, 0);
    batch.Add(BuildCmdAgcPara, 0, a.agcPara[0], a.agcPara[1], a.agcPara[2], a.agcPara[3], a.agcPara[4]);
    batch.Add(BuildCmdGainRange, AsInt(b.gain), 120);
    // Beam modes 0 and 1 are indices 0 and 1; another code keeps the block's index.
    const int beamModeIdx = b.beamMode <= 1 ? AsInt(b.beamMode) : AsInt(a.beamModeIdx);
    batch.Add(BuildCmdBeamformPara, beamModeIdx, deviceModel, b.openAngleDeg);
    batch.Add(BuildCmdTvgPara, a.tvgDepth, AsInt(a.tvgPara2), static_cast<float>(b.absorption),
              static_cast<float>(b.spreading));
    batch.Add(BuildCmdInstallAngle, AsInt(b.headTiltAngle));
    batch.Add([&a](char* d, int c, int& l) { return BuildCmdReserve(d, c, a.reserveValue, l); });
    // attcomp is sent only in work mode 0, and its third angle is always 0.
    if (b.workMode == 0)
        batch.Add(BuildCmdAttComp, AttCompFlags(w.RollStabilizeType, a.rollStabEnable, a.pitchStabEnable),
                  b.rollInstallAngle, b.pitchInstallAngle, 0.0f);

    // For source 1, a valid filter reading becomes the speed of both records. Without a reading,
    // the work block takes the acquisition block's last speed, so the line and the timing agree.
    // Other sources send the work block's speed unchanged.
    if (b.svsSource == 1) {
        if (svsValid) a.surfaceSoundSpeed = b.surfaceSoundSpeed = svsValue;
        else b.surfaceSoundSpeed = a.surfaceSoundSpeed;
        batch.Add(BuildCmdSvsPara, 1, b.surfaceSoundSpeed);
    } else {
        batch.Add(BuildCmdSvsPara, AsInt(b.svsSource), b.surfaceSoundSpeed);
    }

    // Must follow the sound-speed step: the timing reads the work block's surface sound speed set
    // just above.
    ComputeAcqTimingFromWorkPara(b, a);

    // The pulse width here is the one the timing wrote into `a`. Pulses of 100 us or less use
    // cFreq1, longer ones cFreq2. The chosen frequency goes to both records, and Para1 + f is sent
    // as the first freqpara word.
    const int32_t f = a.pulseWidthUs <= 100 ? lim.cFreq1 : lim.cFreq2;
    b.centreFreq = a.centreFreq = static_cast<uint32_t>(f);
    batch.Add(BuildCmdSignalPara, AsInt(a.signalShape), f, AsInt(a.sigParaValue), AsInt(b.pulseWidthUs),
              AsInt(b.power), lim.Para1 + f, lim.Para2);
    // Samples per ping is capped at maxSamples before it is sent.
    const int32_t samples = std::min<int64_t>(TimingValueToInt(a.samplesPerPing), a.maxSamples);
    batch.Add(BuildCmdSurveyPara, AsInt(b.syncOutEnable), TimingValueToInt(a.pingPeriodUs), samples,
              static_cast<float>(b.rangeM));
    batch.Add(BuildCmdDesamplePara, 1, AsInt(a.desampleA), AsInt(a.desampleB));
    batch.Add(BuildCmdDesamplePara, 2, AsInt(a.desampleC), AsInt(a.desampleD));
    batch.Add(BuildCmdPcTransCh, a.pcTransCh);
    batch.Add(BuildCmdSysrunOn);
    g_sonarRunning.store(1);
    b.running = 1;
    batch.Add(BuildCmdParasyncEnd);
}

}  // namespace

void ComputeAcqTimingFromWorkPara(const WorkParaBlock& block, AcqParamBlock& acq) {
    // Only shapes 0 and 1 are copied in; any other block shape leaves acq's present shape, and the
    // timing runs with that.
    if (block.signalShape == 0 || block.signalShape == 1) acq.signalShape = block.signalShape;
    AcqTimingInputs in;
    in.soundSpeed = block.surfaceSoundSpeed;
    in.rangeM = block.rangeM;
    in.shape = static_cast<int32_t>(acq.signalShape);
    in.pulseUs = block.pulseWidthUs;
    in.power = block.power;
    in.maxPingRate = block.maxPingRate;
    in.sampleRateHz = acq.sampleRateHz;
    in.powSaveMode = static_cast<int32_t>(acq.powSaveMode);
    RunAcqTiming(in, acq);
}

// Example: r=1, p=1 gives 3 for type 0 and ((4|1)*2)|1 = 11 for type 1. r=0, p=1 gives 2 for both
// types.
int AttCompFlags(int32_t rollStabilizeType, uint32_t roll, uint32_t pitch) {
    const int r = static_cast<int>(roll);
    const int p = static_cast<int>(pitch);
    if (rollStabilizeType == 0) return r + 2 * p;
    if (rollStabilizeType == 1) return (((r * 4) | p) * 2) | r;
    return 0;
}

void SendSonarParamBatch() {
    // The sound-speed filter has locks of its own: it is read before the
    // parameter lock is taken.
    float svsValue = 0.0f;
    bool svsValid = false;
    // The filter is read only for source 1; otherwise svsValid stays false and svsValue 0.
    if (g_workParaBlock.Get().svsSource == 1) {
        std::lock_guard<std::mutex> filterLock(g_svsFilterLock);
        svsValid = g_svsFilter.Read(svsValue);
    }

    CommandBatch batch(kSonarBatchLimit);
    {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        WorkParaBlock b = g_workParaBlock.Get();
        AcqParamBlock a = g_acqParams.Get();
        BuildSonarBatch(batch, b, a, g_workParams.Get(), g_modelLimits.Get(), g_devState.GetDeviceModel(), svsValid,
                        svsValue);
        // Both copies go back because BuildSonarBatch changed them: mask, sound speed, timing,
        // centre frequency and running flag.
        g_workParaBlock.Set(b);
        g_acqParams.Set(a);
    }
    SendBatchToCmdSocket(batch.Data(), batch.Size());
}

void SendExtPortParaBatch() {
    CommandBatch batch(kAuxBatchLimit);
    {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        WorkParaBlock work = g_workParaBlock.Get();
        const PortParaBlock port = g_portParaBlock.Get();
        batch.Add(BuildCmdParasyncBegin);
        // The sync mode comes from the work block, not the port block.
        batch.Add(BuildCmdSyncMode, AsInt(work.syncOutEnable), AsInt(work.syncOutEdge));
        batch.Add(BuildCmdPpsMode, AsInt(port.ppsSrc), AsInt(port.ppsSignalPolarity));
        for (std::size_t i = 0; i < kPortBlockEntries; ++i) {
            const PortEntry& e = port.ports[i];
            batch.Add(kSourceBuilders[i], e.comPort, e.comBps, static_cast<int>(e.flowCtrl),
                      static_cast<int>(e.protocol));
        }
        batch.Add(BuildCmdHeadingIp, 0, 0, 0, 0, 0);
        batch.Add(BuildCmdSysrunOn);
        g_sonarRunning.store(1);
        work.running = 1;
        g_workParaBlock.Set(work);
        batch.Add(BuildCmdParasyncEnd);
    }
    SendBatchToAuxSocket(batch.Data(), batch.Size());
}

void SendStopBatch() {
    CommandBatch batch(kSonarBatchLimit);
    batch.Add(BuildCmdParasyncBegin);
    batch.Add(BuildCmdSysrunOff);
    batch.Add(BuildCmdParasyncEnd);
    {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        g_sonarRunning.store(0);
        g_workParaBlock.Update([](WorkParaBlock& b) { b.running = 0; });
    }
    SendBatchToCmdSocket(batch.Data(), batch.Size());
    // The same three-line batch goes to both connections, the command connection first.
    SendBatchToAuxSocket(batch.Data(), batch.Size());
}
