// The two information dialogs in the real main frame offscreen: opened by the
// frame's commands, made once and then only shown and hidden, refreshed by the
// main view's messages, fed by the real reply parser and the real sensor
// dispatch; the trace with its port switches, pause, clearing and line bound.
// With TAMSEN_SCREENSHOT_DIR set, the filled dialogs are also saved there.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "core/app/AppLanguage.h"
#include "core/app/WindowTargets.h"
#include "core/commands/InfoReply.h"
#include "core/commands/TextRecv.h"
#include "core/config/ParamRecords.h"
#include "core/runtime/DeviceState.h"
#include "core/sensors/AuxDispatch.h"
#include "platform/WindowMessage.h"
#include "ui/Commands.h"
#include "ui/EnglishResources.h"
#include "ui/TamsenUi.h"
#include "ui/frame/MainFrame.h"
#include "ui/info/AuxDeviceInfoDlg.h"
#include "ui/info/SonarDeviceInfoDlg.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using namespace ui;

void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// What the sonar's command connection delivers, through the reply parser into
// the published record, and the refresh the receive thread posts.
void PublishReplies(std::string text) {
    SonarStatusStrings status = g_sonarStatus.Get();
    ParseInfoReplies(text, status, {});
    g_sonarStatus.Set(status);
    platform::PostWindowMessage(kViewWnd, WM_DEVINFO_REFRESH, 0, 0);
}

const char* const kAllReplies =
    "$info,devinfo,KX310A,SN0042,normal,V1.2.14.9*3C\r\n"
    "$info,humiture,23.5,41*11\r\n"
    "$info,powerstate,1,1,1,1,0*2A\r\n"
    "$info,voltage,48.1,12.0,5.0,4.0,24.2*05\r\n"
    "$info,current,1.2,0.8,0.3,0.2,2.5*0F\r\n"
    "$info,comustate,1,1,1,1,0*33\r\n"
    "$info,comupara,4096,12,2048,6,1024,3,512,2*6E\r\n"
    "$info,bufstate,0,0,1,0,0,3*40\r\n";

std::string Mark(const std::string& tag) { return "$MARKTIME," + tag + ",2026,3,1,12,34,56,500000*00\r\n"; }

// What the auxiliary receive threads do with a read.
void FeedAux(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_auxPendingLock);
    g_auxPendingText.append(text);
    DispatchAuxLine(g_auxPendingText);
}

const std::string kGga = "$GPGGA,123456.00,3030.0000,N,12015.0000,E,4,12,0.8,3.20,M,10.50,M,1.0,0001*5B\r\n";
const std::string kPashr = "$PASHR,123456.500,87.25,T,1.50,-0.75,0.12,0.010,0.010,0.020,2,1*2F\r\n";
const std::string kSvs = "$ 1501.25 12.5\r\n";

// Sensors on the ports the dispatch routes: position on COM1, attitude and
// heading (PASHR) on COM2, sound speed on COM3.
PortPara SensorPorts() {
    PortPara p;
    p.Gnss.comPort = 1;
    p.Att.comPort = 2;
    p.Att.protocol = 3;
    p.Gyro.comPort = 2;
    p.Gyro.protocol = 3;
    p.Svs.comPort = 3;
    return p;
}

QString Cell(QTableWidget* list, int row, int column) {
    const QTableWidgetItem* item = list->item(row, column);
    return item ? item->text() : QString();
}

class InfoDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_bEnglish = 0;
        g_sonarStatus.Set(SonarStatusStrings{});
        g_adapterInfo.Set(AdapterInfoStrings{});
        g_portPara.Set(SensorPorts());
        {
            std::lock_guard<std::mutex> lock(g_auxPendingLock);
            g_auxPendingText.clear();
        }
        TakeAuxInfoQueue();
        m_ui = std::make_unique<CTamsenUi>();
        ASSERT_TRUE(m_ui->CreateMainWindow(true));
        m_frame = m_ui->MainWindow();
    }
    void TearDown() override {
        // The dialogs live for the run: leave the trace as it starts.
        CAuxDeviceInfoDlg& aux = AuxDeviceInfoDlg();
        if (aux.Paused()) aux.OnPause();
        m_ui.reset();
        g_portPara.Set(PortPara{});
        g_bEnglish = 0;
    }
    // The sensor dialog's window with its switches as they start.
    QDialog* OpenAux() {
        EXPECT_TRUE(m_frame->RunCommand(ID_AUX_INFO));
        CAuxDeviceInfoDlg& aux = AuxDeviceInfoDlg();
        QDialog* w = aux.Window();
        if (!w) return nullptr;
        auto* all = w->findChild<QCheckBox*>("selectAll");
        if (!all->isChecked()) all->click();
        else if (!(aux.Switches() == AuxPortSwitches{})) {
            all->click();
            all->click();
        }
        aux.OnClear();
        return w;
    }
    QString TraceText() const { return AuxDeviceInfoDlg().Trace()->toPlainText(); }

    std::unique_ptr<CTamsenUi> m_ui;
    CMainFrame* m_frame = nullptr;
};

