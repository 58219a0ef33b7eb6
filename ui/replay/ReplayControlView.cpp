/*
 * Builds the replay bar: a read-only file path field, seven image buttons, a speed label and a
 * position slider in one row. Every button click, slider hold or release, and message from the
 * replay thread goes to m_controller first. Refresh then redraws every control from the
 * controller's View(). The widget registers itself as the kReplayWnd window target and as the
 * global replay control view, and it undoes both and closes the replay file when destroyed. The
 * slider's position is left alone while g_replayControl reports that the user is dragging it.
 */
#include "ui/replay/ReplayControlView.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>

#include "core/app/AppLanguage.h"
#include "core/app/WindowTargets.h"
#include "core/commands/ModelIdentity.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/replay/ReplayControl.h"
#include "core/runtime/DeviceState.h"
#include "core/sensors/AuxTimeAlign.h"
#include "platform/MessageBox.h"
#include "ui/GuiThread.h"
#include "ui/controls/ReplayBtn.h"
#include "ui/replay/RvnFileLoadDlg.h"

namespace {

// The order here is both the layout order from left to right and the order of the picture names in
// the constructor.
constexpr int kButtonIds[7] = {ID_REPLAY_SELECT_FILE, ID_REPLAY_PREV,  ID_REPLAY_SLOWER, ID_REPLAY_PLAY_PAUSE,
                               ID_REPLAY_FASTER,      ID_REPLAY_NEXT,  ID_REPLAY_STOP};
// Refresh compares the play button's current image with these paths. The initial Start.png path
// built by AddButton equals kStartPicture, so no reload happens until the state changes.
const char* const kStartPicture = "ZorvikRes\\ReplayBtn\\Start.png";
const char* const kPausePicture = "ZorvikRes\\ReplayBtn\\Pause.png";
constexpr int kButtonSide = 32;
// A data path this long or longer is not offered as the dialog's starting folder.
constexpr std::size_t kMaxDataPath = 1023;

struct Tip { int id; const char* english; const char* chinese; };
// The play/pause button is not listed because its tip changes with its state; Refresh sets it
// through PlayTip.
constexpr Tip kTips[] = {
    {ID_REPLAY_STOP, "Stop", "停止"},           {ID_REPLAY_SELECT_FILE, "Load file", "加载文件"},
    {ID_REPLAY_SLOWER, "Slow down", "减速"},    {ID_REPLAY_FASTER, "Speed up", "加速"},
    {ID_REPLAY_NEXT, "Next", "前进一帧"},       {ID_REPLAY_PREV, "Previous", "后退一帧"},
};

QString PlayTip(bool showsPause) {
    return g_bEnglish ? QString(showsPause ? "Pause" : "Start")
                      : QString(showsPause ? QStringLiteral("暂停") : QStringLiteral("开始"));
}

// The slider's keys: Page Up, Page Down, End, Home and the arrows.
bool IsSliderKey(int key) {
    switch (key) {
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home:
    case Qt::Key_Left: case Qt::Key_Up: case Qt::Key_Right: case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

}  // namespace

CReplayControlView::CReplayControlView(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->addWidget(new QLabel(QStringLiteral("文件"), this));
    m_path = new QLineEdit(this);
    m_path->setReadOnly(true);
    m_path->setMinimumWidth(160);
    row->addWidget(m_path, 1);
    const char* pictures[7] = {"LoadFile.png", "Back.png", "Slow.png", "Start.png", "Fast.png", "Next.png", "Stop.png"};
    for (int i = 0; i < 7; ++i) {
        m_buttons[i] = AddButton(kButtonIds[i], pictures[i]);
        row->addWidget(m_buttons[i]);
    }
    m_speed = new QLabel(this);
    m_speed->setMinimumWidth(28);
    row->addWidget(m_speed);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setTickPosition(QSlider::NoTicks);
    m_slider->setMinimumWidth(200);
    // The filter lets eventFilter see the slider's mouse and key events, which it uses to tell the
    // controller when the slider is held.
    m_slider->installEventFilter(this);
    row->addWidget(m_slider, 2);

    // Button() searches m_buttons, so the connections have to come after the loop that fills it.
    connect(Button(ID_REPLAY_SELECT_FILE), &QPushButton::clicked, this, &CReplayControlView::OnSelectFile);
    connect(Button(ID_REPLAY_PLAY_PAUSE), &QPushButton::clicked, this, &CReplayControlView::OnPlayPause);
    connect(Button(ID_REPLAY_STOP), &QPushButton::clicked, this, &CReplayControlView::OnStop);
    connect(Button(ID_REPLAY_PREV), &QPushButton::clicked, this, &CReplayControlView::OnPrev);
    connect(Button(ID_REPLAY_NEXT), &QPushButton::clicked, this, &CReplayControlView::OnNext);
    connect(Button(ID_REPLAY_FASTER), &QPushButton::clicked, this, &CReplayControlView::OnFaster);
    connect(Button(ID_REPLAY_SLOWER), &QPushButton::clicked, this, &CReplayControlView::OnSlower);

    // The replay thread's messages (and the mode switch's refresh) arrive
    // here on the GUI thread, in the order they were posted.
    ui::RegisterGuiWindowTarget(kReplayWnd, this, [this](unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
        m_controller.OnReplayMessage(msg, wParam, lParam);
        Refresh();
    });
    // This resets the bar to its empty state and runs the first Refresh, which dereferences every
    // widget made above.
    LoadButtonImages();
    SetReplayControlView(this);
}

CReplayControlView::~CReplayControlView() {
    // The global is cleared only if it still points at this widget.
    if (ReplayControlView() == this) SetReplayControlView(nullptr);
    platform::UnregisterWindowTarget(kReplayWnd);
    g_replayControl.CloseFile();
}

CReplayBtn* CReplayControlView::AddButton(int id, const char* picture) {
    auto* button = new CReplayBtn(this);
    button->SetControlId(id);
    button->setFixedSize(kButtonSide, kButtonSide);
    // The picture path is kept as a property so LoadButtonImages can restore each button's initial
    // image later.
    button->setProperty("pictureName", QString("ZorvikRes\\ReplayBtn\\") + picture);
    return button;
}

CReplayBtn* CReplayControlView::Button(int id) const {
    // This is a linear search over the seven buttons. Callers dereference the result without a
    // check, so every id passed in must be one of kButtonIds.
    for (CReplayBtn* button : m_buttons)
        if (button && button->ControlId() == id) return button;
    return nullptr;
}

// This runs at construction and after a cancelled or failed load. It restores the play button's
// Start image, resets the controller, clears the path field and sets the tips in the current
// language.
void CReplayControlView::LoadButtonImages() {
    for (CReplayBtn* button : m_buttons)
        button->SetImageFile(button->property("pictureName").toString().toStdString(), true);
    m_controller.Reset();
    m_path->clear();
    for (const Tip& tip : kTips) Button(tip.id)->SetTooltipText(g_bEnglish ? tip.english : tip.chinese);
    Refresh();
}

void CReplayControlView::Refresh() {
    const ReplayBarView view = m_controller.View();
    CReplayBtn* play = Button(ID_REPLAY_PLAY_PAUSE);
    const std::string picture = view.playShowsPause ? kPausePicture : kStartPicture;
    // The image is reloaded only when play and pause swap.
    if (play->ImageFile() != picture) play->SetImageFile(picture, true);
    play->SetTooltipText(PlayTip(view.playShowsPause));
    play->setEnabled(view.playEnabled);
    Button(ID_REPLAY_STOP)->setEnabled(view.stopEnabled);
    Button(ID_REPLAY_SELECT_FILE)->setEnabled(view.loadEnabled);
    Button(ID_REPLAY_PREV)->setEnabled(view.prevEnabled);
    Button(ID_REPLAY_NEXT)->setEnabled(view.nextEnabled);
    Button(ID_REPLAY_SLOWER)->setEnabled(view.slowerEnabled);
    Button(ID_REPLAY_FASTER)->setEnabled(view.fasterEnabled);
    m_speed->setText(QString::fromStdString(view.speedText));
    m_speed->setEnabled(view.sliderEnabled);
    m_slider->setEnabled(view.sliderEnabled);
    // The range is set on every refresh because it comes from the controller's view of the loaded
    // file.
    m_slider->setRange(0, view.sliderMax);
    // Where the replay thread last showed a record, unless the user holds it.
    if (!g_replayControl.m_dragging.load()) m_slider->setValue(view.sliderPosition);
}

void CReplayControlView::OnSelectFile() {
    const std::string dataPath = g_app.m_strDataPath;
    // Without a usable path, the dialog opens in its default folder.
    const QString folder = dataPath.size() < kMaxDataPath ? QString::fromStdString(dataPath) : QString();
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), folder, QStringLiteral("*.vrk"));
    // A cancelled dialog leaves the bar as it was.
    if (chosen.isEmpty()) return;
    LoadFile(chosen.toStdString());
}

