// The message shown when an edit field of a settings dialog does not hold its
// kind of number; the focus goes to the field.
#pragma once

class QLineEdit;

namespace ui {

enum class FieldKind { WholeNumber, DecimalNumber };

// Shows the message and selects the field; always false, for "stay open".
bool RefuseField(QLineEdit* field, FieldKind kind);

}  // namespace ui
