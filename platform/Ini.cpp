#include "platform/Ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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

// One line of the file: [begin, begin + length) is its text without the line
// ending, [begin, end) includes the ending.
struct Line {
    std::size_t begin = 0;
    std::size_t length = 0;
    std::size_t end = 0;
    bool terminated = false;
};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t pos = text.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0 ? kUtf8Bom.size() : 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        Line line;
        line.begin = pos;
        if (nl == std::string::npos) {
            line.length = text.size() - pos;
            line.end = text.size();
        } else {
            line.length = nl - pos;
            if (line.length > 0 && text[nl - 1] == '\r') --line.length;
            line.end = nl + 1;
            line.terminated = true;
        }
        lines.push_back(line);
        pos = line.end;
    }
    return lines;
}

// The name of a section header line ("[name]", trimmed inside), if it is one.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    std::size_t close = line.rfind(']');
    if (close == std::string_view::npos || close == 0) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

// What a lookup found in the file.
struct Location {
    bool sectionFound = false;
    std::size_t lastSectionLine = 0;  // header or last non-blank line of the section
    bool keyFound = false;
    std::size_t keyLine = 0;
    std::string_view keyText;  // the key as spelled in the file
    std::string_view value;    // raw value, trimmed, quotes not yet removed
};

Location Locate(const std::string& text, const std::vector<Line>& lines, std::string_view section,
                std::string_view key) {
    Location loc;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line(text.data() + lines[i].begin, lines[i].length);
        if (auto name = SectionName(line)) {
            if (inSection) break;  // the first matching section has ended
            if (EqualNoCase(*name, section)) {
                inSection = true;
                loc.sectionFound = true;
                loc.lastSectionLine = i;
            }
            continue;
        }
        if (!inSection) continue;
        if (!Trim(line).empty()) loc.lastSectionLine = i;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view name = Trim(line.substr(0, eq));
        if (!EqualNoCase(name, key)) continue;
        loc.keyFound = true;
        loc.keyLine = i;
        loc.keyText = name;
        loc.value = Trim(line.substr(eq + 1));
        break;
    }
    return loc;
}

std::string_view StripOuterQuotes(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::string Truncate(std::string_view v, std::size_t bufSize) {
    if (bufSize == 0) return std::string();
    return std::string(v.substr(0, bufSize - 1));
}

// ---- file access ----

// Reads the whole file. A missing file is an empty text and true; other
// failures give false.
bool ReadFileText(const fs::path& path, std::string& text, bool& exists) {
    text.clear();
    exists = false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return errno == ENOENT || errno == ENOTDIR;
    exists = true;
    char buf[8192];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces the file by text: a temporary file beside it is written, flushed to
// disk and renamed over the original, so the file is always either the old or
// the new text. An existing file keeps its permission bits.
bool ReplaceFile(const fs::path& path, const std::string& text, bool existed) {
    static std::atomic<unsigned> counter{0};
    struct stat original {};
    bool keepMode = existed && ::stat(path.c_str(), &original) == 0;
    std::string tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempName = path.string() + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = WriteAll(fd, text);
    if (ok && keepMode) ok = ::fchmod(fd, original.st_mode & 07777) == 0;
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tempName.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tempName.c_str());
    return ok;
}

// The line ending of the file's first line, CRLF when no line has one.
std::string LineEndingOf(const std::vector<Line>& lines) {
    for (const Line& l : lines)
        if (l.terminated) return l.end - l.begin - l.length == 2 ? "\r\n" : "\n";
    return "\r\n";
}

bool ContainsLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::optional<std::string> ReadValue(const fs::path& file, std::string_view section, std::string_view key) {
    fs::path path = CanonicalIniPath(file);
    std::string text;
    bool exists = false;
    {
        std::lock_guard<std::mutex> guard(LockFor(path));
        if (!ReadFileText(path, text, exists)) return std::nullopt;
    }
    std::vector<Line> lines = SplitLines(text);
    Location loc = Locate(text, lines, section, key);
    if (!loc.keyFound) return std::nullopt;
    return std::string(StripOuterQuotes(loc.value));
}

}  // namespace

std::string IniGetString(const fs::path& file, std::string_view section, std::string_view key, std::string_view def,
                         std::size_t bufSize) {
    if (auto value = ReadValue(file, section, key)) return Truncate(*value, bufSize);
    while (!def.empty() && IsBlank(def.back())) def.remove_suffix(1);
    return Truncate(def, bufSize);
}

int IniGetInt(const fs::path& file, std::string_view section, std::string_view key, int def) {
    if (auto value = ReadValue(file, section, key)) return ParseAtoi(Truncate(*value, kIniNumberBufSize));
    return def;
}

float IniGetFloat(const fs::path& file, std::string_view section, std::string_view key, float def) {
    if (auto value = ReadValue(file, section, key)) return ParseAtofFloat(Truncate(*value, kIniNumberBufSize));
    return def;
}

bool IniWriteString(const fs::path& file, std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || key.empty()) return false;
    if (ContainsLineBreak(section) || ContainsLineBreak(key) || ContainsLineBreak(value)) return false;
    if (section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos) return false;

    fs::path path = CanonicalIniPath(file);
    std::lock_guard<std::mutex> guard(LockFor(path));
    std::string text;
    bool exists = false;
    if (!ReadFileText(path, text, exists)) return false;
    std::vector<Line> lines = SplitLines(text);
    const std::string eol = LineEndingOf(lines);
    Location loc = Locate(text, lines, section, key);

    std::string updated;
    if (loc.keyFound) {
        const Line& l = lines[loc.keyLine];
        updated = text.substr(0, l.begin);
        updated.append(loc.keyText).append("=").append(value);
        updated.append(text, l.begin + l.length, std::string::npos);
    } else if (loc.sectionFound) {
        const Line& l = lines[loc.lastSectionLine];
        updated = text.substr(0, l.end);
        if (!l.terminated) updated.append(eol);
        updated.append(key).append("=").append(value).append(eol);
        updated.append(text, l.end, std::string::npos);
    } else {
        updated = text;
        if (!lines.empty() && !lines.back().terminated) updated.append(eol);
        updated.append("[").append(section).append("]").append(eol);
        updated.append(key).append("=").append(value).append(eol);
    }
    return ReplaceFile(path, updated, exists);
}

}  // namespace platform
