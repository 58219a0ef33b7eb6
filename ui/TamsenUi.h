// The user-interface side of the application object: the English resources,
// the main window, the accelerators and the commands that belong to no window
// (about box, firmware update, interface language).
#pragma once


#include <functional>
#include <map>
#include <memory>

#include "core/app/App.h"
#include "ui/EnglishResources.h"

namespace ui {

class CMainFrame;

class CTamsenUi {
public:
    CTamsenUi();
    ~CTamsenUi();
    CTamsenUi(const CTamsenUi&) = delete;
    CTamsenUi& operator=(const CTamsenUi&) = delete;

    bool CreateMainWindow(bool shown);
    void LoadAccelerators();
    CMainFrame* MainWindow() const { return m_mainWnd.get(); }

    // Asks the program to close as closing its main window does, whether or
    // not a box or dialog is open; before the main window exists, start-up
    // stops at its next step.
    void RequestClose();

    // The command map of the application object: runs the handler of a
    // command; false when the application object has none for it.
    bool OnCommand(int id);
    // Whether the command's menu item or button is enabled.
    bool IsCommandEnabled(int id) const;
    // Puts a handler of an application command that another part owns
    // (start and stop of work, the real-time/replay switch) into the map.
    void SetCommandHandler(int id, std::function<void()> handler);

    void OnAppAbout();
    void OnUpgradeFirmware();

    CEnglishResources& EnglishResources() { return m_english; }

private:
    CEnglishResources m_english;
    std::unique_ptr<CMainFrame> m_mainWnd;
    std::map<int, std::function<void()>> m_commands;
};

}  // namespace ui
