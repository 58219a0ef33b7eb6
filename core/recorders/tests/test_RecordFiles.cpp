// The program's pair of record files: header information from the program's
// records, opening at the start of work with its messages and title, the
// hidden mode, a move that finds too little space, and the roll-over at 2 GiB.

#include <gtest/gtest.h>

#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/app/App.h"
#include "core/app/MainLog.h"
#include "core/app/RunFlags.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/recorders/RecordFiles.h"
#include "core/recorders/tests/RecordFileTestSupport.h"
#include "core/runtime/DeviceState.h"
#include "core/status/SonarStatus.h"
#include "core/status/StatusBoard.h"
#include "platform/MessageBox.h"
#include "shared/StringTable.h"

namespace {

namespace fs = std::filesystem;

// Fixture for tests of the global processed and raw recorders. Each test gets a fresh temporary
// folder with the data path set below it, the normal mode, a free-space answer it can change, and
// a message-box service that collects the texts instead of showing them.
class RecordFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's with a unique name and creates the folder. The "data"
        // folder below it is only a path here: the hidden-mode test checks that nothing creates
        // it.
        char tmpl[] = "/tmp/tamsen_recfiles_XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(tmpl));
        m_dir = tmpl;
        g_app.m_strDataPath = (m_dir / "data").string();
        g_app.m_bNormalMode = true;
        // The lambda reads m_freeBytes at each call, so a test that changes it mid-way changes
        // what the next file opening sees. For example, 1073741823 is one byte below
        // kMinFreeBytes.
        for (CRecorder* r : {&g_procRecorder, &g_rawRecorder})
            r->SetFreeSpaceQuery([this](const fs::path&) { return std::optional<uint64_t>(m_freeBytes); });
        // Boxes may be shown from more than one thread. The service and Boxes() use the same lock,
        // and the service answers IDOK, so no test waits on a dialog.
        platform::InstallMessageBoxService([this](std::string_view text, std::string_view, unsigned) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_boxes.emplace_back(text);
            return platform::IDOK;
        });
    }
    // The recorders and the other globals outlive each test. TearDown stops both recorders before
    // it drops the injected query and clock, then restores every global a test may have changed,
    // so the next test starts from the same state.
    void TearDown() override {
        g_procRecorder.Stop();
        g_rawRecorder.Stop();
        for (CRecorder* r : {&g_procRecorder, &g_rawRecorder}) {
            r->SetFreeSpaceQuery({});
            r->SetLocalClock({});
        }
        g_sonarRunning = 0;
        platform::InstallMessageBoxService(nullptr);
        g_mainLog.Close();
        g_devState.SetDeviceModel(MODEL_KX310A);
        g_sonarStatus.Set(SonarStatusStrings{});
        SetStringTableEnglish(false);
        g_app.m_bNormalMode = true;
        fs::remove_all(m_dir);
    }
    std::vector<std::string> Boxes() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_boxes;
    }

    fs::path m_dir;
    // 1 << 40 bytes (1 TiB) is far above the 1 GiB minimum, so openings succeed unless a test
    // lowers it.
    uint64_t m_freeBytes = uint64_t{1} << 40;
    std::mutex m_lock;
    std::vector<std::string> m_boxes;
};

