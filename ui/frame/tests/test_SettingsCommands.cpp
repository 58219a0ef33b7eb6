// The frame's three settings commands with the real frame and the real
// dialogs (offscreen): device settings, display settings and storage
// options. What is confirmed reaches the records, the status board, the
// parameter file, the display module and, with the links up, the sonar and
// the peripheral unit; a cancel (or a No to the not-connected question)
// changes nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/app/App.h"
#include "core/app/RunFlags.h"
#include "core/app/WindowTargets.h"
#include "core/commands/AcqParams.h"
#include "core/config/DisplaySettings.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/link/DeviceLinks.h"
#include "core/sonar/tests/SonarTestPings.h"
#include "core/status/StatusBoard.h"
#include "display/DisMoKX150A.h"
#include "display/TamsenView.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessage.h"
#include "ui/Commands.h"
#include "ui/TamsenUi.h"
#include "ui/dialogs/DisPplaySetting.h"
#include "ui/dialogs/SaveOption.h"
#include "ui/dialogs/Sheet.h"
#include "ui/frame/MainFrame.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using namespace ui;
namespace fs = std::filesystem;

template <typename T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <typename T>
T* Find(QWidget* root, const char* name) {
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Everything the settings commands may change, copied.
struct Records {
    WorkParams work;
    PortPara ports;
    AlertConfig alert;
    AcqParamBlock acq;
    DisplayPara display;
    int32_t states[SE_COUNT];

    static Records Take() {
        Records r;
        r.work = g_workParams.Get();
        r.ports = g_portPara.Get();
        r.alert = g_alertConfig.Get();
        r.acq = g_acqParams.Get();
        r.display = g_displayPara;
        for (int e = 0; e < SE_COUNT; ++e) r.states[e] = g_statusBoard.Item(static_cast<StatusEntry>(e)).GetState();
        return r;
    }
    void ExpectSame(const Records& o) const {
        EXPECT_TRUE(SameBytes(work, o.work));
        EXPECT_TRUE(SameBytes(ports, o.ports));
        EXPECT_TRUE(SameBytes(alert, o.alert));
        // The panel's timers keep other fields of the block up to date.
        EXPECT_EQ(acq.amSave, o.acq.amSave);
        EXPECT_EQ(acq.imageSave, o.acq.imageSave);
        EXPECT_EQ(acq.netOriSave, o.acq.netOriSave);
        EXPECT_EQ(acq.auxOriSave, o.acq.auxOriSave);
        EXPECT_EQ(acq.rollStabEnable, o.acq.rollStabEnable);
        EXPECT_EQ(acq.rangeM, o.acq.rangeM);
        EXPECT_TRUE(SameBytes(display, o.display));
        for (int e = 0; e < SE_COUNT; ++e) EXPECT_EQ(states[e], o.states[e]) << "status entry " << e;
    }
};

using Posted = std::vector<std::pair<unsigned, std::uintptr_t>>;

class SettingsCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_appFolder = m_work.dir.string() + "/";
        g_app.m_strParamFile = "sonarConfigPara.ini";
        fs::remove(ParamFile());
        g_app.DefaultWorkParams();
        g_displayPara = DefaultDisplayPara();
        g_app.m_bProjectReady = 1;
        ASSERT_TRUE(m_ui.CreateMainWindow(true));
        m_frame = m_ui.MainWindow();
        // The main view's and the panel's messages are recorded instead.
        platform::RegisterWindowTarget(kViewWnd, [this](unsigned msg, std::uintptr_t w, std::intptr_t) {
            m_view.push_back({msg, w});
        });
        platform::RegisterWindowTarget(kWorkParaWnd, [this](unsigned msg, std::uintptr_t w, std::intptr_t) {
            m_panel.push_back({msg, w});
        });
        platform::InstallMessageBoxService([this](std::string_view text, std::string_view, unsigned type) {
            m_boxes.emplace_back(text);
            return (type & platform::MB_TYPEMASK) == platform::MB_YESNO ? m_answer : platform::IDOK;
        });
    }
    void TearDown() override {
        platform::InstallMessageBoxService({});
        platform::UnregisterWindowTarget(kViewWnd);
        platform::UnregisterWindowTarget(kWorkParaWnd);
        for (SonarConnection* c : {&g_sockConn_CONTROL, &g_sockConn_AUX, &g_sockConn_SONAR}) c->Close();
        g_app.m_bProjectReady = 0;
        g_app.m_strParamFile.clear();
    }

    fs::path ParamFile() const { return m_work.dir / "sonarConfigPara.ini"; }
    std::string ParamText() const { return fs::exists(ParamFile()) ? ui_test::ReadText(ParamFile()) : std::string(); }

    // Runs a command that shows a modal dialog of type D; `act` gets the
    // dialog once it is up and ends it. False when no such dialog came up.
    template <typename D>
    bool RunWithDialog(int id, const std::function<void(D&)>& act) {
        bool seen = false;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!dialog || seen) return;
            seen = true;
            act(*dialog);
            if (dialog->isVisible()) {  // the action left it open: end it so the test goes on
                ADD_FAILURE() << "the dialog stayed open";
                dialog->reject();
            }
        });
        timer.start();
        EXPECT_TRUE(m_frame->RunCommand(id));
        QApplication::processEvents();
        return seen;
    }

    ui_test::WorkingFolder m_work = ui_test::WorkingFolder::Make();
    CTamsenUi m_ui;
    CMainFrame* m_frame = nullptr;
    Posted m_view, m_panel;
    std::vector<std::string> m_boxes;
    int m_answer = platform::IDYES;
};

