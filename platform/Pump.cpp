#include "platform/Pump.h"

#include <mutex>
#include <thread>

namespace platform {

namespace {

struct PumpHook {
    std::mutex mutex;
    PumpFunction pump = nullptr;
    std::thread::id thread;
};

// Never destroyed: worker threads stopped by static destructors still ask for it.
PumpHook& Hook() {
    static PumpHook* hook = new PumpHook;
    return *hook;
}

// The installed function when the caller is its thread, else null.
PumpFunction PumpForCaller() {
    PumpHook& hook = Hook();
    std::lock_guard lock(hook.mutex);
    if (hook.pump && hook.thread == std::this_thread::get_id()) {
        return hook.pump;
    }
    return nullptr;
}

}  // namespace

void InstallPumpFunction(PumpFunction pump) {
    PumpHook& hook = Hook();
    std::lock_guard lock(hook.mutex);
    hook.pump = pump;
    hook.thread = std::this_thread::get_id();
}

void RemovePumpFunction() {
    PumpHook& hook = Hook();
    std::lock_guard lock(hook.mutex);
    hook.pump = nullptr;
    hook.thread = std::thread::id();
}

bool IsPumpThread() { return PumpForCaller() != nullptr; }

bool PumpOnce() {
    // Called outside the lock: the pumped events may themselves wait and pump.
    PumpFunction pump = PumpForCaller();
    if (!pump) {
        return false;
    }
    pump();
    return true;
}

}  // namespace platform
