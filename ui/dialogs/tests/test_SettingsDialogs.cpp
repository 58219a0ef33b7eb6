// The settings dialogs as real widgets (offscreen): OK applies exactly what
// it should, Cancel changes nothing, pages initialise when first shown. With
// TAMSEN_SCREENSHOT_DIR set, each dialog and page is saved there as a PNG in
// both languages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include <cstring>
#include <vector>

#include "core/app/AppLanguage.h"
#include "core/app/WindowTargets.h"
#include "core/config/SystemConfig.h"
#include "ui/EnglishResources.h"
#include "ui/dialogs/DisPplaySetting.h"
#include "ui/dialogs/PortSetting.h"
#include "ui/dialogs/SaveOption.h"
#include "ui/dialogs/Sheet.h"
#include "ui/dialogs/SysParaSetting.h"
#include "ui/tests/UiTestSupport.h"

using namespace ui;
namespace fs = std::filesystem;

namespace {

// Looks a child up by its object name. A missing child records a non-fatal failure carrying the
// name, and the pointer is still returned as found, null included.
template <typename T>
T* Find(QWidget* root, const char* name) {
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Compares the whole object representation with memcmp, padding bytes included. The Cancel checks
// use it so that any byte a dialog writes into a record shows up.
template <typename T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Does nothing unless the environment variable is set. adjustSize and processEvents let the layout
// settle before the grab. The suffix comes from g_bEnglish, so the two language passes write
// separate files, e.g. sheet_port_custom_zh.png and sheet_port_custom_en.png.
void Screenshot(QWidget* w, const std::string& name) {
    const char* dir = std::getenv("TAMSEN_SCREENSHOT_DIR");
    if (!dir) return;
    w->adjustSize();
    QApplication::processEvents();
    w->grab().save(QString::fromStdString(std::string(dir) + "/" + name + (g_bEnglish ? "_en" : "_zh") + ".png"));
}

// The language of a test: English loads the program's translation file.
class Language {
public:
    // Sets the global language flag first. Only the English pass loads the .qm file from the
    // program folder, and a failed load is a non-fatal expectation, so the rest of the pass still
    // runs.
    explicit Language(bool english) {
        g_bEnglish = english ? 1 : 0;
        if (english) EXPECT_TRUE(m_res.Load(fs::path(TAMSEN_PROGRAM_DIR) / "TamsenMultiLang.qm"));
    }
    // Puts the flag back to 0, the Chinese texts, so a test that follows starts from the default
    // language.
    ~Language() { g_bEnglish = 0; }

private:
    CEnglishResources m_res;
};

// Records what reaches the main view.
class ViewMessages {
public:
    ViewMessages() {
        // Registers a callback for the main view's target that keeps the message and its first
        // parameter and ignores the second.
        platform::RegisterWindowTarget(kViewWnd, [this](unsigned msg, std::uintptr_t w, std::intptr_t) {
            m_seen.push_back({msg, w});
        });
    }
    // Unregisters in the destructor, because the callback captures this and must not outlive the
    // object.
    ~ViewMessages() { platform::UnregisterWindowTarget(kViewWnd); }
    std::vector<std::pair<unsigned, std::uintptr_t>> Seen() {
        // Pending events are processed before the copy is taken, so messages that were posted
        // rather than sent are counted too.
        QApplication::processEvents();
        return m_seen;
    }

private:
    std::vector<std::pair<unsigned, std::uintptr_t>> m_seen;
};

class SettingsDialogs : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder, and g_appFolder points at it with a trailing slash.
    // Files the dialogs write, such as SystemCfg.ini and AuxConfig, therefore land inside it, and
    // TearDown deletes them all.
    void SetUp() override {
        m_dir = ui_test::MakeTempFolder("dialogs");
        g_appFolder = m_dir.string() + "/";
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

// An imaging record whose other fields imaging must override on display: a tilted head, beam mode
// 3 and roll stabilisation on. The sheet is expected to show horizontal, Equi-Angle and roll off.
WorkParams ImagingRecord() {
    WorkParams r;
    r.DeviceMode = 1;
    r.HeadInstallMode = 1;
    r.HeadTileAngle = 20;
    r.BEAMMODE = 3;
    r.ROLLSTABILIZEEN = 1;
    r.ROLLINSTALLANGLE = 2.5f;
    r.BOOLSYSNOUT = 0;
    r.OUTSYSNEDGE = 1;
    r.AmSave = 1;
    return r;
}

// configSet 2 is the custom set, so the port page shows the import and save buttons and keeps
// these positions instead of a preset's. It uses an external PPS source with negative polarity.
PortPara CustomPositions() {
    PortPara p;
    p.configSet = 2;
    p.ppsSrc = 1;
    p.ppsSignalPolarity = 1;
    p.Gnss.comPort = 3;
    p.Svs.comBps = 4;
    return p;
}

}  // namespace

TEST_F(SettingsDialogs, SheetOkWritesThePagesAndCancelNothing) {
    // Every step runs once with the Chinese texts and once with the English ones.
    for (bool english : {false, true}) {
        SCOPED_TRACE(english);
        Language lang(english);
        ViewMessages view;
        const WorkParams before = ImagingRecord();
        const PortPara ports = CustomPositions();

        {  // Cancel: both records byte-identical, nothing posted.
            // The Cancel pass selects the port page before reject, so a page that did initialise
            // must still write nothing and post nothing.
            WorkParams settings = before;
            PortPara positions = ports;
            CSheet sheet(nullptr, m_dir);
            sheet.LoadParams(settings, positions);
            sheet.show();
            sheet.SelectPage(1);
            sheet.reject();
            EXPECT_TRUE(SameBytes(settings, before));
            EXPECT_TRUE(SameBytes(positions, ports));
            EXPECT_TRUE(view.Seen().empty());
        }

        WorkParams settings = before;
        PortPara positions = ports;
        CSheet sheet(nullptr, m_dir);
        // The window title is checked before LoadParams, so it depends only on the language.
        EXPECT_EQ(sheet.windowTitle(), english ? "Settings" : "设备设置");
        sheet.LoadParams(settings, positions);
        sheet.show();
        QApplication::processEvents();
        // Pages initialise when first shown: show() initialises only the selected system page, and
        // the port page waits until it is selected.
        EXPECT_TRUE(sheet.SystemPage()->Initialised());
        EXPECT_FALSE(sheet.PortPage()->Initialised());
        EXPECT_TRUE(fs::is_directory(m_dir / "AuxConfig"));

        // Imaging: "Equi-Angle" selected and disabled, install horizontal and disabled.
        auto* beam = Find<QComboBox>(&sheet, "beamMode");
        EXPECT_EQ(beam->currentText(), english ? "Equi-Angle" : "等角模式");
        EXPECT_FALSE(beam->isEnabled());
        EXPECT_TRUE(Find<QRadioButton>(&sheet, "installHorizontal")->isChecked());
        EXPECT_FALSE(Find<QRadioButton>(&sheet, "installHorizontal")->isEnabled());
        EXPECT_FALSE(Find<QCheckBox>(&sheet, "rollStab")->isChecked());
        EXPECT_FALSE(Find<QCheckBox>(&sheet, "rollStab")->isEnabled());
        Screenshot(&sheet, "sheet_system_imaging");

        // The port page: custom set, English or Chinese list texts.
        sheet.SelectPage(1);
        QApplication::processEvents();
        EXPECT_TRUE(sheet.PortPage()->Initialised());
        EXPECT_EQ(Find<QComboBox>(&sheet, "auxSyncTimecomPort")->itemText(0), english ? "COM10(In)" : "COM10(内部)");
        EXPECT_EQ(Find<QComboBox>(&sheet, "auxGnsscomPort")->currentText(), "COM3");
        EXPECT_TRUE(Find<QPushButton>(&sheet, "importSet")->isVisible());
        EXPECT_EQ(Find<QComboBox>(&sheet, "ppsSignalPolarity")->currentText(), english ? "Negative pulse" : "负脉冲");
        Screenshot(&sheet, "sheet_port_custom");
        // Switching PPS to internal forces polarity index 0 and disables the list. That is why
        // ppsSignalPolarity is stored as 0 below, although the record held 1.
        Find<QRadioButton>(&sheet, "ppsInternal")->click();
        EXPECT_EQ(Find<QComboBox>(&sheet, "ppsSignalPolarity")->currentIndex(), 0);
        EXPECT_FALSE(Find<QComboBox>(&sheet, "ppsSignalPolarity")->isEnabled());

        // Back on the system page: to bathymetry, tilted, then a bad tilt angle keeps the sheet open.
        sheet.SelectPage(0);
        // Leaving imaging refills the horizontal list and selects its first entry.
        Find<QRadioButton>(&sheet, "workBathymetry")->click();
        EXPECT_EQ(beam->currentText(), english ? "Equi-Distant" : "等距模式");
        // A tilted head gets the four-entry tilted list instead of the two horizontal ones.
        Find<QRadioButton>(&sheet, "installTilted")->click();
        EXPECT_EQ(beam->count(), 4);
        // 7.5 is not an integer, so reading the tilt angle fails and accept leaves the sheet
        // visible.
        Find<QLineEdit>(&sheet, "tiltAngle")->setText(QStringLiteral("7.5"));
        sheet.accept();
        EXPECT_TRUE(sheet.isVisible());
        // Surrounding spaces are accepted: " 7 " is stored below as HeadTileAngle 7.
        Find<QLineEdit>(&sheet, "tiltAngle")->setText(QStringLiteral(" 7 "));
        Find<QCheckBox>(&sheet, "rollStab")->click();
        Find<QLineEdit>(&sheet, "rollOffset")->setText(QStringLiteral("-1.25"));
        // Index 2 of the tilted list becomes BEAMMODE 2.
        beam->setCurrentIndex(2);
        Screenshot(&sheet, "sheet_system_tilted");
        sheet.accept();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        sheet.StoreParams(settings, positions);

        // BATHYHEADS is expected at 1, although ImagingRecord never sets it.
        EXPECT_EQ(settings.BATHYHEADS, 1);
        EXPECT_EQ(settings.DeviceMode, 0);
        EXPECT_EQ(settings.HeadInstallMode, 1);
        EXPECT_EQ(settings.HeadTileAngle, 7);
        EXPECT_EQ(settings.BEAMMODE, 2);
        EXPECT_EQ(settings.ROLLSTABILIZEEN, 1);
        EXPECT_EQ(settings.ROLLINSTALLANGLE, -1.25f);
        // The record started with BOOLSYSNOUT 0 and OUTSYSNEDGE 1. Internal sync clears the
        // polarity, so 0 is stored.
        EXPECT_EQ(settings.OUTSYSNEDGE, 0);  // internal sync
        EXPECT_EQ(settings.AmSave, 1);
        EXPECT_EQ(positions.ppsSrc, 0);
        EXPECT_EQ(positions.ppsSignalPolarity, 0);
        EXPECT_EQ(positions.Gnss.comPort, 3);
        EXPECT_EQ(positions.Svs.comBps, 4);
        // OK posts exactly one refresh message to the main view, with first parameter 0.
        EXPECT_EQ(view.Seen(), (std::vector<std::pair<unsigned, std::uintptr_t>>{{WM_VIEW_REFRESH, 0}}));
    }
}

TEST_F(SettingsDialogs, PortPagePresetImportAndSave) {
    PortPara positions = CustomPositions();
    // configSet 0 is the first preset, which overrides the positions the record holds.
    positions.configSet = 0;
    CSheet sheet(nullptr, m_dir);
    WorkParams settings;
    sheet.LoadParams(settings, positions);
    std::vector<std::pair<bool, fs::path>> asked;
    fs::path answer;
    // The chooser records whether it was asked to save and in which folder. It returns the answer,
    // or nullopt while the answer is empty, which stands for a cancelled file dialog.
    sheet.PortPage()->SetFileChooser([&](bool save, const fs::path& folder) -> std::optional<fs::path> {
        asked.push_back({save, folder});
        if (answer.empty()) return std::nullopt;
        return answer;
    });
    sheet.show();
    sheet.SelectPage(1);
    QApplication::processEvents();
    auto* gnss = Find<QComboBox>(&sheet, "auxGnsscomPort");
    // The record held GNSS port 3, but the preset shows index 0 and locks the list.
    EXPECT_EQ(gnss->currentIndex(), 0);  // Preset1 whatever the record held
    EXPECT_FALSE(gnss->isEnabled());
    EXPECT_FALSE(Find<QRadioButton>(&sheet, "ppsExternal")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(&sheet, "saveSet")->isVisible());
    Screenshot(&sheet, "sheet_port_preset1");

    auto* set = Find<QComboBox>(&sheet, "configSet");
    set->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is emitted by hand to run the page's handler.
    emit set->activated(2);
    EXPECT_TRUE(gnss->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(&sheet, "saveSet")->isVisible());
    gnss->setCurrentIndex(5);

    answer = m_dir / "AuxConfig" / "mine.cfs";
    // Saving asks once, in save mode, with the AuxConfig folder. The file then holds key=value
    // lines ending in CRLF.
    Find<QPushButton>(&sheet, "saveSet")->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].first);
    EXPECT_EQ(asked[0].second, m_dir / "AuxConfig");
    EXPECT_NE(ui_test::ReadText(answer).find("auxGnsscomPort=5\r\n"), std::string::npos);

