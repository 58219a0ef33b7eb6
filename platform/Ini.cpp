/*
 * Reads and edits ini files while writing back unchanged every line it does not touch. IniDocument
 * splits text into Lines that keep their own ending and the offsets of their name and value.
 * Locate finds the first section whose name matches without regard to case, and the first matching
 * key inside it; the getters and SetString build on it. The file functions serialise access within
 * the process per canonical path through LockFor, so IniUpdateFile reads, edits and replaces a
 * file under one lock, and ReplaceFile swaps the new text in by renaming a temporary file.
 */
#include "platform/Ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/NumFormat.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// ---- file locks ----

// The canonical path of an ini file (it may not exist yet): one name per file,
// whatever relative path, "..", or symbolic link the caller used.
fs::path CanonicalIniPath(const fs::path& file) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(file, ec);
    // weakly_canonical resolves the existing part of the path; when it fails, the absolute
    // normalised path and, last, the input normalised still give one stable key.
    if (ec) {
        p = fs::absolute(file, ec).lexically_normal();
        if (ec) p = file.lexically_normal();
    }
    return p;
}

// The process-wide lock of one file. Entries are never removed: a program
// touches a handful of ini files.
std::mutex& LockFor(const fs::path& canonical) {
    static std::mutex mapLock;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    std::lock_guard<std::mutex> guard(mapLock);
    // A new path gets an empty slot that the next line fills; the mutex is used after mapLock is
    // released, which holds because entries are never erased.
    auto& slot = locks[canonical.string()];
    if (!slot) slot = std::make_unique<std::mutex>();
    return *slot;
}

// ---- parsing ----

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The name of a section header line ("[name]", trimmed inside), if it is one.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    // The last ']' closes the name, so "[ Main ] ; note" gives "Main" and "[a]b]" gives "a]b".
    std::size_t close = line.rfind(']');
    if (close == std::string_view::npos || close == 0) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

std::string_view StripOuterQuotes(std::string_view v) {
    // Only a matching pair is removed: "\"a b\"" gives a b, while "'a\"" is returned unchanged.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Behaves like a C buffer of bufSize bytes with its terminator: bufSize 4 turns "hello" into
// "hel"; bufSize 0 gives an empty string.
std::string Truncate(std::string_view v, std::size_t bufSize) {
    if (bufSize == 0) return std::string();
    return std::string(v.substr(0, bufSize - 1));
}

bool ContainsLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// ---- file access ----

// Reads the whole file. A missing file is an empty text and true; other
// failures give false.
bool ReadFileText(const fs::path& path, std::string& text) {
    text.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // A missing file or missing folder on the path reads as an empty document, so a first write
    // can create the file; other open errors fail.
    if (!f) return errno == ENOENT || errno == ENOTDIR;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    // fread returns 0 both at the end and on error; ferror tells the two apart.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            // An interrupted write is retried; a short write goes on from where it stopped.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces the file by text: the file's one temporary file beside it is
// written (a stale one from a killed save is truncated first), flushed to disk
// and renamed over the original, so the file is always either the old or the
// new text. An existing file keeps its permission bits. Called under the
// file's lock.
bool ReplaceFile(const fs::path& path, const std::string& text) {
    struct stat original {};
    // Only an existing file's mode is copied; a new file gets 0666 less the umask.
    const bool keepMode = ::stat(path.c_str(), &original) == 0;
    const std::string tempName = path.string() + ".tmp";
    // O_NOFOLLOW refuses to open the temporary name when it is a symbolic link, and O_TRUNC
    // empties a temporary file left by a killed save.
    const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, text);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits of
    // st_mode.
    if (ok && keepMode) ok = ::fchmod(fd, original.st_mode & 07777) == 0;
    // The data reaches the disk before the rename makes the name point at it.
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tempName.c_str(), path.c_str()) == 0;
    // After any failed step the temporary file is removed and the original stays as it was.
    if (!ok) ::unlink(tempName.c_str());
    return ok;
}

bool ValidForWrite(std::string_view section, std::string_view key, std::string_view value) {
    // Refuses empty names, line breaks, a section holding ']' and a key holding '='; the value may
    // hold '=' because Parse splits a line at its first '=' only.
    if (section.empty() || key.empty()) return false;
    if (ContainsLineBreak(section) || ContainsLineBreak(key) || ContainsLineBreak(value)) return false;
    return section.find(']') == std::string_view::npos && key.find('=') == std::string_view::npos;
}

}  // namespace

