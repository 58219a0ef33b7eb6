/*
 * Picks and applies a settings library's interface language. Load reads Multi.lang and loads the
 * translation file only for English. Scope installs that translator into the running application
 * for as long as it exists and removes it afterwards. Two helpers find a library's folder and
 * check that the process has a QApplication.
 */
#include "settingsdlg/LibraryLanguage.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>
#include <QTranslator>

#include <cstdio>
#include <system_error>

#include "platform/DynLib.h"
#include "platform/Ini.h"

namespace settingsdlg {

CLibraryLanguage::CLibraryLanguage(std::string caption) : m_caption(std::move(caption)) {}

CLibraryLanguage::~CLibraryLanguage() = default;

bool CLibraryLanguage::Load(const std::filesystem::path& translationFile) {
    // Each Load starts again from Chinese with no translator, so a second call never keeps a
    // translator from an earlier one.
    m_translator.reset();
    m_english = false;
    std::error_code ec;
    const std::filesystem::path langFile = std::filesystem::current_path(ec) / "Multi.lang";
    // If the current directory or Multi.lang cannot be found, the language is Chinese and Load
    // still succeeds.
    if (ec || !std::filesystem::exists(langFile, ec)) return true;
    m_english = platform::IniGetInt(langFile, "English", "bEnglish", 0) != 0;
    if (!m_english) return true;

    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QString::fromStdString(translationFile.string()))) {
        ShowPlainBox("Unable to load resource DLL!");
        return false;
    }
    m_translator = std::move(translator);
    return true;
}

void CLibraryLanguage::ShowPlainBox(const char* text) const {
    std::fprintf(stderr, "%s: %s\n", m_caption.c_str(), text);
    // With the offscreen platform the text goes to stderr only, so no modal box blocks a process
    // that has no screen.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(m_caption), QString::fromUtf8(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

CLibraryLanguage::Scope::Scope(CLibraryLanguage& language) {
    // m_installed is set only when the install succeeded, so the destructor removes only a
    // translator that this scope added.
    if (language.m_translator && QCoreApplication::installTranslator(language.m_translator.get()))
        m_installed = language.m_translator.get();
}

CLibraryLanguage::Scope::~Scope() {
    if (m_installed) QCoreApplication::removeTranslator(m_installed);
}

std::filesystem::path FolderOfModule(const void* address) {
    return platform::ModuleFileOf(address).parent_path();
}

bool HostHasWidgetApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace settingsdlg
