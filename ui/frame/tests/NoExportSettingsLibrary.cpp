// A settings-dialog library for the binding test without the ShowDialog export.

extern "C" __attribute__((visibility("default"))) int OtherFunction() { return 1; }
