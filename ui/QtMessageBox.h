// The message-box service of the program on Qt: every box of the program
// (platform::ShowMessageBox, and MessageBoxLang on top of it) is a QMessageBox
// on the GUI thread. A call from another thread queues the box to the GUI
// thread and waits there for the button; a notice (platform::PostMessageNotice)
// is queued the same way but nobody waits for it. Texts are shown as plain
// text.
//
// Without a display (the offscreen platform, the hidden mode) no box is shown:
// the service answers with the default button at once (the text is in the
// main log). Once the program closes, every open box and dialog ends and later
// boxes are answered at once, so a close never waits for a click.
#pragma once

#include <string_view>

namespace ui {

// Whether the service shows its boxes.
enum class BoxDisplay { Shown, Headless };

// Shows a box of the Win32 type word (buttons, icon, default button) and
// returns the answer (platform::IDOK, IDYES, ...). Owner: the main window
// when one exists. From a thread other than the GUI thread it waits for the
// GUI thread to show the box and return the answer.
int ShowQtMessageBox(std::string_view text, std::string_view caption, unsigned type);

// Shows a box of a notice on the GUI thread without waiting for it; while one
// notice box is open, further notices are only logged.
void PostQtMessageNotice(std::string_view text, std::string_view caption, unsigned type);

// For the program's close, on the GUI thread: ends every open box and dialog
// (a box ended so answers platform::CloseAnswer) and answers every later box
// at once, without showing it.
void EndBoxesForClose();

// Installs the service for its lifetime (build it after QApplication, destroy
// it before). Headless answers every box with its default button unshown.
class ScopedQtMessageBoxService {
public:
    explicit ScopedQtMessageBoxService(BoxDisplay display = BoxDisplay::Shown);
    ~ScopedQtMessageBoxService();
    ScopedQtMessageBoxService(const ScopedQtMessageBoxService&) = delete;
    ScopedQtMessageBoxService& operator=(const ScopedQtMessageBoxService&) = delete;
};

// Headless for the offscreen and minimal platforms, which have no display.
BoxDisplay DisplayOfPlatform();

}  // namespace ui
