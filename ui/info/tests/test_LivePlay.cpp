// Both information dialogs in the whole program while a recording plays: the
// program's own objects (CTamsenProcess, offscreen, headless boxes) in a
// working folder with loopback configuration and the built-in port settings;
// the surveyor opens the two dialogs from the frame's commands, the
// data-sending tool's engine plays a small raw recording (the sonar's "$info"
// replies and the peripheral unit's sentences, each with its "$MARKTIME"
// line) into the simulation input, and the dialogs fill from what the program
// received. With TAMSEN_SCREENSHOT_DIR set, the filled dialogs are saved there.
//
// The program closes once per process and this is the test program's only
// test. It lies beside the processing libraries, as Tamsen does, so start-up
// finds them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/app/App.h"
#include "core/recorders/Recorder.h"
#include "sender/engine/PingcasterEngine.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"
#include "ui/Commands.h"
#include "ui/TamsenProcess.h"
#include "ui/frame/MainFrame.h"
#include "ui/info/AuxDeviceInfoDlg.h"
#include "ui/info/SonarDeviceInfoDlg.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using namespace ui_test;
using Bytes = std::vector<std::uint8_t>;

constexpr auto kDeadline = std::chrono::seconds(60);
constexpr int kRounds = 20;

void AppendRecord(Bytes& file, std::uint32_t type, const std::string& payload) {
    const auto total = static_cast<std::uint32_t>(payload.size() + kRecordMinBytes);
    Bytes r(total);
    std::uint32_t room = total;
    BuildPacketHeader(r.data(), room, total, type);
    std::memcpy(r.data() + kPacketHeaderBytes, payload.data(), payload.size());
    WriteRecordTrailer(r.data(), total);
    file.insert(file.end(), r.begin(), r.end());
}

std::string Mark(const char* tag, int second) {
    return "$MARKTIME," + std::string(tag) + ",2026,12,15,12,34," + std::to_string(second) + ",250000*00\r\n";
}

// The sentences of one second on the built-in ports: position on COM10,
// attitude (TSS1) and heading (HDT) on COM11, sound speed on COM2, the pulse.
std::string SensorSecond(int second) {
    const std::string s = std::to_string(10 + second);
    return "$GPGGA,1234" + s + ".25,3030.0000,N,12015.0000,E,4,12,0.8,3.20,M,10.50,M,1.0,0001*5B\r\n" +
           Mark("COM10", second) + ":1AFFF0 -0012F 0150 -0075\r\n" + Mark("COM11", second) +
           "$GPHDT,87.25,T*00\r\n" + Mark("COM11", second) + "$ 1501.25 12.5\r\n" + Mark("COM2", second) +
           "$GPPPS,1*00\r\n" + Mark("PPSI", second);
}

const char* const kReplies =
    "$info,devinfo,KX310A,SN0042,normal,V1.2.14.9*3C\r\n"
    "$info,humiture,23.5,41*11\r\n"
    "$info,powerstate,1,1,1,1,0*2A\r\n"
    "$info,voltage,48.1,12.0,5.0,4.0,24.2*05\r\n"
    "$info,current,1.2,0.8,0.3,0.2,2.5*0F\r\n"
    "$info,comustate,1,1,1,1,1*33\r\n"
    "$info,comupara,4096,12,2048,6,1024,3,512,2*6E\r\n"
    "$info,bufstate,0,0,1,0,0,3*40\r\n";

template <typename Condition>
bool WaitFor(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
}

QString Cell(QTableWidget* list, int row, int column) {
    const QTableWidgetItem* item = list ? list->item(row, column) : nullptr;
    return item ? item->text() : QString();
}

