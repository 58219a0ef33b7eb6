// A settings-dialog library for the binding test: its ShowDialog marks the
// record it is given, so the caller can see the call reached it, and reports
// the answer the test put in the record.

#include <cstdint>

extern "C" __attribute__((visibility("default"))) bool InitLibrary() { return true; }

extern "C" __attribute__((visibility("default"))) bool ShowDialog(void* record) {
    auto* words = static_cast<int32_t*>(record);
    const bool confirm = words[1] == 1;  // the output record's CfgType, the alarm record's Att
    words[1] = 77;
    return confirm;
}