// Checks the header information gathered from the program's globals. The port parameters fill
// words[0] (configSet) and words[26] (Svs.comBps); the device model, the status texts and the
// device type fill the text fields.
TEST_F(RecordFilesTest, HeaderInformationFromTheProgramsRecords) {
    PortPara port;
    port.configSet = 7;
    port.Svs.comBps = 115200;
    g_portPara.Set(port);
    g_deviceType.Set("KX7700");
    struct Case {
        int32_t model;
        std::size_t idLength, firmwareLength;
        const char* deviceType;
        bool idKept, firmwareKept;
    };
    // The device-id and firmware fields are each 64 bytes wide (180 to 244 and 244 to 308). A
    // 63-character text is kept and a 64- or 80-character one is replaced by its fallback text. An
    // empty id under model 10 is kept. Model 11 gets the fallback device type whatever
    // g_deviceType holds.
    for (const Case c : {Case{12, 63, 63, "KX7700", true, true}, Case{11, 64, 64, "Not Get Device Type", false, false},
                         Case{10, 0, 10, "KX7700", true, true}, Case{16, 80, 63, "KX7700", false, true}}) {
        SCOPED_TRACE(c.model);
        g_devState.SetDeviceModel(c.model);
        SonarStatusStrings status;
        status.text[1] = std::string(c.idLength, 'i');
        status.text[3] = std::string(c.firmwareLength, 'f');
        g_sonarStatus.Set(status);
        const RecorderHeaderInfo info = CurrentHeaderInfo();
        EXPECT_EQ(info.softwareName, "Tamsen");
        EXPECT_EQ(info.softwareVersion, g_versionText);
        EXPECT_EQ(info.deviceType, c.deviceType);
        EXPECT_EQ(info.deviceId, c.idKept ? status.text[1] : "Not Pro device ID");
        EXPECT_EQ(info.firmwareVersion, c.firmwareKept ? status.text[3] : "Not Pro firmware Version");
        EXPECT_EQ(info.words[0], 7u);
        EXPECT_EQ(info.words[26], 115200u);
    }
    // Puts back the globals this test set at its start, because TearDown does not reset them.
    g_portPara.Set(PortPara{});
    g_deviceType.Set("KX310A");
}

// With the English strings, the title is "Tamsen--", the processed file's full path, then "
// --Configured".
TEST_F(RecordFilesTest, StartOfWorkOpensBothFilesAndNamesTheProcessedOneInTheTitle) {
    SetupRecorders();
    SetStringTableEnglish(true);
    const OpenRecordFilesResult r = OpenRecordFiles();
    EXPECT_EQ(r.procResult, kOpenOk);
    EXPECT_EQ(r.rawResult, kOpenOk);
    ASSERT_TRUE(r.title.has_value());
    EXPECT_EQ(*r.title, "Tamsen--" + g_procRecorder.GetFilePath() + " --Configured");
    EXPECT_EQ(fs::path(g_procRecorder.GetFilePath()).extension(), ".vrk");
    EXPECT_EQ(fs::path(g_rawRecorder.GetFilePath()).extension(), ".ndf");
    EXPECT_TRUE(g_procRecorder.IsRecording() && g_rawRecorder.IsRecording());

    const record_test::Bytes rec = record_test::MakeRecord(REC_TEXT, 20, 9);
    ASSERT_EQ(g_procRecorder.Push(rec.data(), static_cast<uint32_t>(rec.size())), kPushStored);
    // Closing ends recording but leaves the writer running. The one record pushed before the close
    // must be in the file when it is parsed right after.
    CloseRecordFiles();
    EXPECT_FALSE(g_procRecorder.IsRecording() || g_rawRecorder.IsRecording());
    EXPECT_TRUE(g_procRecorder.WriterRunning());
    // Closing wrote what was accepted.
    EXPECT_EQ(record_test::ParseRecordFile(g_procRecorder.GetFilePath()).records.size(), 1u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(RecordFilesTest, OpenFailuresShowTheirMessagesAndLeaveRecordingOff) {
    SetupRecorders();
    // This is kMinFreeBytes minus one, so both openings report low space. Each recorder shows its
    // own box, which is why the same text appears twice.
    m_freeBytes = 1073741823;
    OpenRecordFilesResult r = OpenRecordFiles();
    EXPECT_EQ(r.procResult, kOpenLowSpace);
    EXPECT_EQ(r.rawResult, kOpenLowSpace);
    EXPECT_FALSE(r.title.has_value());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"磁盘剩余空间不足，请处理！", "磁盘剩余空间不足，请处理！"}));

    // An empty data path cannot give a folder, so the processed opening returns the folder error.
    // Recording stays off for both recorders.
    g_app.m_strDataPath.clear();
    SetupRecorders();
    m_freeBytes = uint64_t{1} << 40;
    r = OpenRecordFiles();
    EXPECT_EQ(r.procResult, kOpenFolderError);
    EXPECT_EQ(Boxes().back(), "工程目录出现异常，请检查！");
    EXPECT_FALSE(g_procRecorder.IsRecording() || g_rawRecorder.IsRecording());
}

