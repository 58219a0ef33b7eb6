/*
 * Reads edit-field text as numbers through std::from_chars, which ignores the locale, and writes
 * numbers back with platform::FormatGeneral. ParseWhole does the shared work for whole and decimal
 * numbers, and ParseDecimalNumber also rejects values that are not finite.
 */
#include "ui/dialogs/EditNumbers.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/NumFormat.h"

namespace ui {

namespace {

template <typename T>
std::optional<T> ParseWhole(const QString& text) {
    // Only white space around the number is removed. Inside the text, " 1 2 " still fails because
    // the parse must reach the end.
    const std::string s = text.trimmed().toStdString();
    if (s.empty()) return std::nullopt;
    const char* begin = s.data();
    if (*begin == '+') ++begin;  // from_chars takes no plus sign
    T value{};
    const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), value);
    // Text that is not a number, a number out of the type's range, and trailing text such as
    // "12abc" all give nullopt.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int> ParseWholeNumber(const QString& text) { return ParseWhole<int>(text); }

std::optional<float> ParseDecimalNumber(const QString& text) {
    const std::optional<float> v = ParseWhole<float>(text);
    // from_chars accepts "inf" and "nan" for a float, so they are rejected here.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

QString FormatDecimalNumber(float value) { return QString::fromStdString(platform::FormatGeneral(value)); }

}  // namespace ui
