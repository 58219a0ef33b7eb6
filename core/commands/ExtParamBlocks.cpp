/*
 * Decodes the work and port parameter blocks from their little-endian records and applies them to
 * the program's records. WorkParaBlockFromRecord and PortParaBlockFromRecord fill a block only
 * when the record is long enough. ApplyWorkParaBlock mirrors the stored work block into
 * g_workParams and g_acqParams under g_paramLock. SavePortParaFromBlock copies the port block into
 * g_portPara and into the parameter file.
 */
#include "core/commands/ExtParamBlocks.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/app/RunFlags.h"
#include "core/app/WindowTargets.h"
#include "core/commands/AcqParams.h"
#include "core/config/ParamTables.h"
#include "core/config/SystemConfig.h"
#include "core/runtime/DeviceState.h"
#include "platform/ByteOrder.h"
#include "platform/FloatConv.h"
#include "platform/WindowMessage.h"

LockedRecord<WorkParaBlock> g_workParaBlock;
LockedRecord<PortParaBlock> g_portParaBlock;

namespace {

using platform::ReadF32LE;
using platform::ReadU16LE;
using platform::ReadU32LE;
using platform::ReadU8;

// The port entries of g_portPara in the block's order.
constexpr PortEntry PortPara::*kPortParaEntries[kPortBlockEntries] = {
    &PortPara::SyncTime, &PortPara::Gnss, &PortPara::Rtk, &PortPara::Att, &PortPara::Gyro, &PortPara::Svs,
};

// The CW pulse level of a pulse length, for the two bands that have one.
bool CwLevelOfPulse(uint16_t pulseUs, int32_t& level) {
    // Example: 50 us gives (50 - 15) / 5 + 15 = 22, and 200 us gives (200 - 100) / 10 + 32 = 42.
    // Outside 30..500 us the level is left as it was and false is returned.
    if (pulseUs >= 30 && pulseUs <= 100) {
        level = (pulseUs - 15) / 5 + 15;
        return true;
    }
    if (pulseUs > 100 && pulseUs <= 500) {
        level = (pulseUs - 100) / 10 + 32;
        return true;
    }
    return false;
}

// Mirrors each block field into both records, with tables turning device values (range, open
// angle, frequency, chirp length) into the work parameters' levels and indices. Also sets
// g_sonarRunning from the block.
void ApplyToRecords(const WorkParaBlock& b, int32_t deviceModel, WorkParams& w, AcqParamBlock& a) {
    w.DeviceMode = static_cast<int32_t>(b.workMode);
    w.BOOLSYSNOUT = static_cast<int32_t>(b.syncOutEnable);
    a.syncOutEnable = b.syncOutEnable;
    w.OUTSYSNEDGE = static_cast<int32_t>(b.syncOutEdge);
    a.syncOutEdge = b.syncOutEdge;
    w.HeadTileAngle = static_cast<int32_t>(b.headTiltAngle);
    a.headTiltAngle = b.headTiltAngle;
    w.HeadInstallMode = static_cast<int32_t>(b.headInstallMode);
    w.BEAMMODE = static_cast<int32_t>(b.beamMode);
    // An install mode other than 0 or 1 still goes into w, but a keeps its previous install mode
    // and beam index.
    if (b.headInstallMode == 0) {
        a.headInstallMode = 0;
        a.beamModeIdx = g_mapBeamModeCode2Idx.Lookup(static_cast<uint8_t>(b.beamMode));
    } else if (b.headInstallMode == 1) {
        a.headInstallMode = 1;
        a.beamModeIdx = g_mapBeamModeCode2Idx.Lookup(static_cast<uint8_t>(b.beamMode + 10));
    }

    w.PITCHSTABILIZEEN = static_cast<int32_t>(b.pitchStabEnable);
    a.pitchStabEnable = b.pitchStabEnable;
    g_sonarRunning.store(b.running != 0 ? 1 : 0);
    w.ROLLSTABILIZEEN = static_cast<int32_t>(b.rollStabEnable);
    a.rollStabEnable = b.rollStabEnable;
    w.PITCHINSTALLANGLE = a.pitchInstallAngle = b.pitchInstallAngle;
    w.ROLLINSTALLANGLE = a.rollInstallAngle = b.rollInstallAngle;

    a.rangeM = b.rangeM;
    // The range level goes into both maxRange and RangeLevel.
    w.maxRange = w.RangeLevel = g_mapRange2RangeLevel.Lookup(static_cast<int32_t>(b.rangeM));
    w.MaxPing = static_cast<int32_t>(b.maxPingRate);
    a.maxPingRate = b.maxPingRate;

    a.openAngleDeg = b.openAngleDeg;
    w.openArc = OpenArcDeg2IdxTable(deviceModel).Lookup(b.openAngleDeg);

    w.signalShape = static_cast<int32_t>(b.signalShape);
    a.centreFreq = b.centreFreq;
    w.CenterFreq = g_mapFreqHz2Idx.Lookup(static_cast<int32_t>(b.centreFreq));

    const uint16_t power = static_cast<uint16_t>(b.power);
    const uint16_t pulse = static_cast<uint16_t>(b.pulseWidthUs);
    a.powerLevel = power;
    a.pulseWidthUs = pulse;
    // A power of 0 stays 0 in the block but gives the work parameters 174 for CW or 199 for chirp.
    // For other shapes, w's power and pulse level stay unchanged.
    if (b.signalShape == 0) {
        w.power = power != 0 ? power : 174;
        // The result is ignored, so a CW pulse outside the two bands leaves w.pulseWidth at its
        // previous level.
        CwLevelOfPulse(pulse, w.pulseWidth);
    } else if (b.signalShape == 1) {
        w.power = power != 0 ? power : 199;
        w.pulseWidth = g_mapChirpUs2Code.Lookup(pulse);
    }

    a.absorption = static_cast<float>(b.absorption);
    a.spreading = static_cast<float>(b.spreading);
    w.Absorption = platform::SaturatingCast<int32_t>(a.absorption);
    w.Spreading = platform::SaturatingCast<int32_t>(a.spreading);

    a.gain = static_cast<uint16_t>(b.gain);
    w.begainGain = a.gain;
    a.soundSpeed = b.surfaceSoundSpeed;
    // Work parameters hold the speed in tenths of m/s: 1505.3 gives 15053.
    w.ACVELOCITY = platform::SaturatingCast<int32_t>(static_cast<double>(b.surfaceSoundSpeed) * 10.0);
    a.svsFromSensor = static_cast<uint8_t>(b.svsSource);
    // SAVS is the inverse of the sensor flag: svsSource 0 gives SAVS 1.
    w.SAVS = a.svsFromSensor == 0 ? 1 : 0;

    w.lowMenxian = a.lowThreshold = b.lowThreshold;
    w.deepMenxian = a.deepThreshold = b.deepThreshold;
    w.MinRangeGate = a.minRangeGate = b.minRangeGate;
    w.MaxRangeGate = a.maxRangeGate = b.maxRangeGate;
    w.autoGateEnable = b.autoGate;
    a.autoGateEnable = b.autoGate;
    a.detectParam1 = b.detectParam1;
    a.detectParam2 = b.detectParam2;
    w.DepthGateAngle = static_cast<int32_t>(b.depthGateAngle);
    a.depthGateAngle = b.depthGateAngle;
    // These two are copied from the acquisition block's own values, not from b.
    w.autoRangEnable = static_cast<int32_t>(a.autoRangeEnable);
    w.autoWorkParaEnable = static_cast<int32_t>(a.autoWorkParaEnable);
}

}  // namespace

