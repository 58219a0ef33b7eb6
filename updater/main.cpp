// Burnwick, the firmware update tool: one dialog that loads a firmware image
// into the sonar head.
#include <QApplication>
#include <QSocketNotifier>

#include <clocale>
#include <csignal>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "settingsdlg/LibraryLanguage.h"
#include "shared/EventLog.h"
#include "updater/BurnwickDlg.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnCloseSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM close the dialog as its close box does.
void CloseOnSignals(QDialog& dialog) {
    if (::pipe(g_signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &dialog);
    QObject::connect(notifier, &QSocketNotifier::activated, &dialog, [&dialog] { dialog.reject(); });
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // numbers in the protocol never follow the locale

    settingsdlg::CLibraryLanguage language(updater::kBurnwickCaption);
    const std::filesystem::path programFolder = QCoreApplication::applicationDirPath().toStdString();
    if (!language.Load(programFolder / "BurnwickMultiLang.qm")) return 1;
    const settingsdlg::CLibraryLanguage::Scope translation(language);

    std::error_code ec;
    CEventLog log;
    log.SetPath((std::filesystem::current_path(ec) / "UpdateLog.jrd").string());
    log.Open();
    log.WriteLine("RUN!");

    int result = QDialog::Rejected;
    {
        updater::CBurnwickDlg dialog(log, language.IsEnglish());
        CloseOnSignals(dialog);
        result = dialog.exec();
        dialog.Engine().StopAll();
    }
    if (result == QDialog::Rejected) log.WriteLine("CLOSE!");
    log.Close();
    return 0;
}
