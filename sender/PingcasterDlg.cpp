/*
 * Builds the replay tool's main dialog and forwards each button, slider and interval command to a
 * CPingcasterEngine it owns. The engine reports through notices, which may come from its sender
 * thread. Each notice is queued onto the GUI thread, where OnNotice and RefreshControls copy the
 * engine's control snapshot into the widgets. While the user holds the slider, by mouse or
 * navigation key, m_sliderHeld and the engine's HoldSlider keep progress from moving it. Releasing
 * it seeks the engine to the new percentage. Closing the dialog by Escape, or destroying it,
 * closes the engine first.
 */
#include "sender/PingcasterDlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSlider>

#include "sender/Nori2OriDlg.h"
#include "sender/ToolMessage.h"

namespace pingcaster {

namespace {

// Labels are written as UTF-8 literals and must be decoded as UTF-8 to show their Chinese text.
QString Zh(const char* utf8) { return QString::fromUtf8(utf8); }

QPushButton* MakeButton(const char* text, QWidget* parent)
{
    auto* b = new QPushButton(Zh(text), parent);
    b->setAutoDefault(false);  // Enter closes nothing and presses nothing
    return b;
}

// These are the keys a QSlider moves on, so only they start and end a keyboard seek.
bool IsNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home:
    case Qt::Key_Left: case Qt::Key_Up: case Qt::Key_Right: case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

}  // namespace

CPingcasterDlg::CPingcasterDlg(SimulationEndpoints endpoints, QWidget* parent) : QDialog(parent)
{
    // The title is the Chinese tool name followed by kPingcasterVersion.
    setWindowTitle(Zh("数据发送助手 ") + QLatin1String(kPingcasterVersion));
    BuildControls();
    EngineCallbacks callbacks;
    // The engine's sender thread reports too: hand every notice to the GUI thread.
    callbacks.notify = [this](EngineNotice notice) {
        QMetaObject::invokeMethod(this, [this, notice] { OnNotice(notice); }, Qt::QueuedConnection);
    };
    callbacks.message = [this](const std::string& text) { ShowToolMessage(this, text); };
    // The engine is created after the widgets exist, since its notices lead to RefreshControls,
    // which touches every widget.
    m_engine = std::make_unique<CPingcasterEngine>(std::move(callbacks), endpoints);
    // Sets the widgets' initial enabled state from the engine's starting snapshot.
    RefreshControls();
}

CPingcasterDlg::~CPingcasterDlg()
{
    // Stops the engine's sender thread, whose callbacks capture this dialog, before the widgets go
    // away.
    m_engine->Close();
}

void CPingcasterDlg::BuildControls()
{
    m_path = new QLineEdit(this);
    m_path->setReadOnly(true);
    m_path->setMinimumWidth(320);
    m_browse = MakeButton("...", this);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(0, 100);
    // The filter sees the slider's key events first, so keyboard seeks can be bracketed like mouse
    // drags.
    m_slider->installEventFilter(this);
    m_index = new QLineEdit(this);
    m_index->setReadOnly(true);
    m_index->setMaximumWidth(80);
    m_interval = new QLineEdit(QStringLiteral("10"), this);
    // Only whole numbers from 0 to 1000000 ms can be typed; the engine caps the actual wait per
    // pass.
    m_interval->setValidator(new QIntValidator(0, 1000000, m_interval));
    m_interval->setMaximumWidth(80);
    m_start = MakeButton("开 始", this);
    m_pause = MakeButton("暂 停", this);
    m_next = MakeButton("下一个", this);
    m_previous = MakeButton("上一个", this);
    m_apply = MakeButton("应 用", this);
    m_split = MakeButton("ndf -> sonar,aux,cmdOri", this);
    m_merge = MakeButton("netori,auxori -> nori", this);
    m_connect = MakeButton("连接网络", this);
    m_reset = MakeButton("复 位", this);
    m_linkState = new QLabel(Zh("断 开"), this);
    m_tool = new QGroupBox(QStringLiteral("Tool"), this);
    auto* toolLayout = new QHBoxLayout(m_tool);
    toolLayout->addWidget(m_split);
    toolLayout->addWidget(m_merge);
    // The tool group and its split and merge buttons stay hidden, so ShowSplitter is reachable
    // only by calling it.
    m_tool->hide();
    m_split->hide();
    m_merge->hide();
    m_merge->setEnabled(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(Zh("ndf 格式文件:"), this), 0, 0);
    grid->addWidget(m_path, 0, 1, 1, 3);
    grid->addWidget(m_browse, 0, 4);
    grid->addWidget(m_slider, 1, 0, 1, 4);
    grid->addWidget(m_index, 1, 4);
    grid->addWidget(new QLabel(Zh("发送间隔时间(ms):"), this), 2, 0);
    grid->addWidget(m_interval, 2, 1);
    grid->addWidget(m_apply, 2, 2);
    auto* playRow = new QHBoxLayout;
    for (QPushButton* b : {m_previous, m_start, m_pause, m_next})
        playRow->addWidget(b);
    grid->addLayout(playRow, 3, 0, 1, 5);
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(m_connect);
    linkRow->addWidget(m_reset);
    linkRow->addStretch();
    linkRow->addWidget(m_linkState);
    grid->addLayout(linkRow, 4, 0, 1, 5);
    grid->addWidget(m_tool, 5, 0, 1, 5);

    connect(m_connect, &QPushButton::clicked, this, &CPingcasterDlg::ConnectSimulation);
    connect(m_reset, &QPushButton::clicked, this, &CPingcasterDlg::ResetSimulation);
    connect(m_browse, &QPushButton::clicked, this, &CPingcasterDlg::Browse);
    connect(m_apply, &QPushButton::clicked, this, &CPingcasterDlg::Apply);
    connect(m_start, &QPushButton::clicked, this, [this] { m_engine->Start(); });
    connect(m_pause, &QPushButton::clicked, this, [this] { m_engine->Pause(); });
    connect(m_previous, &QPushButton::clicked, this, [this] { m_engine->Previous(); });
    connect(m_next, &QPushButton::clicked, this, [this] { m_engine->Next(); });
    connect(m_split, &QPushButton::clicked, this, &CPingcasterDlg::ShowSplitter);
    // Pressing stops progress updates from moving the slider while it is dragged.
    connect(m_slider, &QSlider::sliderPressed, this, [this] {
        m_sliderHeld = true;
        m_engine->HoldSlider();
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        m_sliderHeld = false;
        // The release hands the final position (0–100) to the engine, which seeks only if it
        // differs from the last position.
        m_engine->ReleaseSlider(m_slider->value());
    });
}

bool CPingcasterDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_slider && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeated presses and releases are ignored, so holding an arrow key holds once and
        // seeks once when the key comes up.
        if (IsNavigationKey(key->key()) && !key->isAutoRepeat()) {
            if (event->type() == QEvent::KeyPress) {
                m_sliderHeld = true;
                m_engine->HoldSlider();
            } else {
                // The slider has taken the key by now: seek to where it went.
                QMetaObject::invokeMethod(this, [this] {
                    m_sliderHeld = false;
                    m_engine->ReleaseSlider(m_slider->value());
                }, Qt::QueuedConnection);
            }
        }
    }
    // The event is never swallowed, so the slider still moves on the key.
    return QDialog::eventFilter(watched, event);
}

