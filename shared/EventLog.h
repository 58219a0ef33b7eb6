// A small append-only text log: one line per event, each stamped with the
// local time, "[%Y%m%d_%H%M%S] INFO:<text>\r\n", flushed at once.
//
// A log without a path, or whose file cannot be opened, stays closed and drops
// every line silently. All operations are serialised by the log's own lock, so
// lines written from many threads at once never interleave.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

class CEventLog {
public:
    CEventLog() = default;
    ~CEventLog();

    CEventLog(const CEventLog&) = delete;
    CEventLog& operator=(const CEventLog&) = delete;

    // Replaces the path; a file already open stays open.
    void SetPath(std::string path);

    // Opens the path for appending when no file is open. An empty path or a
    // failed open leaves the log closed; nothing is reported.
    void Open();

    // Writes one stamped line when the log is open; otherwise drops it.
    void WriteLine(std::string_view text);

    // Flushes and closes the file when one is open.
    void Close();

private:
    std::mutex m_lock;
    std::string m_path;
    std::FILE* m_file = nullptr;
};
