#include "platform/Text.h"

#include <iconv.h>

#include <cerrno>

namespace platform {

namespace {

// One conversion descriptor per thread and direction, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (Ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts text; at each position iconv rejects, appends `replacement` and
    // skips skipLength(remaining text) bytes.
    template <typename Skip>
    std::string Run(std::string_view text, std::string_view replacement, Skip skipLength) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // initial shift state
        std::string out;
        out.resize(text.size() * 2 + 16);
        std::size_t used = 0;
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        while (inLeft > 0) {
            char* dst = out.data() + used;
            std::size_t outLeft = out.size() - used;
            std::size_t r = iconv(cd_, &in, &inLeft, &dst, &outLeft);
            used = out.size() - outLeft;
            if (r != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ (invalid or unrepresentable) or EINVAL (cut off at the end).
            out.resize(used);
            out.append(replacement);
            used = out.size();
            out.resize(used + inLeft * 2 + 16);
            std::size_t skip = skipLength(std::string_view(in, inLeft));
            in += skip;
            inLeft -= skip;
        }
        out.resize(used);
        return out;
    }

private:
    iconv_t cd_;
};

// The length of the UTF-8 sequence at the start of s when it is well formed,
// else 1, so that a rejected character is skipped whole and a stray byte alone.
std::size_t Utf8SequenceLength(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    std::size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    if (n > s.size()) return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
    return n;
}

constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";  // U+FFFD

// Without a working iconv: ASCII is the same in both encodings, the rest is
// replaced.
std::string AsciiOnly(std::string_view text, std::string_view replacement) {
    std::string out;
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x80)
            out.push_back(c);
        else
            out.append(replacement);
    }
    return out;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
    thread_local Converter conv("UTF-8", "GBK");
    if (!conv.Ok()) return AsciiOnly(gbk, kReplacementChar);
    return conv.Run(gbk, kReplacementChar, [](std::string_view) { return std::size_t{1}; });
}

std::string Utf8ToGbk(std::string_view utf8) {
    thread_local Converter conv("GBK", "UTF-8");
    if (!conv.Ok()) return AsciiOnly(utf8, "?");
    return conv.Run(utf8, "?", Utf8SequenceLength);
}

}  // namespace platform
