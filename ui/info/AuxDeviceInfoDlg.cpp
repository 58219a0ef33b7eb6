/*
 * Builds and drives the one non-modal sensor information window for the whole run. Create lays out
 * the value labels, the port check boxes with their source labels, the PPSI/PPSO boxes and the
 * trace pane with its buttons, wires each control to an On* handler, and adds the trace timer.
 * Show creates the window when there is none, refreshes the port source texts, writes the members
 * into the widgets and starts the timer. The value setters store their text in m_values and
 * repaint only while the window exists. UpdateData moves the switches between m_switches and the
 * check boxes in either direction, and each timer tick drains the sensor queue into the trace.
 */
#include "ui/info/AuxDeviceInfoDlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app/AppLanguage.h"
#include "core/config/ParamRecords.h"
#include "core/sensors/AuxDispatch.h"

namespace ui {

namespace {

// Uses the dialog's class name as the translation context, so every string here is looked up under
// that one context.
QString Tr(const char* text) { return QCoreApplication::translate("CAuxDeviceInfoDlg", text); }

// Reads the language flag fresh on each call, so texts formatted after a language change follow
// the new language.
bool English() { return g_bEnglish.load() != 0; }

// Passes the explicit byte length, so the conversion does not depend on a terminating zero.
QString Text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The window: Esc, the close box and "关闭" all end in the dialog's cancel.
class AuxInfoWindow : public QDialog {
public:
    AuxInfoWindow(QWidget* parent, CAuxDeviceInfoDlg& owner) : QDialog(parent), m_owner(owner) {}
    // Replaces QDialog's default reject, so Esc and the close box stop the timer and hide the
    // window instead of rejecting it.
    void reject() override { m_owner.OnCancel(); }

private:
    CAuxDeviceInfoDlg& m_owner;
};

// Plain text format keeps sensor strings from being read as rich text.
QLabel* PlainLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(150);
    return label;
}

// Indexed like kAuxPortCodes and m_portBoxes; entry i labels the box whose object name carries
// port code i.
constexpr const char* kPortBoxTexts[kAuxPorts] = {"COM10(内部)", "COM11(内部)", "COM1", "COM2",
                                                  "COM3",        "COM4",        "COM5", "COM6"};

}  // namespace

