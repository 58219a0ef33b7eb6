#pragma once
// The message-box service.
//
// Every message box of the program goes through ShowMessageBox, and the text
// of every box goes to stderr and to the installed log sink (the main log),
// whether or not the box is shown. Until the user interface installs its
// service (which shows the box on the GUI thread and makes a worker wait for
// it), boxes are not shown and the box's default button is the answer.
// Never call ShowMessageBox while holding a lock, nor from a worker that must
// keep reading: a real box waits for the user. Such a worker posts a notice
// instead (PostMessageNotice), which never waits. Texts are plain text.

#include <functional>
#include <string_view>

namespace platform {

// Button sets (the low four bits of the type).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;
// Icons.
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;
// Which button is the default (the first when none is named).
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFMASK = 0xF00;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows a box and returns the button chosen.
using MessageBoxService = std::function<int(std::string_view text, std::string_view caption, unsigned type)>;
// Shows a box later without making the caller wait.
using MessageNoticeService = std::function<void(std::string_view text, std::string_view caption, unsigned type)>;
// Receives the log line of every box and notice.
using MessageBoxLogSink = std::function<void(std::string_view line)>;

// Shows a message box through the installed service (see above) and returns
// the answer (one of the ID values).
int ShowMessageBox(std::string_view text, std::string_view caption, unsigned type = MB_OK);

// Logs the text as ShowMessageBox does and hands the box to the installed
// notice service, which shows it without making the caller wait; without one
// the log line is all. Safe from any thread, also while holding a lock.
void PostMessageNotice(std::string_view text, std::string_view caption, unsigned type = MB_OK);

// Installs the service that shows boxes; an empty function restores the default.
void InstallMessageBoxService(MessageBoxService service);
// Installs the service that shows notices; an empty function removes it.
void InstallMessageNoticeService(MessageNoticeService service);
// Installs the sink of the default service's log lines; an empty function removes it.
void InstallMessageBoxLogSink(MessageBoxLogSink sink);

// The default button's answer for a box type: MB_YESNO gives IDYES,
// MB_YESNO | MB_DEFBUTTON2 gives IDNO; a default button beyond the set gives
// the first button.
int DefaultButtonResult(unsigned type);

// The answer of a box that the program's close ends before anyone chose, so
// that closing never confirms a question: Cancel where the set has one, No for
// MB_YESNO, else the default button.
int CloseAnswer(unsigned type);

}  // namespace platform
