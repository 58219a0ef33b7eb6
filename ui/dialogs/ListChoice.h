// The one rule for a stored value that a settings dialog shows as a choice in
// a list or radio group: a value that is not a position of the list (a
// hand-edited ini file, an older configuration-set file) selects the first
// entry when the dialog loads it, so every list shows a selection and OK
// never writes -1.
#pragma once

namespace ui {

constexpr int ChoiceInList(long long value, int count) {
    return value >= 0 && value < count ? static_cast<int>(value) : 0;
}

}  // namespace ui
