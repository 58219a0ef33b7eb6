/*
 * Reads the interface language from Multi.lang once at start-up, loads the English resources when
 * it says English, and provides the two language commands and the bilingual message box. The
 * commands only confirm and write the choice through ConfirmAndWriteLanguage, which sets
 * g_bLangChanged only after the write succeeds. Both the commands and MessageBoxLang need
 * g_hMainWnd to be set; without it they log the real text and show a plain "Err!" box instead.
 */
#include "core/app/AppLanguage.h"

#include <system_error>

#include "core/app/MainLog.h"
#include "core/config/SystemConfig.h"
#include "platform/Ini.h"
#include "platform/MessageBox.h"
#include "shared/StringTable.h"

std::atomic<uint8_t> g_bEnglish{0};
std::atomic<uint8_t> g_bLangChanged{0};
std::atomic<const void*> g_hMainWnd{nullptr};
std::string g_msgCaption;

namespace {

constexpr const char* kLanguageSection = "English";
constexpr const char* kLanguageKey = "bEnglish";

// The confirmation texts of the two language commands.
constexpr const char* kAskEnglish = "确定切换到英文版本?\r\n如确定，请重启软件";
constexpr const char* kAskEnglishCaption = "提示";
constexpr const char* kAskChinese = "Really change to Chinese version?\r\nIf OK, please restart the software";
constexpr const char* kAskChineseCaption = "Information";

bool HasMainWindow() { return g_hMainWnd.load() != nullptr; }

// Asks, writes the choice and marks the restart pending.
void ConfirmAndWriteLanguage(bool english, const char* question, const char* caption) {
    const int answer =
        platform::ShowMessageBox(question, caption, platform::MB_OKCANCEL | platform::MB_ICONINFORMATION);
    // Cancel or any other button leaves both the file and g_bLangChanged untouched.
    if (answer != platform::IDOK) return;

    const std::filesystem::path file = LanguageFilePath();
    // A failed write is reported in the current interface language, and the pending-restart flag
    // stays as it was.
    if (!platform::IniWriteString(file, kLanguageSection, kLanguageKey, english ? "1" : "0")) {
        g_mainLog.WriteLine("Language choice could not be written to " + file.string());
        MessageBoxLang("语言设置无法写入：\n" + file.string() + "\n语言保持不变",
                       "The language choice could not be written to:\n" + file.string() +
                           "\nThe language stays as it is",
                       platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    g_bLangChanged = 1;
}

}  // namespace

std::filesystem::path LanguageFilePath() { return std::filesystem::path(g_appFolder + kLanguageFileName); }

bool LoadLanguageResources(const std::filesystem::path& resourceFile, const EnglishResourceLoader& load) {
    const std::filesystem::path file = LanguageFilePath();
    std::error_code ec;
    // A missing file, or an error while checking for it, means Chinese with nothing loaded, and
    // start-up goes on.
    if (!std::filesystem::exists(file, ec)) {
        g_bEnglish = 0;
        return true;
    }
    // Default 0: a missing key is Chinese, and any non-zero value such as "2" is English.
    g_bEnglish = platform::IniGetInt(file, kLanguageSection, kLanguageKey, 0) != 0 ? 1 : 0;
    if (!g_bEnglish) return true;

    // An empty loader counts as a failed load, so English without a loader ends start-up.
    if (!load || !load(resourceFile)) {
        platform::ShowMessageBox("Unable to load resource DLL!", g_msgCaption, platform::MB_OK);
        return false;
    }
    SetStringTableEnglish(true);
    return true;
}

void SwitchToEnglish() {
    if (!HasMainWindow()) {
        ShowErrForMissingMainWindow(kAskEnglish);
        return;
    }
    // The main window check comes first, so "Err!" shows even when the language would not change.
    if (g_bEnglish) return;
    ConfirmAndWriteLanguage(true, kAskEnglish, kAskEnglishCaption);
}

void SwitchToChinese() {
    if (!HasMainWindow()) {
        ShowErrForMissingMainWindow(kAskChinese);
        return;
    }
    if (!g_bEnglish) return;
    ConfirmAndWriteLanguage(false, kAskChinese, kAskChineseCaption);
}

int MessageBoxLang(std::string_view chinese, std::string_view english, unsigned type) {
    // The text is chosen before the window check, so the log line is also in the interface
    // language.
    const std::string_view text = g_bEnglish ? english : chinese;
    if (!HasMainWindow()) {
        ShowErrForMissingMainWindow(text);
        return -1;
    }
    return platform::ShowMessageBox(text, g_msgCaption, type);
}

void ShowErrForMissingMainWindow(std::string_view realText) {
    g_mainLog.WriteLine("Err! (no main window yet): " + std::string(realText));
    // The fixed product word is the caption, so this box does not depend on g_msgCaption.
    platform::ShowMessageBox("Err!", kProductWord, platform::MB_OK);
}
