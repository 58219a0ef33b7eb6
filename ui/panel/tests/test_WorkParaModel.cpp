// The panel's logic without widgets: gate steps and edit clamps, which batch
// each committed change asks for, the shape switch, the ping-rate sequence,
// and the automatic advice (merge, signal check, range and gates).
#include <gtest/gtest.h>

#include <cmath>

#include "core/config/tests/ConfigTestSupport.h"
#include "ui/panel/WorkParaModel.h"
#include "ui/panel/tests/PanelTestSupport.h"

namespace {

using namespace panel;

using panel_test::Limits;

// Exercises the panel model without widgets, against the global parameter blocks it reads and
// writes (g_workParams, g_acqParams, g_displayPara) and the advice queue g_autoParaQueue. The
// plain TEST cases call the free step and advice functions directly. The fixture cases commit
// edits, sliders and advice through one WorkParaModel. They then check both the blocks and the
// returned Actions list, which is the batch the caller would send. Cases inside one test run in
// order on the same model, so later checks see the state the earlier steps left.
class ModelTest : public panel_test::PanelFixture<config_test::ConfigTest> {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // m_model is built with the fixture, before SetUp runs, so it has to reload here to show
        // the parameters the base fixture has just prepared.
        m_model.ReloadFromParams();
    }

    // gtest builds a new fixture for each TEST_F, so every test starts with a fresh model.
    WorkParaModel m_model;
};

// A nullopt want means the button has no further step in that direction. For example,
// DeepGateUp(28.0, 30) would step to 29, but 0.95 x 30 = 28.5 caps it, and from 28.5 there is no
// step left.
TEST(GateSteps, ButtonTable) {
    const struct {
        const char* what;
        std::optional<float> got;
        std::optional<float> want;
    } cases[] = {
        {"deep up, tenths below 1 m", DeepGateUp(0.5f, 30), 0.6f},
        {"deep up, whole metres", DeepGateUp(12.7f, 30), 13.0f},
        {"deep up, 2 m from 50", DeepGateUp(50.3f, 200), 52.0f},
        {"deep up, 5 m from 100", DeepGateUp(101.0f, 200), 106.0f},
        {"deep up, cut to 0.95 x range", DeepGateUp(28.0f, 30), 28.5f},
        {"deep up at the limit", DeepGateUp(28.5f, 30), std::nullopt},
        {"deep up below 0.1", DeepGateUp(0.05f, 30), std::nullopt},
        {"deep down keeps its whole part", DeepGateDown(12.7f, 11.5f), 12.0f},
        {"deep down one metre", DeepGateDown(12.7f, 5.0f), 11.0f},
        {"deep down 2 m above 50", DeepGateDown(60.0f, 5.0f), 58.0f},
        {"deep down 5 m above 100", DeepGateDown(120.0f, 5.0f), 115.0f},
        {"deep down tenths", DeepGateDown(0.8f, 0.2f), 0.7f},
        {"deep down at 0.1", DeepGateDown(0.1f, 0.0f), std::nullopt},
        {"shallow up tenths", ShallowGateUp(0.3f, 10.0f), 0.4f},
        {"shallow up whole", ShallowGateUp(3.6f, 10.0f), 4.0f},
        {"shallow up stays below deep", ShallowGateUp(9.0f, 10.0f), std::nullopt},
        {"shallow down whole", ShallowGateDown(3.6f), 2.0f},
        {"shallow down below 2 m keeps its whole metre", ShallowGateDown(1.5f), 1.0f},
        {"shallow down tenths", ShallowGateDown(0.5f), 0.4f},
        {"shallow down at 0.1", ShallowGateDown(0.1f), std::nullopt},
    };
    for (const auto& c : cases) {
        // The presence check is an ASSERT, so a missing result ends the test before *c.got is
        // dereferenced.
        ASSERT_EQ(c.want.has_value(), c.got.has_value()) << c.what;
        if (c.want) {
            // The tolerance covers values such as 0.6f or 0.7f that float cannot hold exactly.
            EXPECT_NEAR(*c.want, *c.got, 1e-5) << c.what;
        }
    }
}

