/*
 * Builds and runs the main window: a toolbar and two menus built from the command table, a status
 * bar of fixed-width panes, a side-scan dock, a bottom dock with the parameter panel and replay
 * bar, and a splitter holding the curve column and the main view. Four timers drive the cursor
 * readout and command states, the status panes and recording, the pane layout, and record-file
 * rollover. Every command goes through RunCommand, which refreshes the enabled states from global
 * flags before dispatching. Closing runs through CloseInOrder, which stops timers, ends boxes and
 * shuts acquisition down before quitting.
 */
#include "ui/frame/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <ctime>

#include "core/app/App.h"
#include "core/app/AppLanguage.h"
#include "core/app/MainLog.h"
#include "core/app/RunFlags.h"
#include "core/app/WindowTargets.h"
#include "core/commands/AcqParams.h"
#include "core/commands/CommandSeams.h"
#include "core/commands/PanelBatches.h"
#include "core/commands/ParamBatches.h"
#include "core/config/ParamRecords.h"
#include "core/config/ParamTables.h"
#include "core/link/DeviceLinks.h"
#include "display/OtMaxView.h"
#include "display/TamsenView.h"
#include "core/config/SystemConfig.h"
#include "core/output/DataOutput.h"
#include "core/recorders/RecordFiles.h"
#include "core/recorders/Recorder.h"
#include "core/replay/ReplayControl.h"
#include "core/runtime/DeviceState.h"
#include "core/status/StatusBoard.h"
#include "core/work/WorkControl.h"
#include "platform/Ini.h"
#include "platform/MessageBox.h"
#include "ui/Commands.h"
#include "ui/QtMessageBox.h"
#include "ui/TamsenUi.h"
#include "ui/adapters/MainFrameMessages.h"
#include "ui/dialogs/DisPplaySetting.h"
#include "ui/dialogs/SaveOption.h"
#include "ui/dialogs/Sheet.h"
#include "ui/frame/PortTables.h"
#include "ui/frame/ScreenshotFile.h"
#include "ui/frame/SettingsLibrary.h"
#include "ui/frame/UserSplitterWndEx.h"
#include "ui/frame/WorkParaWnd.h"
#include "ui/info/InfoDialogs.h"
#include "ui/panel/UserWorkParaView.h"
#include "ui/panel/ZorvikMessageBoxes.h"
#include "ui/replay/ReplayControlView.h"

namespace ui {

namespace {

// Periods in milliseconds of the four timers started in StartTimers; the readout period also sets
// how often the command states follow the flags.
constexpr int kMeasureReadoutMs = 200;
constexpr int kStatusMs = 1000;
constexpr int kStatusLayoutMs = 500;
constexpr int kRolloverMs = 100;

// The edge in pixels of one toolbar picture, used both for the icon size and for cutting the user
// image strip.
constexpr int kToolbarImageSize = 32;
// At most this many buttons, counted from the left, take pictures from the user strip.
constexpr int kUserImageCount = 12;
// A file larger than this many bytes is ignored without being read.
constexpr qint64 kUserImagesMaxBytes = 819200;
constexpr const char* kUserImagesFile = "allusertoolbar.bmp";
// The toolbar button style bit that makes a button a check box; style 0 is a
// plain push button.
constexpr int kButtonStyleCheckBox = 0x0002;
// The quick marks' profile file in the working folder.
constexpr const char* kMarkFileName = "QuickMark.ini";

// Translates through the frame's context, so the table's Chinese tips find their English entries.
QString Tr(const char* text) { return QCoreApplication::translate(kFrameTextContext, text); }

// The pictures of the status icon codes 0-7, 16 x 16.
QPixmap StatusIconPixmap(int code) {
    // The pixmap starts transparent, so ICON_NONE and any code without a case give an empty 16 x
    // 16 picture.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    if (code == ICON_NONE) return pixmap;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    auto dot = [&p](QColor colour) {
        p.setPen(colour.darker(140));
        p.setBrush(colour);
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    };
    // The white two-pixel pen left set here draws the cross or tick that the caller adds on top of
    // the box.
    auto box = [&p](QColor colour) {
        p.setPen(colour.darker(140));
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
        p.setPen(QPen(Qt::white, 2));
    };
    // A disk symbol: a coloured square with two white rectangles drawn over it.
    auto disk = [&p](QColor colour) {
        p.setPen(colour.darker(150));
        p.setBrush(colour);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
    };
    switch (code) {
        case ICON_ALARM: dot(QColor(220, 30, 30)); break;
        case ICON_OK: dot(QColor(30, 170, 60)); break;
        case ICON_NO_DATA: dot(QColor(150, 150, 150)); break;
        case ICON_STAB_OFF:
            box(QColor(150, 150, 150));
            p.drawLine(5, 5, 11, 11);
            p.drawLine(11, 5, 5, 11);
            break;
        case ICON_STAB_ON:
            box(QColor(40, 110, 210));
            p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 11), QPointF(12, 5)}));
            break;
        case ICON_SAVE_OFF: disk(QColor(150, 150, 150)); break;
        case ICON_SAVE_ON: disk(QColor(40, 110, 210)); break;
        default: break;
    }
    return pixmap;
}

