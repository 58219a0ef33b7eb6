/*
 * Wraps dlopen, dlsym and dlclose in a move-only owner of one library handle, keeping the reason
 * of the last failure in error_. Open always closes a held library first, and Symbol clears older
 * dlerror text before its lookup so that a null result is explained by fresh text. ModuleFileOf
 * asks dladdr which loaded module holds an address.
 */
#include "platform/DynLib.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

namespace {

// dlerror keeps its text per thread, so reading it straight after the failed
// call gives that call's reason.
std::string LastDlError() {
    const char* e = dlerror();
    return e ? std::string(e) : std::string("unknown error");
}

}  // namespace

DynLib::~DynLib() { Close(); }

DynLib::DynLib(DynLib&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

DynLib& DynLib::operator=(DynLib&& other) noexcept {
    if (this != &other) {
        // The held library is released before the other's handle is taken; otherwise its handle
        // would be lost open.
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool DynLib::Open(const std::filesystem::path& absolutePath) {
    Close();
    if (!absolutePath.is_absolute()) {
        error_ = absolutePath.string() + ": not an absolute path";
        return false;
    }
    // RTLD_NOW makes an unresolved symbol fail here rather than at its first call; RTLD_LOCAL
    // keeps the library's symbols out of the lookup of later loads.
    handle_ = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error_ = LastDlError();
        return false;
    }
    error_.clear();
    return true;
}

void DynLib::Close() {
    if (!handle_) return;
    dlclose(handle_);
    handle_ = nullptr;
}

void* DynLib::Symbol(const char* name) {
    if (!handle_) {
        error_ = "no library is open";
        return nullptr;
    }
    dlerror();  // clear an older message
    void* address = dlsym(handle_, name);
    if (!address) {
        error_ = LastDlError();
        return nullptr;
    }
    error_.clear();
    return address;
}

std::filesystem::path ModuleFileOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    return std::filesystem::path(info.dli_fname);
}

}  // namespace platform