// ---- IniDocument ----

IniDocument::IniDocument(std::string_view text) {
    std::size_t pos = 0;
    // The BOM is remembered here and put back by Text.
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        m_bom = true;
        pos = kUtf8Bom.size();
    }
    bool eolKnown = false;
    while (pos < text.size()) {
        // A '\r' just before the '\n' belongs to the ending: "a\r\nb" gives "a" with "\r\n" and
        // "b" with an empty ending. A text ending in '\n' adds no empty last line.
        const std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            m_lines.push_back(Parse(std::string(text.substr(pos)), std::string()));
            break;
        }
        std::size_t length = nl - pos;
        const bool crlf = length > 0 && text[nl - 1] == '\r';
        if (crlf) --length;
        std::string ending = crlf ? "\r\n" : "\n";
        // The first line's ending becomes m_eol, which SetString uses for every line it adds.
        if (!eolKnown) {
            m_eol = ending;
            eolKnown = true;
        }
        m_lines.push_back(Parse(std::string(text.substr(pos, length)), std::move(ending)));
        pos = nl + 1;
    }
}

IniDocument::Line IniDocument::Parse(std::string text, std::string ending) {
    Line line;
    line.text = std::move(text);
    line.ending = std::move(ending);
    const std::string_view view(line.text);
    line.blank = Trim(view).empty();
    // Headers are checked first, so "[a=b]" is a section, not a key.
    if (auto name = SectionName(view)) {
        line.kind = Kind::Header;
        // Offsets are stored rather than views, because a view into text would dangle once the
        // Line and its string are moved.
        line.nameBegin = static_cast<std::size_t>(name->data() - view.data());
        line.nameLength = name->size();
        return line;
    }
    const std::size_t eq = view.find('=');
    // A line with neither a header nor '=' is returned as it is, kept only to be written back.
    if (eq == std::string_view::npos) return line;
    const std::string_view name = Trim(view.substr(0, eq));
    const std::string_view value = Trim(view.substr(eq + 1));
    line.kind = Kind::Key;
    line.nameBegin = static_cast<std::size_t>(name.data() - view.data());
    line.nameLength = name.size();
    line.valueBegin = static_cast<std::size_t>(value.data() - view.data());
    line.valueLength = value.size();
    return line;
}

IniDocument::Location IniDocument::Locate(std::string_view section, std::string_view key) const {
    Location loc;
    bool inSection = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::Header) {
            // Only the first matching section counts; a later section of the same name is never
            // read or extended.
            if (inSection) break;  // the first matching section has ended
            if (EqualNoCase(line.Name(), section)) {
                inSection = true;
                loc.sectionFound = true;
                loc.lastSectionLine = i;
            }
            continue;
        }
        if (!inSection) continue;
        // lastSectionLine tracks the last non-blank line, so a new key goes before blank separator
        // lines: in "[a]\nx=1\n\n[b]" it ends at 1 and the key is inserted at 2.
        if (!line.blank) loc.lastSectionLine = i;
        if (line.kind != Kind::Key || !EqualNoCase(line.Name(), key)) continue;
        loc.keyFound = true;
        loc.keyLine = i;
        break;
    }
    return loc;
}

const IniDocument::Line* IniDocument::FindKey(std::string_view section, std::string_view key) const {
    const Location loc = Locate(section, key);
    return loc.keyFound ? &m_lines[loc.keyLine] : nullptr;
}

std::string IniDocument::GetString(std::string_view section, std::string_view key, std::string_view def,
                                   std::size_t bufSize) const {
    if (const Line* line = FindKey(section, key)) return Truncate(StripOuterQuotes(line->Value()), bufSize);
    while (!def.empty() && IsBlank(def.back())) def.remove_suffix(1);
    return Truncate(def, bufSize);
}

int IniDocument::GetInt(std::string_view section, std::string_view key, int def) const {
    if (const Line* line = FindKey(section, key))
        return ParseAtoi(Truncate(StripOuterQuotes(line->Value()), kIniNumberBufSize));
    return def;
}

