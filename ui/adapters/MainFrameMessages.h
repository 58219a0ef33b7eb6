// The main frame's end of the acquisition core's window messages: registers
// the frame as the main-window target and hands each message, on the GUI
// thread and in posting order, to the frame's handler of that message.
// Messages without a handler are dropped.
#pragma once

#include <functional>

class QObject;

namespace ui {

struct MainFrameMessageHandlers {
    std::function<void()> onSaveAndClose;      // WM_SAVE_AND_CLOSE
    std::function<void()> onRemoteQuit;        // WM_REMOTE_QUIT
    std::function<void()> onCheckFirmware;     // WM_CHECK_FIRMWARE
    std::function<void()> onSplitterRelayout;  // WM_SPLITTER_RELAYOUT
};

class CMainFrameMessages {
public:
    // Registers the target; messages are delivered to `receiver`'s thread.
    CMainFrameMessages(QObject* receiver, MainFrameMessageHandlers handlers);
    ~CMainFrameMessages();  // unregisters the target
    CMainFrameMessages(const CMainFrameMessages&) = delete;
    CMainFrameMessages& operator=(const CMainFrameMessages&) = delete;

    // Runs the handler of one message (wParam and lParam are not used).
    void Dispatch(unsigned msg) const;

private:
    MainFrameMessageHandlers m_handlers;
};

}  // namespace ui