// In the hidden mode, SetupRecorders and OpenRecordFiles start no writer and make no folder.
TEST_F(RecordFilesTest, HiddenModeStartsAndOpensNothing) {
    g_app.m_bNormalMode = false;
    SetupRecorders();
    const OpenRecordFilesResult r = OpenRecordFiles();
    EXPECT_FALSE(g_procRecorder.WriterRunning() || g_rawRecorder.WriterRunning());
    EXPECT_FALSE(g_procRecorder.IsRecording() || g_rawRecorder.IsRecording());
    EXPECT_FALSE(r.title.has_value());
    EXPECT_FALSE(fs::exists(m_dir / "data"));
}

TEST_F(RecordFilesTest, AMoveThatFindsTooLittleSpaceIsLoggedAndShownOnTheSaveEntries) {
    g_mainLog.SetPath((m_dir / "Tamsen.vpj").string());
    g_mainLog.Open();
    SetupRecorders();
    ASSERT_EQ(OpenRecordFiles().procResult, kOpenOk);
    // With 1000 free bytes, the move closes both files and cannot open new ones. Recording stays
    // off, and all three save entries show state 1.
    m_freeBytes = 1000;
    MoveRecordFiles(g_app.m_strDataPath);
    EXPECT_FALSE(g_procRecorder.IsRecording() || g_rawRecorder.IsRecording());
    EXPECT_EQ(g_statusBoard.Item(SE_WATER_COLUMN_SAVE).GetState(), 1);
    EXPECT_EQ(g_statusBoard.Item(SE_IMAGE_SAVE).GetState(), 1);
    EXPECT_EQ(g_statusBoard.Item(SE_NDF_SAVE).GetState(), 1);
    // A later push, refused for not recording, keeps showing the error.
    EXPECT_EQ(SaveEntryCode(kPushNotRecording, g_procRecorder), 1);
    // While the recorder is marked failed, a refused push for either reason still maps to code 1.
    EXPECT_EQ(SaveEntryCode(kPushRingFull, g_procRecorder), 1);
    g_mainLog.Close();
    const record_test::Bytes log = record_test::ReadBytes(m_dir / "Tamsen.vpj");
    const std::string text(log.begin(), log.end());
    EXPECT_NE(text.find("Processed record file could not be opened"), std::string::npos);
    EXPECT_NE(text.find("Raw record file could not be opened"), std::string::npos);
    // Nothing shown: the roll-over runs on a timer.
    EXPECT_TRUE(Boxes().empty());

    // Recording that works again clears the failed state.
    m_freeBytes = uint64_t{1} << 40;
    ASSERT_EQ(OpenRecordFiles().procResult, kOpenOk);
    // After a successful open, a stored push maps to 2. So does a push refused for not recording.
    EXPECT_EQ(SaveEntryCode(kPushStored, g_procRecorder), 2);
    EXPECT_EQ(SaveEntryCode(kPushNotRecording, g_procRecorder), 2);
}

