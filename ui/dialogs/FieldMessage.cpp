/*
 * Shows the warning for a field holding the wrong kind of number, in the language set at the time
 * of the call, then puts the focus and the selection on the field so the user can type over it.
 */
#include "ui/dialogs/FieldMessage.h"

#include <QLineEdit>

#include "core/app/AppLanguage.h"
#include "platform/MessageBox.h"

namespace ui {

bool RefuseField(QLineEdit* field, FieldKind kind) {
    const bool english = g_bEnglish.load() != 0;
    const char* text = kind == FieldKind::WholeNumber ? (english ? "Please enter an integer." : "请输入一个整数。")
                                                      : (english ? "Please enter a number." : "请输入一个数字。");
    platform::ShowMessageBox(text, g_msgCaption, platform::MB_OK | platform::MB_ICONWARNING);
    field->setFocus();
    field->selectAll();
    // The false result lets a caller refuse OK with a single return of this call.
    return false;
}

}  // namespace ui
