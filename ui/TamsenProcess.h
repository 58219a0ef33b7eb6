// The long-lived objects of the main program, built in one fixed order once
// QApplication exists and destroyed in the reverse order when the program
// ends; and the program's run from start-up to exit.
//
// The acquisition core's own records (device state, status board, logs,
// rings, connections, thread-control blocks, configuration records) are
// objects of the core library whose construction needs nothing and whose
// threads are all stopped by the shutdown, so their order does not matter.
// What is built here is what needs Qt or the command line, in this order:
//   1. the message-box service (boxes on the GUI thread, from any thread;
//      headless without a display)
//   2. the GUI pump used while the GUI thread waits for a worker
//   3. the SIGINT/SIGTERM close requests
//   4. the application object (working folder, version text, fields)
//   5. the user-interface side of the application (English resources,
//      main window, accelerators, commands)
// The global dialogs and the main view's working objects come after the
// application object, as members after m_app.
#pragma once

#include <string>
#include <vector>

#include "core/app/App.h"
#include "ui/CloseSignals.h"
#include "ui/GuiThread.h"
#include "ui/QtMessageBox.h"
#include "ui/TamsenUi.h"

namespace ui {

// Message boxes wait for nobody without a display (the offscreen platform)
// or in the hidden mode: they are headless there.
BoxDisplay BoxDisplayOf(const std::vector<std::string>& arguments);

class CTamsenProcess {
public:
    // `arguments`: the command line after the program name, with Qt's own
    // arguments taken out; `display`: whether message boxes are shown.
    CTamsenProcess(std::vector<std::string> arguments, BoxDisplay display);
    CTamsenProcess(const CTamsenProcess&) = delete;
    CTamsenProcess& operator=(const CTamsenProcess&) = delete;

    // Start-up, the event loop while the program runs, shutdown and exit.
    // Returns the process's exit code (1 when start-up failed).
    int Run();

    CTamsenUi& Ui() { return m_ui; }

private:
    // The start-up and exit steps of the application object that need Qt.
    AppUiHooks UiHooks();

    ScopedQtMessageBoxService m_messageBoxes;
    ScopedGuiPump m_pump;
    CCloseSignals m_closeSignals;
    CTamsenApp m_app;
    CTamsenUi m_ui;
};

}  // namespace ui
