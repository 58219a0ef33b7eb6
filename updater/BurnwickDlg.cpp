/*
 * Builds the updater's dialog and joins it to a CUpdateEngine. The Open button picks a .qzt file,
 * and ReadFirmwareFile stops the engine's workers and checks that file. Only a file that passed
 * every check enables Update, which asks for confirmation and then starts the listener and the
 * updater with the checked bytes. The engine's worker threads report back through the IUpdateView
 * methods, and each of them queues its widget work onto the GUI thread with this dialog as
 * context. Boxes go through m_box, which the constructor fills with ShowQtBox when no function is
 * given, and Box picks the Chinese or English text by m_english.
 */
#include "updater/BurnwickDlg.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cstdio>

#include "platform/MessageBox.h"
#include "shared/EventLog.h"

namespace updater {

namespace {

// Looks the source text up under the "Burnwick" context at run time; the QT_TRANSLATE_NOOP
// constants below only mark their texts for that context.
QString Tr(const char* source) { return QCoreApplication::translate(kBurnwickContext, source); }

constexpr const char* kOpenText = QT_TRANSLATE_NOOP("Burnwick", "打开");
constexpr const char* kUpdateText = QT_TRANSLATE_NOOP("Burnwick", "更新");
constexpr const char* kTransferLabel = QT_TRANSLATE_NOOP("Burnwick", "文件传输：");
constexpr const char* kUpdateLabel = QT_TRANSLATE_NOOP("Burnwick", "固件更新：");
constexpr const char* kFileFilter = QT_TRANSLATE_NOOP("Burnwick", "固件文件 (*.qzt)");

// The confirmation asked before an update, picked by Box from the language flag; only the OK
// answer lets the update go on.
constexpr const char* kConfirmEnglish =
    "Warning:\n1 Please make sure that all network status prompted by tamsen software is normal before starting "
    "this program\n2 Please make sure that the device is not powered off during the update\n3 Please turn off the "
    "firewall or allow access\nConfirm update?";
constexpr const char* kConfirmChinese =
    "注意:\n1 请确保在启动本程序之前Tamsen软件提示的所有网络状态为正常\n2 请确保在更新期间设备不断电\n3 "
    "请关闭防火墙或允许访问\n确定更新?";

// A QMessageBox of the platform box type; on a platform without a screen the
// box is not shown and its default button answers.
int ShowQtBox(const std::string& text, const std::string& caption, unsigned type) {
    // Every box is also written to stderr, so a run without a screen still records what it would
    // have shown.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    // On the offscreen platform the box type's default button is returned at once, so nothing
    // waits for a click.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return platform::DefaultButtonResult(type);
    // Only the OK/Cancel type gets two buttons; any other type under the mask shows OK alone.
    const bool okCancel = (type & platform::MB_TYPEMASK) == platform::MB_OKCANCEL;
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text),
                    okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    // Any way of closing other than the OK button, such as Escape or the window's close button,
    // counts as IDCANCEL.
    return box.exec() == QMessageBox::Ok ? platform::IDOK : platform::IDCANCEL;
}

}  // namespace

