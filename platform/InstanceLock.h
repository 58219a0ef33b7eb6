#pragma once
// Single-instance lock: the stand-in for a named mutex.
//
// The lock is an exclusive flock on the file "<name>.lock" in a given folder.
// The kernel drops it when the holding process exits, however it exits, so a
// crashed instance never blocks the next start. Another process, or another
// InstanceLock object in the same process, is refused while it is held.

#include <filesystem>
#include <string_view>

namespace platform {

enum class InstanceLockResult {
    Acquired,       // this object holds the lock now
    HeldElsewhere,  // another instance holds it
    Failed          // the lock file cannot be opened (bad name, folder missing or not writable)
};

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();  // releases the lock
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock named `name` (a plain file name such as "Tamsen", without
    // '/') in `folder`. Releases a lock held before.
    InstanceLockResult Acquire(const std::filesystem::path& folder, std::string_view name);
    void Release();
    bool IsHeld() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace platform
