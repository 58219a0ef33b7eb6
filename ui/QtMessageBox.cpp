/*
 * Turns the program's Win32-style box requests into QMessageBoxes run on the GUI thread.
 * ShowQtMessageBox and PostQtMessageNotice, installed by the scoped service, convert the texts and
 * then run ExecBox in one of three ways: directly, by blocking the calling worker until the GUI
 * thread has run it, or by queuing it without waiting. ExecBox maps the type word to buttons, icon
 * and default button, and maps the clicked button back to its id. Three atomic flags are shared by
 * all of these: headless answers at once, closing cuts boxes short, and the notice flag allows one
 * notice at a time.
 */
#include "ui/QtMessageBox.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QString>
#include <QThread>
#include <QWidget>

#include <array>
#include <atomic>
#include <string>

#include "core/app/AppLanguage.h"
#include "platform/MessageBox.h"
#include "shared/StringTable.h"

namespace ui {

namespace {

// Pairs a Qt button with the id returned for it and the label used when the string table is not
// English.
struct BoxButton {
    QMessageBox::StandardButton button;
    int id;
    const char* chinese;
};

constexpr BoxButton kOk{QMessageBox::Ok, platform::IDOK, "确定"};
constexpr BoxButton kCancel{QMessageBox::Cancel, platform::IDCANCEL, "取消"};
constexpr BoxButton kAbort{QMessageBox::Abort, platform::IDABORT, "中止"};
constexpr BoxButton kRetry{QMessageBox::Retry, platform::IDRETRY, "重试"};
constexpr BoxButton kIgnore{QMessageBox::Ignore, platform::IDIGNORE, "忽略"};
constexpr BoxButton kYes{QMessageBox::Yes, platform::IDYES, "是"};
constexpr BoxButton kNo{QMessageBox::No, platform::IDNO, "否"};

struct ButtonSet {
    std::array<BoxButton, 3> buttons;
    int count;
};

// The buttons of each button set, in their Win32 order (which the default
// button index counts in).
ButtonSet ButtonsOf(unsigned type) {
    switch (type & platform::MB_TYPEMASK) {
        case platform::MB_OKCANCEL: return {{kOk, kCancel, kCancel}, 2};
        case platform::MB_ABORTRETRYIGNORE: return {{kAbort, kRetry, kIgnore}, 3};
        case platform::MB_YESNOCANCEL: return {{kYes, kNo, kCancel}, 3};
        case platform::MB_YESNO: return {{kYes, kNo, kNo}, 2};
        case platform::MB_RETRYCANCEL: return {{kRetry, kCancel, kCancel}, 2};
        default: return {{kOk, kOk, kOk}, 1};
    }
}

QMessageBox::Icon IconOf(unsigned type) {
    switch (type & platform::MB_ICONMASK) {
        case platform::MB_ICONERROR: return QMessageBox::Critical;
        case platform::MB_ICONQUESTION: return QMessageBox::Question;
        case platform::MB_ICONWARNING: return QMessageBox::Warning;
        case platform::MB_ICONINFORMATION: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

// Line breaks as the program writes them ("\r\n") become plain line feeds.
QString PlainLines(std::string_view text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The pair is replaced before lone carriage returns, so "a\r\nb\rc" becomes "a\nb\nc" rather
    // than gaining an empty line.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

std::atomic<bool> g_headless{false};
// Set by the program's close, for the rest of the service's life.
std::atomic<bool> g_closing{false};
// True from the moment a notice is accepted until its box closes, so at most one notice is queued
// or shown at a time.
std::atomic<bool> g_noticeOpen{false};

// The main window stored in g_hMainWnd, or null before it exists, in which case the box has no
// owner.
QWidget* MainWindow() { return static_cast<QWidget*>(const_cast<void*>(g_hMainWnd.load())); }

// Shows the box on the calling (GUI) thread.
int ExecBox(const QString& text, const QString& caption, unsigned type) {
    // Checked before the box exists and again after exec. EndBoxesForClose ends a running box with
    // done(Rejected), and the second check turns that into the close answer.
    if (g_closing) return platform::CloseAnswer(type);
    QMessageBox box(IconOf(type), caption, text, QMessageBox::NoButton, MainWindow());
    box.setTextFormat(Qt::PlainText);
    const ButtonSet set = ButtonsOf(type);
    const bool chinese = !StringTableIsEnglish();
    for (int i = 0; i < set.count; ++i) {
        QAbstractButton* b = box.addButton(set.buttons[i].button);
        if (chinese) b->setText(QString::fromUtf8(set.buttons[i].chinese));
    }
    // The shifted default-button field is a zero-based index into the set, so a field of 1 picks
    // No in a yes/no box. An index past the set's count falls back to the first button.
    int defaultIndex = static_cast<int>((type & platform::MB_DEFMASK) >> 8);
    if (defaultIndex >= set.count) defaultIndex = 0;
    box.setDefaultButton(set.buttons[defaultIndex].button);
    box.exec();
    if (g_closing) return platform::CloseAnswer(type);

    QAbstractButton* clicked = box.clickedButton();
    for (int i = 0; i < set.count; ++i) {
        if (clicked && clicked == box.button(set.buttons[i].button)) return set.buttons[i].id;
    }
    return platform::DefaultButtonResult(type);
}

}  // namespace

int ShowQtMessageBox(std::string_view text, std::string_view caption, unsigned type) {
    if (g_headless) return platform::DefaultButtonResult(type);
    if (g_closing) return platform::CloseAnswer(type);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return platform::DefaultButtonResult(type);
    const QString qtext = PlainLines(text);
    const QString qcaption = PlainLines(caption);
    // On the GUI thread the box runs directly, since a blocking queued call from that thread would
    // wait on itself.
    if (QThread::currentThread() == app->thread()) return ExecBox(qtext, qcaption, type);

    // Starts as the default result so that it stands if the queued call cannot be made. Capturing
    // by reference works because this thread waits until the call has run.
    int answer = platform::DefaultButtonResult(type);
    QMetaObject::invokeMethod(
        app, [&] { answer = ExecBox(qtext, qcaption, type); }, Qt::BlockingQueuedConnection);
    return answer;
}

void PostQtMessageNotice(std::string_view text, std::string_view caption, unsigned type) {
    if (g_headless || g_closing) return;
    QCoreApplication* app = QCoreApplication::instance();
    // exchange claims the single notice slot; if a notice already holds it, this one is dropped.
    if (!app || g_noticeOpen.exchange(true)) return;
    QMetaObject::invokeMethod(
        app,
        [qtext = PlainLines(text), qcaption = PlainLines(caption), type] {
            ExecBox(qtext, qcaption, type);
            g_noticeOpen = false;
        },
        Qt::QueuedConnection);
}

void EndBoxesForClose() {
    // Set before the dialogs end, so each box they end reads it on return, and any later box is
    // answered at once.
    g_closing = true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog && dialog->isVisible()) dialog->done(QDialog::Rejected);
    }
}

BoxDisplay DisplayOfPlatform() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ? BoxDisplay::Headless
                                                                                        : BoxDisplay::Shown;
}

ScopedQtMessageBoxService::ScopedQtMessageBoxService(BoxDisplay display) {
    g_headless = display == BoxDisplay::Headless;
    g_closing = false;
    platform::InstallMessageBoxService(ShowQtMessageBox);
    platform::InstallMessageNoticeService(PostQtMessageNotice);
}

ScopedQtMessageBoxService::~ScopedQtMessageBoxService() {
    platform::InstallMessageNoticeService(nullptr);
    platform::InstallMessageBoxService(nullptr);
    g_headless = false;
}

}  // namespace ui
