/*
 * Registers one handler per core window message for the main-window target and dispatches each
 * delivered message to it. The registered call captures this, and the destructor unregisters the
 * target.
 */
#include "ui/adapters/MainFrameMessages.h"

#include <utility>

#include "core/app/App.h"
#include "core/app/WindowTargets.h"
#include "ui/GuiThread.h"
#include "ui/frame/UserSplitterWndEx.h"

namespace ui {

CMainFrameMessages::CMainFrameMessages(QObject* receiver, MainFrameMessageHandlers handlers)
    : m_handlers(std::move(handlers)) {
    RegisterGuiWindowTarget(kMainWnd, receiver,
                            [this](unsigned msg, std::uintptr_t, std::intptr_t) { Dispatch(msg); });
}

CMainFrameMessages::~CMainFrameMessages() { platform::UnregisterWindowTarget(kMainWnd); }

// Messages outside the four known ones, and known ones whose handler is empty, are ignored.
void CMainFrameMessages::Dispatch(unsigned msg) const {
    const std::function<void()>* handler = nullptr;
    switch (msg) {
        case WM_SAVE_AND_CLOSE: handler = &m_handlers.onSaveAndClose; break;
        case WM_REMOTE_QUIT: handler = &m_handlers.onRemoteQuit; break;
        case WM_CHECK_FIRMWARE: handler = &m_handlers.onCheckFirmware; break;
        case WM_SPLITTER_RELAYOUT: handler = &m_handlers.onSplitterRelayout; break;
        default: return;
    }
    if (*handler) (*handler)();
}

}  // namespace ui
