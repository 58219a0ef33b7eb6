// The fields of a sensor sentence and the strict reading of the numbers in
// them.
//
// Fields are the comma-separated parts of a line, numbered from 0; the last
// field runs to the end of the line (checksum and CR LF included). A field
// beyond the last reads as empty, and so does any character range that lies
// beyond a field's end, so no access can run past the text.
//
// Numbers never depend on the process locale. A number field is taken up to
// the sentence's checksum delimiter "*" and without trailing CR, LF or spaces;
// leading spaces are skipped. An empty field reads as 0. Anything else that is
// not wholly a number (trailing garbage, "inf", "nan", hexadecimal where a
// decimal is wanted) is rejected: the reader returns false and the caller
// drops the sentence instead of using half of the field. Values beyond the
// target type saturate at its limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class CSentenceFields {
public:
    static constexpr std::size_t kMaxFields = 32;

    // Splits `line` at `separator`. Fields beyond kMaxFields - 1 stay part of
    // the last one kept; Count() of separators still counts every separator.
    explicit CSentenceFields(std::string_view line, char separator = ',');

    // Field i, empty when the line has fewer fields.
    std::string_view operator[](std::size_t i) const;
    // Number of separators in the whole line.
    std::size_t SeparatorCount() const { return m_separators; }
    // Offset of the character after separator k (1-based), or npos.
    std::size_t OffsetAfterSeparator(std::size_t k) const;

private:
    std::string_view m_line;
    char m_separator;
    std::size_t m_count = 0;
    std::size_t m_separators = 0;
    std::size_t m_begin[kMaxFields] = {};
    std::size_t m_end[kMaxFields] = {};
};

// Characters [pos, pos + n) of text, clipped to its end (empty beyond it).
std::string_view Sub(std::string_view text, std::size_t pos, std::size_t n = std::string_view::npos);

// The text a number is read from: cut before the first "*", trailing CR, LF
// and spaces removed, leading spaces skipped.
std::string_view NumberText(std::string_view field);

// Decimal integer: optional sign and digits only. Empty gives 0.
bool ReadInt(std::string_view field, int32_t& out);
// Decimal real: optional sign, digits with an optional "." (at least one
// digit), optional exponent. Empty gives 0.
bool ReadReal(std::string_view field, double& out);
// ReadReal, saturated to the float range.
bool ReadFloat(std::string_view field, float& out);
// Hexadecimal digits only (either case), at most 8. Empty gives 0.
bool ReadHex(std::string_view field, uint32_t& out);

inline bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