// ---- device settings ----

TEST_F(SettingsCommandsTest, DeviceSettingsCancelOrNoChangesNothing) {
    struct Case {
        const char* name;
        int answer;       // to "not connected, open the settings?"
        bool sheetShown;
    };
    const Case cases[] = {{"No to the question", platform::IDNO, false}, {"Cancel in the sheet", platform::IDYES, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        m_answer = c.answer;
        const Records before = Records::Take();
        const bool shown = RunWithDialog<CSheet>(ID_DEVICE_SETTING, [](CSheet& sheet) {
            // A change made and then cancelled.
            Find<QCheckBox>(&sheet, "rollStab")->click();
            sheet.SelectPage(1);
            Find<QComboBox>(&sheet, "auxSvscomPort")->setCurrentIndex(0);
            sheet.reject();
        });
        EXPECT_EQ(shown, c.sheetShown);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0], "设备未连接，是否打开设备设置?");
        Records::Take().ExpectSame(before);
        EXPECT_EQ(ParamText(), "");
        EXPECT_TRUE(m_view.empty());
        EXPECT_TRUE(m_panel.empty());
    }
}

TEST_F(SettingsCommandsTest, DeviceSettingsOkAppliesAndSavesAndWarnsWithoutLinks) {
    // Each port group: what is stored, the list position the sheet opens at,
    // and what is stored back after OK (the sound-speed port is set to none).
    struct Group {
        const char* list;
        PortEntry PortPara::*entry;
        int32_t port, baud;
        uint16_t protocol;
        int shown;
        int32_t portBack, baudBack;
    };
    const Group groups[] = {
        {"auxSyncTimecomPort", &PortPara::SyncTime, 10, 9600, 0, 0, 10, 9600},
        {"auxGnsscomPort", &PortPara::Gnss, 7, 115200, 1, 0, 10, 115200},  // a code outside the table
        {"auxRtkcomPort", &PortPara::Rtk, 101, 0, 0, 7, 101, 0},
        {"auxAttcomPort", &PortPara::Att, 11, 19200, 2, 0, 11, 19200},
        {"auxGyrocomPort", &PortPara::Gyro, 3, 4800, 0, 3, 3, 0},          // a baud rate outside the table
        {"auxSvscomPort", &PortPara::Svs, 5, 9600, 0, 5, 0, 9600},
    };
    PortPara stored;
    stored.configSet = 2;  // a set of the surveyor's own: every list can be changed
    for (const Group& g : groups) {
        (stored.*g.entry).comPort = g.port;
        (stored.*g.entry).comBps = g.baud;
        (stored.*g.entry).protocol = g.protocol;
    }
    g_portPara.Set(stored);
    g_alertConfig.Update([](AlertConfig& a) {
        a.SvsPresent = 1;
        a.Svs = 1;
    });
    g_workParams.Update([](WorkParams& w) { w.ROLLSTABILIZEEN = 0; });
    g_statusBoard.SetRollStabOff();

    bool rollStabOff = false;
    std::vector<int> shown;
    ASSERT_TRUE(RunWithDialog<CSheet>(ID_DEVICE_SETTING, [&](CSheet& sheet) {
        auto* rollStab = Find<QCheckBox>(&sheet, "rollStab");
        rollStabOff = !rollStab->isChecked() && rollStab->isEnabled();
        rollStab->click();
        sheet.SelectPage(1);
        QApplication::processEvents();
        for (const Group& g : groups) shown.push_back(Find<QComboBox>(&sheet, g.list)->currentIndex());
        Find<QComboBox>(&sheet, "auxSvscomPort")->setCurrentIndex(0);  // no sound velocimeter any more
        sheet.accept();
    }));
    EXPECT_TRUE(rollStabOff);

    // The records: ports back to their codes, the sound-velocity alarm off.
    const PortPara ports = g_portPara.Get();
    ASSERT_EQ(shown.size(), std::size(groups));
    for (std::size_t i = 0; i < std::size(groups); ++i) {
        const Group& g = groups[i];
        SCOPED_TRACE(g.list);
        EXPECT_EQ(shown[i], g.shown);
        EXPECT_EQ((ports.*g.entry).comPort, g.portBack);
        EXPECT_EQ((ports.*g.entry).comBps, g.baudBack);
        EXPECT_EQ((ports.*g.entry).protocol, g.protocol);
    }
    EXPECT_EQ(g_alertConfig.Get().SvsPresent, 0);
    EXPECT_EQ(g_alertConfig.Get().Svs, 0);
    EXPECT_EQ(g_workParams.Get().ROLLSTABILIZEEN, 1);
    EXPECT_EQ(g_acqParams.Get().rollStabEnable, 1u);
    EXPECT_EQ(g_statusBoard.Item(SE_ROLL_STAB).GetState(), 2);
    EXPECT_EQ(g_displayPara.DepthScaleRange, g_acqParams.Get().rangeM);

    // Saved: the set-up and the port sections, nothing else.
    const std::string params = ParamText();
    EXPECT_NE(params.find("[SetedPara]"), std::string::npos);
    EXPECT_NE(params.find("ROLLSTABILIZEEN=1"), std::string::npos);
    EXPECT_NE(params.find("[PortPara]"), std::string::npos);
    EXPECT_NE(params.find("auxSvscomPort=0"), std::string::npos);
    EXPECT_EQ(params.find("[RealTimePara]"), std::string::npos);

    // The view hears of the range and then, last, of the applied work mode;
    // the panel reloads its parameters.
    QApplication::processEvents();
    ASSERT_GE(m_view.size(), 4u);
    const auto range = std::find(m_view.begin(), m_view.end(), Posted::value_type{WM_RANGE_SCROLL_UPDATE, 0});
    EXPECT_LT(range - m_view.begin(), static_cast<std::ptrdiff_t>(m_view.size()) - 3);
    EXPECT_EQ(Posted(m_view.end() - 3, m_view.end()),
              (Posted{{WM_WORKMODE_CHANGED, 0}, {WM_VIEW_REFRESH, 1}, {WM_VIEW_ADJUST, 2}}));
    ASSERT_FALSE(m_panel.empty());
    EXPECT_EQ(m_panel.back(), (Posted::value_type{WM_PARAMS_RELOADED, 0}));
    // The question first, then the warning that nothing reached the device.
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1], "设备未连接，参数无法写入设备");
}

