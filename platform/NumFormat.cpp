#include "platform/NumFormat.h"

#include <locale.h>

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace platform {

namespace {

// The "C" locale object, created once and never freed.
locale_t CLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Switches the calling thread to the "C" locale for its lifetime.
class ScopedCLocale {
public:
    ScopedCLocale() : previous_(uselocale(CLocale())) {}
    ~ScopedCLocale() { uselocale(previous_); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t previous_;
};

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::size_t SkipSpace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    return i;
}

template <typename T>
std::string ToChars(T v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Room for "%.60f" of the largest double: 309 integer digits, sign, point, 60 decimals.
constexpr std::size_t kFloatBuf = 400;

}  // namespace

std::string FormatInt(long long v) { return ToChars(v); }

std::string FormatUInt(unsigned long long v) { return ToChars(v); }

std::string FormatFixed(double v, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 60) decimals = 60;
    char buf[kFloatBuf];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

std::string FormatGeneral(double v, int precision) {
    if (precision <= 0) precision = 1;
    if (precision > 60) precision = 60;
    char buf[kFloatBuf];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
    return std::string(buf, r.ptr);
}

std::string FormatCV(const char* fmt, std::va_list args) {
    ScopedCLocale cLocale;
    std::va_list probe;
    va_copy(probe, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, probe);
    va_end(probe);
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string FormatC(const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    std::string out = FormatCV(fmt, args);
    va_end(args);
    return out;
}

int SnprintfC(char* buf, std::size_t size, const char* fmt, ...) {
    ScopedCLocale cLocale;
    std::va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(buf, size, fmt, args);
    va_end(args);
    return n;
}

int ParseAtoi(std::string_view text) {
    std::size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate the magnitude, stopping once it is past the int range.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (magnitude <= limit) magnitude = magnitude * 10 + (text[i] - '0');
    }
    if (magnitude > limit) magnitude = limit;
    return static_cast<int>(negative ? -magnitude : magnitude);
}

double ParseAtof(std::string_view text) {
    std::size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    // from_chars takes no sign of its own here and never reads hexadecimal in
    // the general format; "0x10" stops after the "0".
    if (first < last && (*first == '+' || *first == '-')) return 0.0;
    double value = 0.0;
    auto r = std::from_chars(first, last, value, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) return 0.0;
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; strtod on the same digits gives
        // +-HUGE_VAL on overflow and 0 or a subnormal on underflow.
        std::string digits(first, r.ptr);
        value = strtod_l(digits.c_str(), nullptr, CLocale());
    }
    return negative ? -value : value;
}

float ParseAtofFloat(std::string_view text) { return static_cast<float>(ParseAtof(text)); }

}  // namespace platform
