/*
 * Turns a device type text into a model number and announces the application's device id to the
 * network output as a REC_DEVICE_ID record. On a model change it reloads the model file and pulls
 * the work parameters and the acquisition block down to the model's limits. IdentifyDeviceModel
 * switches the model and clamps under g_paramLock, and posts the reload messages to the work panel
 * and main view only after releasing it. ClampWorkParams runs the same clamp on its own.
 */
#include "core/commands/ModelIdentity.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "core/app/WindowTargets.h"
#include "core/commands/AcqParams.h"
#include "core/config/ParamRecords.h"
#include "core/config/ParamTables.h"
#include "core/config/SystemConfig.h"
#include "core/output/DataOutput.h"
#include "core/runtime/DeviceState.h"
#include "platform/WindowMessage.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace {

constexpr std::size_t kDeviceIdTextBytes = 16;

// The clamp on copies of the records, under the parameter lock.
void ClampRecords(int32_t model, const ModelLimits& lim, WorkParams& w, AcqParamBlock& a) {
    if (model == 10 || model == 16) {
        w.CenterFreq = 20;
        a.centreFreq = static_cast<uint32_t>(g_mapFreqIdx2Hz.Lookup(20));
        if (w.RangeLevel > lim.RangeLevelMax) {
            w.RangeLevel = 6;
            a.rangeM = static_cast<uint32_t>(g_mapRangeLevel2Range.Lookup(6));
        }
        if (w.MaxPing > lim.PingLevelMax) {
            w.MaxPing = 60;
            a.maxPingRate = 60;
        }
        if (w.openArc > lim.OpenAngleMax) {
            w.openArc = 4;
            a.openAngleDeg = g_mapOpenArcIdx2Deg_KX310A.Lookup(4);
        }
        // The CW limit is compared whatever the shape.
        if (w.pulseWidth > lim.PulseWidthCWMax) {
            if (w.signalShape == 0) {
                w.pulseWidth = 18;
                a.pulseWidthUs = 30;
            } else if (w.signalShape == 1) {
                w.pulseWidth = 1000;
                a.pulseWidthUs = 1000;
            }
        }
        if (w.begainGain > lim.GainMax) {
            w.begainGain = 10;
            a.gain = 10;
        }
    } else if (model == 12) {
        w.CenterFreq = 0;
        a.centreFreq = static_cast<uint32_t>(g_mapFreqIdx2Hz.Lookup(0));
        if (w.openArc > lim.OpenAngleMax) {
            w.openArc = 4;
            a.openAngleDeg = g_mapOpenArcIdx2Deg_KX7700.Lookup(4);
        }
    }
}

// The caller must hold g_paramLock. Both records are copied, clamped together against the current
// model and limits, and written back.
void ClampLocked() {
    WorkParams w = g_workParams.Get();
    AcqParamBlock a = g_acqParams.Get();
    ClampRecords(g_devState.GetDeviceModel(), g_modelLimits.Get(), w, a);
    g_workParams.Set(w);
    g_acqParams.Set(a);
}

}  // namespace

int32_t ModelOfDeviceType(std::string_view deviceType) {
    if (deviceType == "KX310A") return MODEL_KX310A;
    if (deviceType == "KX310C") return MODEL_KX310C;
    if (deviceType == "KX7700") return MODEL_KX7700;
    if (deviceType == "KX310B") return MODEL_KX310B;
    return MODEL_KX310A;
}

bool BuildDeviceIdRecord(std::string_view deviceId, uint8_t (&record)[kDeviceIdRecordBytes]) {
    // Zero-filling first makes the padding after a short text zero, along with any bytes the
    // header and trailer do not write.
    std::memset(record, 0, sizeof record);
    uint32_t room = sizeof record;
    if (BuildPacketHeader(record, room, kDeviceIdRecordBytes, REC_DEVICE_ID) != 0) return false;
    std::memcpy(record + kPacketHeaderBytes, deviceId.data(), std::min(deviceId.size(), kDeviceIdTextBytes));
    WriteRecordTrailer(record, kDeviceIdRecordBytes);
    return true;
}

void PackDeviceId() {
    uint8_t record[kDeviceIdRecordBytes];
    if (!BuildDeviceIdRecord(g_app.m_strDeviceId.Get(), record)) return;
    g_dataOutput.SendDeviceIdToClient(record);
}

void IdentifyDeviceModel(std::string_view deviceType) {
    PackDeviceId();
    const int32_t model = ModelOfDeviceType(deviceType);
    {
        std::lock_guard<std::mutex> paramLock(g_paramLock);
        // An unchanged model returns here with no reload, clamp or messages. The device id has
        // already been sent above.
        if (g_devState.GetDeviceModel() == model) return;
        // The stored device type is the application's device id, not the deviceType argument.
        g_deviceType.Set(g_app.m_strDeviceId.Get());
        g_devState.SetDeviceModel(model);
        LoadModelIni();
        platform::PostWindowMessage(kWorkParaWnd, WM_MODEL_LIMITS_CHANGED, 0, 0);
        ClampLocked();
    }
    // These posts happen after the parameter lock is released.
    platform::PostWindowMessage(kWorkParaWnd, WM_PARAMS_RELOADED, 0, 0);
    platform::PostWindowMessage(kViewWnd, WM_PARAMS_RELOADED, 0, 0);
}

void ClampWorkParams() {
    std::lock_guard<std::mutex> paramLock(g_paramLock);
    ClampLocked();
}