bool WorkParaBlockFromRecord(const uint8_t* r, std::size_t size, WorkParaBlock& out) {
    // A null or short record fails and leaves out untouched. Fields are read at fixed offsets from
    // byte 24, mostly 4 bytes apart.
    if (r == nullptr || size < kWorkParaBlockBytes) return false;
    WorkParaBlock b;
    b.deviceModel = ReadU32LE(r + 24);
    b.workMode = ReadU32LE(r + 28);
    b.syncOutEnable = ReadU32LE(r + 32);
    b.syncOutEdge = ReadU32LE(r + 36);
    b.headInstallMode = ReadU32LE(r + 40);
    b.headTiltAngle = ReadU32LE(r + 44);
    b.beamMode = ReadU32LE(r + 48);
    b.pitchStabEnable = ReadU32LE(r + 52);
    b.rollStabEnable = ReadU32LE(r + 56);
    b.pitchInstallAngle = ReadF32LE(r + 60);
    b.rollInstallAngle = ReadF32LE(r + 64);
    b.running = ReadU32LE(r + 68);
    b.rangeM = ReadU32LE(r + 72);
    b.maxPingRate = ReadU32LE(r + 76);
    // The opening angle and autoGate are single bytes at the start of their 4-byte slots.
    b.openAngleDeg = ReadU8(r + 80);
    b.signalShape = ReadU32LE(r + 84);
    b.centreFreq = ReadU32LE(r + 88);
    b.power = ReadU32LE(r + 92);
    b.pulseWidthUs = ReadU32LE(r + 96);
    b.absorption = ReadU32LE(r + 100);
    b.spreading = ReadU32LE(r + 104);
    b.gain = ReadU32LE(r + 108);
    b.svsSource = ReadU32LE(r + 112);
    b.surfaceSoundSpeed = ReadF32LE(r + 116);
    b.autoGate = ReadU8(r + 120);
    b.lowThreshold = ReadF32LE(r + 124);
    b.deepThreshold = ReadF32LE(r + 128);
    b.minRangeGate = ReadF32LE(r + 132);
    b.maxRangeGate = ReadF32LE(r + 136);
    b.detectParam1 = ReadF32LE(r + 140);
    b.detectParam2 = ReadF32LE(r + 144);
    b.depthGateAngle = ReadU32LE(r + 148);
    out = b;
    return true;
}