TEST(GateSteps, TenthStepsThroughOneMetreDoNotDrift) {
    // In float, 0.1 + 0.1 + ... reaches 0.99999994 after nine steps; the
    // steps go on as from 1.0: the next is 2.0, not 1.1.
    float g = 0.1f;
    std::vector<float> seen;
    // Eleven steps from 0.1: nine tenth steps reach 1.0, then whole-metre steps give 2.0 and 3.0.
    for (int i = 0; i < 11; ++i) {
        g = *ShallowGateUp(g, 100.0f);
        seen.push_back(g);
    }
    const float want[] = {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 2.0f, 3.0f};
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(want[i], seen[i], 1e-5) << "step " << i;
    // And down again: 1.0 goes to 0.9, nine steps later the gate is 0.1.
    for (int i = 0; i < 2; ++i) g = *ShallowGateDown(g);
    // From 3.0 the two whole-metre steps down give 2.0 and then 1.0.
    EXPECT_NEAR(1.0f, g, 1e-5);
    // Below 1 m the steps are tenths again, so nine steps take 1.0 down to 0.1.
    for (int i = 0; i < 9; ++i) g = *ShallowGateDown(g);
    EXPECT_NEAR(0.1f, g, 1e-5);
    EXPECT_FALSE(ShallowGateDown(g).has_value());
}

TEST_F(ModelTest, GateEditClamps) {
    // The shallow gate is set to 2.8 so that the deep edit "3.0" is raised to 2.8 + 0.5 = 3.3,
    // keeping the deep gate half a metre above the shallow one.
    g_acqParams.Update([](AcqParamBlock& a) { a.lowThreshold = 2.8f; });
    m_model.CommitDeepGateEdit("3.0");
    EXPECT_NEAR(3.3f, g_acqParams.Get().deepThreshold, 1e-5);
    EXPECT_EQ("3.3", m_model.State().deepGateText);
    m_model.CommitDeepGateEdit("40");  // cut to 0.95 x 30
    // The committed deep gate is written to both blocks: deepThreshold in the acquisition block
    // and deepMenxian in the work parameters.
    EXPECT_NEAR(28.5f, g_workParams.Get().deepMenxian, 1e-5);
    m_model.CommitShallowGateEdit("30");  // lowered to deep - 0.5
    EXPECT_NEAR(28.0f, g_acqParams.Get().lowThreshold, 1e-5);
    m_model.CommitShallowGateEdit("0.01");  // raised to 0.1
    EXPECT_NEAR(0.1f, g_workParams.Get().lowMenxian, 1e-5);

    // 75 degrees is clamped to 60. The slider position is the angle plus 60, so 60 shows at 120.
    const Actions a = m_model.CommitGateAngleEdit("75");
    EXPECT_EQ(60, g_workParams.Get().DepthGateAngle);
    EXPECT_EQ(60u, g_acqParams.Get().depthGateAngle);
    EXPECT_EQ(120, m_model.State().Of(Slider::GateAngle).pos);
    EXPECT_EQ("60", m_model.State().gateAngleText);
    EXPECT_TRUE(a.Has(Action::PostViewRefresh));
    EXPECT_TRUE(a.list.size() == 1);  // nothing is sent for a gate

    // Text that is no number restores the shown value and changes nothing.
    m_model.CommitGateAngleEdit("abc");
    EXPECT_EQ("60", m_model.State().gateAngleText);
    EXPECT_EQ(60, g_workParams.Get().DepthGateAngle);
}

TEST_F(ModelTest, ProgrammaticGateChangeIsTheLastCommittedEdit) {
    // The slider moves the angle to 10; an edit commit of the text it showed
    // before ("0") is a change and goes back to 0.
    m_model.CommitSlider(Slider::GateAngle, 70);
    // The slider position 70 is the angle 70 - 60 = 10 degrees.
    EXPECT_EQ(10, g_workParams.Get().DepthGateAngle);
    m_model.CommitGateAngleEdit("0");
    EXPECT_EQ(0, g_workParams.Get().DepthGateAngle);
    // The view's depth scale takes the deep gate; an edit of the old value is
    // a change again.
    g_acqParams.Update([](AcqParamBlock& a) { a.deepThreshold = 20.0f; });
    // The block is changed directly, so the model only sees 20.0 once it takes the gate from the
    // block; the text then shows one decimal.
    m_model.TakeGateFromBlock(2);
    EXPECT_EQ("20.0", m_model.State().deepGateText);
    m_model.CommitDeepGateEdit("25");
    EXPECT_NEAR(25.0f, g_acqParams.Get().deepThreshold, 1e-5);
}

