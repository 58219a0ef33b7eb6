/*
 * Splits a sentence into field offsets once, then reads number fields through a shared trimming
 * step and a strict syntax check before any conversion. The offsets refer to the caller's text
 * through a string_view, so that text must outlive the CSentenceFields.
 */
#include "core/sensors/SentenceFields.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/NumFormat.h"

CSentenceFields::CSentenceFields(std::string_view line, char separator) : m_line(line), m_separator(separator) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != separator) continue;
        ++m_separators;
        // Fields 0 to 30 are stored at separators 1 to 31. Later separators are only counted, so
        // field 31 runs from after separator 31 to the end. Example: "a,b" gives "a" and "b", and
        // "a," gives "a" and "".
        if (m_count + 1 < kMaxFields) {
            m_begin[m_count] = start;
            m_end[m_count] = i;
            ++m_count;
            start = i + 1;
        }
    }
    // There is always at least one field; an empty line gives one empty field. m_count is at most
    // 31 here, so the index stays inside the arrays.
    m_begin[m_count] = start;
    m_end[m_count] = line.size();
    ++m_count;
}

std::string_view CSentenceFields::operator[](std::size_t i) const {
    if (i >= m_count) return {};
    return m_line.substr(m_begin[i], m_end[i] - m_begin[i]);
}

std::size_t CSentenceFields::OffsetAfterSeparator(std::size_t k) const {
    if (k == 0 || k > m_separators) return std::string_view::npos;
    // For a kept field k, the field begins right after separator k.
    if (k < m_count) return m_begin[k];
    // Beyond the fields kept: walk the last field.
    std::size_t seen = m_count - 1;
    for (std::size_t i = m_begin[m_count - 1]; i < m_line.size(); ++i) {
        if (m_line[i] == m_separator && ++seen == k) return i + 1;
    }
    return std::string_view::npos;
}

std::string_view Sub(std::string_view text, std::size_t pos, std::size_t n) {
    // substr throws std::out_of_range for a position past the size; an n running past the end is
    // clipped by substr.
    if (pos >= text.size()) return {};
    return text.substr(pos, n);
}

std::string_view NumberText(std::string_view field) {
    const std::size_t star = field.find('*');
    if (star != std::string_view::npos) field = field.substr(0, star);
    while (!field.empty() && (field.back() == '\r' || field.back() == '\n' || field.back() == ' ')) field.remove_suffix(1);
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    return field;
}

namespace {

// Length of the run of decimal digits at text[i..].
std::size_t DigitRun(std::string_view text, std::size_t i) {
    std::size_t j = i;
    while (j < text.size() && IsDecimalDigit(text[j])) ++j;
    return j - i;
}

bool IsDecimalReal(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t whole = DigitRun(t, i);
    i += whole;
    std::size_t fraction = 0;
    if (i < t.size() && t[i] == '.') {
        ++i;
        fraction = DigitRun(t, i);
        i += fraction;
    }
    // A digit is needed on one side of the point, so "5." and ".5" pass while "." and "-" fail.
    // "0x1A" fails the end check because reading stops at the "x".
    if (whole + fraction == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        const std::size_t exponent = DigitRun(t, i);
        // An exponent mark needs digits: "1e" fails and "1e+3" passes.
        if (exponent == 0) return false;
        i += exponent;
    }
    return i == t.size();
}

}  // namespace

bool ReadInt(std::string_view field, int32_t& out) {
    std::string_view t = NumberText(field);
    if (t.empty()) {
        out = 0;
        return true;
    }
    bool negative = false;
    if (t.front() == '+' || t.front() == '-') {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty() || DigitRun(t, 0) != t.size()) return false;
    int64_t v = 0;
    for (char c : t) {
        v = v * 10 + (c - '0');
        // Accumulation stops once past 2147483648, keeping the int64 from overflowing on long
        // digit strings. The clamps below give the limit either way.
        if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) break;  // saturated either way
    }
    // "-2147483648" reaches exactly max + 1, is not cut off, and negates to the int32 minimum.
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) v = std::numeric_limits<int32_t>::min();
    out = static_cast<int32_t>(v);
    return true;
}

bool ReadReal(std::string_view field, double& out) {
    const std::string_view t = NumberText(field);
    if (t.empty()) {
        out = 0.0;
        return true;
    }
    if (!IsDecimalReal(t)) return false;
    double v = platform::ParseAtof(t);
    // An infinite parse result becomes the largest finite double of its sign.
    if (std::isinf(v)) v = std::copysign(std::numeric_limits<double>::max(), v);
    out = v;
    return true;
}

bool ReadFloat(std::string_view field, float& out) {
    double v = 0.0;
    if (!ReadReal(field, v)) return false;
    constexpr double kMax = std::numeric_limits<float>::max();
    // The value is clamped before the cast, because converting a double outside the float range to
    // float is undefined behaviour.
    if (v > kMax) v = kMax;
    if (v < -kMax) v = -kMax;
    out = static_cast<float>(v);
    return true;
}

bool ReadHex(std::string_view field, uint32_t& out) {
    const std::string_view t = NumberText(field);
    // Eight hex digits fill 32 bits. from_chars takes no "0x" prefix, so "0x1F" stops after the
    // "0" and fails the end check.
    if (t.size() > 8) return false;
    uint32_t v = 0;
    if (!t.empty()) {
        auto r = std::from_chars(t.data(), t.data() + t.size(), v, 16);
        if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    }
    out = v;
    return true;
}
