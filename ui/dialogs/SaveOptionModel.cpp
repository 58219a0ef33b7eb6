#include "ui/dialogs/SaveOptionModel.h"

#include "core/config/SystemConfig.h"
#include "core/recorders/RecordFiles.h"
#include "platform/Ini.h"

namespace ui {

namespace {

// PRJPATH is read whole: the folder is never cut to a fixed length.
constexpr std::size_t kFolderBufSize = 4096;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The length of the root part of a folder ("/", "C:\") that keeps its separator.
std::size_t RootLength(const std::string& folder) {
    if (!folder.empty() && IsSeparator(folder[0])) return 1;
    if (folder.size() >= 3 && folder[1] == ':' && IsSeparator(folder[2])) return 3;
    return 0;
}

}  // namespace

std::string FolderWithoutTrailingSeparators(std::string folder) {
    const std::size_t root = RootLength(folder);
    while (folder.size() > root && IsSeparator(folder.back())) folder.pop_back();
    return folder;
}

void CSaveOptionModel::LoadFolder(const std::filesystem::path& systemCfg) {
    std::string folder = platform::IniGetString(systemCfg, "PRJPARA", "PRJPATH", "", kFolderBufSize);
    if (folder.empty()) folder = DefaultDataFolder();
    m_folder = FolderWithoutTrailingSeparators(folder);
}

void CSaveOptionModel::ChooseFolder(const std::string& folder) {
    m_folder = FolderWithoutTrailingSeparators(folder);
    m_folderChanged = true;
}

bool CSaveOptionModel::ApplyFolder() const {
    if (!m_folderChanged) return false;
    g_app.m_strDataPath = m_folder;
    MoveRecordFiles(m_folder);
    g_app.m_strTitlePath = m_folder;
    g_app.m_bTitlePathShown = false;
    WriteSystemCfgDataPath(m_folder);
    return true;
}

}  // namespace ui
