// The built Egressor.so and Vigilor.so, loaded by absolute path as the main
// program loads them: init, one dialog, free, and again.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/DynLib.h"
#include "settingsdlg/SettingsLibrary.h"
#include "settingsdlg/tests/DialogTestSupport.h"
#include "shared/AlertConfig.h"
#include "shared/OutputConfig.h"

namespace fs = std::filesystem;
using namespace settingsdlg;
using settingsdlg_test::WhenModalShows;

namespace {

// A fresh current directory (where the libraries read Multi.lang) per test.
class SettingsModules : public ::testing::Test {
protected:
    // The folder name joins the process id and the test name, so concurrent runs and separate
    // tests get separate folders; leftovers from an earlier run are removed first.
    void SetUp() override {
        m_previous = fs::current_path();
        m_dir = fs::temp_directory_path() /
                ("settingsdlg_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // The libraries read Multi.lang from the current directory, so each test starts without
        // one and picks a language by writing it.
        fs::current_path(m_dir);
    }
    void TearDown() override {
        // The old directory is restored before the folder is removed, so the process does not stay
        // in a deleted directory.
        fs::current_path(m_previous);
        fs::remove_all(m_dir);
    }
    void ChooseEnglish(const char* value = "1") {
        std::ofstream(m_dir / "Multi.lang") << "[English]\nbEnglish=" << value << "\n";
    }

    fs::path m_previous;
    fs::path m_dir;
};

// Loads a library and runs its init; the library is open only when both worked.
platform::DynLib LoadAndInit(const fs::path& path, bool* initOk = nullptr) {
    // EXPECT rather than ASSERT because the function returns a value; a failed init closes the
    // library, as a host frees it.
    platform::DynLib lib;
    EXPECT_TRUE(lib.Open(path)) << lib.Error();
    auto init = lib.Function<InitLibraryFn>(kInitExport);
    EXPECT_NE(init, nullptr) << lib.Error();
    const bool ok = init && init();
    if (initOk) *initOk = ok;
    if (!ok) lib.Close();
    return lib;
}

std::array<uint8_t, kOutputConfigBytes> BytesOf(const OutputConfig& r) {
    std::array<uint8_t, kOutputConfigBytes> b;
    // Copies the record's bytes, padding included, so any write by the library shows in the
    // comparison.
    std::memcpy(b.data(), &r, b.size());
    return b;
}

OutputConfig PatternOutputConfig() {
    OutputConfig r;
    // Every byte starts as 0x5A so bytes the library must not touch, such as padding, can be
    // checked afterwards.
    std::memset(&r, 0x5A, sizeof r);
    r.CfgType = 2;
    r.DataOutSwitch = 1;
    return r;
}

void ClickButton(QWidget* dialog, const char* name) {
    QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
}

// Only the two extern C entries resolve; the mangled C++ names of the two record conversions must
// not.
TEST_F(SettingsModules, OnlyTheTwoEntriesAreExported) {
    for (const char* path : {EGRESSOR_MODULE_PATH, VIGILOR_MODULE_PATH}) {
        platform::DynLib lib;
        ASSERT_TRUE(lib.Open(path)) << lib.Error();
        EXPECT_NE(lib.Symbol(kInitExport), nullptr);
        EXPECT_NE(lib.Symbol(kShowDialogExport), nullptr);
        EXPECT_EQ(lib.Symbol("_ZN11settingsdlg13RecordToPagesERK12OutputConfig"), nullptr);
        EXPECT_EQ(lib.Symbol("_ZN11settingsdlg19RecordToAlertValuesERK11AlertConfig"), nullptr);
    }
}

TEST_F(SettingsModules, EgressorCancelLeavesTheRecordAndOkWritesIt) {
    // Two rounds show that the library loads, serves and frees cleanly and can then be loaded
    // again.
    for (int round = 0; round < 2; ++round) {  // load, call, free, and load again
        SCOPED_TRACE(round);
        platform::DynLib lib = LoadAndInit(EGRESSOR_MODULE_PATH);
        ASSERT_TRUE(lib.IsOpen());
        auto show = lib.Function<ShowOutputDialogFn>(kShowDialogExport);
        ASSERT_NE(show, nullptr);

        OutputConfig record = PatternOutputConfig();
        const auto before = BytesOf(record);
        QString caption;
        WhenModalShows([&](QWidget* dialog) {
            caption = dialog->windowTitle();
            ClickButton(dialog, "cancel");
        });
        EXPECT_FALSE(show(&record));
        EXPECT_EQ(caption, "输出设置");
        EXPECT_EQ(BytesOf(record), before);

        // Closing the window counts as a rejection: false and the bytes unchanged.
        WhenModalShows([&](QWidget* dialog) { static_cast<QDialog*>(dialog)->close(); });  // the window's close
        EXPECT_FALSE(show(&record));
        EXPECT_EQ(BytesOf(record), before);

        WhenModalShows([&](QWidget* dialog) {
            auto* list = dialog->findChild<QComboBox*>(QStringLiteral("target"));
            list->setCurrentIndex(0);
            emit list->activated(0);  // Telvane, with its page reset
            ClickButton(dialog, "ok");
        });
        EXPECT_TRUE(show(&record));
        EXPECT_EQ(record.CfgType, 1);
        EXPECT_EQ(record.Att.uPort, 16129);
        EXPECT_EQ(record.Att.eNetProtocol, 1);
        // The pattern byte survives in the padding, so the OK wrote only the record's fields.
        EXPECT_EQ(record.pad[0], 0x5A);  // padding untouched
        // The dialog was destroyed inside the call, before the library is freed.
        EXPECT_EQ(QApplication::topLevelWidgets().size(), 0) << "a widget outlived the call";
        lib.Close();
    }
}

TEST_F(SettingsModules, VigilorCancelLeavesTheRecordAndOkWritesIt) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        platform::DynLib lib = LoadAndInit(VIGILOR_MODULE_PATH);
        ASSERT_TRUE(lib.IsOpen());
        auto show = lib.Function<ShowAlertDialogFn>(kShowDialogExport);
        ASSERT_NE(show, nullptr);

