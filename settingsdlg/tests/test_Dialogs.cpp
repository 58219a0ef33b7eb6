// The output-settings and alarm-settings dialogs as real widgets (offscreen).
#include "settingsdlg/EgressorDlg.h"
#include "settingsdlg/VigilorDlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTranslator>

#include <filesystem>
#include <memory>

#include "settingsdlg/tests/DialogTestSupport.h"

using namespace settingsdlg;
using settingsdlg_test::ScreenshotIfAsked;
using settingsdlg_test::WhenModalShows;

namespace {

template <typename W>
W* Child(QWidget* parent, const char* name) {
    // Records a failure naming the object when no child has that name, but still returns the null
    // pointer.
    W* w = parent->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void ClickOk(QDialog& dlg) { QTest::mouseClick(Child<QPushButton>(&dlg, "ok"), Qt::LeftButton); }

// The user picks a list entry (as a click in the drop-down list does).
void ChooseTarget(CEgressor& dlg, int entry) {
    auto* list = Child<QComboBox>(&dlg, "target");
    // setCurrentIndex alone does not emit activated, the user-choice signal the dialog reacts to,
    // so the test emits it itself.
    list->setCurrentIndex(entry);
    emit list->activated(entry);
}

// Which page is on show: its type, or -1 for none.
int ShownPage(const CEgressor& dlg) {
    int shown = -1;
    // Type 0 is the empty page; the last page not hidden wins.
    for (int32_t type : {0, 1, 2, 3, 4, 5, 7})
        if (!dlg.PageOf(type)->isHidden()) shown = type;
    return shown;
}

OutputDialogValues Loaded(int32_t type, uint8_t outputSwitch = 1) {
    OutputConfig r;
    r.CfgType = type;
    r.DataOutSwitch = outputSwitch;
    r.Bathymeter = {1, {}, HostToRecordAddress(0x0A000001), 9005, {}, 0, 1};
    r.Gnss = {1, {}, HostToRecordAddress(0x0A000001), 9002, {}, 0, 3};
    return RecordToPages(r);
}

// The English resources built beside the library, installed for a scope.
class EnglishScope {
public:
    // The .qm is taken from the folder of the built module; ok() is true only when it both loaded
    // and was installed.
    EnglishScope(const char* modulePath, const char* qmName) {
        const auto qm = std::filesystem::path(modulePath).parent_path() / qmName;
        m_ok = m_translator.load(QString::fromStdString(qm.string())) && QCoreApplication::installTranslator(&m_translator);
    }
    // Removing the translator returns later tests to the untranslated source texts.
    ~EnglishScope() { QCoreApplication::removeTranslator(&m_translator); }
    bool ok() const { return m_ok; }

private:
    QTranslator m_translator;
    bool m_ok = false;
};

TEST(EgressorDlg, ChoosingTelvaneResetsItsPageAndOkWritesOneTcpServer) {
    CEgressor dlg(Loaded(kTargetQuoralis));
    dlg.show();
    EXPECT_EQ(ShownPage(dlg), kTargetQuoralis);
    // port3 is the multibeam row, filled from the record's Bathymeter port 9005.
    EXPECT_EQ(Child<QLineEdit>(dlg.PageOf(kTargetQuoralis), "port3")->text(), "9005");  // multibeam from the record
    ScreenshotIfAsked(&dlg, "egressor_zh_quoralis");

    // Entry 0 is Telvane; choosing it resets that page to port 16129 with the GPS box on.
    ChooseTarget(dlg, 0);
    EXPECT_EQ(ShownPage(dlg), kTargetTelvane);
    QWidget* telvane = dlg.PageOf(kTargetTelvane);
    EXPECT_EQ(Child<QLineEdit>(telvane, "port0")->text(), "16129");
    EXPECT_TRUE(Child<QCheckBox>(telvane, "check0")->isChecked());
    ScreenshotIfAsked(&dlg, "egressor_zh_telvane");
    ClickOk(dlg);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    OutputConfig r;
    PagesToRecord(dlg.values(), r);
    EXPECT_EQ(r.CfgType, kTargetTelvane);
    for (const auto member : kOutputChannelsInRecordOrder) {
        const OutputChannel& ch = r.*member;
        EXPECT_EQ(ch.eNetProtocol, 1);
        EXPECT_EQ(ch.uPort, 16129);
        // The byte-reversed form of the host-order loopback 0x7F000001, as the record keeps
        // network order.
        EXPECT_EQ(ch.uIp, 0x0100007Fu);
        EXPECT_EQ(ch.eOutputProtocol, 0);
    }
    EXPECT_EQ(r.Sync.bOn, 1);  // time and position from the GPS box
    EXPECT_EQ(r.Gnss.bOn, 1);
    EXPECT_EQ(r.Gyro.bOn, 1);
    // The water-column box is kept by the reset and defaults to off.
    EXPECT_EQ(r.WaterColumn.bOn, 0);
}

// Type 7 has no list entry, so the list shows no selection and no page, yet OK passes its values
// through unchanged.
TEST(EgressorDlg, TypeWithoutListEntryShowsNoPageAndKeepsItsValues) {
    OutputConfig r;
    r.CfgType = kTargetTrevask;
    r.DataOutSwitch = 1;
    r.Bathymeter = {1, {}, HostToRecordAddress(0x0A000001), 7777, {}, 0, 1};
    CEgressor dlg(RecordToPages(r));
    dlg.show();
    EXPECT_EQ(Child<QComboBox>(&dlg, "target")->currentIndex(), -1);
    EXPECT_EQ(ShownPage(dlg), -1);
    ClickOk(dlg);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.values().targetType, kTargetTrevask);
    EXPECT_EQ(dlg.values().trevask.multibeam.port, 7777);
    EXPECT_EQ(dlg.values().trevask.address, 0x0A000001u);
}

// Switching output off shows the empty page and disables the list; switching it on again shows the
// QINSy page with the typed port intact, and OK reads that port.
TEST(EgressorDlg, SwitchingOffAndOnKeepsTypedValues) {
    CEgressor dlg(Loaded(kTargetQinsy));
    dlg.show();
    auto* sw = Child<QCheckBox>(&dlg, "switch");
    auto* port = Child<QLineEdit>(dlg.PageOf(kTargetQinsy), "port3");
    port->setText("9100");
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_FALSE(Child<QComboBox>(&dlg, "target")->isEnabled());
    EXPECT_EQ(ShownPage(dlg), 0);  // the empty page
    ScreenshotIfAsked(&dlg, "egressor_zh_off");
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_EQ(ShownPage(dlg), kTargetQinsy);
    EXPECT_EQ(port->text(), "9100");
    ClickOk(dlg);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.values().outputSwitch, 1);
    EXPECT_EQ(dlg.values().qinsy.multibeam.port, 9100);
}

