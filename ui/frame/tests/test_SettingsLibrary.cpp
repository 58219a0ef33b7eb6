// Binding the settings-dialog libraries: a missing library, a library without
// ShowDialog and a good one, for both records; the good one edits the record
// in place and its answer comes back (the alarm library's never counts).

#include <gtest/gtest.h>

#include "shared/AlertConfig.h"
#include "shared/OutputConfig.h"
#include "ui/frame/SettingsLibrary.h"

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

}  // namespace