TEST_F(InfoDialogTest, DeviceInfoOpensOnceAndFillsFromThePublishedTexts) {
    CSonarDeviceInfoDlg& dialog = SonarDeviceInfoDlg();
    // A refresh before the first opening changes nothing.
    PublishReplies(kAllReplies);
    g_adapterInfo.Set({"02-00-00-00-00-01", "127.0.0.1", "1000.0 Mbps", "0.5 Mbps", "2.5 Mbps"});
    platform::PostWindowMessage(kViewWnd, WM_DEVINFO_REFRESH, 1, 0);
    Pump(50);
    EXPECT_EQ(dialog.Window(), nullptr);

    // The first opening shows the newest values.
    ASSERT_TRUE(m_frame->RunCommand(ID_DEVICE_INFO));
    QDialog* window = dialog.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->parentWidget(), m_frame);
    EXPECT_EQ(window->windowTitle(), "设备信息");
    QTableWidget* system = dialog.List(kSystemInfoList);
    QTableWidget* power = dialog.List(kPowerInfoList);
    QTableWidget* buffer = dialog.List(kBufferInfoList);
    ASSERT_TRUE(system && power && buffer);
    EXPECT_EQ(system->rowCount(), 16);
    EXPECT_EQ(power->rowCount(), 5);
    EXPECT_EQ(buffer->rowCount(), 14);
    EXPECT_TRUE(system->showGrid());
    EXPECT_EQ(power->horizontalHeaderItem(2)->text(), "电压");
    EXPECT_EQ(Cell(system, 0, 0), "设备型号");
    EXPECT_EQ(Cell(system, 0, 1), "KX310A");
    EXPECT_EQ(Cell(system, 4, 1), "23.5 ℃");
    EXPECT_EQ(Cell(system, 10, 1), "关闭");
    EXPECT_EQ(Cell(system, 11, 1), "02-00-00-00-00-01");
    EXPECT_EQ(Cell(system, 15, 0), "本地网卡接收速率");
    EXPECT_EQ(Cell(power, 4, 1), "关闭");  // input power "0"
    EXPECT_EQ(Cell(power, 0, 2), "48.1 V");
    EXPECT_EQ(Cell(buffer, 13, 1), "3");

    // Live: each refresh message takes the newest texts.
    PublishReplies("$info,powerstate,1,1,1,1,1*2A\r\n$info,devinfo,<b>KX</b>,SN0042,normal,V1.2.14.9*3C\r\n");
    ASSERT_TRUE(PumpUntil([&] { return Cell(power, 4, 1) == "打开"; }));
    EXPECT_EQ(Cell(system, 0, 1), "<b>KX</b>");  // device text as it came
    g_adapterInfo.Set({"02-00-00-00-00-02", "127.0.0.2", "100.0 Mbps", "0.1 Mbps", "0.2 Mbps"});
    platform::PostWindowMessage(kViewWnd, WM_DEVINFO_REFRESH, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return Cell(system, 12, 1) == "127.0.0.2"; }));
    // Other refresh codes do nothing.
    g_sonarStatus.Set(SonarStatusStrings{});
    platform::PostWindowMessage(kViewWnd, WM_DEVINFO_REFRESH, 2, 0);
    Pump(50);
    EXPECT_EQ(Cell(system, 1, 1), "SN0042");

    // OK hides; the next opening shows the same window, refilled.
    window->findChild<QPushButton*>()->click();
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(m_frame->RunCommand(ID_DEVICE_INFO));
    EXPECT_EQ(dialog.Window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Cell(system, 1, 1), "");  // the record emptied meanwhile
    EXPECT_EQ(Cell(power, 4, 1), "关闭");
}