TEST(InfoLivePlay, DialogsFillWhileARecordingPlays) {
    WorkingFolder w = WorkingFolder::Make();
    ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", w.runtime.c_str(), 1), 0);
    WriteText(w.dir / "sonarConfigPara.ini", "");
    ASSERT_EQ(::chdir(w.dir.c_str()), 0);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);

    const fs::path recording = w.dir / "survey" / "1.ndf";
    fs::create_directories(recording.parent_path());
    {
        Bytes file(kDataFileHeaderBytes);
        RecorderHeaderInfo info;
        info.softwareName = "tamsen-info-test";
        info.deviceType = "KX310A";
        BuildDataFileHeader(file.data(), ".ndf", recording.filename().string(), info);
        AppendRecord(file, REC_RAW_CMD, kReplies);
        for (int i = 0; i < kRounds; ++i) AppendRecord(file, REC_RAW_AUX, SensorSecond(i));
        std::FILE* f = std::fopen(recording.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
        ASSERT_EQ(std::fclose(f), 0);
    }

    ui::CTamsenProcess process({}, ui::BoxDisplay::Headless);
    ui::CSonarDeviceInfoDlg& device = ui::SonarDeviceInfoDlg();
    ui::CAuxDeviceInfoDlg& aux = ui::AuxDeviceInfoDlg();

    // The surveyor opens both dialogs once the program is up; then the tool
    // plays the file and keeps its links until the dialogs have filled (or
    // the deadline passed), resets the program to its device input and
    // closes; then the surveyor closes the program.
    std::atomic<bool> opened{false}, connected{false}, sent{false}, stopPlaying{false}, playerDone{false};
    bool filled = false, closing = false;
    std::thread player;
    QTimer surveyor;
    surveyor.setInterval(20);
    QObject::connect(&surveyor, &QTimer::timeout, [&] {
        const CTamsenApp* app = TheApp();
        ui::CMainFrame* frame = process.Ui().MainWindow();
        if (!opened && app && app->m_bStarted && frame) {
            frame->RunCommand(ui::ID_DEVICE_INFO);
            frame->RunCommand(ui::ID_AUX_INFO);
            opened = true;
            player = std::thread([&] {
                pingcaster::CPingcasterEngine engine(pingcaster::EngineCallbacks{});
                engine.ApplyInterval(20);
                connected = WaitFor([&] { return engine.ConnectSimulation(); });
                if (connected) {
                    engine.BrowseFile(recording.string());
                    engine.Start();
                    sent = WaitFor([&] { return !engine.Sending(); });
                    WaitFor([&] { return stopPlaying.load(); });
                    engine.ResetSimulation();
                }
                engine.Close();
                playerDone = true;
            });
        }
        if (opened && !filled && aux.Trace() && device.Window()) {
            filled = Cell(device.List(ui::kPowerInfoList), 4, 2) == "24.2 V" &&
                     Cell(device.List(ui::kBufferInfoList), 13, 1) == "3" &&
                     aux.Values().soundSpeed == "声速 : 1501.25m/s" && aux.Values().heading == "艏向 : 87.25°" &&
                     aux.Values().roll == "横摇 : 1.50°" && aux.Values().latitude == "纬度 :  30°30′00.0000″" &&
                     aux.Trace()->toPlainText().contains("$MARKTIME,PPSI");
            if (filled) {
                device.Window()->adjustSize();
                aux.Window()->adjustSize();
                if (const char* dir = std::getenv("TAMSEN_SCREENSHOT_DIR")) {
                    device.Window()->grab().save(QDir(dir).filePath("device_info_live.png"));
                    aux.Window()->grab().save(QDir(dir).filePath("aux_info_live.png"));
                }
                stopPlaying = true;
            }
        }
        if (playerDone && !closing && frame) {
            closing = true;
            frame->close();
        }
    });
    // Gives up when the dialogs never fill.
    QTimer::singleShot(std::chrono::milliseconds(kDeadline).count(), [&] { stopPlaying = true; });
    surveyor.start();
    const int exitCode = process.Run();
    surveyor.stop();
    stopPlaying = true;
    if (player.joinable()) player.join();

    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(connected) << "the simulation server did not answer";
    EXPECT_TRUE(sent);
    EXPECT_TRUE(filled) << "status " << g_sonarStatus.Get().text[19] << ", sound speed " << aux.Values().soundSpeed
                        << ", heading " << aux.Values().heading;
    EXPECT_EQ(aux.Values().longitude, "经度 : 120°15′00.0000″");
    EXPECT_EQ(aux.Values().pitch, "纵摇 : -0.75°");
    EXPECT_EQ(aux.Values().heave, "升沉 : -0.12m");
    EXPECT_EQ(aux.SourceTexts()[0], "时间同步;  位置;  ");
    EXPECT_EQ(aux.SourceTexts()[1], "姿态(TSS1);  罗经(HDT);  ");
    EXPECT_EQ(aux.SourceTexts()[3], "表面声速;  ");
}

}  // namespace