// What arrives on the device's end of a connection until `marker` has come.
std::string ReadThrough(platform::Socket& s, const std::string& marker) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (got.find(marker) == std::string::npos && std::chrono::steady_clock::now() < end) {
        if (!platform::WaitReadable(s, 20)) continue;
        char buf[4096];
        const platform::IoResult r = platform::Recv(s, buf, sizeof buf);
        if (!r.Ok() || r.bytes == 0) break;
        got.append(buf, r.bytes);
    }
    return got;
}

TEST_F(SettingsCommandsTest, DeviceSettingsOkWithTheLinksUpSendsTheParameters) {
    struct Link {
        SonarConnection* connection;
        sonar_test::LoopbackPair pair;
    };
    Link links[] = {{&g_sockConn_CONTROL, {}}, {&g_sockConn_AUX, {}}, {&g_sockConn_SONAR, {}}};
    for (Link& l : links) {
        l.pair = sonar_test::ConnectLoopback();
        ASSERT_TRUE(l.pair.Ok());
        l.connection->LinkUp().store(true);
        l.connection->Install(std::move(l.pair.server));
    }
    ASSERT_TRUE(RunWithDialog<CSheet>(ID_DEVICE_SETTING, [](CSheet& sheet) {
        Find<QCheckBox>(&sheet, "rollStab")->click();
        Find<QLineEdit>(&sheet, "rollOffset")->setText(QStringLiteral("-1.25"));
        sheet.accept();
    }));
    EXPECT_TRUE(m_boxes.empty());  // neither the question nor the warning
    EXPECT_EQ(g_workParams.Get().ROLLINSTALLANGLE, -1.25f);

    // The sonar gets the whole batch with the new roll offset, the peripheral
    // unit its port batch, the data connection the water-column switch.
    const std::string commands = ReadThrough(links[0].pair.client, "$cmd,set,parasync,1*ff\r\n");
    const std::size_t begin = commands.find("$cmd,set,parasync,0*ff\r\n");
    const std::size_t attitude = commands.find("$cmd,set,attcomp,");
    const std::size_t end = commands.find("$cmd,set,parasync,1*ff\r\n");
    ASSERT_NE(begin, std::string::npos) << commands;
    ASSERT_NE(attitude, std::string::npos) << commands;
    ASSERT_NE(end, std::string::npos) << commands;
    EXPECT_LT(begin, attitude);
    EXPECT_LT(attitude, end);
    EXPECT_NE(commands.find(",0,-1.250000,", attitude), std::string::npos) << commands.substr(attitude, 60);
    const std::string aux = ReadThrough(links[1].pair.client, "$cmd,set,syncmode,");
    EXPECT_NE(aux.find("$cmd,set,syncmode,"), std::string::npos) << aux;
    const std::string data = ReadThrough(links[2].pair.client, "$cmd,set,amdataen,");
    EXPECT_NE(data.find("$cmd,set,amdataen,"), std::string::npos) << data;
}

