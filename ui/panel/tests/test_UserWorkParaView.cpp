// The panel as a real widget offscreen, with the fake sonar head and
// peripheral unit on loopback: a slider drag changes only its text and its
// release sends one batch, gate buttons and edits, the wheel-free lists, the
// core's messages, the timers, the advice the real detection library gives for
// synthetic pings; the firmware warning box and the message box; a picture of
// the panel in both languages.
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
#include <QWheelEvent>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "core/app/AppLanguage.h"
#include "core/app/WindowTargets.h"
#include "core/commands/tests/FakeDevices.h"
#include "core/sonar/SonarRecv.h"
#include "detect/tests/DetectTestSupport.h"
#include "platform/DynLib.h"
#include "platform/MessageBox.h"
#include "shared/DetectRecords.h"
#include "ui/frame/FirmwareCheck.h"
#include "ui/panel/UserWorkParaView.h"
#include "ui/panel/ZorvikMessageBoxes.h"
#include "ui/panel/tests/PanelTestSupport.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using fake_devices::FakePeer;
using fake_devices::WaitUntil;
using panel::Slider;

const std::string kBegin = "$cmd,set,parasync,0*ff\r\n";
const std::string kEnd = "$cmd,set,parasync,1*ff\r\n";

class PanelViewTest : public panel_test::PanelFixture<fake_devices::DeviceServerTest> {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        m_view = std::make_unique<ui::CUserWorkParaView>();
        m_view->resize(1500, 110);
        m_view->show();
        platform::PostWindowMessage(kWorkParaWnd, WM_PARAMS_RELOADED, 0, 0);
        ASSERT_TRUE(WaitFor([this] { return Bar(Slider::Gain)->value() == 12; }));
    }
    void TearDown() override {
        g_hMainWnd = nullptr;
        m_view.reset();
        g_bEnglish.store(0);
        StopSonarRecv();
        PanelFixture::TearDown();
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

// The advice timer refreshes the panel ten times a second; what the surveyor
// types into a gate edit stays there until it is committed, and a commit
// shows the value taken, or the old one for text that is no number.
TEST_F(PanelViewTest, TypingInAGateEditOutlastsTheRefreshes) {
    m_view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
    QLineEdit* deep = m_view->DeepGateEdit();
    deep->setFocus();
    ASSERT_TRUE(WaitFor([deep] { return deep->hasFocus(); }));
    deep->selectAll();
    QTest::keyClicks(deep, "20");
    QTest::qWait(350);  // three ticks of the advice timer
    EXPECT_EQ("20", deep->text());
    QTest::keyClick(deep, Qt::Key_Return);
    EXPECT_FLOAT_EQ(20.0f, g_workParams.Get().deepMenxian);
    EXPECT_EQ("20.0", deep->text());

    deep->selectAll();
    QTest::keyClicks(deep, "abc");
    QTest::keyClick(deep, Qt::Key_Return);
    EXPECT_EQ("20.0", deep->text());
    EXPECT_FLOAT_EQ(20.0f, g_workParams.Get().deepMenxian);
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

// The advice of the real detection library for wholly weak synthetic pings,
// queued as the algorithm thread queues it. Its gain step lies in the bytes
// the panel reads as the power (flag byte 3, u16 at 0x1A) and its power step
// in those it reads as the gain (flag byte 6, u16 at 0x24); the panel applies
// them as such and sends the signal batch, then the gain batch.
TEST_F(PanelViewTest, AdviceOfTheDetectionLibraryForWeakPings) {
    std::vector<AutoParaAdvice> advised;
    {
        detect_test::ScopedWorkFolder folder;
        folder.InstallShippedConfig();  // read when the library is loaded
        platform::DynLib library;
        ASSERT_TRUE(library.Open(SONDREK_MODULE_PATH)) << library.Error();
        const auto detect = library.Function<MultiBeamSondrekFn>("MultiBeamSondrek");
        ASSERT_NE(nullptr, detect) << library.Error();
        survey_gen::SeabedModel seabed;
        seabed.gain = 210;
        seabed.power = 60;
        seabed.backgroundBlockMax = seabed.seabedBlockMax = seabed.tailBlockMax = 500;
        const survey_gen::SeabedPingGenerator pings(seabed);
        detect_test::OutputArrays arrays;
        for (uint32_t n = 0; n < 2; ++n) {
            detect_test::BoundPing ping(pings.MakePing(n));
            DetectInput in = ping.Bind();
            DetectOutput out = arrays.Bind();
            detect(&in, &out);
            AutoParaAdvice a;
            std::memcpy(a.bytes.data(), out.AutoParaAdvice, sizeof out.AutoParaAdvice);
            advised.push_back(a);
        }
    }
    // The first weak ping advises nothing (the selector stays CW, unflagged);
    // the second raises the gain code 210 to 211 and sets the power code to 10.
    std::array<uint8_t, 64> none{};
    none[0x14] = 1;
    std::array<uint8_t, 64> raise = none;
    raise[3] = 1;
    raise[0x1A] = 211;
    raise[6] = 1;
    raise[0x24] = 10;
    EXPECT_EQ(none, advised[0].bytes);
    EXPECT_EQ(raise, advised[1].bytes);

    FakePeer sonar;
    ConnectSonarCommand(sonar);
    m_view->Model().SetAutoWorkPara(true);
    for (const AutoParaAdvice& a : advised) g_autoParaQueue.Append(a);
    m_view->OnAdviceTimer();
    EXPECT_EQ(211, Bar(Slider::Power)->value());
    EXPECT_EQ("211 dB", Text(Slider::Power));
    EXPECT_EQ(10, Bar(Slider::Gain)->value());
    EXPECT_EQ("10 dB", Text(Slider::Gain));
    EXPECT_EQ(211, g_acqParams.Get().powerLevel);
    EXPECT_EQ(10, g_acqParams.Get().gain);
    EXPECT_EQ(30, g_acqParams.Get().pulseWidthUs);  // the CW pulse stays

    const std::string gainBatch = kBegin + "$cmd,set,gainrange,10,120*ff\r\n" + kEnd;
    const std::string got = sonar.ReadThrough(gainBatch);
    EXPECT_EQ(0u, got.find(kBegin + "$cmd,set,surveypara,")) << got;
    const std::size_t signal = got.find("$cmd,set,signalpara,1,405,5,30,211*ff\r\n$cmd,set,freqpara,435,7*ff\r\n");
    ASSERT_NE(std::string::npos, signal) << got;
    EXPECT_EQ(got.size() - kEnd.size() - gainBatch.size(), got.find(kEnd, signal)) << got;
    EXPECT_EQ(got.size() - gainBatch.size(), got.find(gainBatch)) << got;
    EXPECT_EQ("", sonar.ReadFor(150));
}

// The resend message shows the parameters again whatever its value, then 0
// sends the survey parameters, 1 starts work (here it asks first, a device
// link being down, and is told no) and 2 stops it; other values do nothing.
TEST_F(PanelViewTest, ResendMessageSendsStartsOrStops) {
    FakePeer sonar;
    ConnectSonarCommand(sonar);
    std::vector<std::string> boxes;
    platform::InstallMessageBoxService([&boxes](std::string_view text, std::string_view, unsigned) {
        boxes.emplace_back(text);
        return platform::IDNO;
    });
    g_hMainWnd = m_view.get();  // the owner of the bilingual boxes
    const std::string surveyEnd = "$cmd,set,gainrange,12,120*ff\r\n$cmd,set,emitbeamwidth,0000000000000002*ff\r\n" + kEnd;
    const struct {
        std::uintptr_t wParam;
        std::string sentStart, sentEnd;  // nothing sent when both are empty
        std::vector<std::string> boxes;
        uint8_t workingAfter;
    } cases[] = {
        {0, kBegin + "$cmd,set,surveypara,", surveyEnd, {}, 1},
        {1, "", "", {"设备未连接，是否开始工作?"}, 1},
        {2, "$cmd,sysrun,0*ff\r\n", "$cmd,sysrun,0*ff\r\n", {}, 0},
        {3, "", "", {}, 1},
    };
    int32_t gain = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wParam);
        boxes.clear();
        g_bWorking.store(1);
        g_sonarRunning.store(1);
        g_workParams.Update([gain](WorkParams& w) { w.begainGain = gain; });
        platform::PostWindowMessage(kWorkParaWnd, WM_RESEND_SURVEY_PARAMS, c.wParam, 0);
        ASSERT_TRUE(WaitFor([this, gain] { return Bar(Slider::Gain)->value() == gain; }));
        EXPECT_EQ(QString("%1 dB").arg(gain), Text(Slider::Gain));
        if (c.sentEnd.empty()) {
            EXPECT_EQ("", sonar.ReadFor(150));
        } else {
            const std::string got = sonar.ReadThrough(c.sentEnd);
            EXPECT_EQ(0u, got.find(c.sentStart)) << got;
            EXPECT_EQ(got.size() - c.sentEnd.size(), got.find(c.sentEnd)) << got;
        }
        EXPECT_EQ(c.boxes, boxes);
        EXPECT_EQ(c.workingAfter, g_bWorking.load());
        ++gain;
    }
}

// Turning the wheel over the signal-shape list neither changes the shape nor
// sends anything.
TEST_F(PanelViewTest, TheWheelOverTheSignalShapeListChangesNothing) {
    FakePeer sonar;
    ConnectSonarCommand(sonar);
    QComboBox* shape = m_view->SignalShapeList();
    ASSERT_EQ(0, shape->currentIndex());
    const QPointF at(5, 5);
    QWheelEvent wheel(at, shape->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(shape, &wheel);
    QApplication::processEvents();
    EXPECT_EQ(0, shape->currentIndex());
    EXPECT_EQ(0, g_workParams.Get().signalShape);
    EXPECT_EQ("", sonar.ReadFor(150));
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
