#pragma once
// Posted window messages: how worker threads reach windows.
//
// A window that wants messages registers a handler under its target id when it
// is created and unregisters when it goes away. PostWindowMessage hands the
// message to the handler of the target on the posting thread; the UI's
// handlers queue it to the GUI thread (a Qt event), tests register a recording
// handler. A post to a target that is not registered is dropped, as a post to
// a destroyed window is. Handlers must return quickly and must not wait for
// the GUI thread.
//
// All functions are thread-safe. A handler may post to other targets.
// UnregisterWindowTarget returns only after every call of the removed handler
// that was already running has finished, so the window may be destroyed right
// after it; so neither it nor a replacing RegisterWindowTarget may be called
// from inside the handler being removed.

#include <cstdint>
#include <functional>

namespace platform {

using WindowTargetId = int;
using WindowMessageHandler = std::function<void(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)>;

// Registers the handler of a target, replacing (as UnregisterWindowTarget
// does) one registered before.
void RegisterWindowTarget(WindowTargetId target, WindowMessageHandler handler);
// Removes the handler of a target; nothing when none is registered.
void UnregisterWindowTarget(WindowTargetId target);
// Delivers the message to the target's handler. False when the target is not
// registered (the message is dropped).
bool PostWindowMessage(WindowTargetId target, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace platform