bool PortParaBlockFromRecord(const uint8_t* r, std::size_t size, PortParaBlock& out) {
    if (r == nullptr || size < kPortParaBlockBytes) return false;
    PortParaBlock b;
    b.ppsSrc = ReadU32LE(r + 24);
    b.ppsSignalPolarity = ReadU32LE(r + 28);
    for (std::size_t i = 0; i < kPortBlockEntries; ++i) {
        // Entry i starts at 32 + 16 i: port at +0, protocol and flow control as 16-bit values at
        // +4 and +8, baud rate at +12. Entry 2 begins at byte 64.
        const uint8_t* e = r + 32 + 16 * i;
        PortEntry& p = b.ports[i];
        p.comPort = static_cast<int32_t>(ReadU32LE(e));
        p.protocol = ReadU16LE(e + 4);
        p.flowCtrl = ReadU16LE(e + 8);
        p.comBps = static_cast<int32_t>(ReadU32LE(e + 12));
    }
    out = b;
    return true;
}

void ApplyWorkParaBlock() {
    {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        const WorkParaBlock b = g_workParaBlock.Get();
        const int32_t model = static_cast<int32_t>(b.deviceModel);
        // The model comes from the block. The model file is loaded only when it differs from the
        // application's model, and before the new model is stored.
        g_devState.SetDeviceModel(model);
        if (model != g_app.m_nDeviceModel.load()) {
            LoadModelIni();
            g_app.m_nDeviceModel.store(model);
        }
        WorkParams w = g_workParams.Get();
        AcqParamBlock a = g_acqParams.Get();
        // Both records are changed on copies and set one after the other while g_paramLock is
        // held.
        ApplyToRecords(b, model, w, a);
        g_workParams.Set(w);
        g_acqParams.Set(a);
    }
    // Both windows are told after the records are written, outside g_paramLock.
    platform::PostWindowMessage(kWorkParaWnd, WM_PARAMS_RELOADED, 0, 0);
    platform::PostWindowMessage(kViewWnd, WM_PARAMS_RELOADED, 0, 0);
}

void SavePortParaFromBlock() {
    const PortParaBlock b = g_portParaBlock.Get();
    // All port fields change in one Update, so a reader sees either the old set or the new one.
    g_portPara.Update([&b](PortPara& p) {
        p.ppsSrc = static_cast<int32_t>(b.ppsSrc);
        p.ppsSignalPolarity = static_cast<int32_t>(b.ppsSignalPolarity);
        for (std::size_t i = 0; i < kPortBlockEntries; ++i) {
            PortEntry& e = p.*kPortParaEntries[i];
            e.comPort = b.ports[i].comPort;
            e.comBps = b.ports[i].comBps;
            e.flowCtrl = b.ports[i].flowCtrl;
            e.protocol = b.ports[i].protocol;
        }
    });
    // Nothing is written without a parameter file name, or when the file is not a regular file. ec
    // keeps a filesystem error from throwing, and the check then counts as false.
    if (g_app.m_strParamFile.empty()) return;
    const std::string file = g_appFolder + g_app.m_strParamFile;
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) WriteConfigSection("PortPara", file);
}
