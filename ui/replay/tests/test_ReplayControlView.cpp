/*
 * Drives the Qt replay bar, CReplayControlView, and the load dialog, CRvnFileLoadDlg, through real
 * widgets. The dialog scans a recording into g_devState; the bar loads it, opens it in
 * g_replayControl and follows play states and messages from the replay thread. Message boxes go to
 * a service installed in SetUp, which records their text and answers with the default button, so
 * no box waits for a click. Two tests save screenshots of the dialog and the bar under the program
 * folder.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "core/app/AppLanguage.h"
#include "core/app/WindowTargets.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/replay/ReplayControl.h"
#include "core/replay/ReplayThread.h"
#include "core/runtime/DeviceState.h"
#include "platform/MessageBox.h"
#include "ui/controls/ImageCache.h"
#include "ui/controls/ReplayBtn.h"
#include "ui/replay/ReplayControlView.h"
#include "ui/replay/RvnFileLoadDlg.h"
#include "ui/replay/engine/tests/ReplayTestSupport.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using namespace replay_test;
namespace fs = std::filesystem;

class ReplayBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = ui_test::MakeTempFolder("tamsen_replaybar");
        ASSERT_FALSE(m_dir.empty());
        CImageCache::Destroy();
        // The image cache is rebuilt with the resource folder as prefix so button pictures load;
        // TearDown destroys it again.
        CImageCache::Instance().SetPrefix(std::string(TAMSEN_RES_DIR) + "/");
        // g_hMainWnd points at the fixture for the test's length and is cleared in TearDown.
        g_hMainWnd = this;
        platform::InstallMessageBoxService([this](std::string_view text, std::string_view, unsigned type) {
            // The lock pairs with Boxes(), which copies the list under it.
            std::lock_guard<std::mutex> lock(m_lock);
            m_boxes.emplace_back(text);
            return platform::DefaultButtonResult(type);
        });
        g_devState.ClearReplayIndex();
        g_devState.SetReplayCount(0);
        g_replayControl.SetPlayState(kReplayIdle);
    }
    void TearDown() override {
        // The replay thread is stopped before the file is closed.
        StopReplay();
        g_replayControl.CloseFile();
        g_replayControl.SetPlayState(kReplayIdle);
        platform::InstallMessageBoxService({});
        g_hMainWnd = nullptr;
        CImageCache::Destroy();
        fs::remove_all(m_dir);
    }
    std::string Recording(int pings) {
        // Groups of 84 + 2000 = 2084 bytes, the size the load test expects for each index entry.
        Bytes file = FileHeader("0105", "KX310A");
        for (int i = 0; i < pings; ++i) {
            Append(file, Record(REC_ATT, 84));
            Append(file, Record(REC_MULTIBEAM, 2000));
        }
        const std::string path = (m_dir / "survey.vrk").string();
        WriteFile(path, file);
        return path;
    }
    std::vector<std::string> Boxes() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_boxes;
    }

    fs::path m_dir;
    std::mutex m_lock;
    std::vector<std::string> m_boxes;
};

TEST_F(ReplayBarTest, LoadDialogIndexesTheRecordingAndShowsItsProgress) {
    const std::string path = Recording(30);
    // exec runs the scan and returns when it ends; Result is 1 when the index was accepted.
    CRvnFileLoadDlg dialog(path, 0);
    dialog.exec();
    EXPECT_EQ(1, dialog.Result());
    EXPECT_EQ(30, g_devState.GetReplayCount());
    ReplayIndexEntry second;
    ASSERT_TRUE(g_devState.GetReplayEntry(1, second));
    // The second group starts one group after 4096: 4096 + 2084 = 6180.
    EXPECT_EQ(4096u + 2084, second.offset);
    EXPECT_EQ(2084u, second.size);
    EXPECT_EQ("KX310A", g_deviceType.Get());
    // Progress tops out at 1000, shown as 100.0 %.
    EXPECT_EQ(1000, dialog.ProgressValue());
    EXPECT_EQ("100.0 %", dialog.ProgressText());
    dialog.grab().save(QString::fromStdString((fs::path(TAMSEN_PROGRAM_DIR) / "replay_load_dialog.png").string()));

    // A file without pings: the message, result 0, the old index kept.
    Bytes empty = FileHeader();
    WriteFile((m_dir / "empty.vrk").string(), empty);
    CRvnFileLoadDlg refused((m_dir / "empty.vrk").string(), 0);
    refused.exec();
    EXPECT_EQ(0, refused.Result());
    EXPECT_EQ(30, g_devState.GetReplayCount());
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ("文件内容异常：无多波束数据！", Boxes().back());
}

TEST_F(ReplayBarTest, CancelWaitsForTheWorkerAndLeavesResultZero) {
    // 3000 groups of 2084 bytes, about 6 MB, so the scan is likely still running when the queued
    // reject arrives.
    const std::string path = Recording(3000);
    CRvnFileLoadDlg dialog(path, 0);
    // The reject is queued for the first turn of exec's event loop.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
    dialog.exec();
    // Either the scan was cut short or it had already finished; never a half result.
    if (dialog.Scan().error == ScanError::Cancelled) EXPECT_EQ(0, dialog.Result());
    else EXPECT_EQ(1, dialog.Result());
}

TEST_F(ReplayBarTest, BarLoadsPlaysStepsAndChangesSpeed) {
    CReplayControlView bar;
    bar.resize(760, 44);
    bar.show();
    // Constructing the bar registers it as the one ReplayControlView() returns.
    EXPECT_EQ(&bar, ReplayControlView());
    // Empty state: only the load button.
    EXPECT_TRUE(bar.Button(ID_REPLAY_SELECT_FILE)->isEnabled());
    for (int id : {ID_REPLAY_PLAY_PAUSE, ID_REPLAY_STOP, ID_REPLAY_PREV, ID_REPLAY_NEXT, ID_REPLAY_SLOWER,
                   ID_REPLAY_FASTER})
        EXPECT_FALSE(bar.Button(id)->isEnabled()) << id;
    EXPECT_FALSE(bar.Slider()->isEnabled());

    const std::string path = Recording(5);
    // LoadFile runs the load dialog on the path, then opens the file and sets the slider maximum
    // to the group count minus one: 5 groups give 4.
    bar.LoadFile(path);
    EXPECT_EQ(QString::fromStdString(path), bar.PathEdit()->text());
    EXPECT_EQ(4, bar.Slider()->maximum());
    EXPECT_TRUE(g_replayControl.FileOpen());
    uint8_t magic[4] = {};
    EXPECT_EQ(4u, g_replayControl.ReadAt(4096, magic, 4));
    EXPECT_EQ('R', magic[0]);

    CReplayBtn* play = bar.Button(ID_REPLAY_PLAY_PAUSE);
    EXPECT_TRUE(play->isEnabled());
    EXPECT_FALSE(bar.Button(ID_REPLAY_STOP)->isEnabled());
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(kReplayPlaying, g_replayControl.PlayState());
    // Button pictures are compared by resource path: Pause while playing, Start otherwise.
    EXPECT_EQ("ZorvikRes\\ReplayBtn\\Pause.png", play->ImageFile());
    EXPECT_TRUE(bar.Button(ID_REPLAY_STOP)->isEnabled());
    EXPECT_FALSE(bar.Button(ID_REPLAY_SELECT_FILE)->isEnabled());

    QTest::mouseClick(bar.Button(ID_REPLAY_FASTER), Qt::LeftButton);
    EXPECT_EQ(100, g_devState.GetReplayIntervalMs());
    EXPECT_EQ(QStringLiteral("×2"), bar.SpeedLabel()->text());

    QTest::mouseClick(bar.Button(ID_REPLAY_STOP), Qt::LeftButton);
    EXPECT_EQ(kReplayStopPending, g_replayControl.PlayState());
    QTest::mouseClick(play, Qt::LeftButton);
    // While the stop is pending, play is refused with exactly one message box.
    EXPECT_EQ(std::vector<std::string>{"文件回放中，请先停止回放！"}, Boxes());
    // The replay thread carries the stop out and posts it to the bar's window.
    ASSERT_TRUE(g_replayControl.ChangePlayState(kReplayStopPending, kReplayIdle));
    // The posted message goes through the event loop, so the test waits up to 5 s for the bar to
    // take it.
    platform::PostWindowMessage(kReplayWnd, WM_REPLAY_STOPPED, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.Button(ID_REPLAY_SELECT_FILE)->isEnabled(); }, 5000));
    EXPECT_EQ("ZorvikRes\\ReplayBtn\\Start.png", play->ImageFile());

    // Releasing the slider while idle asks for one seek-and-step.
    bar.Slider()->setFocus();
    // A key press on the slider counts as holding it and the release as letting go; End moves it
    // to the last group, 4.
    QTest::keyPress(bar.Slider(), Qt::Key_End);
    EXPECT_EQ(1, g_replayControl.m_dragging.load());
    QTest::keyRelease(bar.Slider(), Qt::Key_End);
    EXPECT_EQ(0, g_replayControl.m_dragging.load());
    EXPECT_EQ(kReplayShowNext, g_replayControl.PlayState());
    EXPECT_EQ(4, g_replayControl.m_sliderPosition.load());
    EXPECT_EQ(1, g_replayControl.m_positionChosen.load());
    EXPECT_EQ(4, bar.Slider()->value());
    EXPECT_TRUE(bar.Button(ID_REPLAY_STOP)->isEnabled());

    const QString shot = QString::fromStdString((fs::path(TAMSEN_PROGRAM_DIR) / "replay_bar.png").string());
    bar.grab().save(shot);
}

// The bar over the real replay thread: its slider follows the records the
// thread shows, to the end of the file, and the buttons pressed while it
// plays end, after a stop, in the stopped bar.
TEST_F(ReplayBarTest, BarFollowsTheReplayThread) {
    CReplayControlView bar;
    bar.show();
    bar.LoadFile(Recording(12));
    // Three presses from 200 ms: 100, 60, 30.
    for (int i = 0; i < 3; ++i) bar.OnFaster();  // 30 ms per record group
    StartReplay();
    CReplayBtn* play = bar.Button(ID_REPLAY_PLAY_PAUSE);
    QTest::mouseClick(play, Qt::LeftButton);
    std::vector<int> seen;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Records each change of the slider value while waiting, to show it moved in order on the
        // way.
        if (seen.empty() || seen.back() != bar.Slider()->value()) seen.push_back(bar.Slider()->value());
        return g_replayControl.PlayState() == kReplayAtEnd && play->ImageFile() == "ZorvikRes\\ReplayBtn\\Start.png";
    }, 10000));
    // Delivers any message still queued before the slider is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(11, bar.Slider()->value());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.size(), 2u);  // it moved on the way, not only at the end
    EXPECT_FALSE(bar.Button(ID_REPLAY_NEXT)->isEnabled());
    EXPECT_TRUE(bar.Button(ID_REPLAY_PREV)->isEnabled());

    for (int round = 0; round < 40; ++round) {
        const int ids[] = {ID_REPLAY_PLAY_PAUSE, ID_REPLAY_NEXT, ID_REPLAY_PREV, ID_REPLAY_SLOWER, ID_REPLAY_STOP};
        // The five actions cycle in a fixed order; faster then slower at 30 ms goes to 10 and
        // back, leaving the speed unchanged.
        switch (ids[round % 5]) {
        case ID_REPLAY_PLAY_PAUSE: bar.OnPlayPause(); break;
        case ID_REPLAY_NEXT: bar.OnNext(); break;
        case ID_REPLAY_PREV: bar.OnPrev(); break;
        case ID_REPLAY_SLOWER: bar.OnFaster(); bar.OnSlower(); break;
        default: bar.OnStop(); break;
        }
        // Short waits let the thread's messages reach the bar between presses.
        QTest::qWait(3);
    }
    bar.OnStop();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return g_replayControl.PlayState() == kReplayIdle && bar.Button(ID_REPLAY_SELECT_FILE)->isEnabled();
    }, 10000));
    // Gives late messages from before the stop time to arrive, so the checks see the settled bar.
    QTest::qWait(50);
    EXPECT_EQ(0, g_devState.GetReplayPos());
    EXPECT_EQ(0, bar.Slider()->value());
    EXPECT_EQ("ZorvikRes\\ReplayBtn\\Start.png", play->ImageFile());
    EXPECT_TRUE(play->isEnabled());
    EXPECT_FALSE(bar.Button(ID_REPLAY_STOP)->isEnabled());
    EXPECT_FALSE(bar.Button(ID_REPLAY_PREV)->isEnabled());
}

// The load accepted the file but it cannot be opened again (here it is gone
// once the dialog has closed): the message, and the bar back in its empty
// state with no file open.
TEST_F(ReplayBarTest, FailedReopenEmptiesTheBar) {
    CReplayControlView bar;
    bar.show();
    const std::string path = Recording(5);
    struct RemoveWhenDialogHides : QObject {
        std::string path;
        bool eventFilter(QObject* watched, QEvent* event) override {
            // Deletes the file when the load dialog hides, after its scan accepted the file and
            // before the bar opens it; returning false lets every event through.
            if (event->type() == QEvent::Hide && qobject_cast<CRvnFileLoadDlg*>(watched)) fs::remove(path);
            return false;
        }
    } remover;
    remover.path = path;
    QCoreApplication::instance()->installEventFilter(&remover);
    bar.LoadFile(path);
    // LoadFile returns only after the dialog has closed, so the filter can be removed here.
    QCoreApplication::instance()->removeEventFilter(&remover);
    ASSERT_FALSE(fs::exists(path));
    // One box for the failed open, and the bar back in its empty state: no path, only load
    // enabled.
    EXPECT_EQ(std::vector<std::string>{"打开文件失败！"}, Boxes());
    EXPECT_FALSE(g_replayControl.FileOpen());
    EXPECT_TRUE(bar.PathEdit()->text().isEmpty());
    EXPECT_TRUE(bar.Button(ID_REPLAY_SELECT_FILE)->isEnabled());
    for (int id : {ID_REPLAY_PLAY_PAUSE, ID_REPLAY_STOP, ID_REPLAY_PREV, ID_REPLAY_NEXT, ID_REPLAY_SLOWER,
                   ID_REPLAY_FASTER})
        EXPECT_FALSE(bar.Button(id)->isEnabled()) << id;
    EXPECT_FALSE(bar.Slider()->isEnabled());
}

}  // namespace
