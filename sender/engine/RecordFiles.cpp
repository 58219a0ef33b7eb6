/*
 * Checks recorded-file headers, orders a folder's ".ndf" files by their leading number and finds
 * the device-information line in text. It also reads file chunks into a frame reader and maps
 * record types to raw streams. The functions share no state; each ReadChunk call appends behind
 * what the reader still holds.
 */
#include "sender/engine/RecordFiles.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "platform/NumFormat.h"
#include "shared/RecordType.h"

namespace pingcaster {

std::array<uint8_t, 4> ExpectedFileTag(int formatVersion)
{
    if (formatVersion > 103)
        return {0x0F, 'N', 'D', 'F'};
    return {0x0F, 'V', 'R', 'K'};
}

bool IsPlayableFileHeader(const uint8_t* header, std::size_t bytes)
{
    if (bytes < kFileHeaderBytes)
        return false;
    const std::string_view versionText(reinterpret_cast<const char*>(header + kHeaderVersionOffset), 4);
    const std::array<uint8_t, 4> tag = ExpectedFileTag(platform::ParseAtoi(versionText));
    // Example: version text "104" asks for the "NDF" tag at offset 24, while "103" or non-numeric
    // text asks for "VRK".
    return std::memcmp(header + kHeaderTagOffset, tag.data(), tag.size()) == 0;
}

long long FileNumberKey(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return 0;
    // Example: "7.ndf" gives 7, and "7.part.ndf" parses "7.part", which also gives 7.
    return platform::ParseAtoi(name.substr(0, dot));
}

std::vector<std::string> ListRecordFiles(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // Constructed with an error code, the iterator is empty when the folder cannot be opened, so
    // an unreadable folder lists nothing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".ndf" && entry.is_regular_file(ec))
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const long long ka = FileNumberKey(a);
        const long long kb = FileNumberKey(b);
        // Example: "10.ndf", "2.ndf" and "a.ndf" have keys 10, 2 and 0 and sort as "a.ndf",
        // "2.ndf", "10.ndf".
        return ka != kb ? ka < kb : a < b;
    });
    return names;
}

int FindFileIndex(const std::vector<std::string>& names, std::string_view name)
{
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

namespace {

// The second comma-separated field of a line.
std::string_view SecondField(std::string_view line)
{
    const std::size_t first = line.find(',');
    if (first == std::string_view::npos)
        return {};
    const std::string_view rest = line.substr(first + 1);
    // Example: "$info,devinfo,5" gives "devinfo"; with no second comma, the rest of the line is
    // the field.
    return rest.substr(0, rest.find(','));
}

}  // namespace

bool FindDeviceInfo(std::string_view text, std::string& line)
{
    while (!text.empty()) {
        const std::size_t start = text.find("$info");
        if (start == std::string_view::npos)
            return false;
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            return false;
        std::string_view candidate = text.substr(start, end - start + 1);
        // The candidate starts with "$", so this search always succeeds; a line such as
        // "$info,x,$info,devinfo,1\n" is judged from its second "$".
        candidate = candidate.substr(candidate.rfind('$'));
        if (SecondField(candidate).find("devinfo") != std::string_view::npos) {
            line.assign(candidate.substr(0, std::min(candidate.size(), kDeviceInfoBytes - 1)));
            return true;
        }
        // Steps past the rejected line, so the next search starts on the following line.
        text.remove_prefix(end + 1);
    }
    return false;
}

std::size_t ReadChunk(CFramedReader& frames, std::FILE* file)
{
    // 4,128,768 held bytes plus one 65,536-byte chunk make exactly the 4,194,304-byte frame
    // buffer, so held bytes plus a chunk stay within it.
    if (frames.HeldBytes() > kMaxHeldBytes)
        frames.Clear();
    std::size_t room = 0;
    uint8_t* into = frames.Reserve(kChunkBytes, room);
    // Reserve may offer less than a chunk; with no room, nothing is read and zero is committed and
    // returned.
    const std::size_t got = room ? std::fread(into, 1, room, file) : 0;
    frames.Commit(got);
    return got;
}

bool RawStreamOf(uint32_t recordType, RawStream& stream)
{
    switch (recordType) {
    case REC_RAW_SONAR: stream = RawStream::Sonar; return true;
    case REC_RAW_AUX: stream = RawStream::Aux; return true;
    case REC_RAW_CMD: stream = RawStream::Cmd; return true;
    default: return false;
    }
}

}  // namespace pingcaster
