/*
 * Routes messages to handlers registered per WindowTargetId: PostWindowMessage finds the target
 * under the registry lock, counts the call on its Target and runs the handler on the posting
 * thread after releasing the lock. Re-registering or unregistering takes the old Target out of the
 * map, then blocks until its activeCalls is 0, so afterwards the old handler is not running. Each
 * call's shared_ptr keeps its Target alive after removal.
 */
#include "platform/WindowMessage.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {

namespace {

struct Target {
    WindowMessageHandler handler;
    int activeCalls = 0;  // calls running now, under Registry::lock
};

struct Registry {
    std::mutex lock;
    std::condition_variable callFinished;
    std::map<WindowTargetId, std::shared_ptr<Target>> targets;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Waits, with the registry locked, until no call of a removed target runs.
void WaitForCalls(Registry& r, std::unique_lock<std::mutex>& held, const std::shared_ptr<Target>& t) {
    r.callFinished.wait(held, [&] { return t->activeCalls == 0; });
}

}  // namespace

void RegisterWindowTarget(WindowTargetId target, WindowMessageHandler handler) {
    Registry& r = TheRegistry();
    auto entry = std::make_shared<Target>();
    entry->handler = std::move(handler);
    std::unique_lock<std::mutex> held(r.lock);
    // operator[] inserts an empty pointer for a new id, so old is null and nothing is waited for.
    auto old = std::exchange(r.targets[target], entry);
    if (old) WaitForCalls(r, held, old);
}

void UnregisterWindowTarget(WindowTargetId target) {
    Registry& r = TheRegistry();
    std::unique_lock<std::mutex> held(r.lock);
    auto it = r.targets.find(target);
    if (it == r.targets.end()) return;
    std::shared_ptr<Target> old = std::move(it->second);
    r.targets.erase(it);
    WaitForCalls(r, held, old);
}

bool PostWindowMessage(WindowTargetId target, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    Registry& r = TheRegistry();
    std::shared_ptr<Target> entry;
    {
        std::lock_guard<std::mutex> held(r.lock);
        auto it = r.targets.find(target);
        // A target with an empty handler counts as absent and is not counted.
        if (it == r.targets.end() || !it->second->handler) return false;
        entry = it->second;
        ++entry->activeCalls;
    }
    // The handler runs without the registry lock, so it may post in turn.
    struct CallDone {
        Registry& r;
        Target& t;
        // The decrement sits in a destructor so it also happens when the handler throws;
        // notify_all wakes every waiter, each rechecking its own Target.
        ~CallDone() {
            std::lock_guard<std::mutex> held(r.lock);
            if (--t.activeCalls == 0) r.callFinished.notify_all();
        }
    } done{r, *entry};
    entry->handler(msg, wParam, lParam);
    return true;
}

}  // namespace platform
