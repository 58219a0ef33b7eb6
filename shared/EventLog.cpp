/*
 * Implements the time-stamped append log. SetPath chooses the file, Open opens it once for
 * appending, WriteLine formats a line and writes it under the lock, and Close or the destructor
 * releases the file. Every public call takes the same mutex.
 */
#include "shared/EventLog.h"

#include <ctime>
#include <utility>

namespace {

// "%Y%m%d_%H%M%S" of the current local time.
std::string LocalTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // This is the reentrant form of localtime, so threads stamping lines at once do not share its
    // result buffer.
    localtime_r(&now, &local);
    char text[32];
    // The stamp is 15 characters and fits easily. strftime returns 0 when the text does not fit,
    // which would give an empty stamp.
    const std::size_t n = std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local);
    return std::string(text, n);
}

}  // namespace

CEventLog::~CEventLog() { Close(); }

void CEventLog::SetPath(std::string path) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_path = std::move(path);
}

void CEventLog::Open() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_file != nullptr || m_path.empty()) return;
    m_file = std::fopen(m_path.c_str(), "a+");
}

void CEventLog::WriteLine(std::string_view text) {
    // Stamping and building the line outside the lock keeps the critical section to the write.
    // Under contention, lines can land in the file slightly out of stamp order.
    const std::string stamp = LocalTimeStamp();  // taken before the lock
    std::string line;
    line.reserve(stamp.size() + text.size() + 16);
    line.append("[").append(stamp).append("] INFO:").append(text).append("\r\n");

    std::lock_guard<std::mutex> guard(m_lock);
    if (m_file == nullptr) return;
    std::fwrite(line.data(), 1, line.size(), m_file);
    // Flushing each line puts it in the file before the next event, even if the process ends
    // without Close.
    std::fflush(m_file);
}

void CEventLog::Close() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_file == nullptr) return;
    std::fflush(m_file);
    std::fclose(m_file);
    // Clearing the pointer makes a second Close, and the destructor after Close, do nothing.
    m_file = nullptr;
}