CBurnwickDlg::CBurnwickDlg(CEventLog& log, bool english, BoxFunction box, UpdateTimings timings, QWidget* parent)
    : QDialog(parent), m_log(log), m_english(english), m_box(box ? std::move(box) : BoxFunction(ShowQtBox)) {
    setWindowTitle(QString::fromLatin1(kBurnwickCaption));
    setObjectName(QStringLiteral("CBurnwickDlg"));

    m_path = new QLineEdit(this);
    m_open = new QPushButton(Tr(kOpenText), this);
    m_update = new QPushButton(Tr(kUpdateText), this);
    // With autoDefault off, a focused button does not take Enter, so the key reaches keyPressEvent
    // and ends the dialog.
    m_open->setAutoDefault(false);
    m_update->setAutoDefault(false);
    m_logBox = new QPlainTextEdit(this);
    m_logBox->setLineWrapMode(QPlainTextEdit::NoWrap);  // both scroll bars
    m_logBox->setMinimumSize(320, 200);
    m_transferBar = new QProgressBar(this);
    m_updateBar = new QProgressBar(this);
    for (QProgressBar* bar : {m_transferBar, m_updateBar}) {
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
    }
    m_transferText = new QLabel(QStringLiteral("0%"), this);
    m_updateText = new QLabel(QStringLiteral("0%"), this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_path);
    auto* body = new QHBoxLayout;
    auto* left = new QGridLayout;
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_open);
    buttons->addWidget(m_update);
    buttons->addStretch(1);
    left->addLayout(buttons, 0, 0, 1, 2);
    left->setRowStretch(1, 1);
    left->addWidget(new QLabel(Tr(kTransferLabel), this), 2, 0);
    left->addWidget(m_transferText, 2, 1, Qt::AlignRight);
    left->addWidget(m_transferBar, 3, 0, 1, 2);
    left->addWidget(new QLabel(Tr(kUpdateLabel), this), 4, 0);
    left->addWidget(m_updateText, 4, 1, Qt::AlignRight);
    left->addWidget(m_updateBar, 5, 0, 1, 2);
    body->addLayout(left, 1);
    body->addWidget(m_logBox, 1);
    layout->addLayout(body, 1);

    connect(m_open, &QPushButton::clicked, this, [this] { ChooseFile(); });
    connect(m_update, &QPushButton::clicked, this, [this] { StartDeviceUpdate(); });

    // The engine is made after every widget, since its workers report through this dialog's view
    // methods; the cast reaches the privately inherited interface.
    m_engine = std::make_unique<CUpdateEngine>(static_cast<IUpdateView&>(*this), m_log, m_english, timings);
    // No file has been checked yet, so this leaves Update disabled.
    RefreshUpdateButton();
}

// Resetting the engine here stops its workers before QObject deletes the child widgets they report
// to.
CBurnwickDlg::~CBurnwickDlg() { m_engine.reset(); }

void CBurnwickDlg::keyPressEvent(QKeyEvent* event) {
    // Enter ends the dialog with OK, as the tool's standard OK command.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int CBurnwickDlg::Box(const char* chinese, const char* english, unsigned type) {
    // The caption is always the tool's own; only the text follows the language chosen at
    // construction.
    return m_box(m_english ? english : chinese, kBurnwickCaption, type);
}

// Update needs both idle workers and a fully checked image; during an update m_workersIdle is
// false, so even a checked file leaves the button disabled.
void CBurnwickDlg::RefreshUpdateButton() { m_update->setEnabled(m_workersIdle && m_checkedData != nullptr); }

void CBurnwickDlg::ChooseFile() {
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), Tr(kFileFilter));
    // A cancelled file dialog returns an empty path and leaves everything as it was.
    if (path.isEmpty()) return;
    ReadFirmwareFile(path.toStdString());
}

void CBurnwickDlg::ReadFirmwareFile(const std::string& path) {
    const unsigned warn = platform::MB_OK | platform::MB_ICONWARNING;
    // A path without ".qzt" is refused before any worker is stopped or any state changes.
    if (!HasImageExtension(path)) {
        Box("未找到文件！", "No files found!", warn);
        return;
    }
    // Workers are stopped before the path and data change, so no running update goes on while its
    // file is being replaced.
    m_engine->StopAll();
    m_imagePath = path;
    m_path->setText(QString::fromStdString(path));
    m_checkedData.reset();  // Update waits for a file that passes every check
    RefreshUpdateButton();

    FirmwareImage image = ReadFirmwareImage(path);
    // The header is kept whenever its magic parsed, even when a later check fails; Update still
    // stays off because m_checkedData is then null.
    if (image.header) m_header = image.header;
    switch (image.check) {
        case ImageCheck::OpenFailed: Box("打开文件失败！", "Open file Err!", warn); return;
        case ImageCheck::NotImageFile: Box("文件格式错误！", "File format Err!", warn); return;
        case ImageCheck::NotFirmware: Box("固件格式错误！", "\tFirmware format Err!", warn); return;
        case ImageCheck::ReadFailed: Box("读取文件异常！", "\tFile read Err!", warn); return;
        case ImageCheck::ChecksumMismatch: Box("数据校验失败！", "Data verification Err!", warn); return;
        case ImageCheck::Ok: break;
    }
    // Reached only for ImageCheck::Ok; this shared buffer is the one the update will send.
    m_checkedData = image.data;
    RefreshUpdateButton();
}