// The built-in picture of a toolbar button.
QIcon BuiltInIcon(int id) {
    // Commands outside the toolbar get a null icon from the default case, before the style is
    // asked.
    QStyle::StandardPixmap sp = QStyle::SP_CustomBase;
    switch (id) {
        case ID_WORK_MODE: sp = QStyle::SP_BrowserReload; break;
        case ID_DEVICE_SETTING: sp = QStyle::SP_ComputerIcon; break;
        case ID_ALARM_SETTING: sp = QStyle::SP_MessageBoxWarning; break;
        case ID_STORAGE_OPTIONS: sp = QStyle::SP_DriveHDIcon; break;
        case ID_START_WORK: sp = QStyle::SP_MediaPlay; break;
        case ID_STOP_WORK: sp = QStyle::SP_MediaStop; break;
        case ID_QUICK_SCREENSHOT: sp = QStyle::SP_DesktopIcon; break;
        case ID_DISTANCE_MEASURE: sp = QStyle::SP_ArrowRight; break;
        case ID_QUICK_MARK: sp = QStyle::SP_DialogApplyButton; break;
        case ID_DISPLAY_SETTING: sp = QStyle::SP_FileDialogContentsView; break;
        case ID_DIFF_SETTING: sp = QStyle::SP_DriveNetIcon; break;
        case ID_OUTPUT_SETTING: sp = QStyle::SP_ArrowForward; break;
        case ID_VIEW_WINDOWS: sp = QStyle::SP_TitleBarNormalButton; break;
        case ID_HELP_OPTIONS: sp = QStyle::SP_MessageBoxQuestion; break;
        default: return {};
    }
    return QApplication::style()->standardIcon(sp);
}

// These ids go to the application's OnCommand and also need its enabled answer; all other ids run
// through the frame's handler map.
bool IsApplicationCommand(int id) {
    switch (id) {
        case ID_WORK_MODE:
        case ID_START_WORK:
        case ID_STOP_WORK:
        case ID_FIRMWARE_UPDATE:
        case ID_ABOUT:
        case ID_LANG_CHINESE:
        case ID_LANG_ENGLISH: return true;
        default: return false;
    }
}

// With English on, a path p gives the fixed prefix, then p, then " --Configured"; otherwise the
// Chinese suffix is used.
std::string RecordingTitle(const std::string& path) {
    return std::string("Tamsen--") + path + (g_bEnglish ? " --Configured" : " --已配置");
}

}  // namespace

namespace {

// A pane's text cut with "…" where the pane is too narrow for it; the whole
// text is then the pane's tooltip.
class CPaneText : public QLabel {
public:
    // The ignored horizontal size policy stops the text from widening the pane, so the pane's
    // width decides how much text shows.
    explicit CPaneText(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void SetFullText(const QString& text) {
        m_full = text;
        Elide();
    }
    const QString& FullText() const { return m_full; }

protected:
    // Elides again after every resize, so a pane narrowed by the layout timer cuts its text at
    // once.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        Elide();
    }

private:
    void Elide() {
        // contentsRect leaves out the label's margins, so the cut text fits what is actually
        // drawn.
        const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, contentsRect().width());
        setText(shown);
        // The tooltip sits on the parent pane and is cleared whenever the whole text fits, so only
        // cut texts carry one.
        parentWidget()->setToolTip(shown == m_full ? QString() : m_full);
    }

    QString m_full;
};

// Sizes in pixels; Reserve adds the same margin and icon gap when it sums a pane's width.
constexpr int kPaneIconSize = 16;
constexpr int kPaneIconGap = 3;
constexpr int kPaneMargin = 2;
// Between two panes of the status bar.
constexpr int kPaneGap = 2;

}  // namespace

// A status-bar pane: an optional 16-pixel icon beside elided text, painted on the button colour
// with black text. It also keeps the widest room any of its texts has needed.
class CStatusPane : public QWidget {
public:
    explicit CStatusPane(QWidget* parent) : QWidget(parent), m_icon(new QLabel(this)), m_text(new CPaneText(this)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(kPaneMargin, 0, kPaneMargin, 0);
        row->setSpacing(kPaneIconGap);
        m_icon->setFixedSize(kPaneIconSize, kPaneIconSize);
        row->addWidget(m_icon);
        row->addWidget(m_text, 1);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::Button));
        pal.setColor(QPalette::WindowText, Qt::black);
        setPalette(pal);
    }
    void Set(int code, const QString& text) {
        // A code outside the icon range leaves the previous icon and code in place, but the text
        // is still replaced.
        if (code >= 0 && code <= ICON_SAVE_ON) {
            m_code = code;
            m_icon->setPixmap(StatusIconPixmap(code));
            // "Nothing to show" is a blank strip: the text takes its place.
            m_icon->setVisible(code != ICON_NONE);
        }
        // Reserve runs after the icon's visibility changes, so the width it records counts the
        // icon only when it will be shown.
        Reserve(text);
        m_text->SetFullText(text);
    }
    // The pane's width from now on has room for the text as the pane shows
    // it (with or without its icon), as it has for every text shown before.
    void Reserve(const QString& text) {
        // isHidden is used rather than isVisible because the pane may not be on screen yet.
        // Example: a 100-pixel text needs 2*2 + 100 + 2 = 106, and 106 + 16 + 3 = 125 with an
        // icon.
        int w = 2 * kPaneMargin + m_text->fontMetrics().horizontalAdvance(text) + 2;
        if (!m_icon->isHidden()) w += kPaneIconSize + kPaneIconGap;
        // m_needed only grows, so the layout never gives a pane less than the widest text it has
        // reserved.
        m_needed = std::max(m_needed, w);
    }
    int Needed() const { return m_needed; }
    QString Text() const { return m_text->FullText(); }
    QString ShownText() const { return m_text->text(); }
    int Code() const { return m_code; }

private:
    QLabel* m_icon;
    CPaneText* m_text;
    // Stays -1 until the first Set with a code in range.
    int m_code = -1;
    int m_needed = 0;
};

