// The interface language of the main program and its bilingual message box.
//
// The language is chosen by [English] bEnglish of "Multi.lang" in the working
// folder, read once at start-up: any non-zero value is English, 0, a missing
// key or a missing file Chinese. English texts come from the English resources
// (the translation file) and from the string table; texts that the code builds
// itself pick their English or Chinese literal by g_bEnglish. The two language
// commands only rewrite "Multi.lang"; the change takes effect at the next start.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// 1 while the interface is English, 0 Chinese; fixed at start-up.
extern std::atomic<uint8_t> g_bEnglish;
// 1 once a language command was confirmed and written: a restart is pending.
extern std::atomic<uint8_t> g_bLangChanged;

// The main window, owner of every bilingual message box; null until the main
// frame exists (and again once it is gone). Set by the user interface.
extern std::atomic<const void*> g_hMainWnd;
// The caption of every bilingual message box: "Tamsen" from the first step of
// start-up on. Written only then, before any worker thread starts.
extern std::string g_msgCaption;

inline constexpr const char* kProductWord = "Tamsen";
inline constexpr const char* kLanguageFileName = "Multi.lang";

// "Multi.lang" of the working folder.
std::filesystem::path LanguageFilePath();

// Loads the English resources from a file; false when they cannot be loaded.
using EnglishResourceLoader = std::function<bool(const std::filesystem::path& file)>;

// The start-up switch: reads Multi.lang into g_bEnglish and, for English,
// loads the resources from `resourceFile` and makes the string table answer
// in English. False only when English is wanted and the load fails; the plain
// box "Unable to load resource DLL!" has been shown then.
bool LoadLanguageResources(const std::filesystem::path& resourceFile, const EnglishResourceLoader& load);

// The language commands: without a main window "Err!"; in the language
// already active nothing; otherwise the user confirms the restart and the
// choice is written to Multi.lang ("1" English, "0" Chinese). Only a write
// that succeeded sets g_bLangChanged; a failed one is reported.
void SwitchToEnglish();
void SwitchToChinese();

// Shows the text of the interface language with caption g_msgCaption and the
// given box type and returns the button (IDOK, IDYES, ...). Without a main
// window the plain box "Err!" takes its place and the result is -1. Callable
// from any thread (a worker waits for the answer); never while holding a lock.
int MessageBoxLang(std::string_view chinese, std::string_view english, unsigned type);

// The plain box "Err!" shown where a message needs a main window that does
// not exist; the message's real text goes to the main log.
void ShowErrForMissingMainWindow(std::string_view realText);
