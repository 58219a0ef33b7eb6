// How the worker threads reach the GUI thread: the pump that keeps GUI events
// flowing while the GUI thread waits for a worker to stop, and window targets
// whose posted messages are handled on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/WindowMessage.h"

class QObject;

namespace ui {

// Installs, for its lifetime, the pump of the calling (GUI) thread: a thread
// stop waited for there handles the pending events other than user input, so
// messages and boxes that the stopping worker posts are served meanwhile.
class ScopedGuiPump {
public:
    ScopedGuiPump();
    ~ScopedGuiPump();
    ScopedGuiPump(const ScopedGuiPump&) = delete;
    ScopedGuiPump& operator=(const ScopedGuiPump&) = delete;
};

using GuiMessageHandler = std::function<void(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)>;

// Registers a window target whose messages are queued to `receiver`'s thread
// (the GUI thread) and handled there by `handler`, in posting order; messages
// still queued when `receiver` is destroyed are dropped. Unregister the target
// before destroying `receiver`.
void RegisterGuiWindowTarget(platform::WindowTargetId target, QObject* receiver, GuiMessageHandler handler);

}  // namespace ui