void CReplayControlView::LoadFile(const std::string& path) {
    m_chosenPath = path;
    m_chosenModel = g_devState.GetDeviceModel();
    CRvnFileLoadDlg dialog(path, m_chosenModel, this);
    dialog.exec();
    // Any result other than 1 puts the bar back to its empty state without touching the
    // loaded-file state.
    if (dialog.Result() != 1) {
        LoadButtonImages();
        return;
    }
    // The aux time alignment and the device model are reset before the controller takes the file.
    g_auxTimeAlign.Reset();
    IdentifyDeviceModel(g_deviceType.Get());
    m_path->setText(QString::fromStdString(path));
    if (!m_controller.TakeLoadedFile(path, g_devState.GetReplayCount())) {
        MessageBoxLang("打开文件失败！", "Open File Err!", platform::MB_ICONWARNING);
        // Nothing can be replayed: the bar is back in its empty state.
        LoadButtonImages();
    }
    Refresh();
    // The view is told to reset after every accepted load, whether or not the controller took the
    // file.
    platform::PostWindowMessage(kViewWnd, WM_VIEW_RESET, 0, 0);
}

void CReplayControlView::OnPlayPause() {
    // When the controller refuses, the user is asked to stop the replay first.
    if (!m_controller.PlayPause())
        MessageBoxLang("文件回放中，请先停止回放！", "Please stop first!", platform::MB_ICONWARNING);
    Refresh();
}