// The cases share one model, so each commit starts from the one before. The final Gain case
// repeats 20 and so returns an empty batch.
TEST_F(ModelTest, WhichBatchEachSliderSends) {
    const struct {
        Slider slider;
        int32_t pos;
        std::vector<Action> want;
    } cases[] = {
        {Slider::Range, 8, {Action::PostRangeScroll, Action::PostViewAdjust, Action::SendSignal}},
        {Slider::OpenAngle, 5, {Action::SendBeamForm}},
        {Slider::Power, 200, {Action::SendSignal}},
        {Slider::PulseWidth, 20, {Action::SendSignal}},
        {Slider::Absorption, 70, {Action::SendTvg}},
        {Slider::Spreading, 30, {Action::SendTvg}},
        {Slider::Gain, 20, {Action::SendGain}},
        {Slider::GateAngle, 50, {Action::PostViewRefresh}},
        {Slider::AutoGatePercent, 40, {}},
        {Slider::SoundSpeed, 15100, {}},  // the speed comes from the sensor
        {Slider::Gain, 20, {}},           // no change, no batch
    };
    // The slider enum is printed as an int to label a failing case.
    for (const auto& c : cases) EXPECT_EQ(c.want, m_model.CommitSlider(c.slider, c.pos).list) << static_cast<int>(c.slider);
    const WorkParams w = g_workParams.Get();
    const AcqParamBlock a = g_acqParams.Get();
    // Range level 8 is 40 m, and with work stopped the shown depth scale follows it.
    EXPECT_EQ(8, w.RangeLevel);
    EXPECT_EQ(40u, a.rangeM);
    EXPECT_EQ(40u, g_displayPara.DepthScaleRange);
    EXPECT_EQ(143, a.openAngleDeg);
    EXPECT_EQ(200, a.powerLevel);
    EXPECT_EQ(40, a.pulseWidthUs);  // CW level 20
    EXPECT_EQ(70.0f, a.absorption);
    EXPECT_EQ(20, a.gain);
    // The gate angle is the slider position minus 60: 50 gives -10.
    EXPECT_EQ(-10, w.DepthGateAngle);
    // The auto-gate percent is stored as a fraction: 40 becomes 0.4.
    EXPECT_FLOAT_EQ(0.4f, a.filterRange);
    // The sound speed position is still stored in the work parameters even though nothing is sent.
    EXPECT_EQ(15100, w.ACVELOCITY);

    // Power at the scale's minimum is off; the manual sound speed sends.
    m_model.CommitSlider(Slider::Power, 174);
    EXPECT_EQ(0, g_acqParams.Get().powerLevel);
    EXPECT_EQ(m_model.State().Of(Slider::Power).text, "关");
    m_model.SetManualSoundSpeed(true);
    EXPECT_EQ(std::vector<Action>{Action::SendSoundSpeed}, m_model.CommitSlider(Slider::SoundSpeed, 14900).list);
    // The manual sound speed position is in tenths: 14900 gives 1490.0 m/s.
    EXPECT_FLOAT_EQ(1490.0f, g_acqParams.Get().soundSpeed);

    // While work runs the range leaves the shown range alone.
    g_bWorking.store(1);
    // Compared with the stopped case, only SendSignal is left; there is no scroll or view adjust,
    // and the depth scale stays at 40.
    EXPECT_EQ(std::vector<Action>{Action::SendSignal}, m_model.CommitSlider(Slider::Range, 9).list);
    EXPECT_EQ(40u, g_displayPara.DepthScaleRange);
}

// Level 10 only relabels the slider as 60 m; the blocks keep the fixture's level 6 and 30 m until
// a commit.
TEST_F(ModelTest, DraggingChangesOnlyTheText) {
    m_model.DragSlider(Slider::Range, 10);
    EXPECT_EQ("60 m", m_model.State().Of(Slider::Range).text);
    EXPECT_EQ(6, g_workParams.Get().RangeLevel);
    EXPECT_EQ(30u, g_acqParams.Get().rangeM);
}