float IniDocument::GetFloat(std::string_view section, std::string_view key, float def) const {
    if (const Line* line = FindKey(section, key))
        return ParseAtofFloat(Truncate(StripOuterQuotes(line->Value()), kIniNumberBufSize));
    return def;
}

bool IniDocument::SetString(std::string_view section, std::string_view key, std::string_view value) {
    // Trimmed as Parse trims names, so a padded name still finds its line.
    section = Trim(section);
    key = Trim(key);
    if (!ValidForWrite(section, key, value)) return false;

    const Location loc = Locate(section, key);
    const std::string keyLine = std::string(key) + "=" + std::string(value);
    if (loc.keyFound) {
        Line& line = m_lines[loc.keyLine];
        // The key keeps its spelling in the file; the line its ending.
        line = Parse(std::string(line.Name()) + "=" + std::string(value), std::move(line.ending));
    } else if (loc.sectionFound) {
        Line& last = m_lines[loc.lastSectionLine];
        // A last section line without an ending (end of file) gets one first; otherwise the
        // inserted line would join it.
        if (last.ending.empty()) last.ending = m_eol;
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(loc.lastSectionLine) + 1, Parse(keyLine, m_eol));
    } else {
        // The same guard for a last line without an ending before the new section is appended at
        // the end.
        if (!m_lines.empty() && m_lines.back().ending.empty()) m_lines.back().ending = m_eol;
        m_lines.push_back(Parse("[" + std::string(section) + "]", m_eol));
        m_lines.push_back(Parse(keyLine, m_eol));
    }
    return true;
}

std::string IniDocument::Text() const {
    // The exact size is reserved so the append loop does not reallocate.
    std::size_t size = m_bom ? kUtf8Bom.size() : 0;
    for (const Line& l : m_lines) size += l.text.size() + l.ending.size();
    std::string text;
    text.reserve(size);
    if (m_bom) text.append(kUtf8Bom);
    for (const Line& l : m_lines) text.append(l.text).append(l.ending);
    return text;
}

// ---- files ----

bool IniReadFile(const fs::path& file, IniDocument& doc) {
    const fs::path path = CanonicalIniPath(file);
    std::string text;
    bool ok;
    {
        // The lock covers only the read; parsing happens after it is released.
        std::lock_guard<std::mutex> guard(LockFor(path));
        ok = ReadFileText(path, text);
    }
    // On failure doc is replaced by an empty document rather than kept with older content.
    doc = ok ? IniDocument(text) : IniDocument();
    return ok;
}

IniDocument IniReadFile(const fs::path& file) {
    IniDocument doc;
    // The result is dropped: a failed read leaves an empty document, so the getters return their
    // defaults.
    IniReadFile(file, doc);
    return doc;
}

bool IniUpdateFile(const fs::path& file, const std::function<bool(IniDocument&)>& edit) {
    const fs::path path = CanonicalIniPath(file);
    std::lock_guard<std::mutex> guard(LockFor(path));
    std::string text;
    // A read failure ends the update without writing; a missing file reads as empty, so the edit
    // builds a new file.
    if (!ReadFileText(path, text)) return false;
    IniDocument doc(text);
    // When the edit refuses, the file is left unwritten.
    if (!edit(doc)) return false;
    return ReplaceFile(path, doc.Text());
}

std::string IniGetString(const fs::path& file, std::string_view section, std::string_view key, std::string_view def,
                         std::size_t bufSize) {
    // Each call reads and parses the whole file again; reading several values through IniReadFile
    // once does it only once.
    return IniReadFile(file).GetString(section, key, def, bufSize);
}

int IniGetInt(const fs::path& file, std::string_view section, std::string_view key, int def) {
    return IniReadFile(file).GetInt(section, key, def);
}

float IniGetFloat(const fs::path& file, std::string_view section, std::string_view key, float def) {
    return IniReadFile(file).GetFloat(section, key, def);
}

bool IniWriteString(const fs::path& file, std::string_view section, std::string_view key, std::string_view value) {
    // The lambda captures the views by reference, which stays valid because IniUpdateFile calls it
    // before returning.
    return IniUpdateFile(file, [&](IniDocument& doc) { return doc.SetString(section, key, value); });
}

}  // namespace platform
