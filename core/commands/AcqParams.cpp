/*
 * Turns the work parameters into the acquisition parameter block and derives the block's ping
 * timing. BuildAcqParamBlock holds g_paramLock and copies g_acqParams and g_workParams.
 * FillFromWorkParams sets the block's fields, then ComputeAcqTiming packs the block's own fields
 * into AcqTimingInputs for RunAcqTiming. RunAcqTiming writes the sample count, record time,
 * periods, duty factor and decimation values back. The block copy is stored back whole; only
 * openArc goes back into the work parameters.
 */
#include "core/commands/AcqParams.h"

#include <cmath>
#include <limits>

#include "core/app/MainLog.h"
#include "core/app/RunFlags.h"
#include "core/config/DisplaySettings.h"
#include "core/config/ParamRecords.h"
#include "core/config/ParamTables.h"
#include "core/config/SystemConfig.h"
#include "core/runtime/DeviceState.h"
#include "platform/FloatConv.h"
#include "platform/NumFormat.h"

LockedRecord<AcqParamBlock> g_acqParams;
std::mutex g_paramLock;

namespace {

constexpr float kDefaultSoundSpeed = 1500.0f;
constexpr double kMicro = 1000000.0;

// The sound speed a timing run works with: a speed that is not a positive
// finite number would make every period infinite or undefined.
float UsableSoundSpeed(float c) {
    if (std::isfinite(c) && c > 0.0f) return c;
    g_mainLog.WriteLine("Acquisition timing: sound speed " + platform::FormatFixed(c) +
                        " m/s is not usable; 1500 m/s is taken");
    return kDefaultSoundSpeed;
}

// Transmit duty factor, parts per million, of a power value.
float DutyFactorOfPower(uint32_t power) {
    // The tiers halve every three power steps above 202: 210 falls in 209..211 and gives 128000.
    // Any power below 170 or above 217 gives the lowest tier, 16000.
    if (power >= 170 && power <= 202) return 1000000.0f;
    if (power >= 203 && power <= 205) return 512000.0f;
    if (power >= 206 && power <= 208) return 256000.0f;
    if (power >= 209 && power <= 211) return 128000.0f;
    if (power >= 212 && power <= 214) return 64000.0f;
    if (power >= 215 && power <= 217) return 32000.0f;
    return 16000.0f;
}

// Filter delay of the receive chain, seconds.
float FilterDelaySeconds(int shape, float pulseUs) {
    if (shape == 0) return 0.00038021f;
    if (shape != 1) return 0.0f;
    struct Band {
        float low, high, delay;
    };
    static constexpr Band kBands[] = {
        {990.0f, 1010.0f, 0.00106771f},
        {1990.0f, 2010.0f, 0.00156771f},
        {3990.0f, 4010.0f, 0.00256771f},
        {7990.0f, 8010.0f, 0.00507771f},
    };
    // Band bounds are exclusive, so a pulse must lie strictly within 10 us of one of the four
    // lengths: 2000 us matches the second band, while 2010 us matches none and gives 0.
    for (const Band& b : kBands)
        if (pulseUs > b.low && pulseUs < b.high) return b.delay;
    return 0.0f;
}

// Rounds up by integer division, so multiple must not be 0. Example: 100 to a multiple of 32 is
// (100 + 31) / 32 = 4, times 32 = 128.
uint32_t RoundUpToMultiple(uint32_t value, uint32_t multiple) { return (value + multiple - 1) / multiple * multiple; }

// The block's fields that come from the work parameters (openArc may be forced
// to 4 for a dual head).
void FillFromWorkParams(WorkParams& w, int32_t deviceModel, float smoothedDepth, AcqParamBlock& a) {
    a.amDataEnable = 1;
    a.tvgPara2 = 100;
    // 1.1 times the smoothed depth, scaled by one million and saturated to uint32: 50 m gives
    // 55000000.
    a.tvgDepth = platform::SaturatingCast<uint32_t>(static_cast<double>(smoothedDepth) * 1.1 * kMicro);
    a.viewIntervalMs = 90;
    a.viewOption = 0;
    a.debugValue = 0;
    a.uploadPara1 = 0;
    a.uploadPara2 = 1;
    a.pcTransCh = {'1', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    a.agcPara = {4500, 0, 0, 0, 4096};
    a.gainRange2 = 120;

    a.rollInstallAngle = w.ROLLINSTALLANGLE;
    a.pitchInstallAngle = w.PITCHINSTALLANGLE;
    a.headTiltAngle = static_cast<uint32_t>(w.HeadTileAngle);
    a.syncOutEnable = static_cast<uint32_t>(w.BOOLSYSNOUT);
    a.syncOutEdge = static_cast<uint32_t>(w.OUTSYSNEDGE);
    a.rollStabEnable = static_cast<uint32_t>(w.ROLLSTABILIZEEN);
    a.pitchStabEnable = static_cast<uint32_t>(w.PITCHSTABILIZEEN);
    a.headInstallMode = static_cast<uint32_t>(w.HeadInstallMode);
    a.workMode = static_cast<uint32_t>(w.DeviceMode);
    a.powSaveMode = static_cast<uint32_t>(w.PowSaveMode);
    if (w.HeadInstallMode == 0) a.beamModeIdx = g_mapBeamModeCode2Idx.Lookup(static_cast<uint8_t>(w.BEAMMODE));
    else if (w.HeadInstallMode == 1)
        a.beamModeIdx = g_mapBeamModeCode2Idx.Lookup(static_cast<uint8_t>(w.BEAMMODE + 10));
    if (w.DeviceMode == 0) {
        a.emitBeamMask = 2;
    } else if (w.DeviceMode == 1 && w.emitBeamAngle >= 0 && w.emitBeamAngle <= 2) {
        a.emitBeamMask = static_cast<uint64_t>(w.emitBeamAngle) + 1;
    }

    if (w.HeadInstallMode == 1) {
        w.openArc = 4;
        a.openAngleDeg = 128;
    } else {
        a.openAngleDeg = OpenArcIdx2DegTable(deviceModel).Lookup(static_cast<uint8_t>(w.openArc));
    }

    a.svsFromSensor = w.SAVS == 0 ? 1 : 0;
    // The table is keyed by the work shape plus one; the result is the block shape that the timing
    // and pulse-width code switch on.
    a.signalShape = static_cast<uint32_t>(g_mapSignalShape.Lookup(static_cast<uint8_t>(w.signalShape + 1)));
    a.absorption = static_cast<float>(w.Absorption);
    a.spreading = static_cast<float>(w.Spreading);
    a.lowThreshold = a.lowThreshold2 = w.lowMenxian;
    a.deepThreshold = a.deepThreshold2 = w.deepMenxian;
    a.rangeM = static_cast<uint32_t>(g_mapRangeLevel2Range.Lookup(w.RangeLevel));
    a.minRangeGate = w.MinRangeGate;
    a.maxRangeGate = w.MaxRangeGate;
    a.sampleRateHz = 96029.0f;
    a.surfaceSoundSpeed = kDefaultSoundSpeed;
    a.dutyFactor = 16000.0f;
    a.maxPingRate = static_cast<uint32_t>(w.MaxPing);
    a.maxSamples = 200000;
    // ACVELOCITY is held in tenths of m/s, so 15050 gives 1505.0 m/s. With SAVS 0 the speed is
    // fixed at 1500 and svsFromSensor is 1.
    a.soundSpeed = w.SAVS == 0 ? kDefaultSoundSpeed : static_cast<float>(w.ACVELOCITY) / 10.0f;
    a.filterRange = static_cast<float>(w.fiterRange) / 100.0f;
    a.amSave = static_cast<uint32_t>(w.AmSave);
    a.imageSave = static_cast<uint32_t>(w.ZorvikImage);
    a.netOriSave = static_cast<uint32_t>(w.NetOri);
    a.auxOriSave = static_cast<uint32_t>(w.AuxOri);
    a.agcMode = static_cast<uint8_t>(w.AgcMode);
    a.autoGateEnable = static_cast<uint32_t>(w.autoGateEnable);
    a.depthGateAngle = static_cast<uint32_t>(w.DepthGateAngle);
    a.gain = static_cast<uint16_t>(w.begainGain);
    a.sigParaValue = static_cast<uint32_t>(g_mapSigParaCode2Val.Lookup(static_cast<uint8_t>(w.sigParaCode)));
    a.centreFreq = static_cast<uint32_t>(g_mapFreqIdx2Hz.Lookup(w.CenterFreq));
    a.powerLevel = w.power == w.powerMin ? 0 : static_cast<uint16_t>(w.power);
    // Uses the shape looked up above, so this line must stay after the signalShape assignment.
    a.pulseWidthUs = static_cast<uint16_t>(PulseWidthFromLevel(static_cast<int>(a.signalShape), w.pulseWidth));
}

}  // namespace

int32_t CurrentWorkMode() { return static_cast<int32_t>(AcqField(&AcqParamBlock::workMode)); }

void SetAcqUpperRangeGate(float metres) {
    g_acqParams.Update([metres](AcqParamBlock& a) { a.maxRangeGate = metres; });
}

int PulseWidthFromLevel(int shape, int level) {
    if (shape == 1) return g_mapChirpCode2Us.Lookup(level);
    if (shape != 0) return 15;
    // CW examples: level 20 gives (20 - 12) x 5 = 40 us, and level 40 gives (40 - 22) x 10 = 180
    // us.
    if (level <= 32) return (level - 12) * 5;
    if (level <= 72) return (level - 22) * 10;
    return 15;
}

float ReceiveTailSeconds(int shape, float pulseUs, float soundSpeed) {
    const float c = soundSpeed < 0.0000001f ? kDefaultSoundSpeed : soundSpeed;
    // The tail is 0.016 / c, plus half the pulse for shapes 0 and 1, plus the filter delay and two
    // fixed margins of 0.25 ms and 0.2 ms. Example: CW, 100 us, 1500 m/s gives 0.0000107 + 0.00005
    // + 0.00038021 + 0.00045, about 0.000891 s.
    float t = static_cast<float>(0.016 / c);
    if (shape == 0 || shape == 1) t = static_cast<float>(t + pulseUs * 0.5 / kMicro);
    const float filterDelay = FilterDelaySeconds(shape, pulseUs);
    float sum = filterDelay + t;
    sum = static_cast<float>(sum + 0.00025);
    return static_cast<float>(sum + 0.0002);
}

int32_t TimingValueToInt(float value) {
    // An infinite ping period, which RunAcqTiming gives when maxPingRate is 0, goes out as 0 here,
    // as does NaN.
    if (!std::isfinite(value)) return 0;
    return platform::SaturatingCast<int32_t>(value);
}

void RunAcqTiming(const AcqTimingInputs& in, AcqParamBlock& out) {
    const float c = UsableSoundSpeed(in.soundSpeed);
    const float rate = in.sampleRateHz;
    out.timingSoundSpeed = c;

    // Record time and sample count for the range, the tail after the last echo
    // added, the count rounded up to a multiple of 32.
    float recordTimeUs = static_cast<float>(2.0 * in.rangeM / c * kMicro);
    float samples = static_cast<float>(recordTimeUs / kMicro * rate);
    const float tail = ReceiveTailSeconds(in.shape, static_cast<float>(in.pulseUs), c);
    const float exact = tail * rate + samples;
    const int32_t truncated = platform::SaturatingCast<int32_t>(exact);
    // Example at 100 m, 1500 m/s, 96029 Hz and a 100 us CW pulse: 133333 us of record time gives
    // 12803.9 samples. Adding a tail of about 85.6 gives 12889.4, truncated to 12889 and rounded
    // up to 12896. The record time is then recomputed from 12896 samples, about 134293 us. A
    // non-positive count gives 0 samples.
    const uint32_t n = truncated <= 0 ? 0u : RoundUpToMultiple(static_cast<uint32_t>(truncated), 32);
    samples = static_cast<float>(n);
    recordTimeUs = static_cast<float>(samples / rate * kMicro);
    out.samplesPerPing = samples;
    out.recordTimeUs = recordTimeUs;

    float delay = 0.0f;
    // Without a delay table for the power-save mode the delay is 0. Otherwise it is the table
    // value for the range plus the record time scaled by ImagesonarDelayTime_K.
    if (const RangeDelayTable* table = Range2DelayTable(in.powSaveMode))
        delay = table->Lookup(static_cast<int32_t>(in.rangeM)) + recordTimeUs * g_systemCfg.ImagesonarDelayTime_K;
    out.rangePeriodUs = recordTimeUs + delay;
    // A maxPingRate of 0 makes the minimum period infinite, so the ping period is infinite too. At
    // 10 Hz the minimum is 100000 us, which a 134293 us range period exceeds.
    out.minPeriodUs = in.maxPingRate == 0 ? std::numeric_limits<float>::infinity()
                                          : static_cast<float>(kMicro / in.maxPingRate);
    out.pingPeriodUs = out.rangePeriodUs > out.minPeriodUs ? out.rangePeriodUs : out.minPeriodUs;

    // The pulse may take at most dutyFactor parts per million of the period.
    out.dutyFactor = DutyFactorOfPower(in.power);
    const double pulseMicroParts = static_cast<double>(in.pulseUs) * kMicro;
    // Example: a duty of 16000 ppm and a 4000 us pulse need 4000 x 1e6 / 16000 = 250000 us, so any
    // shorter period is raised to that. At full duty only periods shorter than the pulse change.
    if (static_cast<double>(out.dutyFactor) * out.pingPeriodUs < pulseMicroParts)
        out.pingPeriodUs = static_cast<float>(pulseMicroParts / out.dutyFactor);

    // Amplitude-data decimation within the transfer budget.
    const float pingRate = static_cast<float>(kMicro / out.pingPeriodUs);
    const float budget = static_cast<float>(g_systemCfg.AMDataMaxTrans * 1024.0 * 1024.0 * 0.125 / 264.0);
    // Keeps one ping in every divider, about one per 10 Hz of ping rate: 7.45 Hz gives 1.645,
    // truncated to 1, and 25 Hz gives 3. Rates under 1 Hz, the infinite period included, give 0,
    // which is raised to 1.
    uint32_t divider = platform::SaturatingCast<uint32_t>(pingRate / 10.0 + 0.9);
    if (divider == 0) divider = 1;
    out.desampleB = divider;
    const float perBudget = pingRate / static_cast<float>(divider) * samples / budget;
    // Decimation is one more than the whole number of times the kept samples per second exceed the
    // budget, so it is at least 1.
    const uint32_t m = platform::SaturatingCast<uint32_t>(std::floor(perBudget)) + 1;

    out.desampleD = 1;
    if (in.shape == 0) {
        out.desampleC = 2;
        out.desampleA = RoundUpToMultiple(m, 2);
    } else if (in.shape == 1) {
        // Chirp pulses longer than 4000 us use granularity 8, others 4. desampleA is rounded up to
        // that granularity, as CW rounds it to 2.
        out.desampleC = in.pulseUs > 4000 ? 8 : 4;
        out.desampleA = RoundUpToMultiple(m, out.desampleC);
    } else {
        out.desampleA = m;
    }
}

void ComputeAcqTiming(AcqParamBlock& block) {
    AcqTimingInputs in;
    in.soundSpeed = block.soundSpeed;
    in.rangeM = block.rangeM;
    in.shape = static_cast<int32_t>(block.signalShape);
    in.pulseUs = block.pulseWidthUs;
    in.power = block.powerLevel;
    in.maxPingRate = block.maxPingRate;
    in.sampleRateHz = block.sampleRateHz;
    in.powSaveMode = static_cast<int32_t>(block.powSaveMode);
    RunAcqTiming(in, block);
}

void BuildAcqParamBlock() {
    // Held for the whole rebuild, the display and max-rate updates included, so the two records
    // change together.
    std::lock_guard<std::mutex> paramLock(g_paramLock);
    const int32_t model = g_devState.GetDeviceModel();
    const float smoothedDepth = g_devState.GetSmoothedDepth();
    AcqParamBlock block = g_acqParams.Get();
    WorkParams w = g_workParams.Get();
    FillFromWorkParams(w, model, smoothedDepth, block);
    ComputeAcqTiming(block);
    // Only openArc goes back, the one work field the fill may have changed.
    g_workParams.Update([openArc = w.openArc](WorkParams& cur) { cur.openArc = openArc; });
    g_acqParams.Set(block);

    g_displayPara.DepthScaleRange =
        static_cast<uint32_t>(platform::SaturatingCast<int32_t>(g_mapRangeLevel2RangeF.Lookup(w.maxRange)));
    // 1 when MaxPing is 0, the case that also leaves the ping period infinite.
    g_maxRateOff.store(w.MaxPing == 0 ? 1 : 0);
}
