// The interface language of a settings library, chosen afresh at every load.
//
// [English] bEnglish of "Multi.lang" in the current directory picks the
// language: non-zero English, 0, a missing key or a missing file Chinese.
// Chinese texts are the source texts; English comes from the library's
// translation file beside the library itself (<Name>MultiLang.qm). The
// translation is loaded when the library initialises, installed in the host's
// application only for the duration of a dialog and removed after, and
// destroyed with the library.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

class QTranslator;

namespace settingsdlg {

class CLibraryLanguage {
public:
    // caption: the library's product word, used for its own boxes.
    explicit CLibraryLanguage(std::string caption);
    ~CLibraryLanguage();
    CLibraryLanguage(const CLibraryLanguage&) = delete;
    CLibraryLanguage& operator=(const CLibraryLanguage&) = delete;

    // The start-up switch: reads Multi.lang of the current directory and, for
    // English, loads `translationFile`. False only when English is wanted and
    // the file cannot be loaded; the box "Unable to load resource DLL!" has
    // been shown (logged only, on a platform without a screen) then.
    bool Load(const std::filesystem::path& translationFile);

    bool IsEnglish() const { return m_english; }

    // Installs the loaded translation (if any) for its own lifetime.
    class Scope {
    public:
        explicit Scope(CLibraryLanguage& language);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        QTranslator* m_installed = nullptr;
    };

private:
    void ShowPlainBox(const char* text) const;

    std::string m_caption;
    bool m_english = false;
    std::unique_ptr<QTranslator> m_translator;
};

// The folder of the library (or program) that holds `address`.
std::filesystem::path FolderOfModule(const void* address);

// True when the process has a QApplication, which every dialog needs.
bool HostHasWidgetApplication();

}  // namespace settingsdlg
