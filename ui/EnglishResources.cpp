/*
 * Keeps at most one QTranslator installed in the application. Load first unloads any current one,
 * so a failed Load leaves none installed. The new translator is kept only after it both reads the
 * file and is installed. Unload, which the destructor also runs, removes the translator before
 * deleting it.
 */
#include "ui/EnglishResources.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

namespace ui {

CEnglishResources::CEnglishResources() = default;

CEnglishResources::~CEnglishResources() { Unload(); }

bool CEnglishResources::Load(const std::filesystem::path& file) {
    Unload();
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QString::fromStdString(file.string()))) return false;
    if (!QCoreApplication::installTranslator(translator.get())) return false;
    m_translator = std::move(translator);
    return true;
}

void CEnglishResources::Unload() {
    if (!m_translator) return;
    QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
}

bool CEnglishResources::IsLoaded() const { return m_translator != nullptr; }

}  // namespace ui