TEST_F(ModelTest, PingRateSequence) {
    g_sonarRunning.store(1);
    // Turning the rate off sends no signal batch, only SetPingRate with a rate of 0.
    Actions off = m_model.CommitSlider(Slider::PingRate, 0);
    EXPECT_EQ(std::vector<Action>{Action::SetPingRate}, off.list);
    EXPECT_EQ(0, off.pingRate);
    EXPECT_EQ("关", m_model.State().Of(Slider::PingRate).text);
    Actions on = m_model.CommitSlider(Slider::PingRate, 10);
    // Turning it on sends the signal first, then SetPingRate carrying 10.
    EXPECT_EQ((std::vector<Action>{Action::SendSignal, Action::SetPingRate}), on.list);
    EXPECT_EQ(10, on.pingRate);
    EXPECT_EQ(10u, g_acqParams.Get().maxPingRate);
    EXPECT_EQ("10 Hz", m_model.State().Of(Slider::PingRate).text);
}

// Shape 0 is CW, whose power scale starts at 174; shape 1 is Chirp, whose scale starts at 199. The
// lowest position on each scale is off. A switch maps off to off, raises a live power below the
// new scale to 200, and leaves 210 as it is. It also resets the pulse width to 15 for CW and 1000
// for Chirp.
TEST_F(ModelTest, SignalShapeSwitch) {
    const struct {
        int32_t fromShape, fromPower, toShape, wantPower;
        uint16_t wantBlockPower;
    } cases[] = {
        {1, 199, 0, 174, 0},    // off on the Chirp scale stays off
        {0, 185, 1, 200, 200},  // below the Chirp scale
        {0, 199, 1, 200, 200},  // 199 dB on CW would be off on the Chirp scale
        {0, 174, 1, 199, 0},    // off stays off
        {0, 210, 1, 210, 210},
        {1, 210, 0, 210, 210},
    };
    for (const auto& c : cases) {
        g_workParams.Update([&c](WorkParams& w) {
            w.signalShape = c.fromShape;
            w.power = c.fromPower;
        });
        // The shape and power are written to the block directly, so the model must reload before
        // it switches.
        m_model.ReloadFromParams();
        const Actions a = m_model.SelectSignalShape(c.toShape);
        EXPECT_EQ(std::vector<Action>{Action::SendSignal}, a.list);
        const WorkParams w = g_workParams.Get();
        const AcqParamBlock b = g_acqParams.Get();
        EXPECT_EQ(c.wantPower, w.power) << c.fromShape << "/" << c.fromPower;
        EXPECT_EQ(c.wantBlockPower, b.powerLevel) << c.fromShape << "/" << c.fromPower;
        EXPECT_EQ(static_cast<uint32_t>(c.toShape), b.signalShape);
        EXPECT_EQ(c.toShape == 1 ? 1000 : 15, w.pulseWidth);
        EXPECT_EQ(c.toShape == 1 ? 1000 : 15, b.pulseWidthUs);
        EXPECT_EQ(c.toShape == 1 ? 199 : 174, m_model.State().Of(Slider::Power).min);
    }
    // The last case left shape 0 selected, so selecting 0 again changes nothing and returns no
    // batch.
    EXPECT_TRUE(m_model.SelectSignalShape(0).list.empty());  // no change
}