        // GPS level 5 is beyond the GPS group's buttons, and 1234567 needs rounding to fit six
        // significant digits.
        AlertConfig record;
        record.Gnss = 5;
        record.SvsPresent = 1;
        record.DepthLimit = 1234567.0f;
        uint8_t before[kAlertConfigBytes];
        std::memcpy(before, &record, sizeof before);
        WhenModalShows([&](QWidget* dialog) { ClickButton(dialog, "cancel"); });
        show(&record);
        EXPECT_EQ(std::memcmp(before, &record, sizeof before), 0);

        WhenModalShows([&](QWidget* dialog) {
            dialog->findChild<QCheckBox*>(QStringLiteral("depthSwitch"))->click();
            ClickButton(dialog, "ok");
        });
        show(&record);
        EXPECT_EQ(record.Gnss, -1);  // out of range: no button, written as -1
        EXPECT_EQ(record.DepthOn, 1);
        EXPECT_EQ(record.DepthLimit, 1234570.0f);  // "%g" rounded to six digits
        EXPECT_EQ(record.SvsPresent, 1);
        EXPECT_EQ(QApplication::topLevelWidgets().size(), 0) << "a widget outlived the call";
        lib.Close();
    }
}

TEST_F(SettingsModules, EnglishForTheCallOnlyAndRequiredWhenChosen) {
    ChooseEnglish("2");  // any non-zero value is English
    const QString chineseCaption = QStringLiteral("输出设置");
    {
        platform::DynLib lib = LoadAndInit(EGRESSOR_MODULE_PATH);
        ASSERT_TRUE(lib.IsOpen());
        QString caption;
        WhenModalShows([&](QWidget* dialog) {
            caption = dialog->windowTitle();
            ClickButton(dialog, "cancel");
        });
        OutputConfig record;
        // Cancelled at once; only the caption matters here.
        lib.Function<ShowOutputDialogFn>(kShowDialogExport)(&record);
        EXPECT_EQ(caption, "Output Settings");
        // The translation was removed with the call: the host's texts are its own again.
        EXPECT_EQ(QCoreApplication::translate("Egressor", "输出设置"), chineseCaption);
    }

    // A copy of the library without its translation file beside it does not initialise.
    for (const char* path : {EGRESSOR_MODULE_PATH, VIGILOR_MODULE_PATH}) {
        // The copy sits alone in its own folder, so the translation file it looks for beside
        // itself is absent.
        const fs::path lone = m_dir / "lone" / fs::path(path).filename();
        fs::create_directories(lone.parent_path());
        fs::copy_file(path, lone, fs::copy_options::overwrite_existing);
        bool initOk = true;
        platform::DynLib lib = LoadAndInit(lone, &initOk);
        // With English chosen the missing file makes init fail, and LoadAndInit has already closed
        // the library.
        EXPECT_FALSE(initOk) << lone;
        ChooseEnglish("0");  // Chinese: the translation file is never looked for
        lib = LoadAndInit(lone, &initOk);
        EXPECT_TRUE(initOk) << lone;
        // Restores English for the next library in the loop.
        ChooseEnglish("2");
    }
}

}  // namespace