void CReplayControlView::OnStop() {
    m_controller.Stop();
    Refresh();
}

void CReplayControlView::OnPrev() {
    m_controller.Previous();
    Refresh();
}

void CReplayControlView::OnNext() {
    m_controller.Next();
    Refresh();
}

void CReplayControlView::OnFaster() {
    m_controller.Faster();
    Refresh();
}

void CReplayControlView::OnSlower() {
    m_controller.Slower();
    Refresh();
}

bool CReplayControlView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_slider) {
        const auto type = event->type();
        const bool press = type == QEvent::MouseButtonPress &&
                           static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        const bool release = type == QEvent::MouseButtonRelease &&
                             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        // Only slider keys count, so other keys neither hold nor release the slider.
        const bool keyDown = type == QEvent::KeyPress && IsSliderKey(static_cast<QKeyEvent*>(event)->key());
        // Auto-repeat releases are skipped, so a held arrow key releases the slider only once,
        // when the key really comes up.
        const bool keyUp = type == QEvent::KeyRelease && IsSliderKey(static_cast<QKeyEvent*>(event)->key()) &&
                           !static_cast<QKeyEvent*>(event)->isAutoRepeat();
        if (press || keyDown) m_controller.SliderHeld();
        if (release || keyUp) {
            // The released position goes to the controller, and Refresh shows where the replay now
            // stands.
            m_controller.SliderReleased(m_slider->value());
            Refresh();
        }
    }
    // The event is always passed on, so the slider still moves on the same press or key.
    return QWidget::eventFilter(watched, event);
}