CMainFrame::CMainFrame(CTamsenUi& ui)
    : m_ui(ui),
      m_firmwareCheck(g_firmwareCheck, FirmwareCheckActions{
                                           [this](int kind) { FirmwareWarnBox().Show(this, kind); },
                                           [] { FirmwareWarnBox().Close(); },
                                           [this] { m_ui.OnCommand(ID_STOP_WORK); },
                                           [] { SendStopBatch(); },
                                           [] { SendSonarParamBatch(); },
                                       }) {
    // The steps depend on their order: the toolbar and menus fetch the actions made by
    // CreateActions, the menu buttons need the toolbar's widgets, and LoadUserToolbarImages
    // replaces entries of the image list that CreateActions filled.
    setWindowTitle(QString::fromUtf8(kProductWord));
    setObjectName(QStringLiteral("mainFrame"));
    resize(1280, 800);
    CreateActions();
    CreateToolBar();
    CreateMenuButtons();
    CreateStatusBar();
    CreateDockingWindows();
    CreateClient();
    LoadUserToolbarImages();
    // Each message the adapter receives calls one frame method through these lambdas.
    m_messages = std::make_unique<CMainFrameMessages>(this, MainFrameMessageHandlers{
                                                                [this] { OnSaveAndClose(); },
                                                                [this] { OnRemoteQuit(); },
                                                                [this] { OnCheckFirmware(); },
                                                                [this] { OnSplitterRelayout(); },
                                                            });
    // Other code asks through this seam whether the firmware warning is up; the destructor clears
    // the seam again.
    g_commandSeams.firmwareWarningShown = [] { return g_firmwareCheck.warnShown.load() != 0; };
    ConnectInfoDialogsToView();
    SetWorkModeFrame(this);
    // The states are set once before the timers start, so the first toolbar shown already follows
    // the flags.
    UpdateCommandStates();
    StartTimers();
}

CMainFrame::~CMainFrame() {
    // The timers stop first, so no tick runs while the frame is being torn down.
    StopTimers();
    if (WorkModeFrame() == this) SetWorkModeFrame(nullptr);
    m_messages.reset();
    DisconnectInfoDialogsFromView();
    g_commandSeams.firmwareWarningShown = nullptr;
    const void* self = static_cast<QWidget*>(this);
    // The global window handle is cleared only while it still points at this frame; a handle set
    // by another window stays.
    g_hMainWnd.compare_exchange_strong(self, nullptr);
}

// ---- creation ----

void CMainFrame::CreateActions() {
    // The commands the frame handles itself. A command that is neither here, nor an application
    // command, nor a menu button is disabled by UpdateCommandStates.
    m_handlers = {
        {ID_QUICK_SCREENSHOT, &CMainFrame::OnQuickScreenshot}, {ID_QUICK_MARK, &CMainFrame::OnQuickMark},
        {ID_DIFF_SETTING, &CMainFrame::OnDiffSetting},         {ID_OUTPUT_SETTING, &CMainFrame::OnOutputConfig},
        {ID_ALARM_SETTING, &CMainFrame::OnAlarmSetting},       {ID_AMPLITUDE_CURVE, &CMainFrame::OnAmplitudeCurve},
        {ID_DEVICE_SETTING, &CMainFrame::OnDeviceSetting},     {ID_DISTANCE_MEASURE, &CMainFrame::OnDistanceMeasure},
        {ID_DISPLAY_SETTING, &CMainFrame::OnDisplaySetting},   {ID_STORAGE_OPTIONS, &CMainFrame::OnStorageOptions},
        {ID_DEVICE_INFO, &CMainFrame::OnDeviceInfo},           {ID_AUX_INFO, &CMainFrame::OnAuxInfo},
    };
    for (const FrameCommand& c : FrameCommandTable()) {
        // One action for each table entry, owned by the frame; its data and object name carry the
        // id.
        auto* action = new QAction(Tr(c.tip), this);
        action->setObjectName(QStringLiteral("command%1").arg(c.id));
        action->setData(c.id);
        action->setToolTip(Tr(c.tip));
        action->setStatusTip(Tr(c.tip));
        action->setCheckable(c.checkable);
        if (c.place == CommandPlace::Toolbar) {
            action->setIcon(BuiltInIcon(c.id));
            // Images are pushed in table order, so entry k is the k-th toolbar button's picture,
            // which LoadUserToolbarImages and ToolbarImage rely on.
            m_toolbarImages.push_back(action->icon());
        }
        const int id = c.id;
        // The id is captured by value, and every trigger goes through RunCommand and its enabled
        // check.
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        addAction(action);
        m_actions[id] = action;
    }
    // After the buttons' own images: the first button's image in replay.
    m_toolbarImages.push_back(QApplication::style()->standardIcon(QStyle::SP_MediaSeekForward));
}

QIcon CMainFrame::ToolbarImage(int index) const {
    // Any index outside the list gives a null icon, so a look with an unknown image index leaves
    // the button without a picture.
    if (index < 0 || static_cast<std::size_t>(index) >= m_toolbarImages.size()) return {};
    return m_toolbarImages[static_cast<std::size_t>(index)];
}

void CMainFrame::CreateToolBar() {
    m_toolbar = new QToolBar(Tr("工具栏"), this);
    m_toolbar->setObjectName(QStringLiteral("toolbar"));  // window 0xE800
    m_toolbar->setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
    // Text sits below a 32-pixel icon, and the buttons appear in the table's toolbar order.
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setMovable(true);
    for (const FrameCommand& c : FrameCommandTable())
        if (c.place == CommandPlace::Toolbar) m_toolbar->addAction(m_actions[c.id]);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
}

