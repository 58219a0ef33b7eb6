#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "core/app/AppLanguage.h"
#include "core/app/WindowTargets.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/runtime/DeviceState.h"
#include "platform/MessageBox.h"
#include "ui/controls/ImageCache.h"
#include "ui/controls/ReplayBtn.h"
#include "ui/replay/ReplayControlView.h"
#include "ui/replay/RvnFileLoadDlg.h"
#include "ui/replay/tests/ReplayTestSupport.h"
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
        CImageCache::Instance().SetPrefix(std::string(TAMSEN_RES_DIR) + "/");
        g_hMainWnd = this;
        platform::InstallMessageBoxService([this](std::string_view text, std::string_view, unsigned type) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_boxes.emplace_back(text);
            return platform::DefaultButtonResult(type);
        });
        g_devState.ClearReplayIndex();
        g_devState.SetReplayCount(0);
    }
    void TearDown() override {
        platform::InstallMessageBoxService({});
        g_hMainWnd = nullptr;
        CImageCache::Destroy();
        fs::remove_all(m_dir);
    }
    std::string Recording(int pings) {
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
    CRvnFileLoadDlg dialog(path, 0);
    dialog.exec();
    EXPECT_EQ(1, dialog.Result());
    EXPECT_EQ(30, g_devState.GetReplayCount());
    ReplayIndexEntry second;
    ASSERT_TRUE(g_devState.GetReplayEntry(1, second));
    EXPECT_EQ(4096u + 2084, second.offset);
    EXPECT_EQ(2084u, second.size);
    EXPECT_EQ("KX310A", g_deviceType.Get());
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
    const std::string path = Recording(3000);
    CRvnFileLoadDlg dialog(path, 0);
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
    EXPECT_EQ(&bar, ReplayControlView());
    // Empty state: only the load button.
    EXPECT_TRUE(bar.Button(ID_REPLAY_SELECT_FILE)->isEnabled());
    for (int id : {ID_REPLAY_PLAY_PAUSE, ID_REPLAY_STOP, ID_REPLAY_PREV, ID_REPLAY_NEXT, ID_REPLAY_SLOWER,
                   ID_REPLAY_FASTER})
        EXPECT_FALSE(bar.Button(id)->isEnabled()) << id;
    EXPECT_FALSE(bar.Slider()->isEnabled());

    const std::string path = Recording(5);
    bar.LoadFile(path);
    EXPECT_EQ(QString::fromStdString(path), bar.PathEdit()->text());
    EXPECT_EQ(4, bar.Slider()->maximum());
    EXPECT_TRUE(bar.Controller().FileOpen());
    uint8_t magic[4] = {};
    EXPECT_EQ(4u, bar.Controller().ReadAt(4096, magic, 4));
    EXPECT_EQ('R', magic[0]);

    CReplayBtn* play = bar.Button(ID_REPLAY_PLAY_PAUSE);
    EXPECT_TRUE(play->isEnabled());
    EXPECT_FALSE(bar.Button(ID_REPLAY_STOP)->isEnabled());
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(uint32_t{kPlayPlaying}, bar.Controller().GetPlayState());
    EXPECT_EQ("ZorvikRes\\ReplayBtn\\Pause.png", play->ImageFile());
    EXPECT_TRUE(bar.Button(ID_REPLAY_STOP)->isEnabled());
    EXPECT_FALSE(bar.Button(ID_REPLAY_SELECT_FILE)->isEnabled());

    QTest::mouseClick(bar.Button(ID_REPLAY_FASTER), Qt::LeftButton);
    EXPECT_EQ(100, g_devState.GetReplayIntervalMs());
    EXPECT_EQ(QStringLiteral("×2"), bar.SpeedLabel()->text());

    QTest::mouseClick(bar.Button(ID_REPLAY_STOP), Qt::LeftButton);
    EXPECT_EQ(uint32_t{kPlayStopPending}, bar.Controller().GetPlayState());
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(std::vector<std::string>{"文件回放中，请先停止回放！"}, Boxes());
    // The replay side finishes the stop; a post to the bar's window shows it.
    bar.Controller().StopDone();
    platform::PostWindowMessage(kReplayWnd, WM_REPLAY_REFRESH, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.Button(ID_REPLAY_SELECT_FILE)->isEnabled(); }, 5000));
    EXPECT_EQ("ZorvikRes\\ReplayBtn\\Start.png", play->ImageFile());

    // Releasing the slider while idle asks for one seek-and-step.
    bar.Slider()->setFocus();
    QTest::keyPress(bar.Slider(), Qt::Key_End);
    EXPECT_TRUE(bar.Controller().SliderHeldFlag());
    QTest::keyRelease(bar.Slider(), Qt::Key_End);
    EXPECT_EQ(uint32_t{kPlayStepForward}, bar.Controller().GetPlayState());
    EXPECT_EQ(4, bar.Controller().SliderPosition());
    EXPECT_TRUE(bar.Button(ID_REPLAY_STOP)->isEnabled());

    const QString shot = QString::fromStdString((fs::path(TAMSEN_PROGRAM_DIR) / "replay_bar.png").string());
    bar.grab().save(shot);
}

// The replay side plays the bar's state machine from its own thread while the
// GUI thread presses buttons; the bar only ever reads snapshots.
TEST_F(ReplayBarTest, ReplaySideAndButtonsShareTheStateSafely) {
    CReplayControlView bar;
    bar.show();
    bar.LoadFile(Recording(5));
    std::atomic<bool> quit{false};
    std::thread replaySide([&] {
        uint8_t buffer[128];
        while (!quit) {
            CReplayController& c = bar.Controller();
            const uint32_t state = c.GetPlayState();
            if (state == kPlayPlaying || state == kPlayStepBack || state == kPlayStepForward) {
                if (c.TakeSeekFlag()) g_devState.SetReplayPos(c.SliderPosition());
                ReplayIndexEntry entry;
                if (g_devState.GetReplayEntry(g_devState.GetReplayPos(), entry)) c.ReadAt(entry.offset, buffer, sizeof buffer);
                if (state != kPlayPlaying) c.SetPlayState(kPlayPaused);
                c.UpdateStepButtons();
                if (state == kPlayPlaying) {
                    const int32_t next = g_devState.GetReplayPos() + 1;
                    if (next >= g_devState.GetReplayCount()) c.EndReached();
                    else g_devState.SetReplayPos(next);
                }
            } else if (state == kPlayStopPending) {
                c.StopDone();
            }
            platform::PostWindowMessage(kReplayWnd, WM_REPLAY_REFRESH, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int round = 0; round < 40; ++round) {
        const int ids[] = {ID_REPLAY_PLAY_PAUSE, ID_REPLAY_NEXT, ID_REPLAY_PREV, ID_REPLAY_FASTER, ID_REPLAY_STOP};
        switch (ids[round % 5]) {
        case ID_REPLAY_PLAY_PAUSE: bar.OnPlayPause(); break;
        case ID_REPLAY_NEXT: bar.OnNext(); break;
        case ID_REPLAY_PREV: bar.OnPrev(); break;
        case ID_REPLAY_FASTER: bar.OnFaster(); break;
        default: bar.OnStop(); break;
        }
        QCoreApplication::processEvents();
    }
    bar.OnStop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.Controller().GetPlayState() == kPlayIdle; }, 10000));
    quit = true;
    replaySide.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(0, g_devState.GetReplayPos());
}

}  // namespace
