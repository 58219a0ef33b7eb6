// A settings-dialog library for the binding test whose initialisation fails;
// its ShowDialog must never be reached.

#include <cstdint>

extern "C" __attribute__((visibility("default"))) bool InitLibrary() { return false; }

extern "C" __attribute__((visibility("default"))) bool ShowDialog(void* record) {
    static_cast<int32_t*>(record)[1] = 99;
    return true;
}