// ---- display settings ----

// The display module's picture at the main view's size.
QImage ModulePicture() {
    auto* module = display::g_dispModule;
    if (!module) return {};
    const auto& r = module->ClientRect();
    QImage image(std::max(1, r.Width()), std::max(1, r.Height()), QImage::Format_ARGB32);
    image.fill(Qt::black);
    module->RebuildLayers();
    QPainter p(&image);
    module->Paint(p);
    return image;
}

TEST_F(SettingsCommandsTest, DisplaySettingsReachTheModuleOnlyWhenConfirmed) {
    ASSERT_NE(display::g_dispModule, nullptr);
    g_displayPara.DisGrid = 1;
    g_displayPara.DisRuler = 1;
    ASSERT_TRUE(RunWithDialog<CDisPplaySetting>(ID_DISPLAY_SETTING,
                                                [](CDisPplaySetting& d) { Find<QPushButton>(&d, "ok")->click(); }));
    const QImage withGrid = ModulePicture();
    ASSERT_FALSE(withGrid.isNull());
    m_view.clear();
    fs::remove(ParamFile());

    struct Case {
        const char* name;
        bool ok;
    };
    for (const Case c : {Case{"cancel", false}, Case{"ok", true}}) {
        SCOPED_TRACE(c.name);
        const Records before = Records::Take();
        ASSERT_TRUE(RunWithDialog<CDisPplaySetting>(ID_DISPLAY_SETTING, [&](CDisPplaySetting& d) {
            Find<QCheckBox>(&d, "disGrid")->click();   // grid off
            Find<QCheckBox>(&d, "disRuler")->click();  // range rings off
            Find<QPushButton>(&d, c.ok ? "ok" : "cancel")->click();
        }));
        QApplication::processEvents();
        if (!c.ok) {
            Records::Take().ExpectSame(before);
            EXPECT_EQ(ParamText(), "");
            EXPECT_TRUE(m_view.empty());
            EXPECT_EQ(ModulePicture(), withGrid);
            continue;
        }
        EXPECT_EQ(g_displayPara.DisGrid, 0u);
        EXPECT_EQ(g_displayPara.DisRuler, 0u);
        const std::string params = ParamText();
        EXPECT_NE(params.find("[DisplayPara]"), std::string::npos);
        EXPECT_NE(params.find("DisGrid=0"), std::string::npos);
        EXPECT_EQ(params.find("[SetedPara]"), std::string::npos);
        EXPECT_EQ(m_view, (Posted{{WM_VIEW_REFRESH, 1}}));
        EXPECT_NE(ModulePicture(), withGrid);
    }
}

