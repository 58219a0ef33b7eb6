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
// file's line ending (CRLF for a new file). Each save goes to the file's one
// temporary file in the same folder ("<name>.tmp", left over only by a save
// that was killed and replaced by the next one), which is then renamed over
// the original, so a crash never leaves a half-written file. All reads and
// writes of one file (by its canonical path) are serialised by one lock for
// the whole process, so two threads writing different keys of one file never
// lose either.
//
// A reader of many keys loads the file once (IniReadFile) and looks the keys
// up in the IniDocument; a writer of many keys changes them in one
// IniUpdateFile, which reads and saves the file once. Both give exactly what
// the one-key functions give key by key.
//
// Numbers are converted with the locale-free atoi/atof of NumFormat.h.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The buffer size in which the program reads a key that it converts to a
// number: at most 39 characters of the value are kept before conversion.
inline constexpr std::size_t kIniNumberBufSize = 40;

// The text of one ini file in memory, with the reading and writing rules
// above. Lines are split once; a lookup compares the names found then.
class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(std::string_view text);

    // GetPrivateProfileString on this text (see IniGetString).
    std::string GetString(std::string_view section, std::string_view key, std::string_view def,
                          std::size_t bufSize) const;
    // See IniGetInt and IniGetFloat.
    int GetInt(std::string_view section, std::string_view key, int def) const;
    float GetFloat(std::string_view section, std::string_view key, float def) const;

    // WritePrivateProfileString on this text (see IniWriteString); false,
    // with nothing changed, for names or a value that would break the lines.
    bool SetString(std::string_view section, std::string_view key, std::string_view value);

    // The whole text, as a file holds it.
    std::string Text() const;

private:
    enum class Kind { Other, Header, Key };
    struct Line {
        std::string text;    // without the line ending
        std::string ending;  // "\r\n", "\n" or "" (last line without one)
        Kind kind = Kind::Other;
        bool blank = true;
        std::string_view Name() const { return std::string_view(text).substr(nameBegin, nameLength); }
        std::string_view Value() const { return std::string_view(text).substr(valueBegin, valueLength); }
        std::size_t nameBegin = 0, nameLength = 0;    // section or key name, trimmed
        std::size_t valueBegin = 0, valueLength = 0;  // value, trimmed, quotes not yet removed
    };
    struct Location {
        bool sectionFound = false;
        std::size_t lastSectionLine = 0;  // header or last non-blank line of the section
        bool keyFound = false;
        std::size_t keyLine = 0;
    };

    static Line Parse(std::string text, std::string ending);
    Location Locate(std::string_view section, std::string_view key) const;
    const Line* FindKey(std::string_view section, std::string_view key) const;

    bool m_bom = false;
    std::vector<Line> m_lines;
    std::string m_eol = "\r\n";  // ending of the first line that has one
};

// Loads the whole file once; a missing file is an empty document. False when
// the file exists but cannot be read (the document is empty then).
bool IniReadFile(const std::filesystem::path& file, IniDocument& doc);
IniDocument IniReadFile(const std::filesystem::path& file);

// Reads the file, lets `edit` change the document and saves it once, all under
// the file's lock. Nothing is saved when `edit` returns false or when the file
// cannot be read; false then, and when the save fails.
bool IniUpdateFile(const std::filesystem::path& file, const std::function<bool(IniDocument&)>& edit);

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