    gnss->setCurrentIndex(1);
    // Importing the saved file brings index 5 back over the index 1 set just before, and the set
    // stays custom.
    Find<QPushButton>(&sheet, "importSet")->click();
    EXPECT_EQ(gnss->currentIndex(), 5);
    EXPECT_EQ(set->currentIndex(), 2);
    answer.clear();
    // The answer was cleared, so the chooser returns nullopt and the import changes nothing.
    Find<QPushButton>(&sheet, "importSet")->click();  // cancelled: nothing changes
    EXPECT_EQ(gnss->currentIndex(), 5);
    sheet.accept();
    sheet.StoreParams(settings, positions);
    EXPECT_EQ(positions.Gnss.comPort, 5);
    EXPECT_EQ(positions.configSet, 2);
}

TEST_F(SettingsDialogs, StorageOptions) {
    for (bool english : {false, true}) {
        Language lang(english);
        // PRJPATH starts with a trailing separator, and ini keeps that text so each case can start
        // from it again.
        ui_test::WriteText(m_dir / "SystemCfg.ini", "[PRJPARA]\r\nPRJPATH=/old/data/\r\n");
        const std::string ini = ui_test::ReadText(m_dir / "SystemCfg.ini");
        g_app.m_strDataPath = "/old/data";
        struct Case {
            const char* name;
            std::optional<std::string> picked;
            bool clickRaw;
            bool ok;
            std::string shown;
            std::string stored;  // PRJPATH afterwards
        };
        // The last field is the PRJPATH text afterwards. OK without a choice leaves "/old/data/"
        // as it was, a chosen "/new/folder/" is stored without its trailing separator, the root
        // "/" is kept, and Cancel keeps the old text.
        const Case cases[] = {
            {"ok without choosing", std::nullopt, false, true, "/old/data", "/old/data/"},
            {"browser cancelled", std::nullopt, true, true, "/old/data", "/old/data/"},
            {"chosen with trailing separator", std::string("/new/folder/"), false, true, "/new/folder", "/new/folder"},
            {"raw check box keeps the choice", std::string("/new/folder"), true, true, "/new/folder", "/new/folder"},
            {"root folder", std::string("/"), false, true, "/", "/"},
            {"chosen then cancel", std::string("/new/folder"), false, false, "/new/folder", "/old/data/"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ui_test::WriteText(m_dir / "SystemCfg.ini", ini);
            g_app.m_strDataPath = "/old/data";
            CSaveOption dlg;
            // netOri 1 shows the raw-save box checked, and clicking it unchecks it.
            dlg.Model().netOri = 1;
            dlg.Model().amSave = 0;
            // The chooser returns the case's folder, and nullopt stands for a cancelled browser.
            dlg.SetFolderChooser([&](QWidget*) { return c.picked; });
            dlg.show();
            auto* folder = Find<QLineEdit>(&dlg, "dataFolder");
            EXPECT_TRUE(folder->isReadOnly());
            EXPECT_TRUE(Find<QCheckBox>(&dlg, "rawSave")->isChecked());
            // Browse is clicked in every case, and a nullopt answer leaves the shown folder
            // unchanged.
            Find<QPushButton>(&dlg, "browse")->click();
            if (c.clickRaw) Find<QCheckBox>(&dlg, "rawSave")->click();
            EXPECT_EQ(folder->text().toStdString(), c.shown);
            if (std::string(c.name) == "chosen with trailing separator") Screenshot(&dlg, "storage_options");
            if (c.ok) dlg.accept(); else dlg.reject();
            // The data path changes only when OK is pressed and a folder was picked.
            const bool changed = c.ok && c.picked;
            EXPECT_EQ(g_app.m_strDataPath, changed ? c.shown : "/old/data");
            EXPECT_EQ(platform::IniGetString(m_dir / "SystemCfg.ini", "PRJPARA", "PRJPATH", "", 4096), c.stored);
            // The raw-save click reaches the model only on OK: it gives 0 there, while Cancel
            // leaves the 1 set above.
            EXPECT_EQ(dlg.Model().netOri, c.ok ? (c.clickRaw ? 0 : 1) : 1);
        }
    }
}

TEST_F(SettingsDialogs, DisplaySettings) {
    for (bool english : {false, true}) {
        SCOPED_TRACE(english);
        Language lang(english);
        DisplayPara record = DefaultDisplayPara();
        // 40 lies beyond the 38 time zone names, so the list shows UTC+08:00, the same fallback
        // the model test expects for 99.
        record.TimeZone = 40;
        record.DisRuler = 0;
        record.DisGrid = 1;
        // The colour is kept as 0x00BBGGRR: 0x00112233 opens the chooser with red 0x33, green 0x22
        // and blue 0x11, and the chosen (0x10, 0x20, 0x30) is stored as 0x00302010.
        record.gateColor = 0x00112233;
        const DisplayPara before = record;

        {  // Restore defaults, then Cancel: the record is untouched.
            // Restoring the defaults changes only the dialog's values. Cancel then leaves every
            // byte of the record as it was.
            CDisPplaySetting dlg(record);
            dlg.show();
            EXPECT_EQ(Find<QComboBox>(&dlg, "timeZone")->currentText(), "UTC+08:00");
            Screenshot(&dlg, "display_settings");
            Find<QPushButton>(&dlg, "restoreDefaults")->click();
            Find<QPushButton>(&dlg, "cancel")->click();
            EXPECT_TRUE(SameBytes(record, before));
        }

        CDisPplaySetting dlg(record);
        dlg.SetColorChooser([](const QColor& start, QWidget*) -> std::optional<QColor> {
            EXPECT_EQ(start, QColor(0x33, 0x22, 0x11));
            return QColor(0x10, 0x20, 0x30);
        });
        dlg.show();
        Find<QPushButton>(&dlg, "gateColor")->click();
        Find<QComboBox>(&dlg, "timeZone")->setCurrentIndex(23);  // UTC+05:45
        // Turning the master switch off clears every layer. Turning the grid back on leaves DisAll
        // at 0 and brings the ruler back with it.
        Find<QCheckBox>(&dlg, "disAll")->click();                // off: every layer off
        EXPECT_FALSE(Find<QCheckBox>(&dlg, "disAm")->isChecked());
        Find<QCheckBox>(&dlg, "disGrid")->click();               // grid on again
        Find<QPushButton>(&dlg, "ok")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(record.gateColor, 0x00302010u);
        EXPECT_EQ(record.TimeZone, 23u);
        EXPECT_EQ(record.TimeZoneHour, 5);
        EXPECT_EQ(record.TimeZoneMinute, 45);
        EXPECT_EQ(record.DisAll, 0u);
        EXPECT_EQ(record.DisPara, 0u);
        EXPECT_EQ(record.DisGrid, 1u);
        EXPECT_EQ(record.DisRuler, 1u);
        EXPECT_EQ(record.DisAm, 0u);
        // BrightNess is not set by this dialog, so the record keeps its value.
        EXPECT_EQ(record.BrightNess, before.BrightNess);
    }
}
