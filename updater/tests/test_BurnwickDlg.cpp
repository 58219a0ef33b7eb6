// The Burnwick dialog as a real window (offscreen) with real image files and
// a scripted device over loopback.
#include "updater/BurnwickDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTranslator>

#include <cstdlib>

#include "platform/MessageBox.h"
#include "shared/EventLog.h"
#include "updater/engine/tests/FakeDevice.h"
#include "updater/engine/tests/ImageFiles.h"

using namespace updater;
using namespace updater_test;

namespace {

// Created once and never deleted, so every test shares the single `QApplication` Qt allows per
// process.
QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "updater_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Polls with the GUI events flowing until `done` holds or a generous deadline passes.
template <typename F>
bool WaitPumping(F done) {
    // Events are processed on each poll, so signals queued from the engine's threads reach the
    // widgets while the test waits.
    return WaitFor([&] {
        QCoreApplication::processEvents();
        return done();
    });
}

void ScreenshotIfAsked(QWidget* widget, const std::string& name) {
    // Screenshots are taken only when this variable is set and not empty; otherwise tests write no
    // files.
    const char* dir = std::getenv("TAMSEN_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    QDir().mkpath(QString::fromUtf8(dir));
    widget->grab().save(QString::fromUtf8(dir) + "/" + QString::fromStdString(name) + ".png");
}

// Boxes answered by the test: every text kept, the confirmation answered as set.
struct Boxes {
    std::vector<std::string> texts;
    int confirmAnswer = platform::IDOK;
    BoxFunction Function() {
        // The lambda captures `this`, so a `Boxes` must outlive any dialog given its function. The
        // fixture member does.
        return [this](const std::string& text, const std::string& caption, unsigned type) {
            EXPECT_EQ(caption, "Burnwick");
            texts.push_back(text);
            // Only an OK/Cancel box gets the chosen answer; every other box is answered OK.
            return (type & platform::MB_TYPEMASK) == platform::MB_OKCANCEL ? confirmAnswer : platform::IDOK;
        };
    }
};

class BurnwickDlgTest : public ::testing::Test {
protected:
    // Makes sure the shared application exists before any widget is built.
    void SetUp() override { TestApp(); }
    CEventLog m_log;
    Boxes m_boxes;
};

TEST_F(BurnwickDlgTest, UpdateIsOfferedOnlyForAFileThatPassedEveryCheck) {
    // `true` selects English texts, matching the English box messages expected below.
    CBurnwickDlg dlg(m_log, true, m_boxes.Function(), FastTimings());
    dlg.show();
    EXPECT_FALSE(dlg.UpdateButton()->isEnabled());  // nothing opened yet

    const struct {
        const char* name;
        ImageSpec spec;
        const char* box;  // nullptr: no box
        bool updateEnabled;
    } cases[] = {
        {"good", {.dataLength = 100, .dataBytes = 100}, nullptr, true},
        {"sum", {.dataLength = 100, .dataBytes = 100, .checksumDelta = -1}, "Data verification Err!", false},
        {"short", {.dataLength = 100, .dataBytes = 10}, "\tFile read Err!", false},
        {"header", {.badHeaderMagic = true}, "\tFirmware format Err!", false},
        {"magic", {.badMagic = true}, "File format Err!", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.texts.clear();
        const fs::path path = WriteImage(c.spec, c.name);
        // The path is shown in the line edit even when the check fails, but the update button is
        // enabled only for `good`.
        dlg.ReadFirmwareFile(path.string());
        fs::remove(path);
        EXPECT_EQ(m_boxes.texts, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        EXPECT_EQ(dlg.UpdateButton()->isEnabled(), c.updateEnabled);
        EXPECT_EQ(dlg.findChild<QLineEdit*>()->text().toStdString(), path.string());
    }

    // A path without the extension is not even opened: the last path stays.
    const QString shown = dlg.findChild<QLineEdit*>()->text();
    m_boxes.texts.clear();
    // The upper-case extension is refused before opening, so the box says no file was found and
    // the line edit keeps the last path.
    dlg.ReadFirmwareFile("/tmp/image.QZT");
    EXPECT_EQ(m_boxes.texts, std::vector<std::string>{"No files found!"});
    EXPECT_EQ(dlg.findChild<QLineEdit*>()->text(), shown);
}

TEST_F(BurnwickDlgTest, CancelInTheConfirmationStartsNothing) {
    // `false` gives the Chinese texts, which is why the confirmation is matched by its Chinese
    // opening.
    CBurnwickDlg dlg(m_log, false, m_boxes.Function(), FastTimings());
    const fs::path path = WriteImage({.dataLength = 10, .dataBytes = 10}, "cancel");
    dlg.ReadFirmwareFile(path.string());
    fs::remove(path);
    m_boxes.confirmAnswer = platform::IDCANCEL;
    dlg.StartDeviceUpdate();
    // Only the confirmation box appeared: the file opened without a box, and cancelling showed
    // nothing more.
    ASSERT_EQ(m_boxes.texts.size(), 1u);
    EXPECT_EQ(m_boxes.texts[0].rfind("注意:\n1 ", 0), 0u);
    EXPECT_FALSE(dlg.Engine().IsListening());
    EXPECT_FALSE(dlg.Engine().IsUpdaterRunning());
}

TEST_F(BurnwickDlgTest, AnUpdateShowsItsProgressAndEveryStepInTheLog) {
    QTranslator english;
    // The English texts come from the same `.qm` file `main` loads, found through the build-given
    // folder.
    ASSERT_TRUE(english.load(QStringLiteral(BURNWICK_QM_DIR "/BurnwickMultiLang.qm")));
    QCoreApplication::installTranslator(&english);

    const uint16_t listenPort = FreePort();
    const uint16_t sourcePort = FreePort();
    constexpr uint32_t kBytes = 3 * 1024 * 1024;  // one chunk a millisecond: seconds of transfer
    // The ports written into the image header are the ones the dialog listens on and accepts. A
    // single source port means only the fake device's port is served.
    const fs::path path = WriteImage({.dataLength = kBytes, .dataBytes = kBytes, .listenPort = listenPort,
                                      .portLow = sourcePort, .portHigh = sourcePort},
                                     "transfer");
    {
        CBurnwickDlg dlg(m_log, true, m_boxes.Function(), FastTimings());
        dlg.resize(760, 330);
        dlg.show();
        dlg.ReadFirmwareFile(path.string());
        ASSERT_TRUE(dlg.UpdateButton()->isEnabled());
        dlg.StartDeviceUpdate();
        // The open button is disabled once the update starts, and the wait pumps events until that
        // reaches the widget.
        ASSERT_TRUE(WaitPumping([&] { return !dlg.OpenButton()->isEnabled(); }));
        EXPECT_FALSE(dlg.UpdateButton()->isEnabled());

        // The device is created only after the dialog is listening, so its connection is accepted
        // at once.
        FakeDevice device(listenPort, sourcePort, {.model = "KX310A"});
        ASSERT_TRUE(WaitPumping([&] { return dlg.TransferBar()->value() >= 30; }));
        ScreenshotIfAsked(&dlg, "burnwick_en_transfer");
        ASSERT_TRUE(WaitPumping([&] {
            return dlg.LogBox()->toPlainText().contains("Update succeeded, please restart the device!");
        }));
        // Both buttons come back only after the update has ended.
        ASSERT_TRUE(WaitPumping([&] { return dlg.OpenButton()->isEnabled() && dlg.UpdateButton()->isEnabled(); }));
        EXPECT_EQ(dlg.TransferBar()->value(), 100);
        EXPECT_EQ(dlg.UpdateBar()->value(), dlg.UpdateBar()->maximum());
        const QString log = dlg.LogBox()->toPlainText();
        for (const char* step : {"Wait for the device to connect!", "Device connected!", "The device model is correct!",
                                 "The flash size is correct!", "Device identification code is correct!"})
            EXPECT_TRUE(log.contains(QString::fromLatin1(step))) << step;
        // The device received every byte of the 3 MiB image.
        EXPECT_EQ(device.DataBytes(), kBytes);
        ScreenshotIfAsked(&dlg, "burnwick_en_done");
    }
    // The file is removed only after the block has destroyed the device and then the dialog.
    fs::remove(path);
    QCoreApplication::removeTranslator(&english);
}

TEST_F(BurnwickDlgTest, ChineseDialogMidTransfer) {
    const uint16_t listenPort = FreePort();
    const uint16_t sourcePort = FreePort();
    constexpr uint32_t kBytes = 2 * 1024 * 1024;
    const fs::path path = WriteImage({.dataLength = kBytes, .dataBytes = kBytes, .listenPort = listenPort,
                                      .portLow = sourcePort, .portHigh = sourcePort},
                                     "chinese");
    CBurnwickDlg dlg(m_log, false, m_boxes.Function(), FastTimings());
    dlg.resize(760, 330);
    dlg.show();
    dlg.ReadFirmwareFile(path.string());
    // The file is removed as soon as it is read, so the update runs from what the dialog keeps
    // after reading it.
    fs::remove(path);
    dlg.StartDeviceUpdate();
    // With no result ever sent, the transfer is still going when the test opens another file.
    FakeDevice device(listenPort, sourcePort, {.answerResult = false});
    ASSERT_TRUE(WaitPumping([&] { return dlg.TransferBar()->value() >= 40; }));
    EXPECT_TRUE(dlg.LogBox()->toPlainText().contains(QStringLiteral("设备已连接!")));
    ScreenshotIfAsked(&dlg, "burnwick_zh_transfer");
    // Opening a file stops every worker, also in the middle of an update.
    dlg.ReadFirmwareFile("/nonexistent/other.qzt");
    EXPECT_FALSE(dlg.Engine().IsUpdaterRunning());
    EXPECT_FALSE(dlg.Engine().IsListening());
    EXPECT_EQ(m_boxes.texts.back(), "打开文件失败！");
}

}  // namespace