void CMainFrame::CreateMenuButtons() {
    m_helpMenu = new QMenu(Tr("帮助选项"), this);
    m_helpMenu->addAction(m_actions[ID_ABOUT]);
    m_helpMenu->addAction(m_actions[ID_FIRMWARE_UPDATE]);
    QMenu* language = m_helpMenu->addMenu(Tr("语言"));
    language->addAction(m_actions[ID_LANG_CHINESE]);
    language->addAction(m_actions[ID_LANG_ENGLISH]);
    m_viewMenu = new QMenu(Tr("视图窗口"), this);
    for (int id : {ID_SIDESCAN_IMAGE, ID_DEVICE_INFO, ID_AUX_INFO, ID_AMPLITUDE_CURVE})
        m_viewMenu->addAction(m_actions[id]);
    // Each menu refreshes the command states as it opens, so its items follow flags that changed
    // since the last timer tick.
    for (QMenu* menu : {m_helpMenu, m_viewMenu}) connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);

    // The two last buttons open their menus in the interactive mode and when
    // the run mode shows the window in the hidden mode.
    if (!g_app.m_bNormalMode && g_app.m_nRunMode != 1) return;
    // When the check above returns early, neither button gets a menu; having no handler either,
    // both are then disabled by UpdateCommandStates.
    m_actions[ID_HELP_OPTIONS]->setMenu(m_helpMenu);
    m_actions[ID_VIEW_WINDOWS]->setMenu(m_viewMenu);
    // InstantPopup opens the menu on a plain click instead of through a separate arrow.
    for (int id : {ID_HELP_OPTIONS, ID_VIEW_WINDOWS})
        if (auto* button = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(m_actions[id])))
            button->setPopupMode(QToolButton::InstantPopup);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));  // window 0xE801
    bar->setSizeGripEnabled(true);
    // The panes in one row that takes the bar's room; the widths the panes
    // get decide what it shows, never the other way round.
    m_paneRow = new QWidget(bar);
    m_paneRow->setObjectName(QStringLiteral("statusPanes"));
    m_paneRow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(m_paneRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kPaneGap);
    // All panes start at one width derived from the window's width; the layout timer later fits
    // them to their needs.
    const int w = InitialPaneWidth(width());
    for (int i = 0; i < kStatusPaneCount; ++i) {
        m_panes[i] = new CStatusPane(m_paneRow);
        m_panes[i]->setObjectName(QStringLiteral("pane%1").arg(i + 1));
        m_panes[i]->setFixedWidth(w);
        // Only the last pane gets stretch, and its fixed width is undone below.
        row->addWidget(m_panes[i], i == kStatusPaneCount - 1 ? 1 : 0);
        // Each pane starts blank, with its icon hidden.
        SetStatusPane(ICON_NONE, i, {});
    }
    // The last pane stretches until the first layout tick.
    m_panes[kStatusPaneCount - 1]->setMinimumWidth(w);
    m_panes[kStatusPaneCount - 1]->setMaximumWidth(QWIDGETSIZE_MAX);
    row->addStretch(0);
    bar->addPermanentWidget(m_paneRow, 1);
    // The cursor readout's widest texts, so that its panes do not widen as the mouse moves.
    for (int32_t mode : {0, 1})
        WriteCursorPanes(mode, CursorReadout{-999.99, 999.99, 999.99, -90.0}, [this](int, int pane, const std::string& text) {
            m_panes[pane]->Reserve(QString::fromStdString(text));
            return false;
        });
}

void CMainFrame::CreateDockingWindows() {
    m_sideScanPane = new QDockWidget(Tr("侧扫图像"), this);
    m_sideScanPane->setObjectName(QStringLiteral("sideScanPane"));  // pane 183
    m_sideScanPane->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    addDockWidget(Qt::LeftDockWidgetArea, m_sideScanPane);
    m_sideScanPane->hide();
    m_imagePaneShown = false;
    // visibilityChanged(false) also arrives when the dock is merely covered, so only a pane that
    // is really hidden clears m_imagePaneShown.
    connect(m_sideScanPane, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (!visible && m_sideScanPane->isHidden()) m_imagePaneShown = false;
    });

    m_workPara = new CWorkParaWnd(this);
    m_workPara->SetPanel(new CUserWorkParaView);
    m_workPara->SetReplayBar(new CReplayControlView(m_workPara));
    addDockWidget(Qt::BottomDockWidgetArea, m_workPara);
    // The bottom dock starts at one sixth of the window's height.
    resizeDocks({m_workPara}, {height() / 6}, Qt::Vertical);
}

void CMainFrame::CreateClient() {
    m_splitter = new CUserSplitterWndEx(this);
    m_splitter->setObjectName(QStringLiteral("clientSplitter"));
    setCentralWidget(m_splitter);
    // Column 0 holds the amplitude-curve view and column 1 the main view; later code finds the
    // views by these indices.
    m_splitter->SetColumnView(0, new display::CZorvikOtMaxView(m_splitter));
    m_splitter->SetColumnView(1, new display::CTamsenView(m_splitter));
    // The curve column starts hidden with no height, and the main view gets the splitter's whole
    // height; OnSplitterRelayout may show the curve again from the saved setting.
    m_splitter->HideColumn();
    m_splitter->SetColumnInfo(0, 0, 0);
    m_splitter->SetColumnInfo(1, m_splitter->height(), m_splitter->height());
    m_splitter->RecalcLayout();
    // Set last, so ApplyCurveColumn and OnSplitterRelayout do nothing until both views exist.
    m_splitterReady = true;
}

void CMainFrame::LoadUserToolbarImages() {
    const QString file = QString::fromStdString(g_appFolder + kUserImagesFile);
    const QFileInfo info(file);
    // A missing file, a directory, or a file over the byte cap leaves the built-in pictures.
    if (!info.isFile() || info.size() > kUserImagesMaxBytes) return;
    const QImage strip(file);
    // Only the top 32 rows are used, and a shorter strip is rejected.
    if (strip.isNull() || strip.height() < kToolbarImageSize) return;
    int position = 0;
    for (const FrameCommand& c : FrameCommandTable()) {
        // Toolbar entries come first in the table, so the loop stops at the first menu item or
        // after twelve images.
        if (c.place != CommandPlace::Toolbar || position >= kUserImageCount) break;
        const int x = position * kToolbarImageSize;
        // Example: a strip 200 pixels wide gives six images, since the seventh would need 224; the
        // remaining buttons keep their built-in pictures.
        if (x + kToolbarImageSize > strip.width()) break;
        QPixmap image = QPixmap::fromImage(strip.copy(x, 0, kToolbarImageSize, kToolbarImageSize));
        m_toolbarImages[static_cast<std::size_t>(position)] = QIcon(image);
        m_actions[c.id]->setIcon(m_toolbarImages[static_cast<std::size_t>(position)]);
        ++position;
    }
}