void CPingcasterDlg::ConnectSimulation()
{
    m_engine->ConnectSimulation();
    RefreshControls();
}

void CPingcasterDlg::ResetSimulation()
{
    m_engine->ResetSimulation();
    RefreshControls();
}

void CPingcasterDlg::OpenFile(const QString& path)
{
    m_engine->BrowseFile(path.toStdString());
    RefreshControls();
}

void CPingcasterDlg::Browse()
{
    // The file dialog opens in the folder of the file shown now, or the default folder when none
    // is shown.
    const QString path = QFileDialog::getOpenFileName(this, QString(), QFileInfo(m_path->text()).path(),
                                                      QStringLiteral("Data File(*.ndf)"));
    if (!path.isEmpty())
        OpenFile(path);
}

void CPingcasterDlg::Apply()
{
    // Empty text converts to 0, and the engine raises any negative value to 0.
    m_engine->ApplyInterval(m_interval->text().toInt());
}

void CPingcasterDlg::ShowSplitter()
{
    // The splitter dialog lives only for the modal exec; its destruction closes its splitter.
    CNori2Ori splitter(this);
    splitter.exec();
}

void CPingcasterDlg::OnNotice(EngineNotice notice)
{
    // ProgressPercent stores the file's current percentage in the controls, and the refresh below
    // then reads it.
    if (notice == EngineNotice::Progress && !m_sliderHeld)
        m_engine->ProgressPercent();
    RefreshControls();
}

void CPingcasterDlg::RefreshControls()
{
    const PingcasterControls c = m_engine->Controls();
    m_connect->setEnabled(c.connect);
    m_reset->setEnabled(c.reset);
    m_browse->setEnabled(c.browse);
    m_apply->setEnabled(c.apply);
    m_interval->setEnabled(c.interval);
    m_slider->setEnabled(c.slider);
    m_start->setEnabled(c.start);
    m_pause->setEnabled(c.pause);
    m_previous->setEnabled(c.previous);
    m_next->setEnabled(c.next);
    m_linkState->setText(c.linked ? Zh("已连接") : Zh("断 开"));
    m_path->setText(QString::fromStdString(c.path));
    m_index->setText(QString::fromStdString(c.indexText));
    // A held slider is left where the user put it, so playback progress cannot pull it back.
    if (!m_sliderHeld)
        m_slider->setValue(c.sliderPos);
}

void CPingcasterDlg::reject()
{
    // Escape and the close button end the engine's thread before the dialog closes; accept does
    // nothing, so Enter never gets here.
    m_engine->Close();
    QDialog::reject();
}

}  // namespace pingcaster
