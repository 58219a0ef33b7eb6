/*
 * Routes boxes and notices through replaceable services held in global shared pointers guarded by
 * one mutex. Each call logs the text first, then copies the service pointer under the lock and
 * calls it outside. The copy keeps a service alive even if another thread replaces or removes it
 * during the call. Without a box service, the answer is the default button.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace platform {

namespace {

// Held only while reading or replacing the three slots, never while a service or sink runs.
std::mutex g_lock;
std::shared_ptr<const MessageBoxService> g_service;
std::shared_ptr<const MessageNoticeService> g_noticeService;
std::shared_ptr<const MessageBoxLogSink> g_sink;

template <typename F>
std::shared_ptr<const F> Snapshot(const std::shared_ptr<const F>& slot) {
    std::lock_guard<std::mutex> held(g_lock);
    return slot;
}

template <typename F>
void Install(std::shared_ptr<const F>& slot, F f) {
    // The function is wrapped before locking, and an empty one becomes null so that callers skip
    // it by testing the snapshot.
    auto next = f ? std::make_shared<const F>(std::move(f)) : nullptr;
    std::lock_guard<std::mutex> held(g_lock);
    slot = std::move(next);
}

void LogBox(std::string_view text, std::string_view caption) {
    std::string line = "[message box] ";
    line.append(caption).append(": ").append(text);
    std::fprintf(stderr, "%s\n", line.c_str());
    if (auto sink = Snapshot(g_sink)) (*sink)(line);
}

}  // namespace

int DefaultButtonResult(unsigned type) {
    // Rows are indexed by the MB_ set values 0 to 5; a 0 entry marks a button the set lacks.
    static const int kButtons[][3] = {
        {IDOK, 0, 0},                     // MB_OK
        {IDOK, IDCANCEL, 0},              // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},     // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},          // MB_YESNOCANCEL
        {IDYES, IDNO, 0},                 // MB_YESNO
        {IDRETRY, IDCANCEL, 0},           // MB_RETRYCANCEL
    };
    unsigned set = type & MB_TYPEMASK;
    if (set >= sizeof kButtons / sizeof kButtons[0]) set = MB_OK;
    // For example, MB_YESNO | MB_DEFBUTTON3 gives index 2, whose entry is 0, so the answer falls
    // back to IDYES.
    unsigned index = (type & MB_DEFMASK) >> 8;
    if (index >= 3 || kButtons[set][index] == 0) index = 0;
    return kButtons[set][index];
}

int CloseAnswer(unsigned type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
        case MB_RETRYCANCEL: return IDCANCEL;
        case MB_YESNO: return IDNO;
        default: return DefaultButtonResult(type);
    }
}

int ShowMessageBox(std::string_view text, std::string_view caption, unsigned type) {
    LogBox(text, caption);
    // The service is called without the lock: it may wait for the user.
    if (auto service = Snapshot(g_service)) return (*service)(text, caption, type);
    return DefaultButtonResult(type);
}

void PostMessageNotice(std::string_view text, std::string_view caption, unsigned type) {
    LogBox(text, caption);
    if (auto service = Snapshot(g_noticeService)) (*service)(text, caption, type);
}

void InstallMessageBoxService(MessageBoxService service) { Install(g_service, std::move(service)); }

void InstallMessageNoticeService(MessageNoticeService service) { Install(g_noticeService, std::move(service)); }

void InstallMessageBoxLogSink(MessageBoxLogSink sink) { Install(g_sink, std::move(sink)); }

}  // namespace platform