// OK checks every port; a bad one raises a message box, closed here as soon as it opens, and the
// dialog stays open and not accepted.
TEST(EgressorDlg, BadPortKeepsTheDialogOpenWithTheStandardMessage) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {{"70000", "请输入一个介于 0 和 65535 之间的整数。"}, {"80x", "请输入一个整数。"}};
    for (const auto& c : cases) {
        CEgressor dlg(Loaded(kTargetHypack));
        dlg.show();
        Child<QLineEdit>(dlg.PageOf(kTargetHypack), "port1")->setText(c.text);
        QString shown;
        // Armed before the click, because the message box runs its own modal loop inside ClickOk.
        WhenModalShows([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) shown = box->text();
            modal->close();
        });
        ClickOk(dlg);
        EXPECT_EQ(shown.toStdString(), c.message);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_NE(dlg.result(), QDialog::Accepted);
    }
}

// Return in a line edit would press the default button and accept; on the Quoralis and Marlux
// pages the key is consumed, and Escape, which would reject, leaves the dialog visible too.
TEST(EgressorDlg, QuoralisAndMarluxPagesSwallowEnterAndEscape) {
    const struct {
        int32_t type;
        bool swallowed;
    } cases[] = {{kTargetQuoralis, true}, {kTargetMarlux, true}, {kTargetQinsy, false}, {kTargetHypack, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CEgressor dlg(Loaded(c.type));
        dlg.show();
        QTest::keyClick(Child<QLineEdit>(dlg.PageOf(c.type), "port0"), Qt::Key_Return);
        EXPECT_EQ(dlg.result() == QDialog::Accepted, !c.swallowed);
        if (c.swallowed) {
            QTest::keyClick(Child<QLineEdit>(dlg.PageOf(c.type), "port0"), Qt::Key_Escape);
            EXPECT_TRUE(dlg.isVisible());
        }
    }
}

// Needs the English .qm built beside the Egressor library; the title and the switch text must come
// out in English.
TEST(EgressorDlg, EnglishResourcesTranslateTheDialog) {
    EnglishScope english(EGRESSOR_MODULE_PATH, "EgressorMultiLang.qm");
    ASSERT_TRUE(english.ok());
    CEgressor dlg(Loaded(kTargetHypack));
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Output Settings");
    EXPECT_EQ(Child<QCheckBox>(&dlg, "switch")->text(), "Data output on");
    ScreenshotIfAsked(&dlg, "egressor_en_hypack");
    ChooseTarget(dlg, 0);
    ScreenshotIfAsked(&dlg, "egressor_en_telvane");
}

// ---------------------------------------------------------------------------

AlertConfig AlertRecord() {
    AlertConfig r;
    r.Gnss = 2;
    r.Att = 1;
    r.Gyro = 1;
    r.PPS = 0;
    r.UTC = 1;
    r.SvsPresent = 1;
    r.Svs = 1;
    r.DepthOn = 1;
    r.DepthLimit = 12.5f;
    return r;
}

// AddGroup parents each QButtonGroup to its group box, so it is found under the box named after
// the group.
QButtonGroup* GroupOf(QWidget* dlg, const char* name) {
    auto* box = Child<QGroupBox>(dlg, name);
    return box ? box->findChild<QButtonGroup*>() : nullptr;
}

// GPS level 5 has no button (0-4) and attitude -1 has none at all, so both groups start empty;
// after OK the untouched GPS group reads back as -1 while the clicked groups give their button
// ids.
TEST(VigilorDlg, LevelsSelectTheirButtonAndOutOfRangeSelectsNone) {
    AlertConfig r = AlertRecord();
    r.Gnss = 5;
    r.Att = -1;
    CVigilorDlg dlg(RecordToAlertValues(r));
    dlg.show();
    EXPECT_EQ(GroupOf(&dlg, "gnss")->checkedId(), -1);
    EXPECT_EQ(GroupOf(&dlg, "att")->checkedId(), -1);
    EXPECT_EQ(GroupOf(&dlg, "utc")->checkedId(), 1);
    EXPECT_EQ(Child<QLineEdit>(&dlg, "depth")->text(), "12.5");
    ScreenshotIfAsked(&dlg, "vigilor_zh");
    QTest::mouseClick(GroupOf(&dlg, "att")->button(2), Qt::LeftButton);
    QTest::mouseClick(GroupOf(&dlg, "pps")->button(1), Qt::LeftButton);
    ClickOk(dlg);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    AlertValuesToRecord(dlg.values(), r);
    EXPECT_EQ(r.Gnss, -1);
    EXPECT_EQ(r.Att, 2);
    EXPECT_EQ(r.PPS, 1);
    EXPECT_EQ(r.UTC, 1);
}

// Runs with the sound-velocity sensor absent and present. The depth edit follows each switch
// click, the limit is still converted from its text though the edit ends disabled, and Svs stays 1
// whether or not its buttons were enabled.
TEST(VigilorDlg, SoundVelocityGroupNeedsTheSensorAndDepthEditTheSwitch) {
    for (int present : {0, 1}) {
        AlertConfig r = AlertRecord();
        r.SvsPresent = present;
        r.DepthOn = 0;
        r.DepthLimit = 3.5f;
        CVigilorDlg dlg(RecordToAlertValues(r));
        dlg.show();
        for (QAbstractButton* b : GroupOf(&dlg, "svs")->buttons()) EXPECT_EQ(b->isEnabled(), present != 0);
        auto* depth = Child<QLineEdit>(&dlg, "depth");
        EXPECT_FALSE(depth->isEnabled());
        auto* sw = Child<QCheckBox>(&dlg, "depthSwitch");
        QTest::mouseClick(sw, Qt::LeftButton);
        EXPECT_TRUE(depth->isEnabled());
        QTest::mouseClick(sw, Qt::LeftButton);
        EXPECT_FALSE(depth->isEnabled());
        ClickOk(dlg);
        AlertValuesToRecord(dlg.values(), r);
        EXPECT_EQ(r.DepthOn, 0);
        EXPECT_EQ(r.DepthLimit, 3.5f);  // converted although the edit is disabled
        EXPECT_EQ(r.Svs, 1);
        EXPECT_EQ(r.SvsPresent, present);
    }
}

// Needs the English .qm built beside the Vigilor library; the caption and group titles must come
// out in English.
TEST(VigilorDlg, EnglishResourcesTranslateTheDialog) {
    EnglishScope english(VIGILOR_MODULE_PATH, "VigilorMultiLang.qm");
    ASSERT_TRUE(english.ok());
    CVigilorDlg dlg(RecordToAlertValues(AlertRecord()));
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Alarm Settings");
    EXPECT_EQ(Child<QGroupBox>(&dlg, "gnss")->title(), "GPS alarm");
    ScreenshotIfAsked(&dlg, "vigilor_en");
}

}  // namespace
