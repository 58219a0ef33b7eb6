// A record that several threads read and write: every access takes the
// record's own lock, readers get whole copies, writers replace or edit the
// record in one step, so nobody ever sees a half-written record.
#pragma once

#include <mutex>
#include <utility>

template <typename T>
class LockedRecord {
public:
    LockedRecord() = default;
    explicit LockedRecord(T initial) : m_value(std::move(initial)) {}

    LockedRecord(const LockedRecord&) = delete;
    LockedRecord& operator=(const LockedRecord&) = delete;

    // A copy of the whole record.
    T Get() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_value;
    }

    // Replaces the whole record.
    void Set(T value) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_value = std::move(value);
    }

    // Runs edit(T&) on the record under its lock and returns what edit returns.
    // The edit must not take another lock that is ever held while this one is
    // wanted, and must not call back into this record.
    template <typename F>
    decltype(auto) Update(F&& edit) {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::forward<F>(edit)(m_value);
    }

private:
    mutable std::mutex m_lock;
    T m_value{};
};
