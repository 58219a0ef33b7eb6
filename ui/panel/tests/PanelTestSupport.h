// The start that the panel's tests share: the limits of a KX310A head, the
// work parameters a surveyor might have set, the acquisition block built from
// them, a shown range of 30 m, the sonar idle and the advice queue empty.
// PanelFixture<Base> puts it on top of a fixture of the core's tests (a
// working folder, or that and the device server with its fake devices).
#pragma once

#include <gtest/gtest.h>

#include "core/app/RunFlags.h"
#include "core/commands/AcqParams.h"
#include "core/config/DisplaySettings.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/processing/AlgoThread.h"
#include "core/runtime/DeviceState.h"

namespace panel_test {

inline ModelLimits Limits() {
    ModelLimits l;
    l.RangeLevelMin = 0;
    l.RangeLevelMax = 22;
    l.PingLevelMin = 0;
    l.PingLevelMax = 60;
    l.OpenAngleMin = 0;
    l.OpenAngleMax = 9;
    l.GainMin = 0;
    l.GainMax = 60;
    l.PulseWidthCWMin = 15;   // 15 us
    l.PulseWidthCWMax = 40;   // 180 us
    l.PulseWidthChirpMin = 1000;  // 1 ms
    l.PulseWidthChirpMax = 1003;  // 8 ms
    l.cFreq1 = 405;
    l.cFreq2 = 395;
    l.Para1 = 30;
    l.Para2 = 7;
    return l;
}

template <typename Base>
class PanelFixture : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        g_modelLimits.Set(Limits());
        g_workParams.Update([](WorkParams& w) {
            w.RangeLevel = 6;  // 30 m
            w.MaxPing = 20;
            w.pulseWidth = 18;  // CW 30 us
            w.power = 180;
            w.powerMin = 174;
            w.sigParaCode = 5;
            w.begainGain = 12;
            w.openArc = 4;
            w.Absorption = 60;
            w.Spreading = 20;
            w.fiterRange = 90;
            w.ACVELOCITY = 15000;
            w.deepMenxian = 25.0f;
            w.lowMenxian = 1.0f;
        });
        BuildAcqParamBlock();
        g_displayPara.DepthScaleRange = 30;
        g_app.m_bNormalMode.store(true);
        g_devState.SetDataSource(DS_DEVICE);
        ResetRunFlags();
        g_autoParaQueue.TakeAll();
    }
    void TearDown() override {
        ResetRunFlags();
        g_autoParaQueue.TakeAll();
        Base::TearDown();
    }

    static void ResetRunFlags() {
        g_sonarRunning.store(0);
        g_bWorking.store(0);
        g_pingResumePending.store(0);
        g_maxRateOff.store(0);
    }
};

}  // namespace panel_test