TEST_F(InfoDialogTest, DeviceInfoInEnglish) {
    g_bEnglish = 1;
    PublishReplies(kAllReplies);
    ASSERT_TRUE(m_frame->RunCommand(ID_DEVICE_INFO));
    CSonarDeviceInfoDlg& dialog = SonarDeviceInfoDlg();
    QTableWidget* power = dialog.List(kPowerInfoList);
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->horizontalHeaderItem(0)->text(), "Power");
    EXPECT_EQ(power->horizontalHeaderItem(2)->text(), "V");
    EXPECT_EQ(power->horizontalHeaderItem(3)->text(), "A");
    EXPECT_EQ(Cell(power, 1, 0), "12V Power");
    EXPECT_EQ(Cell(power, 1, 1), "On");
    EXPECT_EQ(Cell(power, 4, 1), "Off");
    EXPECT_EQ(Cell(dialog.List(kBufferInfoList), 5, 0), "RtDMATransTime");
    EXPECT_EQ(Cell(dialog.List(kSystemInfoList), 11, 0), "MAC");
}

// The sensor values follow the dispatch whether the dialog is open or not;
// creating the window starts them from their bare labels.
TEST_F(InfoDialogTest, SensorValuesFollowTheDispatch) {
    CAuxDeviceInfoDlg& aux = AuxDeviceInfoDlg();
    FeedAux(kGga + Mark("COM1"));
    ASSERT_TRUE(PumpUntil([&] { return aux.Values().latitude == "纬度 :  30°30′00.0000″"; }));
    EXPECT_EQ(aux.Values().longitude, "经度 : 120°15′00.0000″");

    ASSERT_NE(OpenAux(), nullptr);
    QDialog* w = aux.Window();
    EXPECT_EQ(w->parentWidget(), m_frame);
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(aux.Values(), BareValueTexts(false));
    auto* latitude = w->findChild<QLabel*>("latitude");
    ASSERT_NE(latitude, nullptr);
    EXPECT_EQ(latitude->textFormat(), Qt::PlainText);
    EXPECT_EQ(latitude->text(), "纬度 : ");

    FeedAux(kGga + Mark("COM1") + kPashr + Mark("COM2") + kSvs + Mark("COM3"));
    ASSERT_TRUE(PumpUntil([&] { return w->findChild<QLabel*>("soundSpeed")->text() == "声速 : 1501.25m/s"; }));
    EXPECT_EQ(latitude->text(), "纬度 :  30°30′00.0000″");
    EXPECT_EQ(w->findChild<QLabel*>("longitude")->text(), "经度 : 120°15′00.0000″");
    EXPECT_EQ(w->findChild<QLabel*>("roll")->text(), "横摇 : 1.50°");
    EXPECT_EQ(w->findChild<QLabel*>("pitch")->text(), "纵摇 : -0.75°");
    EXPECT_EQ(w->findChild<QLabel*>("heave")->text(), "升沉 : 0.12m");
    EXPECT_EQ(w->findChild<QLabel*>("heading")->text(), "艏向 : 87.25°");
    // The port settings beside their ports.
    EXPECT_EQ(w->findChild<QLabel*>("source1")->text(), "位置;  ");
    EXPECT_EQ(w->findChild<QLabel*>("source2")->text(), "姿态(PASHR);  罗经(PASHR);  ");
    EXPECT_EQ(w->findChild<QLabel*>("source3")->text(), "表面声速;  ");
    EXPECT_EQ(w->findChild<QLabel*>("source10")->text(), "");
}

// The main view takes a sensor record only when it has the record's size at
// most and holds the values.
TEST_F(InfoDialogTest, ViewDropsOversizedAndShortSensorRecords) {
    CAuxDeviceInfoDlg& aux = AuxDeviceInfoDlg();
    FeedAux(kGga + Mark("COM1"));
    ASSERT_TRUE(PumpUntil([&] { return aux.Values().latitude == "纬度 :  30°30′00.0000″"; }));
    auto post = [](uint32_t size) {
        std::vector<uint8_t> record(size, 0);  // latitude and longitude 0.0
        ASSERT_TRUE(g_gnssBuf.PutSingle(record.data(), size));
        platform::PostWindowMessage(kViewWnd, WM_GNSS_UPDATE, 0, 0);
    };
    for (uint32_t size : {73u, 51u}) {  // beyond the position record's 72 bytes; too short for the longitude
        post(size);
        Pump(50);
        EXPECT_EQ(aux.Values().latitude, "纬度 :  30°30′00.0000″") << size;
    }
    post(72);
    ASSERT_TRUE(PumpUntil([&] { return aux.Values().latitude == "纬度 :   0°00′00.0000″"; }));
}

