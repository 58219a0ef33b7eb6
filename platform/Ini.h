#pragma once
// Ini ("private profile") files, read and written as the Win32 profile
// functions do, so the program's configuration files keep their format.
//
// Reading: section and key names compare case-insensitively (ASCII letters);
// the first of several equal sections, and the first of several equal keys in
// that section, wins. A value is the text after the first '=', with white space
// trimmed at both ends and one pair of matching outer quotes (' or ") removed.
// A key that is present with an empty value reads as "", not as the default.
// Lines may end in CRLF or LF; a UTF-8 byte-order mark at the start is skipped.
// A missing file reads like a file without the key.
//
// Writing replaces the value of an existing key on its own line, appends a new
// key at the end of its section, appends a new section at the end of the file,
// or creates the file; every other line stays byte for byte. New lines use the
// file's line ending (CRLF for a new file). Each write goes to a temporary file
// in the same folder that is then renamed over the original, so a crash never
// leaves a half-written file. All reads and writes of one file (by its
// canonical path) are serialised by one lock for the whole process, so two
// threads writing different keys of one file never lose either.
//
// Numbers are converted with the locale-free atoi/atof of NumFormat.h.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The buffer size in which the program reads a key that it converts to a
// number: at most 39 characters of the value are kept before conversion.
inline constexpr std::size_t kIniNumberBufSize = 40;

// GetPrivateProfileString: the value of [section] key, or def (with trailing
// white space removed) when the file, the section or the key is missing; the
// result is cut to bufSize - 1 bytes (empty for bufSize 0 or 1).
std::string IniGetString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                         std::string_view def, std::size_t bufSize);

// The value read with a 40-byte buffer converted with atoi; def only when the
// key is missing (an empty or non-numeric value gives 0, as atoi does).
int IniGetInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int def);

// The value read with a 40-byte buffer converted with atof into a float; def
// only when the key is missing.
float IniGetFloat(const std::filesystem::path& file, std::string_view section, std::string_view key, float def);

// WritePrivateProfileString: sets [section] key = value as described above.
// Returns false when the file cannot be read or replaced, or when a name or the
// value would break the line structure (a line break anywhere, ']' in the
// section name, '=' in the key, an empty section or key name); nothing is
// written then.
bool IniWriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                    std::string_view value);

}  // namespace platform