void CMainFrame::StartTimers() {
    // Each timer runs its member slot at the period paired with it, and each timer is a child of
    // the frame.
    const std::pair<int, void (CMainFrame::*)()> timers[4] = {
        {kMeasureReadoutMs, &CMainFrame::OnMeasureReadoutTimer},
        {kStatusMs, &CMainFrame::OnStatusTimer},
        {kStatusLayoutMs, &CMainFrame::OnStatusLayoutTimer},
        {kRolloverMs, &CMainFrame::OnRolloverTimer},
    };
    for (int i = 0; i < 4; ++i) {
        m_timers[i] = new QTimer(this);
        connect(m_timers[i], &QTimer::timeout, this, timers[i].second);
        m_timers[i]->start(timers[i].first);
    }
}

void CMainFrame::StopTimers() {
    // The null checks cover a stop before StartTimers ran; StopTimers runs from both CloseInOrder
    // and the destructor, and a second stop has no effect.
    for (QTimer* t : m_timers)
        if (t) t->stop();
    // The panel in the bottom dock has timers of its own, which are stopped here too.
    if (auto* panel = m_workPara ? qobject_cast<CUserWorkParaView*>(m_workPara->Panel()) : nullptr) panel->StopTimers();
}

void CMainFrame::LoadAccelerators() {
    // Entries with key 0 get no shortcut.
    for (const FrameCommand& c : FrameCommandTable())
        if (c.key) m_actions[c.id]->setShortcut(QKeySequence(c.key));
}

// ---- commands ----