// ---- storage options ----

TEST_F(SettingsCommandsTest, StorageOptionsSetTheSwitchesOnlyWhenConfirmed) {
    g_acqParams.Update([](AcqParamBlock& a) {
        a.amSave = 1;
        a.imageSave = 0;
        a.netOriSave = 0;
        a.auxOriSave = 1;
    });
    g_statusBoard.SetWaterColumnSaveOn();
    g_statusBoard.SetImageSaveOff();
    g_statusBoard.SetNdfSaveOff();
    const char* boxes[] = {"amSave", "imageSave", "rawSave", "auxSave"};

    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "ok" : "cancel");
        const Records before = Records::Take();
        std::vector<bool> shown;
        ASSERT_TRUE(RunWithDialog<CSaveOption>(ID_STORAGE_OPTIONS, [&](CSaveOption& d) {
            for (const char* name : boxes) {
                auto* box = Find<QCheckBox>(&d, name);
                shown.push_back(box->isChecked());
                box->click();
            }
            ok ? d.accept() : d.reject();
        }));
        // The dialog opens with the block's switches.
        EXPECT_EQ(shown, (std::vector<bool>{true, false, false, true}));
        if (!ok) {
            Records::Take().ExpectSame(before);
            continue;
        }
        const WorkParams w = g_workParams.Get();
        EXPECT_EQ((std::vector<int32_t>{w.AmSave, w.ZorvikImage, w.NetOri, w.AuxOri}),
                  (std::vector<int32_t>{0, 1, 1, 0}));
        const AcqParamBlock a = g_acqParams.Get();
        EXPECT_EQ((std::vector<uint32_t>{a.amSave, a.imageSave, a.netOriSave, a.auxOriSave}),
                  (std::vector<uint32_t>{0, 1, 1, 0}));
        EXPECT_EQ(g_statusBoard.Item(SE_WATER_COLUMN_SAVE).GetState(), 3);
        EXPECT_EQ(g_statusBoard.Item(SE_IMAGE_SAVE).GetState(), 2);
        EXPECT_EQ(g_statusBoard.Item(SE_NDF_SAVE).GetState(), 2);
    }
    // Nothing is saved here: the real-time section is saved when the program closes.
    EXPECT_EQ(ParamText(), "");
}

}  // namespace
