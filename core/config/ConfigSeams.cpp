/*
 * Routes bilingual message boxes through a replaceable hook, otherwise showing the platform box in
 * the string table's language.
 */
#include "core/config/ConfigSeams.h"

#include "platform/MessageBox.h"
#include "shared/StringTable.h"

ConfigSeams g_configSeams;

int ShowMessageLang(std::string_view chinese, std::string_view english, unsigned type) {
    if (g_configSeams.messageBoxLang) return g_configSeams.messageBoxLang(chinese, english, type);
    return platform::ShowMessageBox(StringTableIsEnglish() ? english : chinese, "Tamsen", type);
}
