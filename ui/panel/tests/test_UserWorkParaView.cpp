// The panel as a real widget offscreen, with the fake sonar head and
// peripheral unit on loopback: a slider drag changes only its text and its
// release sends one batch, gate buttons and edits, the core's messages, the
// timers; the firmware warning box and the message box; a picture of the
// panel in both languages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "core/app/AppLanguage.h"
#include "core/app/RunFlags.h"
#include "core/app/WindowTargets.h"
#include "core/commands/AcqParams.h"
#include "core/commands/tests/FakeDevices.h"
#include "core/config/DisplaySettings.h"
#include "core/config/ParamRecords.h"
#include "core/processing/AlgoThread.h"
#include "core/runtime/DeviceState.h"
#include "core/sonar/SonarRecv.h"
#include "ui/frame/FirmwareCheck.h"
#include "ui/panel/UserWorkParaView.h"
#include "ui/panel/ZorvikMessageBoxes.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using fake_devices::FakePeer;
using fake_devices::WaitUntil;
using panel::Slider;

const std::string kEnd = "$cmd,set,parasync,1*ff\r\n";

class PanelViewTest : public fake_devices::DeviceServerTest {
protected:
    void SetUp() override {
        ui_test::TestApp();
        DeviceServerTest::SetUp();
        config_test::WriteText(Path("KX310A.ini"),
                               "[FREQ]\ncFreq1=405\ncFreq2=395\nPara1=30\nPara2=7\n[RANGE]\nRangeLevelMin=0\n"
                               "RangeLevelMax=22\n[PING]\nPingLevelMin=0\nPingLevelMax=60\n[OPENANGLE]\n"
                               "OpenAngleMin=0\nOpenAngleMax=9\n[GAIN]\nGainMin=0\nGainMax=60\n[PULSEWIDTH]\n"
                               "PulseWidthCWMin=15\nPulseWidthCWMax=40\nPulseWidthChirpMin=1000\n"
                               "PulseWidthChirpMax=1003\n");
        LoadModelIni();
        g_workParams.Update([](WorkParams& w) {
            w.RangeLevel = 6;
            w.MaxPing = 20;
            w.pulseWidth = 18;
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
        g_sonarRunning.store(0);
        g_devState.SetDataSource(DS_DEVICE);
        g_autoParaQueue.TakeAll();
        m_view = std::make_unique<ui::CUserWorkParaView>();
        m_view->resize(1500, 110);
        m_view->show();
        platform::PostWindowMessage(kWorkParaWnd, WM_PARAMS_RELOADED, 0, 0);
        ASSERT_TRUE(WaitFor([this] { return Bar(Slider::Gain)->value() == 12; }));
    }
    void TearDown() override {
        m_view.reset();
        g_bEnglish.store(0);
        StopSonarRecv();
        DeviceServerTest::TearDown();
    }

    static bool WaitFor(const std::function<bool()>& done) {
        return WaitUntil([&done] {
            QApplication::processEvents();
            return done();
        });
    }
    QScrollBar* Bar(Slider s) { return m_view->ScrollBar(s); }
    QString Text(Slider s) { return m_view->ValueLabel(s)->text(); }

    std::unique_ptr<ui::CUserWorkParaView> m_view;
};

TEST_F(PanelViewTest, DraggingTheRangeThumbSendsOneBatchOnRelease) {
    FakePeer sonar;
    ConnectSonarCommand(sonar);
    QScrollBar* range = Bar(Slider::Range);
    EXPECT_EQ(6, range->value());
    EXPECT_EQ("30 m", Text(Slider::Range));

    range->setSliderDown(true);
    range->setSliderPosition(8);
    range->setSliderPosition(9);
    EXPECT_EQ("50 m", Text(Slider::Range));
    EXPECT_EQ(6, g_workParams.Get().RangeLevel);
    EXPECT_EQ("", sonar.ReadFor(150));  // nothing while dragging

    range->setSliderDown(false);
    EXPECT_EQ(9, g_workParams.Get().RangeLevel);
    EXPECT_EQ(50u, g_acqParams.Get().rangeM);
    const std::string batch = sonar.ReadThrough(kEnd);
    EXPECT_EQ(0u, batch.find("$cmd,set,parasync,0*ff\r\n$cmd,set,surveypara,0,")) << batch;
    EXPECT_NE(std::string::npos, batch.find(",5000*ff\r\n$cmd,set,desamplepara,1,")) << batch;  // 50 m x 100
    EXPECT_EQ(batch.size() - kEnd.size(), batch.find(kEnd));
    EXPECT_EQ("", sonar.ReadFor(150));  // one batch only

    // A line step commits at once.
    range->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(8, g_workParams.Get().RangeLevel);
    EXPECT_EQ("40 m", Text(Slider::Range));
    EXPECT_NE(std::string::npos, sonar.ReadThrough(kEnd).find(",4000*ff\r\n"));
}

TEST_F(PanelViewTest, NothingIsSentWhileDisconnected) {
    Bar(Slider::Gain)->setValue(30);
    EXPECT_EQ(30, g_acqParams.Get().gain);
    FakePeer sonar;
    ConnectSonarCommand(sonar);
    EXPECT_EQ("", sonar.ReadFor(150));  // the earlier batch was dropped, not kept
    Bar(Slider::Gain)->setValue(31);
    EXPECT_EQ("$cmd,set,parasync,0*ff\r\n$cmd,set,gainrange,31,120*ff\r\n" + kEnd, sonar.ReadThrough(kEnd));
}

TEST_F(PanelViewTest, GateButtonsAndEdits) {
    g_acqParams.Update([](AcqParamBlock& a) {
        a.deepThreshold = 12.7f;
        a.lowThreshold = 11.5f;
    });
    platform::PostWindowMessage(kWorkParaWnd, WM_DEPTHSCALE_UPDATE, 2, 0);
    ASSERT_TRUE(WaitFor([this] { return m_view->DeepGateEdit()->text() == "12.7"; }));
    // A right click lowers the deep gate; it keeps its whole part above the
    // shallow gate.
    QTest::mouseClick(m_view->DeepGateButton(), Qt::RightButton);
    QApplication::processEvents();
    EXPECT_EQ("12.0", m_view->DeepGateEdit()->text());
    QTest::mouseClick(m_view->DeepGateButton(), Qt::LeftButton);
    EXPECT_EQ("13.0", m_view->DeepGateEdit()->text());
    EXPECT_FLOAT_EQ(13.0f, g_workParams.Get().deepMenxian);

    // Enter commits an edit.
    QLineEdit* angle = m_view->GateAngleEdit();
    angle->setFocus();
    angle->selectAll();
    QTest::keyClicks(angle, "75");
    QTest::keyClick(angle, Qt::Key_Return);
    EXPECT_EQ("60", angle->text());
    EXPECT_EQ(120, Bar(Slider::GateAngle)->value());
    EXPECT_EQ(60, g_workParams.Get().DepthGateAngle);
}

TEST_F(PanelViewTest, AdviceTimerAppliesQueuedGain) {
    FakePeer sonar;
    ConnectSonarCommand(sonar);
    m_view->Model().SetAutoWorkPara(true);
    AutoParaAdvice a{};
    a.SetFlag(autopara::kGain, 1);
    a.SetGain(44);
    g_autoParaQueue.Append(a);
    m_view->OnAdviceTimer();
    EXPECT_EQ(44, Bar(Slider::Gain)->value());
    EXPECT_EQ("44 dB", Text(Slider::Gain));
    EXPECT_EQ("$cmd,set,parasync,0*ff\r\n$cmd,set,gainrange,44,120*ff\r\n" + kEnd, sonar.ReadThrough(kEnd));
}

TEST_F(PanelViewTest, HeartbeatOnlyFromTheDevice) {
    FakePeer sonar;
    ConnectSonarCommand(sonar);
    m_view->OnHeartbeatTimer();
    EXPECT_EQ(std::string(16, '\0'), sonar.ReadUntil([](const std::string& s) { return s.size() >= 16; }));
    g_devState.SetDataSource(DS_REPLAY);
    m_view->OnHeartbeatTimer();
    EXPECT_EQ("", sonar.ReadFor(150));
}

TEST_F(PanelViewTest, PictureInBothLanguages) {
    const char* dir = std::getenv("TAMSEN_PANEL_SHOTS");
    for (int english = 0; english <= 1; ++english) {
        g_bEnglish.store(static_cast<uint8_t>(english));
        m_view.reset();  // one panel at a time is the window target
        m_view = std::make_unique<ui::CUserWorkParaView>();
        m_view->resize(1500, 110);
        m_view->show();
        m_view->HandleMessage(WM_PARAMS_RELOADED, 0, 0);
        QApplication::processEvents();
        const QImage shot = m_view->grab().toImage();
        EXPECT_GT(shot.width(), 1000);
        const QString caption = m_view->DeepGateButton()->text();
        EXPECT_EQ(english ? QString("Deep gate") : QString::fromUtf8("深门限"), caption);
        if (dir) shot.save(QString("%1/panel_%2.png").arg(dir, english ? "en" : "zh"));
        m_view->Model().DragSlider(Slider::PingRate, 0);
        EXPECT_EQ(english ? "Off" : "关", m_view->Model().State().Of(Slider::PingRate).text);
    }
}

// The box driven by the frame's real firmware check.
TEST(FirmwareWarnBox, ShowCloseAndShowAgain) {
    ui_test::TestApp();
    ui::g_firmwareCheck.warnShown.store(0);
    ui::g_firmwareCheck.warnClosed.store(0);
    ui::CZorvikWarnMessageBox box;
    QWidget parent;
    ui::CFirmwareCheck check(ui::g_firmwareCheck, ui::FirmwareCheckActions{
                                                  [&](int kind) { box.Show(&parent, kind); },
                                                  [&] { box.Close(); },
                                                  {},
                                                  {},
                                                  {},
                                              });
    const ui::FirmwareCheckContext idle{true, false, DS_SIMULATION};
    auto label = [&box] { return box.Window()->findChild<QLabel*>()->text(); };

    check.Check("V1.0.0.0", idle);  // too old
    ASSERT_NE(nullptr, box.Window());
    EXPECT_TRUE(box.Window()->isVisible());
    EXPECT_EQ(QString::fromUtf8("信息提示"), box.Window()->windowTitle());
    const QString tooOld = QString::fromUtf8("固件版本低，\n\n请更新固件或使用对应的显控软件");
    EXPECT_EQ(tooOld, label());
    EXPECT_EQ(1, ui::g_firmwareCheck.warnShown.load());

    // A second report while it shows leaves the first text on the screen.
    check.Check("", idle);
    EXPECT_EQ(tooOld, label());

    // The user closes it: further reports leave it closed.
    box.Window()->close();
    EXPECT_EQ(1, ui::g_firmwareCheck.warnClosed.load());
    EXPECT_FALSE(box.Window()->isVisible());
    check.Check("V1.0.0.0", idle);
    EXPECT_FALSE(box.Window()->isVisible());

    // A passing check clears the shown flag; the next report shows the box
    // again with its new text.
    check.Check("V1.2.14.9", idle);
    EXPECT_EQ(0, ui::g_firmwareCheck.warnShown.load());
    check.Check("", idle);
    EXPECT_TRUE(box.Window()->isVisible());
    EXPECT_EQ(QString::fromUtf8("未获取固件版本"), label());

    // A passing check closes a box the user left open.
    check.Check("V1.2.14.9", idle);
    EXPECT_FALSE(box.Window()->isVisible());
    EXPECT_EQ(0, ui::g_firmwareCheck.warnShown.load());

    // The texts are the same in both interface languages.
    g_bEnglish.store(1);
    check.Check("", idle);
    EXPECT_EQ(QString::fromUtf8("未获取固件版本"), label());
    g_bEnglish.store(0);
    check.Check("V1.2.14.9", idle);
}

TEST(PanelMessageBox, ShowsTheCurrentTextAndHides) {
    ui_test::TestApp();
    ui::CZorvikMessageBox box;
    QWidget parent;
    box.SetText("first");
    box.Show(&parent);
    ASSERT_NE(nullptr, box.Window());
    EXPECT_EQ(QString("Tamsen"), box.Window()->windowTitle());
    EXPECT_EQ(QString("first"), box.Window()->findChild<QLabel*>()->text());
    box.Window()->findChildren<QPushButton*>().first()->click();
    EXPECT_FALSE(box.Window()->isVisible());
    box.SetText("second");
    box.Show(&parent);
    EXPECT_TRUE(box.Window()->isVisible());
    EXPECT_EQ(QString("second"), box.Window()->findChild<QLabel*>()->text());
}

}  // namespace