TEST_F(InfoDialogTest, SensorDialogInEnglishWithItsPauseButton) {
    g_bEnglish = 1;
    ASSERT_NE(OpenAux(), nullptr);
    CAuxDeviceInfoDlg& aux = AuxDeviceInfoDlg();
    QDialog* w = aux.Window();
    EXPECT_EQ(aux.Values(), BareValueTexts(true));
    FeedAux(kPashr + Mark("COM2"));
    ASSERT_TRUE(PumpUntil([&] { return w->findChild<QLabel*>("heading")->text() == "Heading: 87.25°"; }));
    EXPECT_EQ(w->findChild<QLabel*>("roll")->text(), "Roll: 1.50°");
    EXPECT_EQ(w->findChild<QLabel*>("source2")->text(), "ATT(PASHR); Heading(PASHR); ");
    auto* pause = w->findChild<QPushButton*>("pause");
    pause->click();
    EXPECT_EQ(pause->text(), "Start");
    pause->click();
    EXPECT_EQ(pause->text(), "Pause");
}

TEST_F(InfoDialogTest, TraceFollowsThePortSwitchesAndPause) {
    QDialog* w = OpenAux();
    ASSERT_NE(w, nullptr);
    CAuxDeviceInfoDlg& aux = AuxDeviceInfoDlg();
    EXPECT_TRUE(aux.TraceRunning());

    const std::string gga = kGga + Mark("COM1");
    const std::string svs = kSvs + Mark("COM3");
    FeedAux(gga + svs);
    ASSERT_TRUE(PumpUntil([&] { return TraceText().contains("1501.25"); }));
    EXPECT_EQ(TraceText(), QString::fromStdString(gga + svs).replace("\r\n", "\n"));

    // COM3 off: its chunks stay out.
    aux.OnClear();
    w->findChild<QCheckBox*>("port3")->click();
    EXPECT_FALSE(aux.Switches().ports[4]);
    FeedAux(svs + gga);
    ASSERT_TRUE(PumpUntil([&] { return TraceText().contains("GPGGA"); }));
    EXPECT_FALSE(TraceText().contains("1501.25"));

    // "Select all" cleared: nothing enters until a port is chosen again.
    auto* all = w->findChild<QCheckBox*>("selectAll");
    all->click();
    EXPECT_FALSE(w->findChild<QCheckBox*>("port1")->isChecked());
    EXPECT_FALSE(w->findChild<QCheckBox*>("ppso")->isChecked());
    aux.OnClear();
    FeedAux(gga + svs + "$GPPPS,1*00\r\n" + Mark("PPSO"));
    Pump(300);
    EXPECT_TRUE(TakeAuxInfoQueue().empty());  // taken by the trace
    EXPECT_EQ(TraceText(), "");
    w->findChild<QCheckBox*>("port1")->click();
    FeedAux(svs + gga);
    ASSERT_TRUE(PumpUntil([&] { return TraceText().contains("GPGGA"); }));
    EXPECT_FALSE(TraceText().contains("1501.25"));
    all->click();
    EXPECT_EQ(aux.Switches(), AuxPortSwitches{});

    // While paused, arriving chunks are lost, not delayed.
    aux.OnClear();
    auto* pause = w->findChild<QPushButton*>("pause");
    pause->click();
    EXPECT_EQ(pause->text(), "开始");
    FeedAux(svs);
    Pump(300);
    EXPECT_EQ(TraceText(), "");
    pause->click();
    EXPECT_EQ(pause->text(), "暂停");
    FeedAux(gga);
    ASSERT_TRUE(PumpUntil([&] { return TraceText().contains("GPGGA"); }));
    EXPECT_FALSE(TraceText().contains("1501.25"));

    // "清空" empties the trace.
    w->findChild<QPushButton*>("clear")->click();
    EXPECT_EQ(TraceText(), "");
}

TEST_F(InfoDialogTest, TraceShowsDeviceTextAsItCame) {
    QDialog* w = OpenAux();
    ASSERT_NE(w, nullptr);
    const std::string odd = "<b>not bold</b> &amp;\r\n";
    FeedAux(odd + Mark("COM1"));
    ASSERT_TRUE(PumpUntil([&] { return TraceText().contains("not bold"); }));
    EXPECT_TRUE(TraceText().startsWith("<b>not bold</b> &amp;\n$MARKTIME,COM1"));
}

