// The values of the storage options dialog: the four recording switches, the
// data folder shown and whether the surveyor chose a new one. Qt-free.
#pragma once

#include <filesystem>
#include <string>

namespace ui {

// A folder without its trailing separators ('/' or '\'); a root folder ("/",
// "C:\") keeps its one separator.
std::string FolderWithoutTrailingSeparators(std::string folder);

class CSaveOptionModel {
public:
    int amSave = 1;       // water-column data
    int zorvikImage = 1;  // image data
    int netOri = 0;       // raw network data
    int auxOri = 0;       // raw auxiliary data

    // The data folder of [PRJPARA] PRJPATH in the SystemCfg.ini file given, or
    // the program's default data folder when the key is missing or empty.
    void LoadFolder(const std::filesystem::path& systemCfg);
    // A folder chosen in the folder browser.
    void ChooseFolder(const std::string& folder);

    const std::string& Folder() const { return m_folder; }
    bool FolderChanged() const { return m_folderChanged; }

    // OK: a newly chosen folder becomes the data folder of the program (its
    // recorders move into it, the main window's title shows it on its next
    // update) and is written to SystemCfg.ini. False when nothing was chosen.
    bool ApplyFolder() const;

private:
    std::string m_folder;
    bool m_folderChanged = false;
};

}  // namespace ui