QAction* CMainFrame::Action(int id) const {
    // Gives nullptr for an id without an action.
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

CommandFlags CMainFrame::CurrentCommandFlags() const {
    CommandFlags f;
    // A snapshot of the globals, so the states computed from it are only as current as this call.
    f.normalMode = g_app.m_bNormalMode;
    f.working = g_bWorking != 0;
    f.projectReady = g_app.m_bProjectReady != 0;
    f.firmwareOk = g_firmwareCheck.ok != 0;
    f.curveShown = m_curveShown;
    f.measuring = display::g_measureMode != 0;
    f.dataSource = g_devState.GetDataSource();
    // Without a replay bar of that type, replayBarIdle keeps its default of true.
    if (qobject_cast<CReplayControlView*>(m_workPara ? m_workPara->ReplayBar() : nullptr))
        f.replayBarIdle = g_replayControl.PlayState() == kReplayIdle;
    return f;
}

void CMainFrame::UpdateCommandStates() {
    const CommandFlags flags = CurrentCommandFlags();
    for (auto& [id, action] : m_actions) {
        // The table's rule comes first. Example: Start work with every flag right is still
        // disabled when the application reports it cannot run it, and a button with neither
        // handler nor menu is disabled whatever the table says.
        CommandState state = FrameCommandState(id, flags);
        // The application's own commands run only when the application has
        // them; the about box and the language follow its rules alone.
        if (id == ID_ABOUT || id == ID_LANG_CHINESE || id == ID_LANG_ENGLISH) state.enabled = m_ui.IsCommandEnabled(id);
        else if (IsApplicationCommand(id)) state.enabled = state.enabled && m_ui.IsCommandEnabled(id);
        else if (action->menu() == nullptr && !m_handlers.count(id)) state.enabled = false;
        action->setEnabled(state.enabled);
        if (action->isCheckable()) {
            // Signals are blocked, so syncing the check mark does not look like a user toggle to
            // anything connected to the action.
            const QSignalBlocker block(action);
            action->setChecked(state.checked);
        }
    }
}

bool CMainFrame::RunCommand(int id) {
    // Refreshing first makes the enabled test below use the current flags, for example when a
    // shortcut is pressed between timer ticks.
    UpdateCommandStates();
    QAction* action = Action(id);
    // A disabled or unknown command, or any command once closing has begun, is refused and
    // reported as not run.
    if (!action || !action->isEnabled() || m_closing) return false;
    if (IsApplicationCommand(id)) m_ui.OnCommand(id);
    else if (auto it = m_handlers.find(id); it != m_handlers.end()) (this->*(it->second))();
    // The command itself may have begun the close, after which the actions are left alone.
    if (!m_closing) UpdateCommandStates();
    return true;
}

void CMainFrame::OnAmplitudeCurve() {
    // The new state is saved in OtMaxState, which OnSplitterRelayout reads back on its first call.
    m_curveShown = !m_curveShown;
    ApplyCurveColumn();
    g_systemCfg.OtMaxState = m_curveShown ? 1 : 0;
}

void CMainFrame::OnQuickScreenshot() {
    if (!g_app.m_bProjectReady) {
        MessageBoxLang("截屏失败！未加载工程，请新建或打开工程后再进行截屏！",
                       "Screen capture failed! Project not loaded, please create or open the project before screenshot!",
                       platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // Grabs the whole primary screen, converts it to 32-bit rows and flips it vertically, because
    // the bitmap file stores its rows bottom-up.
    const QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32).mirrored(false, true);
    if (image.isNull()) return;
    // The image's own row stride and bytes are handed to the bitmap builder.
    const auto bytes = BuildBmpFile(image.width(), image.height(), 32, static_cast<uint32_t>(image.bytesPerLine()),
                                    {image.constBits(), static_cast<size_t>(image.sizeInBytes())});
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The file name is built from the local time inside the data folder, and a failed write is
    // only logged.
    localtime_r(&now, &local);
    const std::filesystem::path file = ScreenshotPath(g_app.m_strDataPath, local);
    if (!WriteScreenshotFile(file, bytes)) g_mainLog.WriteLine("The screenshot could not be written: " + file.string());
}

// The main view measures distances with the left button while this is on.
void CMainFrame::OnDistanceMeasure() {
    // Flips the mode between 0 and 1, then refreshes so the button's check mark follows at once.
    display::g_measureMode = display::g_measureMode == 0 ? 1 : 0;
    UpdateCommandStates();
}

void CMainFrame::OnQuickMark() {
    // Each press raises the counter and records its new value in the marks' profile file.
    ++m_markCounter;
    const std::string file = g_appFolder + kMarkFileName;
    platform::IniWriteString(file, "FlagPonit", std::to_string(m_markCounter), "");
}

void CMainFrame::OnDeviceInfo() { OpenDeviceInfoDialog(this); }

void CMainFrame::OnAuxInfo() { OpenAuxInfoDialog(this); }

void CMainFrame::OnDiffSetting() {
    MessageBoxLang("敬请期待", "Coming soon", platform::MB_OK | platform::MB_ICONWARNING);
}

void CMainFrame::OnOutputConfig() {
    const CTamsenApp* app = TheApp();
    // Without an application object the folder is empty, so the path is the library's bare name.
    const std::filesystem::path folder = app ? app->Environment().programFolder : std::filesystem::path();
    // The library edits a copy, and only a confirmed edit replaces the global, reaches the output
    // and is saved.
    OutputConfig edited = g_outputConfig;
    switch (RunOutputSettingsLibrary(folder / kOutputLibraryName, edited)) {
        case LibraryCallResult::LoadFailed:
            platform::ShowMessageBox(std::string("Load ") + kOutputLibraryName + " Error!", g_msgCaption);
            return;
        case LibraryCallResult::ExportMissing:
            platform::ShowMessageBox("Function finding failure in DLL!", g_msgCaption);
            return;
        case LibraryCallResult::NotConfirmed: return;
        case LibraryCallResult::Confirmed: break;
    }
    g_outputConfig = edited;
    g_dataOutput.ApplyConfig(edited);
    WriteParamFileSection("OutputCfg");
}

void CMainFrame::OnAlarmSetting() {
    const CTamsenApp* app = TheApp();
    const std::filesystem::path folder = app ? app->Environment().programFolder : std::filesystem::path();
    // The library edits a copy; the record is written back under its lock.
    AlertConfig edited = g_alertConfig.Get();
    // Unlike the output settings, a run the user did not confirm also falls through and writes the
    // copy back.
    switch (RunAlarmSettingsLibrary(folder / kAlarmLibraryName, edited)) {
        case LibraryCallResult::LoadFailed:
            platform::ShowMessageBox(std::string("Load ") + kAlarmLibraryName + " Error!", g_msgCaption);
            return;
        case LibraryCallResult::ExportMissing:
            platform::ShowMessageBox("Function finding failure in Vigilor DLL!", g_msgCaption);
            return;
        case LibraryCallResult::NotConfirmed:
        case LibraryCallResult::Confirmed: break;
    }
    g_alertConfig.Set(edited);
    WriteParamFileSection("AlertSetPara");
    ApplyAlertLevels();
}

namespace {

// The command, auxiliary and sonar links must all be up.
bool AllLinksUp() { return g_bCmdLinkUp.load() && g_bAuxLinkUp.load() && g_bSonarLinkUp.load(); }

// The status board's water-column, image and raw-data saving entries by the
// recording switches of the block.
void ShowRecordingSwitches(const AcqParamBlock& acq) {
    if (acq.amSave) g_statusBoard.SetWaterColumnSaveOn(); else g_statusBoard.SetWaterColumnSaveOff();
    if (acq.imageSave) g_statusBoard.SetImageSaveOn(); else g_statusBoard.SetImageSaveOff();
    if (acq.netOriSave) g_statusBoard.SetNdfSaveOn(); else g_statusBoard.SetNdfSaveOff();
}

}  // namespace

void CMainFrame::OnDeviceSetting() {
    // With any link down, the user must answer Yes before the sheet opens.
    if (!AllLinksUp() &&
        MessageBoxLang("设备未连接，是否打开设备设置?", "Device is not connected, continue?",
                       platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
        return;
    CSheet sheet(this, g_appFolder);
    WorkParams settings = g_workParams.Get();
    // The sheet edits ports in their position form; they are converted back after the sheet is
    // accepted.
    PortPara positions = PortParaToPositions(g_portPara.Get());
    sheet.LoadParams(settings, positions);
    if (sheet.exec() != QDialog::Accepted) return;

    sheet.StoreParams(settings, positions);
    const PortPara ports = PortParaFromPositions(positions);
    g_alertConfig.Update([&](AlertConfig& a) {
        // An Svs entry with port 0 counts as absent, which also clears its alert value.
        a.SvsPresent = positions.Svs.comPort == 0 ? 0 : 1;
        if (!a.SvsPresent) a.Svs = 0;
    });
    ApplyAlertLevels();
    g_portPara.Set(ports);
    g_workParams.Set(settings);
    // The acquisition block is rebuilt from the stored settings and read back for the range steps
    // below.
    BuildAcqParamBlock();

    const AcqParamBlock acq = g_acqParams.Get();
    g_displayPara.DepthScaleRange = acq.rangeM;
    // The depth scale follows the new range in metres, and maxRange stores the range level mapped
    // from it.
    const int32_t level = g_mapRange2RangeLevel.Lookup(static_cast<int32_t>(acq.rangeM));
    g_workParams.Update([level](WorkParams& w) { w.maxRange = level; });
    platform::PostWindowMessage(kViewWnd, WM_RANGE_SCROLL_UPDATE, 0, 0);

    if (acq.rollStabEnable == 1) g_statusBoard.SetRollStabOn(); else g_statusBoard.SetRollStabOff();
    ShowRecordingSwitches(acq);
    WriteParamFileSections({"SetedPara", "PortPara"});

    // The project is marked ready before the mode is applied and the views are told to reload.
    g_app.m_bProjectReady = 1;
    ApplyWorkMode();
    platform::PostWindowMessage(kViewWnd, WM_WORKMODE_CHANGED, 0, 0);
    platform::PostWindowMessage(kViewWnd, WM_VIEW_REFRESH, 1, 0);
    platform::PostWindowMessage(kViewWnd, WM_VIEW_ADJUST, 2, 0);
    platform::PostWindowMessage(kWorkParaWnd, WM_PARAMS_RELOADED, 0, 0);

    // The links are tested again, since they may have changed while the sheet was open; the
    // parameters reach the device only when all three are up.
    if (AllLinksUp()) {
        SendAllParams();
        SendAuxPortBatch();
        SendAmDataEnable();
    } else {
        MessageBoxLang("设备未连接，参数无法写入设备", "Device not connected, parameter cannot be written to device",
                       platform::MB_OK | platform::MB_ICONWARNING);
    }
}

void CMainFrame::OnDisplaySetting() {
    CDisPplaySetting dialog(g_displayPara, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The section is written even when the module or view is missing; only applying the settings
    // to the module needs both.
    WriteParamFileSection("DisplayPara");
    auto* view = m_splitter ? qobject_cast<display::CTamsenView*>(m_splitter->ColumnView(1)) : nullptr;
    if (!display::g_dispModule || !view) return;
    view->ApplyDisplayParaToModule();
    platform::PostWindowMessage(kViewWnd, WM_VIEW_REFRESH, 1, 0);
}

void CMainFrame::OnStorageOptions() {
    const AcqParamBlock acq = g_acqParams.Get();
    CSaveOption dialog(this);
    CSaveOptionModel& m = dialog.Model();
    // The dialog starts from the acquisition block, not from the work parameters.
    m.amSave = static_cast<int>(acq.amSave);
    m.zorvikImage = static_cast<int>(acq.imageSave);
    m.netOri = static_cast<int>(acq.netOriSave);
    m.auxOri = static_cast<int>(acq.auxOriSave);
    if (dialog.exec() != QDialog::Accepted) return;
    // Both records take the choice, which keeps them in step; the status board then shows the
    // block's switches.
    g_workParams.Update([&](WorkParams& w) {
        w.AmSave = m.amSave;
        w.ZorvikImage = m.zorvikImage;
        w.NetOri = m.netOri;
        w.AuxOri = m.auxOri;
    });
    g_acqParams.Update([&](AcqParamBlock& a) {
        a.amSave = static_cast<uint32_t>(m.amSave);
        a.imageSave = static_cast<uint32_t>(m.zorvikImage);
        a.netOriSave = static_cast<uint32_t>(m.netOri);
        a.auxOriSave = static_cast<uint32_t>(m.auxOri);
    });
    ShowRecordingSwitches(g_acqParams.Get());
}

// ---- status bar ----

bool CMainFrame::SetStatusPane(int code, int pane, const std::string& text) {
    // An out-of-range pane is ignored; the result tells callers whether this pane raised an alarm.
    if (pane < 0 || pane >= kStatusPaneCount) return false;
    m_panes[pane]->Set(code, QString::fromStdString(text));
    return code == ICON_ALARM;
}

// These four accessors index the panes without a check, so pane must be 0 to kStatusPaneCount - 1.
QString CMainFrame::PaneText(int pane) const { return m_panes[pane]->Text(); }
QString CMainFrame::PaneShownText(int pane) const { return m_panes[pane]->ShownText(); }
int CMainFrame::PaneIcon(int pane) const { return m_panes[pane]->Code(); }
int CMainFrame::PaneWidth(int pane) const { return m_panes[pane]->width(); }

void CMainFrame::OnMeasureReadoutTimer() {
    // When the main view is missing, the last cursor values are shown again.
    if (const auto* view = m_splitter ? qobject_cast<const display::CTamsenView*>(m_splitter->ColumnView(1)) : nullptr) {
        float across = 0, depth = 0, range = 0, angle = 0;
        view->CursorMetres(across, depth);
        view->CursorRangeAngle(range, angle);
        m_cursor = {across, depth, range, angle};
    }
    // Which panes are written depends on the current work mode.
    WriteCursorPanes(CurrentWorkMode(), m_cursor,
                     [this](int code, int pane, const std::string& text) { return SetStatusPane(code, pane, text); });
    // This 200 ms tick is what keeps the toolbar's states in step with the global flags.
    UpdateCommandStates();
}

void CMainFrame::OnStatusLayoutTimer() {
    PaneWidths needed{};
    for (int i = 0; i < kStatusPaneCount; ++i) needed[i] = m_panes[i]->Needed();
    // The room is the row's width less the gaps between panes; FitPaneWidths shares it out using
    // each pane's largest reserved need.
    const int room = m_paneRow->width() - (kStatusPaneCount - 1) * kPaneGap;
    const PaneWidths widths = FitPaneWidths(needed, LayoutPaneWidth(width()), room);
    for (int i = 0; i < kStatusPaneCount; ++i) m_panes[i]->setFixedWidth(widths[i]);
}

void CMainFrame::UpdateTitle() {
    // The hidden mode keeps its title.
    if (!g_app.m_bNormalMode) return;
    if (g_bWorking) {
        // While working, the title shows the recorder's file only while it records, and the title
        // is rewritten on every tick.
        if (!g_procRecorder.IsRecording()) return;
        setWindowTitle(QString::fromStdString(RecordingTitle(g_procRecorder.GetFilePath())));
        // Cleared so that, once work stops, the data-folder title is set again exactly once.
        g_app.m_bTitlePathShown = false;
    } else if (!g_app.m_bTitlePathShown) {
        setWindowTitle(QString::fromStdString(RecordingTitle(g_app.m_strDataPath)));
        g_app.m_bTitlePathShown = true;
    }
}

void CMainFrame::OnStatusTimer() {
    const CTamsenApp* app = TheApp();
    // A box opened by the last tick is still up: no second tick under it.
    if (m_inStatusTick || m_closing || !app || !app->m_bStarted) return;
    // The flag is cleared at the end, after any box that the tick opens has closed.
    m_inStatusTick = true;
    UpdateTitle();
    const int32_t source = g_devState.GetDataSource();
    // The adapter report runs only with the device as the data source.
    if (source == 0) m_adapterReporter.Report(g_statusBoard);
    StatusTickFlags flags;
    flags.workMode = CurrentWorkMode();
    flags.dataSource = source;
    flags.working = g_bWorking != 0;
    flags.replayActive = g_inReplayMode != 0;
    flags.showingSimulation = display::g_bShowingSimulation != 0;
    const bool alarm = UpdateStatusPanes(g_statusBoard, flags, [this](int code, int pane, const std::string& text) {
        return SetStatusPane(code, pane, text);
    });
    // A full status ring is reported with a box that waits for a click.
    if (PushStatusRecord(g_statusBoard, source, g_app.m_bNormalMode, g_procRecorder) == StatusRecordResult::RingFull)
        platform::ShowMessageBox("QMVStatus存储失败！", g_msgCaption, platform::MB_OK);
    // Beeps on an alarm only while working; an alarm while idle shows in the panes alone.
    if (alarm && g_bWorking) QApplication::beep();
    m_inStatusTick = false;
}

void CMainFrame::OnRolloverTimer() {
    // Checked every 100 ms, and only in interactive mode while working.
    if (g_app.m_bNormalMode && g_bWorking) RollOverRecordFilesIfFull();
}

// ---- curve column and splitter ----

void CMainFrame::ApplyCurveColumn() {
    if (!m_splitterReady) return;
    if (m_curveShown) {
        m_splitter->ShowColumn();
        // Example: a splitter height of 600 gives both columns 300 with a minimum of 10; with the
        // curve hidden, the main view takes all 600.
        m_splitter->SetColumnInfo(0, g_splitterHeight >> 1, 10);
        m_splitter->SetColumnInfo(1, g_splitterHeight >> 1, 10);
    } else {
        m_splitter->HideColumn();
        m_splitter->SetColumnInfo(1, g_splitterHeight, g_splitterHeight);
    }
    m_splitter->RecalcLayout();
    // The curve view's own work starts and stops with its column.
    if (auto* curve = qobject_cast<display::CZorvikOtMaxView*>(m_splitter->ColumnView(0)))
        m_curveShown ? curve->Start() : curve->Stop();
}

void CMainFrame::OnSplitterRelayout() {
    // Recomputes the column sizes for the current g_splitterHeight, keeping the shown or hidden
    // state.
    if (!m_splitterReady) return;
    if (m_curveShown) {
        m_splitter->SetColumnInfo(0, g_splitterHeight >> 1, 10);
        m_splitter->SetColumnInfo(1, g_splitterHeight >> 1, 10);
    } else {
        m_splitter->SetColumnInfo(0, 0, 0);
        m_splitter->SetColumnInfo(1, g_splitterHeight, g_splitterHeight);
    }
    m_splitter->RecalcLayout();
    // The saved curve state is restored on the first relayout only; later calls keep the current
    // choice.
    if (!m_curveStateRestored) {
        if (g_systemCfg.OtMaxState != 0) {
            m_curveShown = true;
            ApplyCurveColumn();
        }
        m_curveStateRestored = true;
    }
}

// ---- the real-time/replay switch ----

void CMainFrame::ShowWorkMode(const WorkModeLook& look) {
    if (look.replay) m_workPara->ShowReplayView();
    else m_workPara->ShowLiveView();
    m_workPara->setWindowTitle(QString::fromStdString(look.paneTitle));
    QAction* button = Action(look.buttonCommand);
    if (!button) return;
    // Text, tooltip, picture and button kind all come from the look; an unknown command stops
    // after the panes are switched.
    button->setText(QString::fromStdString(look.buttonText));
    button->setToolTip(button->text());
    button->setIcon(ToolbarImage(look.buttonImage));
    button->setCheckable((look.buttonStyle & kButtonStyleCheckBox) != 0);
}

void CMainFrame::ResetReplayStatusPanes() {
    for (int pane : {14, 15}) SetStatusPane(ICON_NONE, pane, {});
}

void CMainFrame::SetMainTitle(const std::string& title) {
    // Titles asked for during closing are dropped.
    if (!m_closing) setWindowTitle(QString::fromStdString(title));
}

// ---- firmware check ----

void CMainFrame::OnCheckFirmware() {
    // The context is read from the globals at each check, and the version text through its
    // accessor.
    FirmwareCheckContext context;
    context.normalMode = g_app.m_bNormalMode;
    context.working = g_bWorking != 0;
    context.dataSource = g_devState.GetDataSource();
    m_firmwareCheck.Check(g_app.m_strFirmwareVersion.Get(), context);
    // Refreshed at once, so Start and Stop follow the ok flag that the check may have changed.
    UpdateCommandStates();
}

// ---- closing ----

void CMainFrame::OnSaveAndClose() { CloseInOrder(); }

void CMainFrame::OnRemoteQuit() {
    if (m_closing) return;
    // The stop batch goes out before the ordered close; a second quit while closing does nothing.
    SendStopBatch();
    CloseInOrder();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The event is ignored while starting up or already closing; CloseInOrder decides which.
    if (CloseInOrder()) event->accept();
    else event->ignore();
}

bool CMainFrame::CloseInOrder() {
    if (m_closing) return false;
    // A close during start-up ends the open box; start-up stops at its next
    // step and its caller then closes the program through here.
    CTamsenApp* app = TheApp();
    if (app && app->StartingUp()) {
        app->RequestClose();
        EndBoxesForClose();
        return false;
    }
    // Set before any other step, so RunCommand, SetMainTitle and a second close all stop at once.
    m_closing = true;
    StopTimers();
    // No box waits for a click any more, so no worker stopped below can hang
    // on one.
    EndBoxesForClose();
    // Acquisition is shut down before the real-time and set parameters are written.
    ShutdownAcquisition();
    WriteParamFileSections({"RealTimePara", "SetedPara"});
    // The window is hidden at once, and the program ends when the queued quit runs.
    hide();
    // Queued, so that a close that happens before the main event loop runs
    // still ends it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    return true;
}

}  // namespace ui