TEST_F(InfoDialogTest, TraceEditOf5000LinesIsEmptiedBeforeTheNextText) {
    QDialog* w = OpenAux();
    ASSERT_NE(w, nullptr);
    QPlainTextEdit* trace = AuxDeviceInfoDlg().Trace();
    QString lines;
    for (int i = 0; i < 4998; ++i) lines += "line\n";
    trace->setPlainText(lines);  // 4999 lines with the last, empty one
    FeedAux(kSvs + Mark("COM3"));
    ASSERT_TRUE(PumpUntil([&] { return TraceText().contains("1501.25"); }));
    EXPECT_TRUE(TraceText().startsWith("line\n"));  // kept below 5000 lines
    const int before = trace->blockCount();
    EXPECT_GE(before, 5000);
    FeedAux(kGga + Mark("COM1"));
    ASSERT_TRUE(PumpUntil([&] { return TraceText().contains("GPGGA"); }));
    EXPECT_TRUE(TraceText().startsWith("$GPGGA"));
    EXPECT_EQ(trace->blockCount(), 3);
}

TEST_F(InfoDialogTest, CloseStopsTheTraceAndKeepsTheWindow) {
    QDialog* w = OpenAux();
    ASSERT_NE(w, nullptr);
    CAuxDeviceInfoDlg& aux = AuxDeviceInfoDlg();
    w->findChild<QPushButton*>("close")->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(aux.TraceRunning());
    // Closed: the queue is not drained.
    FeedAux(kGga + Mark("COM1"));
    Pump(250);
    EXPECT_EQ(TakeAuxInfoQueue().size(), 1u);

    // Esc hides it too.
    ASSERT_TRUE(m_frame->RunCommand(ID_AUX_INFO));
    EXPECT_EQ(aux.Window(), w);
    EXPECT_TRUE(aux.TraceRunning());
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(aux.TraceRunning());

    // The port texts are rebuilt at every opening.
    PortPara ports;
    ports.SyncTime.comPort = 10;
    g_portPara.Set(ports);
    ASSERT_TRUE(m_frame->RunCommand(ID_AUX_INFO));
    EXPECT_EQ(aux.Window(), w);
    EXPECT_EQ(w->findChild<QLabel*>("source10")->text(), "时间同步;  ");
    EXPECT_EQ(w->findChild<QLabel*>("source1")->text(), "");
}

// Both dialogs filled as a surveyor sees them, in both languages; saved when
// asked for.
TEST_F(InfoDialogTest, FilledDialogsPicture) {
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        // A new frame: the dialogs' windows are made anew in the language.
        m_ui.reset();
        g_bEnglish = english ? 1 : 0;
        CEnglishResources resources;
        if (english) {
            ASSERT_TRUE(resources.Load(std::filesystem::path(TAMSEN_PROGRAM_DIR) / "TamsenMultiLang.qm"));
        }
        m_ui = std::make_unique<CTamsenUi>();
        ASSERT_TRUE(m_ui->CreateMainWindow(true));
        m_frame = m_ui->MainWindow();
        PublishReplies(kAllReplies);
        g_adapterInfo.Set({"02-00-00-00-00-01", "127.0.0.1", "1000.0 Mbps", "0.5 Mbps", "2.5 Mbps"});
        ASSERT_TRUE(m_frame->RunCommand(ID_DEVICE_INFO));
        QDialog* aux = OpenAux();
        ASSERT_NE(aux, nullptr);
        for (int i = 0; i < 5; ++i) FeedAux(kGga + Mark("COM1") + kPashr + Mark("COM2") + kSvs + Mark("COM3"));
        ASSERT_TRUE(PumpUntil([&] { return TraceText().count("$MARKTIME") == 15; }));
        QDialog* device = SonarDeviceInfoDlg().Window();
        device->adjustSize();
        aux->adjustSize();
        Pump(50);
        // Every row of the power list fits without scrolling.
        EXPECT_FALSE(SonarDeviceInfoDlg().List(kPowerInfoList)->verticalScrollBar()->isVisible());
        EXPECT_EQ(device->windowTitle(), english ? "Device Info" : "设备信息");
        EXPECT_EQ(aux->windowTitle(), english ? "Aux Data Info" : "辅助数据信息");
        const QPixmap devicePicture = device->grab();
        const QPixmap auxPicture = aux->grab();
        EXPECT_FALSE(devicePicture.isNull());
        EXPECT_FALSE(auxPicture.isNull());
        if (const char* dir = std::getenv("TAMSEN_SCREENSHOT_DIR")) {
            const QString suffix = english ? "_en.png" : "_zh.png";
            EXPECT_TRUE(devicePicture.save(QDir(dir).filePath("device_info" + suffix)));
            EXPECT_TRUE(auxPicture.save(QDir(dir).filePath("aux_info" + suffix)));
        }
    }
}

}  // namespace
