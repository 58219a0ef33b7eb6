// Binding the settings-dialog libraries: a missing library, a library without
// ShowDialog and a good one, for both records; the good one edits the record
// in place and its answer comes back (the alarm library's never counts).

#include <gtest/gtest.h>

#include "core/app/App.h"
#include "core/app/AppLanguage.h"
#include "core/app/RunFlags.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "platform/MessageBox.h"
#include "shared/AlertConfig.h"
#include "shared/OutputConfig.h"
#include "ui/Commands.h"
#include "ui/TamsenUi.h"
#include "ui/frame/MainFrame.h"
#include "ui/frame/SettingsLibrary.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using ui::LibraryCallResult;

const std::filesystem::path kDir = TEST_LIBRARY_DIR;

TEST(SettingsLibrary, MissingLibraryMissingExportAndGoodLibrary) {
    struct Case {
        const char* file;
        int32_t answer;
        LibraryCallResult output;
        LibraryCallResult alarm;
        int32_t after;  // the record's second word after the call
    };
    const Case cases[] = {
        {"NoSuchSettings.so", 1, LibraryCallResult::LoadFailed, LibraryCallResult::LoadFailed, 1},
        {"ui_test_NoExportSettings.so", 1, LibraryCallResult::ExportMissing, LibraryCallResult::ExportMissing, 1},
        {"ui_test_InitFailsSettings.so", 1, LibraryCallResult::LoadFailed, LibraryCallResult::LoadFailed, 1},
        {"ui_test_GoodSettings.so", 1, LibraryCallResult::Confirmed, LibraryCallResult::NotConfirmed, 77},
        {"ui_test_GoodSettings.so", 0, LibraryCallResult::NotConfirmed, LibraryCallResult::NotConfirmed, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        OutputConfig output;
        output.CfgType = c.answer;
        EXPECT_EQ(ui::RunOutputSettingsLibrary(kDir / c.file, output), c.output);
        EXPECT_EQ(output.CfgType, c.after);
        AlertConfig alarm;
        alarm.Att = c.answer;
        EXPECT_EQ(ui::RunAlarmSettingsLibrary(kDir / c.file, alarm), c.alarm);
        EXPECT_EQ(alarm.Att, c.after);
    }
}

TEST(SettingsLibrary, RelativePathIsNeverLoaded) {
    OutputConfig output;
    EXPECT_EQ(ui::RunOutputSettingsLibrary("ui_test_GoodSettings.so", output), LibraryCallResult::LoadFailed);
}

// The frame's two commands with the libraries in the program's folder: the
// confirmed output record is applied and saved, a missing or incomplete
// library gives its box and changes nothing, the alarm record is saved
// whatever the dialog answered.
TEST(SettingsCommands, LibrariesFromTheProgramFolder) {
    namespace fs = std::filesystem;
    const fs::path dir = ui_test::MakeTempFolder("tamsen_settings_cmd");
    fs::create_directory(dir / "bin");
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    std::vector<std::string> boxes;
    platform::InstallMessageBoxService([&](std::string_view text, std::string_view, unsigned type) {
        boxes.emplace_back(text);
        return platform::DefaultButtonResult(type);
    });
    AppEnvironment env;
    env.currentFolder = dir.string();
    env.programFolder = dir / "bin";
    {
        CTamsenApp app(env, AppUiHooks{});
        g_app.m_strParamFile = "sonarConfigPara.ini";
        g_app.m_bProjectReady = 1;
        g_msgCaption = kProductWord;
        ui::CTamsenUi tamsenUi;
        ASSERT_TRUE(tamsenUi.CreateMainWindow(false));
        ui::CMainFrame* frame = tamsenUi.MainWindow();

        // No libraries yet: one box each, nothing saved.
        EXPECT_TRUE(frame->RunCommand(ui::ID_OUTPUT_SETTING));
        EXPECT_TRUE(frame->RunCommand(ui::ID_ALARM_SETTING));
        EXPECT_EQ(boxes, std::vector<std::string>({"Load Egressor.so Error!", "Load Vigilor.so Error!"}));
        EXPECT_FALSE(fs::exists(dir / "sonarConfigPara.ini"));

        fs::copy_file(kDir / "ui_test_GoodSettings.so", dir / "bin" / "Egressor.so");
        fs::copy_file(kDir / "ui_test_NoExportSettings.so", dir / "bin" / "Vigilor.so");
        g_outputConfig = OutputConfig{};
        g_outputConfig.CfgType = 1;  // the test library confirms
        EXPECT_TRUE(frame->RunCommand(ui::ID_OUTPUT_SETTING));
        EXPECT_EQ(g_outputConfig.CfgType, 77);
        EXPECT_NE(ui_test::ReadText(dir / "sonarConfigPara.ini").find("CfgType=77"), std::string::npos);
        EXPECT_TRUE(frame->RunCommand(ui::ID_ALARM_SETTING));
        EXPECT_EQ(boxes.back(), "Function finding failure in Vigilor DLL!");
        EXPECT_EQ(ui_test::ReadText(dir / "sonarConfigPara.ini").find("[AlertSetPara]"), std::string::npos);

        // A cancelled output dialog leaves the saved record alone; the alarm
        // dialog's record is saved even so.
        fs::remove(dir / "bin" / "Vigilor.so");
        fs::copy_file(kDir / "ui_test_GoodSettings.so", dir / "bin" / "Vigilor.so");
        g_outputConfig.CfgType = 0;
        EXPECT_TRUE(frame->RunCommand(ui::ID_OUTPUT_SETTING));
        EXPECT_NE(ui_test::ReadText(dir / "sonarConfigPara.ini").find("CfgType=77"), std::string::npos);
        AlertConfig alert = g_alertConfig.Get();
        alert.Att = 0;
        g_alertConfig.Set(alert);
        EXPECT_TRUE(frame->RunCommand(ui::ID_ALARM_SETTING));
        EXPECT_EQ(g_alertConfig.Get().Att, 77);
        EXPECT_NE(ui_test::ReadText(dir / "sonarConfigPara.ini").find("[AlertSetPara]"), std::string::npos);

        // Working: the output settings are not available.
        g_bWorking = 1;
        EXPECT_FALSE(frame->RunCommand(ui::ID_OUTPUT_SETTING));
        g_bWorking = 0;
        g_app.m_bProjectReady = 0;
    }
    platform::InstallMessageBoxService(nullptr);
    fs::current_path(previous);
    fs::remove_all(dir);
}

}  // namespace
