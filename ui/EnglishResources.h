// The English resources of the program: the translation file
// TamsenMultiLang.qm in the program folder, made the source of every
// translated text of the interface while it is loaded.
#pragma once

#include <filesystem>
#include <memory>

class QTranslator;

namespace ui {

class CEnglishResources {
public:
    CEnglishResources();
    ~CEnglishResources();  // unloads
    CEnglishResources(const CEnglishResources&) = delete;
    CEnglishResources& operator=(const CEnglishResources&) = delete;

    // Loads the translation file and installs it in the application; false
    // (nothing installed) when the file is missing or not a translation file.
    bool Load(const std::filesystem::path& file);
    // Removes the installed translation; nothing when none is loaded.
    void Unload();
    bool IsLoaded() const;

private:
    std::unique_ptr<QTranslator> m_translator;
};

}  // namespace ui