// Selector 1 is checked against the CW limits: power from 174 to 220 passes, and 173 or 221 fail.
// Selector 2 is checked against the Chirp limits, where power starts at 199. Selectors 0 and 3 are
// refused outright. The limits come from the test support's Limits().
TEST(Advice, CheckSignalAdviceTable) {
    const ModelLimits l = Limits();
    const struct {
        uint32_t selector, power, pulse;
        bool ok;
    } cases[] = {
        {1, 180, 15, true},   {1, 180, 100, true},   {1, 180, 180, true},  // levels 15, 32, 40
        {1, 180, 190, false},                                              // level 41 is above the limit
        {1, 173, 15, false},  {1, 221, 15, false},   {1, 180, 17, false},
        {2, 210, 4000, true}, {2, 199, 1000, true},  {2, 210, 16000, false},  // code 1004 above the limit
        {2, 198, 1000, false}, {3, 210, 1000, false}, {0, 210, 15, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ok, CheckSignalAdvice(c.selector, c.power, c.pulse, l)) << c.selector << "," << c.power << "," << c.pulse;
}

// Only flagged fields take part. A later flagged value replaces an earlier one, and a set but
// unflagged value is ignored.
TEST(Advice, MergeKeepsTheNewestValueOfEachField) {
    AutoParaAdvice first{}, second{}, none{};
    first.SetFlag(autopara::kGain, 1);
    first.SetGain(30);
    first.SetFlag(autopara::kAbsorption, 1);
    first.SetAbsorption(55.0f);
    second.SetFlag(autopara::kGain, 1);
    second.SetGain(40);
    second.SetAbsorption(99.0f);  // not flagged: the first one's stays
    const std::optional<AutoParaAdvice> m = MergeAdvice({first, second});
    ASSERT_TRUE(m);
    EXPECT_EQ(40, m->Gain());
    EXPECT_FLOAT_EQ(55.0f, m->Absorption());
    EXPECT_FALSE(m->Flag(autopara::kRange));
    // If no advice flags anything, there is nothing to merge and the result is empty.
    EXPECT_FALSE(MergeAdvice({none, none}).has_value());
}

TEST_F(ModelTest, QueuedAdviceAppliesTheNewestGain) {
    m_model.SetAutoWorkPara(true);
    AutoParaAdvice a{}, b{};
    a.SetFlag(autopara::kGain, 1);
    a.SetGain(30);
    b.SetFlag(autopara::kGain, 1);
    b.SetGain(40);
    g_autoParaQueue.Append(a);
    g_autoParaQueue.Append(b);
    // Both queued items are merged into one change: the gain ends at 40 and a single SendGain goes
    // out, not two.
    const Actions out = m_model.DrainAdviceQueue();
    EXPECT_EQ(40, g_acqParams.Get().gain);
    EXPECT_EQ(40, m_model.State().Of(Slider::Gain).pos);
    EXPECT_EQ(std::vector<Action>{Action::SendGain}, out.list);
    EXPECT_EQ(0u, g_autoParaQueue.Size());
    // The first drain emptied the queue, so the second has nothing to apply.
    EXPECT_TRUE(m_model.DrainAdviceQueue().list.empty());
}

TEST_F(ModelTest, ChirpAdviceAcceptedAndRefused) {
    m_model.SetAutoWorkPara(true);
    AutoParaAdvice adv{};
    adv.SetFlag(autopara::kSignalShape, 1);
    // Advice selector 2 is stored as work-parameter shape 1, and the 4000 µs pulse as the code
    // 1002 shown as "4 ms".
    adv.SetSignalShape(2);
    adv.SetFlag(autopara::kPower, 1);
    adv.SetPower(210);
    adv.SetFlag(autopara::kPulseWidth, 1);
    adv.SetPulseWidthUs(4000);
    Actions out = m_model.ApplyAutoAdvice(adv);
    EXPECT_EQ(std::vector<Action>{Action::SendSignal}, out.list);
    WorkParams w = g_workParams.Get();
    EXPECT_EQ(1, w.signalShape);
    EXPECT_EQ(1002, w.pulseWidth);
    EXPECT_EQ(210, w.power);
    EXPECT_EQ(4000, g_acqParams.Get().pulseWidthUs);
    EXPECT_EQ("4 ms", m_model.State().Of(Slider::PulseWidth).text);

    adv.SetPulseWidthUs(16000);
    adv.SetPower(215);
    // 16000 µs fails the Chirp check, so the whole signal advice is refused and its flag is
    // cleared. The power also stays at 210, although 215 was asked.
    out = m_model.ApplyAutoAdvice(adv);
    EXPECT_TRUE(out.list.empty());
    EXPECT_FALSE(m_model.CurrentAdvice().Flag(autopara::kSignalShape));
    w = g_workParams.Get();
    EXPECT_EQ(1002, w.pulseWidth);
    EXPECT_EQ(210, w.power);
    EXPECT_EQ(4000, g_acqParams.Get().pulseWidthUs);

    // Without automatic work parameters nothing of it is applied or sent.
    m_model.SetAutoWorkPara(false);
    adv.SetPulseWidthUs(8000);
    EXPECT_TRUE(m_model.ApplyAutoAdvice(adv).list.empty());
    EXPECT_EQ(4000, g_acqParams.Get().pulseWidthUs);
}

// Range advice of 3000 cm is 30 m, which is level 6. The deep gate 40 is cut to 0.95 x 30 = 28.5,
// and the shallow gate 35 is cut to 28.5 - 0.5 = 28.0. Unlike the range slider, this batch has no
// PostViewAdjust.
TEST_F(ModelTest, RangeAdviceCutsTheGates) {
    m_model.SetAutoRange(true);
    g_displayPara.DepthScaleRange = 50;
    g_acqParams.Update([](AcqParamBlock& a) {
        a.deepThreshold = 40.0f;
        a.lowThreshold = 35.0f;
    });
    AutoParaAdvice adv{};
    adv.SetFlag(autopara::kRange, 1);
    adv.SetRangeCm(3000);
    const Actions out = m_model.ApplyAutoAdvice(adv);
    EXPECT_EQ((std::vector<Action>{Action::PostRangeScroll, Action::SendSignal}), out.list);
    const AcqParamBlock a = g_acqParams.Get();
    EXPECT_EQ(30u, a.rangeM);
    EXPECT_EQ(30u, g_displayPara.DepthScaleRange);
    EXPECT_EQ(6, g_workParams.Get().RangeLevel);
    EXPECT_FLOAT_EQ(28.5f, a.deepThreshold);
    EXPECT_FLOAT_EQ(28.0f, a.lowThreshold);
    EXPECT_EQ("28.5", m_model.State().deepGateText);
    EXPECT_EQ("28.0", m_model.State().shallowGateText);

    // A range off the ladder is refused.
    for (uint32_t cm : {3100u, 3050u, 0u, 100000u}) {
        adv.SetRangeCm(cm);
        EXPECT_TRUE(m_model.ApplyAutoAdvice(adv).list.empty()) << cm;
        EXPECT_EQ(30u, g_acqParams.Get().rangeM) << cm;
    }
}

TEST_F(ModelTest, GateAdviceWithinTheLimits) {
    m_model.SetAutoGate(true);
    g_acqParams.Update([](AcqParamBlock& a) {
        a.deepThreshold = 20.0f;
        a.lowThreshold = 2.0f;
    });
    AutoParaAdvice adv{};
    adv.SetFlag(autopara::kShallowGate, 1);
    adv.SetShallowGateM(5.0f);
    adv.SetFlag(autopara::kDeepGate, 1);
    adv.SetDeepGateM(29.0f);  // above 0.95 x 30: refused
    adv.SetFlag(autopara::kGateAngle, 1);
    // The cast wraps -20 into the unsigned field, and the model reads it back as -20 degrees,
    // which is slider position 40.
    adv.SetGateAngleDeg(static_cast<uint32_t>(-20));
    const Actions out = m_model.ApplyAutoAdvice(adv);
    // The shallow gate 5 is accepted because it stays below the deep gate 20 minus 0.5. The
    // refused deep gate keeps 20.0 and has its flag cleared.
    EXPECT_TRUE(out.list.empty());  // gates are never sent
    const AcqParamBlock a = g_acqParams.Get();
    EXPECT_FLOAT_EQ(5.0f, a.lowThreshold);
    EXPECT_FLOAT_EQ(20.0f, a.deepThreshold);
    EXPECT_EQ(-20, g_workParams.Get().DepthGateAngle);
    EXPECT_EQ(40, m_model.State().Of(Slider::GateAngle).pos);
    EXPECT_FALSE(m_model.CurrentAdvice().Flag(autopara::kDeepGate));
}

TEST_F(ModelTest, AutomaticSwitchesDisableTheirControls) {
    m_model.SetAutoWorkPara(true);
    m_model.SetAutoRange(true);
    m_model.SetAutoGate(true);
    // st is a reference, so the later checks see the state after each switch.
    const PanelState& st = m_model.State();
    EXPECT_FALSE(st.Of(Slider::Range).enabled);
    EXPECT_FALSE(st.Of(Slider::Power).enabled);
    EXPECT_FALSE(st.Of(Control::SignalShape).enabled);
    EXPECT_FALSE(st.Of(Control::DeepGateEdit).enabled);
    // Neither auto-gate percent nor ping rate is tied to an automatic switch, so both stay
    // enabled.
    EXPECT_TRUE(st.Of(Slider::AutoGatePercent).enabled);
    EXPECT_TRUE(st.Of(Slider::PingRate).enabled);
    m_model.SetAutoWorkPara(false);
    EXPECT_TRUE(st.Of(Slider::Power).enabled);
    g_app.m_bNormalMode.store(false);
    // Outside normal mode, re-enabling by the switches leaves ping rate and power disabled even
    // with automatic work parameters off.
    m_model.EnableByAutoSwitches();
    EXPECT_FALSE(st.Of(Slider::PingRate).enabled);
    EXPECT_FALSE(st.Of(Slider::Power).enabled);
}

}  // namespace
