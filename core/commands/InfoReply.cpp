/*
 * Collects text read from the command connection and turns each complete "$info" line into display
 * texts. ParseInfoReplies finds the next "$info", waits for its line feed, hands the line to
 * ParseLine and erases everything up to that line feed. ParseLine splits the line at commas, picks
 * the kind by field 1, and copies fields 2 onward into that kind's text indices with its units.
 * AppendReadText strips zero bytes before the text reaches the pending buffer.
 */
#include "core/commands/InfoReply.h"

#include <array>
#include <initializer_list>

namespace {

constexpr std::size_t kMaxFields = 10;  // "$info", the kind and at most eight values

struct ReplyKind {
    const char* name;
    std::initializer_list<std::size_t> indices;  // text index of fields 2, 3, ...
    std::initializer_list<const char*> units;    // appended to each, "" for none
};

// Each entry has one unit per index, and ParseLine walks both lists in step. The order matters
// because KindOf returns the first entry whose name occurs anywhere in field 1.
const ReplyKind kKinds[] = {
    {"devinfo", {0, 1, 2, 3}, {"", "", "", ""}},
    {"powerstate", {6, 9, 12, 15, 18}, {"", "", "", "", ""}},
    {"humiture", {4, 5}, {" ℃", " %"}},
    {"voltage", {7, 10, 13, 16, 19}, {" V", " V", " V", " V", " V"}},
    {"current", {8, 11, 14, 17, 20}, {" A", " A", " A", " A", " A"}},
    {"comustate", {21, 22, 23, 24, 25}, {"", "", "", "", ""}},
    {"comupara", {26, 27, 28, 29, 30, 31, 32, 33}, {"", " ms", "", " ms", "", " ms", "", " ms"}},
    {"bufstate", {34, 35, 36, 37, 38, 39}, {"", "", "", "", "", ""}},
};

// The first kMaxFields comma-separated fields of a line; the rest is not read.
std::array<std::string_view, kMaxFields> SplitFields(std::string_view line) {
    std::array<std::string_view, kMaxFields> fields{};
    std::size_t start = 0;
    for (std::size_t i = 0; i < kMaxFields; ++i) {
        const std::size_t comma = line.find(',', start);
        // A field runs to the next comma, or to the end of the line for the last one. Fields past
        // the last comma stay empty views, so fields[2 + i] is empty for a short reply.
        fields[i] = line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return fields;
}

const ReplyKind* KindOf(std::string_view field) {
    for (const ReplyKind& k : kKinds)
        if (field.find(k.name) != std::string_view::npos) return &k;
    return nullptr;
}

void ParseLine(std::string_view line, SonarStatusStrings& status, const DevInfoHandler& onDevInfo) {
    // A line that holds a later '$' starts at the last one.
    const std::size_t lastDollar = line.rfind('$');
    if (lastDollar != std::string_view::npos && lastDollar > 0) line = line.substr(lastDollar);
    const std::array<std::string_view, kMaxFields> fields = SplitFields(line);
    const ReplyKind* kind = KindOf(fields[1]);
    if (kind == nullptr) return;

    const std::size_t count = kind->indices.size();
    auto index = kind->indices.begin();
    auto unit = kind->units.begin();
    for (std::size_t i = 0; i < count; ++i, ++index, ++unit) {
        std::string_view value = fields[2 + i];
        // Only the kind's last value is cut at '*'. For example, "$info,humiture,23.5,40*AB\n"
        // gives text 4 "23.5 ℃" and text 5 "40 %".
        if (i + 1 == count) value = value.substr(0, value.find('*'));
        status.text[*index] = std::string(value) + *unit;
    }
    // kKinds[0] is devinfo, so the handler gets fields 2 and 5 through texts 0 and 3.
    if (kind == &kKinds[0] && onDevInfo) onDevInfo(status.text[0], status.text[3]);
}

}  // namespace

void ParseInfoReplies(std::string& pending, SonarStatusStrings& status, const DevInfoHandler& onDevInfo) {
    while (!pending.empty()) {
        const std::size_t start = pending.find("$info");
        if (start == std::string::npos) {
            // Text with no "$info" is kept up to the limit, since the start of a "$info" may still
            // be arriving.
            if (pending.size() > kInfoPendingLimit) pending.clear();
            return;
        }
        const std::size_t lf = pending.find('\n', start);
        if (lf == std::string::npos) {
            if (pending.size() - start > kInfoPendingLimit) pending.clear();
            return;
        }
        const std::size_t length = lf + 1 - start;
        if (length <= kInfoLineLimit) ParseLine(std::string_view(pending).substr(start, length), status, onDevInfo);
        // The erase runs even for a line too long to parse, so such a line is skipped, not
        // retried.
        pending.erase(0, lf + 1);
    }
}

void AppendReadText(std::string& pending, const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (bytes[i] != '\0') pending.push_back(bytes[i]);
}