void CAuxDeviceInfoDlg::Create(QWidget* parent) {
    m_window = new AuxInfoWindow(parent, *this);
    QDialog* w = m_window.data();
    w->setObjectName(QStringLiteral("CAuxDeviceInfoDlg"));
    w->setWindowTitle(Tr("辅助数据信息"));
    w->setModal(false);

    // heading 1136, heave 1169, latitude 1165, longitude 1164, pitch 1168,
    // roll 1167, sound speed 1170
    constexpr const char* kValueNames[7] = {"heading", "heave", "latitude", "longitude", "pitch", "roll", "soundSpeed"};
    // Label i takes kValueNames[i]. UpdateData fills the labels in this same order, so index 2 is
    // latitude and index 5 is roll.
    for (std::size_t i = 0; i < m_valueLabels.size(); ++i) m_valueLabels[i] = PlainLabel(w, kValueNames[i]);
    // Every label in a group gets stretch 1, so the labels share the row equally.
    auto group = [w](const char* title, std::initializer_list<QLabel*> labels) {
        auto* box = new QGroupBox(Tr(title), w);
        auto* row = new QHBoxLayout(box);
        for (QLabel* l : labels) row->addWidget(l, 1);
        return box;
    };
    QGroupBox* position = group("位置数据信息", {m_valueLabels[2], m_valueLabels[3]});
    // The attitude row shows roll, pitch and heave, a different order from the label array.
    QGroupBox* attitude = group("姿态数据信息", {m_valueLabels[5], m_valueLabels[4], m_valueLabels[1]});
    QGroupBox* other = group("其他数据信息", {m_valueLabels[0], m_valueLabels[6]});

    auto* ports = new QGroupBox(Tr("请选择查看数据的端口"), w);
    auto* portGrid = new QGridLayout(ports);
    m_selectAll = new QCheckBox(Tr("全选"), ports);
    m_selectAll->setObjectName(QStringLiteral("selectAll"));
    // Each connection uses the window as its context object, so the connections end when the
    // window is destroyed.
    QObject::connect(m_selectAll, &QCheckBox::clicked, w, [this] { OnSelectAll(); });
    portGrid->addWidget(m_selectAll, 0, 0);
    for (std::size_t i = 0; i < kAuxPorts; ++i) {
        m_portBoxes[i] = new QCheckBox(Tr(kPortBoxTexts[i]), ports);
        m_portBoxes[i]->setObjectName(QStringLiteral("port%1").arg(kAuxPortCodes[i]));
        QObject::connect(m_portBoxes[i], &QCheckBox::clicked, w, [this] { OnPortSwitch(); });
        m_sourceLabels[i] = new QLabel(ports);
        m_sourceLabels[i]->setObjectName(QStringLiteral("source%1").arg(kAuxPortCodes[i]));
        m_sourceLabels[i]->setTextFormat(Qt::PlainText);
        // Port rows start at 1 because row 0 holds the select-all box.
        const int row = static_cast<int>(i) + 1;
        portGrid->addWidget(m_portBoxes[i], row, 0);
        portGrid->addWidget(m_sourceLabels[i], row, 1);
    }
    m_ppsi = new QCheckBox(QStringLiteral("PPSI"), ports);
    m_ppsi->setObjectName(QStringLiteral("ppsi"));
    m_ppso = new QCheckBox(QStringLiteral("PPSO"), ports);
    m_ppso->setObjectName(QStringLiteral("ppso"));
    // The PPS boxes share the port handler, so any click on them re-reads every switch.
    for (QCheckBox* box : {m_ppsi, m_ppso}) QObject::connect(box, &QCheckBox::clicked, w, [this] { OnPortSwitch(); });
    auto* ppsRow = new QHBoxLayout;
    ppsRow->addWidget(m_ppsi);
    ppsRow->addWidget(m_ppso);
    ppsRow->addStretch(1);
    // Sits in the row below the last port, spanning both grid columns.
    portGrid->addLayout(ppsRow, static_cast<int>(kAuxPorts) + 1, 0, 1, 2);
    portGrid->setColumnStretch(1, 1);

    auto* left = new QVBoxLayout;
    for (QGroupBox* box : {position, attitude, other, ports}) left->addWidget(box);
    left->addStretch(1);

    // The trace: device text, shown as it arrived.
    m_trace = new QPlainTextEdit(w);
    m_trace->setObjectName(QStringLiteral("trace"));
    m_trace->setMinimumSize(413, 395);
    // Without wrapping, each received line stays on one visual row.
    m_trace->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* clear = new QPushButton(Tr("清空"), w);
    clear->setObjectName(QStringLiteral("clear"));
    QObject::connect(clear, &QPushButton::clicked, w, [this] { OnClear(); });
    m_pause = new QPushButton(Tr("暂停"), w);
    m_pause->setObjectName(QStringLiteral("pause"));
    QObject::connect(m_pause, &QPushButton::clicked, w, [this] { OnPause(); });
    auto* close = new QPushButton(Tr("关闭"), w);
    close->setObjectName(QStringLiteral("close"));
    QObject::connect(close, &QPushButton::clicked, w, [this] { OnCancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    buttons->addWidget(m_pause);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(Tr("端口数据显示"), w));
    right->addWidget(m_trace, 1);
    right->addLayout(buttons);

    auto* top = new QHBoxLayout(w);
    top->addLayout(left);
    top->addLayout(right, 1);

    // The timer is a child of the window, so it is deleted together with it.
    m_timer = new QTimer(w);
    m_timer->setInterval(kTraceTimerMs);
    QObject::connect(m_timer, &QTimer::timeout, w, [this] { OnTraceTimer(); });

    // The value texts start from the bare texts in the current language.
    m_values = BareValueTexts(English());
}

void CAuxDeviceInfoDlg::Show(QWidget* parent) {
    // Creates the window on the first showing, and again if the QPointer was cleared because the
    // parent went.
    if (!m_window) Create(parent);
    m_window->show();
    m_window->raise();
    // Rebuilt on every showing, so changes to the port settings appear when the window is next
    // opened.
    m_sources = PortSourceTexts(g_portPara.Get(), English());
    UpdateData(false);
    m_timer->start();
}

// Checks m_window first, so the timer, a child of the window, is never touched once the window is
// gone.
bool CAuxDeviceInfoDlg::TraceRunning() const { return m_window && m_timer->isActive(); }

void CAuxDeviceInfoDlg::UpdateData(bool fromWindow) {
    // Reading direction: copies the check boxes into m_switches and leaves the labels alone.
    if (fromWindow) {
        m_switches.selectAll = m_selectAll->isChecked();
        for (std::size_t i = 0; i < kAuxPorts; ++i) m_switches.ports[i] = m_portBoxes[i]->isChecked();
        m_switches.ppsi = m_ppsi->isChecked();
        m_switches.ppso = m_ppso->isChecked();
        return;
    }
    // Listed in the same order as m_valueLabels, so entry i feeds label i.
    const std::string* values[7] = {&m_values.heading, &m_values.heave, &m_values.latitude,  &m_values.longitude,
                                    &m_values.pitch,   &m_values.roll,  &m_values.soundSpeed};
    for (std::size_t i = 0; i < m_valueLabels.size(); ++i) m_valueLabels[i]->setText(Text(*values[i]));
    for (std::size_t i = 0; i < kAuxPorts; ++i) {
        m_sourceLabels[i]->setText(Text(m_sources[i]));
        m_portBoxes[i]->setChecked(m_switches.ports[i]);
    }
    m_selectAll->setChecked(m_switches.selectAll);
    m_ppsi->setChecked(m_switches.ppsi);
    m_ppso->setChecked(m_switches.ppso);
}

void CAuxDeviceInfoDlg::FormatLatLonText(double latitude, double longitude) {
    const bool english = English();
    m_values.latitude = LatitudeText(latitude, english);
    m_values.longitude = LongitudeText(longitude, english);
    WriteWindow();
}

void CAuxDeviceInfoDlg::FormatAttitudeText(float roll, float pitch, float heave) {
    const bool english = English();
    m_values.roll = RollText(roll, english);
    m_values.pitch = PitchText(pitch, english);
    m_values.heave = HeaveText(heave, english);
    WriteWindow();
}

void CAuxDeviceInfoDlg::SetHeadingText(const std::string& text) {
    m_values.heading = text;
    WriteWindow();
}

void CAuxDeviceInfoDlg::SetSoundSpeedText(const std::string& text) {
    m_values.soundSpeed = text;
    WriteWindow();
}

void CAuxDeviceInfoDlg::OnTraceTimer() {
    if (!m_window) return;
    // The queue is taken whole under its lock; the texts are sorted out
    // without it.
    const std::vector<AuxInfoEntry> entries = TakeAuxInfoQueue();
    // PumpAuxTrace decides, from the switches, the pause state and the trace's current block
    // count, whether to write, whether to clear first and what to append.
    const AuxTraceStep step =
        PumpAuxTrace(entries, m_switches, m_paused, static_cast<std::size_t>(m_trace->blockCount()));
    // When there is nothing to write, the labels are not refreshed on this tick either.
    if (!step.write) return;
    if (step.clearEdit) m_trace->clear();
    if (!step.append.empty()) {
        // Moves the cursor to the end first, so the text is appended even if the user clicked
        // elsewhere in the trace; ensureCursorVisible then scrolls to it.
        m_trace->moveCursor(QTextCursor::End);
        m_trace->insertPlainText(Text(step.append));
        m_trace->ensureCursorVisible();
    }
    UpdateData(false);
}

void CAuxDeviceInfoDlg::OnClear() {
    if (m_window) m_trace->clear();
}

void CAuxDeviceInfoDlg::OnPause() {
    // The flag flips even without a window. The caption names the action the button now offers:
    // "Start" while paused.
    m_paused = !m_paused;
    const bool english = English();
    if (m_window) m_pause->setText(QString::fromUtf8(m_paused ? (english ? "Start" : "开始") : (english ? "Pause" : "暂停")));
}

void CAuxDeviceInfoDlg::OnPortSwitch() {
    if (m_window) UpdateData(true);
}

void CAuxDeviceInfoDlg::OnSelectAll() {
    if (!m_window) return;
    // Reads the boxes first so that SelectAllPorts sees the clicked select-all state, then writes
    // the result back to the boxes.
    UpdateData(true);
    SelectAllPorts(m_switches);
    UpdateData(false);
}

void CAuxDeviceInfoDlg::OnCancel() {
    if (!m_window) return;
    // Stopping the timer before hiding makes TraceRunning false while the window is hidden.
    m_timer->stop();
    m_window->hide();
}

CAuxDeviceInfoDlg& AuxDeviceInfoDlg() {
    // A function-local static: built at the first call and shared by every caller for the rest of
    // the run.
    static CAuxDeviceInfoDlg dialog;
    return dialog;
}

}  // namespace ui
