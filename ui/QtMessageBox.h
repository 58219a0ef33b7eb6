// The message-box service of the program on Qt: every box of the program
// (platform::ShowMessageBox, and MessageBoxLang on top of it) is a QMessageBox
// on the GUI thread. A call from another thread queues the box to the GUI
// thread and waits there for the button. Texts are shown as plain text.
#pragma once

#include <string_view>

class QMessageBox;

namespace ui {

// Shows a box of the Win32 type word (buttons, icon, default button) and
// returns the answer (platform::IDOK, IDYES, ...). Owner: the main window
// when one exists. From a thread other than the GUI thread it waits for the
// GUI thread to show the box and return the answer.
int ShowQtMessageBox(std::string_view text, std::string_view caption, unsigned type);

// Installs ShowQtMessageBox as the program's message-box service for its
// lifetime (build it after QApplication, destroy it before).
class ScopedQtMessageBoxService {
public:
    ScopedQtMessageBoxService();
    ~ScopedQtMessageBoxService();
    ScopedQtMessageBoxService(const ScopedQtMessageBoxService&) = delete;
    ScopedQtMessageBoxService& operator=(const ScopedQtMessageBoxService&) = delete;
};

}  // namespace ui