void CBurnwickDlg::StartDeviceUpdate() {
    // Guards direct calls as well as the button, since this method is public.
    if (!m_checkedData || !m_header) return;
    if (Box(kConfirmChinese, kConfirmEnglish, platform::MB_OKCANCEL | platform::MB_ICONWARNING) != platform::IDOK)
        return;
    const FirmwareImageHeader& h = *m_header;
    // The listener starts first; the updater's WaitDevice state then waits for the link that the
    // listener's connection brings up.
    m_engine->StartUpdateListen(LinkParams{h.deviceIp, h.listenPort, h.portLow, h.portHigh});
    // The job carries the checked bytes themselves rather than the path, so a change to the file
    // on disk does not alter what is sent.
    m_engine->StartUpdater(UpdateJob{m_checkedData, h.idCode, h.model, h.version, h.FlashUnits()});
}

// --- IUpdateView: queued to the GUI thread; dropped once the dialog is gone ---

void CBurnwickDlg::ShowMessage(const std::string& text) {
    // The text is converted on the worker's thread and captured by value, so the queued lambda
    // owns its copy.
    QMetaObject::invokeMethod(this, [this, text = QString::fromStdString(text)] {
        QTextCursor cursor = m_logBox->textCursor();
        // The text is appended at the end even if the user has moved the cursor or selected text.
        cursor.movePosition(QTextCursor::End);
        QString plain = text;
        // Worker texts end in "\r\n"; dropping the '\r' leaves one line break per line in the box.
        plain.remove(QLatin1Char('\r'));
        cursor.insertText(plain);
        m_logBox->setTextCursor(cursor);
        m_logBox->ensureCursorVisible();
    }, Qt::QueuedConnection);
}

void CBurnwickDlg::SetButtonsEnabled(bool enabled) {
    QMetaObject::invokeMethod(this, [this, enabled] {
        // Recorded so RefreshUpdateButton can combine the worker state with the file check; Open
        // follows the flag directly.
        m_workersIdle = enabled;
        m_open->setEnabled(enabled);
        RefreshUpdateButton();
    }, Qt::QueuedConnection);
}

void CBurnwickDlg::SetTransferProgress(int percent, const std::string& text) {
    QMetaObject::invokeMethod(this, [this, percent, text = QString::fromStdString(text)] {
        m_transferBar->setValue(percent);
        m_transferText->setText(text);
    }, Qt::QueuedConnection);
}

void CBurnwickDlg::SetUpdateProgress(int position, int range, const std::string& text) {
    QMetaObject::invokeMethod(this, [this, position, range, text = QString::fromStdString(text)] {
        // The range is set before the value, since QProgressBar ignores a value outside its
        // current range.
        m_updateBar->setRange(0, range);
        m_updateBar->setValue(position);
        m_updateText->setText(text);
    }, Qt::QueuedConnection);
}

void CBurnwickDlg::ShowNotice(const std::string& text) {
    // Logged and printed on the calling thread before any GUI work, so the notice is kept even on
    // the offscreen platform.
    m_log.WriteLine(text);
    std::fprintf(stderr, "%s: %s\n", kBurnwickCaption, text.c_str());
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    // A box the worker does not wait for.
    QMetaObject::invokeMethod(this, [this, text = QString::fromStdString(text)] {
        // The box is modeless and deleted on close: show() returns at once, so neither the GUI
        // thread nor the worker blocks on it.
        auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromLatin1(kBurnwickCaption), text, QMessageBox::Ok, this);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    }, Qt::QueuedConnection);
}

}  // namespace updater