// The roll-over decision, on injected file positions (no 2 GiB file is
// written): either file at 2 GiB rolls both over, only in the normal mode,
// while the sonar runs and both recorders record.
TEST(RollOver, Decision) {
    // kFull is 2147483648. Cases at exactly kFull are due and kFull - 1 is not, so the limit is
    // reached at equality.
    constexpr int64_t kFull = kRollOverBytes;
    const struct {
        const char* name;
        RollOverInputs in;
        bool due;
    } kCases[] = {
        {"both below", {true, true, true, true, kFull - 1, kFull - 1}, false},
        {"processed at 2 GiB", {true, true, true, true, kFull, 4096}, true},
        {"raw at 2 GiB", {true, true, true, true, 4096, kFull}, true},
        {"both beyond", {true, true, true, true, kFull + 5, kFull + 9}, true},
        {"hidden mode", {false, true, true, true, kFull, kFull}, false},
        {"sonar stopped", {true, false, true, true, kFull, kFull}, false},
        {"processed not recording", {true, true, false, true, kFull, kFull}, false},
        {"raw not recording", {true, true, true, false, kFull, kFull}, false},
    };
    // Case names show the field order of RollOverInputs: normal mode, sonar running, processed
    // recording, raw recording, then the processed and raw file positions.
    for (const auto& c : kCases) EXPECT_EQ(RollOverDue(c.in), c.due) << c.name;
}

// The timer's call on the program's real recorders: below the limit nothing
// changes; the move it makes when due puts both recordings into new files of
// the data folder, every record accepted before staying in the old ones.
TEST_F(RecordFilesTest, RollOverKeepsFilesBelowTheLimitAndMovesBothIntoNewFiles) {
    // The injected clock returns one fixed time whose seconds come from `second`. Setting it to 1
    // before the move gives the new files names that differ from the first ones.
    int second = 0;
    for (CRecorder* r : {&g_procRecorder, &g_rawRecorder})
        r->SetLocalClock([&second] {
            std::tm t{};
            t.tm_year = 126;
            t.tm_mday = 1;
            t.tm_sec = second;
            return t;
        });
    SetupRecorders();
    ASSERT_EQ(OpenRecordFiles().procResult, kOpenOk);
    g_sonarRunning = 1;
    const std::string procBefore = g_procRecorder.GetFilePath();
    const std::string rawBefore = g_rawRecorder.GetFilePath();
    const record_test::Bytes rec = record_test::MakeRecord(REC_TEXT, 100, 3);
    ASSERT_EQ(g_procRecorder.Push(rec.data(), static_cast<uint32_t>(rec.size())), kPushStored);
    ASSERT_EQ(g_rawRecorder.Push(rec.data(), static_cast<uint32_t>(rec.size())), kPushStored);

    // Both files hold only a header and one small record, far below 2 GiB, so nothing rolls over
    // and both paths stay the same.
    EXPECT_FALSE(RollOverRecordFilesIfFull());
    EXPECT_EQ(g_procRecorder.GetFilePath(), procBefore);
    EXPECT_EQ(g_rawRecorder.GetFilePath(), rawBefore);

    second = 1;
    // MoveRecordFiles into the same data folder makes the move that a due roll-over makes. Nothing
    // is pushed afterwards, so the new processed file's length is just its 4096-byte header.
    MoveRecordFiles(g_app.m_strDataPath);
    EXPECT_TRUE(g_procRecorder.IsRecording() && g_rawRecorder.IsRecording());
    EXPECT_NE(g_procRecorder.GetFilePath(), procBefore);
    EXPECT_NE(g_rawRecorder.GetFilePath(), rawBefore);
    EXPECT_EQ(fs::path(g_procRecorder.GetFilePath()).parent_path(), fs::path(g_app.m_strDataPath));
    EXPECT_EQ(g_procRecorder.GetFileLength(), int64_t{kDataFileHeaderBytes});
    // Each old file must hold exactly the record pushed before the move, which shows that closing
    // wrote every accepted record.
    for (const std::string& old : {procBefore, rawBefore}) {
        const record_test::RecordFile f = record_test::ParseRecordFile(old);
        ASSERT_EQ(f.records.size(), 1u) << old;
        EXPECT_EQ(f.records[0], rec);
    }
    CloseRecordFiles();
}

}  // namespace
