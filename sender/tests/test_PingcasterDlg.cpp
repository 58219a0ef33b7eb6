/*
 * A single Qt test walks CPingcasterDlg from idle through connecting, opening, playing and pausing
 * to closing. It then runs CNori2Ori on the same recording and saves a screenshot of each stage
 * under SCREENSHOT_DIR. The recording has one command record with a device line and 400 sonar
 * records of 60000 bytes.
 */
#include "sender/PingcasterDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "sender/Nori2OriDlg.h"
#include "sender/engine/tests/FakeMainProgram.h"
#include "sender/engine/tests/RawFileFixture.h"

using namespace pingcaster;
using namespace pingcaster_test;
using namespace platform;

namespace {

// Finds a button by its exact text; nullptr when none matches.
QPushButton* Button(QWidget& w, const char* text)
{
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8(text))
            return b;
    return nullptr;
}

void SaveScreenshot(QWidget& w, const char* name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    w.grab().save(QStringLiteral(SCREENSHOT_DIR "/") + QLatin1String(name));
}

}  // namespace

TEST(PingcasterDlg, FromIdleToPlaying)
{
    int argc = 0;
    // The application object must exist before any widget; argc is a named variable because
    // QApplication keeps a reference to it.
    QApplication app(argc, nullptr);

    FakeMainProgram main;

    const auto dir = TempFolder("pingcaster_dlg");
    RawFile file;
    file.Add(Record(REC_RAW_CMD, Text("$info,devinfo,KX310A,1.0*ff\r\n")));
    for (int i = 0; i < 400; ++i)
        file.Add(Record(REC_RAW_SONAR, Pattern(60000, static_cast<uint8_t>(i))));
    file.Write(dir / "7.ndf");

    CPingcasterDlg dlg(main.endpoints);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_TRUE(dlg.windowTitle().startsWith(QString::fromUtf8("数据发送助手 V")));
    EXPECT_TRUE(Button(dlg, "连接网络")->isEnabled());
    // Before connecting, each of these buttons and the slider are disabled, and the splitter
    // button is hidden.
    for (const char* disabled : {"...", "开 始", "暂 停", "上一个", "下一个", "应 用", "复 位"})
        EXPECT_FALSE(Button(dlg, disabled)->isEnabled()) << disabled;
    EXPECT_FALSE(dlg.findChild<QSlider*>()->isEnabled());
    EXPECT_FALSE(Button(dlg, "ndf -> sonar,aux,cmdOri")->isVisible());
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible()) << "Enter does not close the dialog";
    SaveScreenshot(dlg, "pingcaster_idle.png");

    // Once the links are accepted, the browse button "..." and the reset button turn enabled.
    dlg.ConnectSimulation();
    ASSERT_TRUE(main.AcceptAll());
    EXPECT_TRUE(Button(dlg, "...")->isEnabled());
    EXPECT_TRUE(Button(dlg, "复 位")->isEnabled());

    dlg.Engine().ApplyInterval(20);
    dlg.OpenFile(QString::fromStdString((dir / "7.ndf").string()));
    QTest::mouseClick(Button(dlg, "开 始"), Qt::LeftButton);
    // The main program answers on its links, so the tool shows them as connected.
    const char hello[1] = {0};
    for (Socket& s : main.links)
        Send(s, hello, 1);
    // A slider value of 20 or more shows that playing has moved through the file.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.findChild<QSlider*>()->value() >= 20; }, 10000));
    // Looks for any label whose text is the connected state, "已连接".
    const auto linked = [&] {
        for (QLabel* l : dlg.findChildren<QLabel*>())
            if (l->text() == QString::fromUtf8("已连接"))
                return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(linked, 3000)) << "the link label follows the links";
    EXPECT_TRUE(Button(dlg, "暂 停")->isEnabled());
    EXPECT_FALSE(Button(dlg, "开 始")->isEnabled());
    EXPECT_GE(dlg.findChild<QSlider*>()->value(), 20);
    SaveScreenshot(dlg, "pingcaster_playing.png");

    QTest::mouseClick(Button(dlg, "暂 停"), Qt::LeftButton);
    // Pausing stops sending at once: Sending is false without any wait.
    EXPECT_FALSE(dlg.Engine().Sending());
    dlg.reject();
    EXPECT_FALSE(dlg.isVisible());

    CNori2Ori splitter;
    splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
    splitter.OpenInput(QString::fromStdString((dir / "7.ndf").string()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !splitter.Splitter().Running(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return splitter.findChild<QProgressBar*>()->value() == 100; }, 2000))
        << "the bar keeps the last value of a finished split";
    SaveScreenshot(splitter, "pingcaster_splitter.png");
    QTest::keyClick(&splitter, Qt::Key_Return);
    EXPECT_FALSE(splitter.isVisible()) << "Enter closes the splitter";
    // Only the sonar payloads reach 7.sonarOri: 400 × 60000 = 24000000 bytes.
    EXPECT_EQ(ReadAll(dir / "7.sonarOri").size(), 400u * 60000u);
    std::filesystem::remove_all(dir);
}
