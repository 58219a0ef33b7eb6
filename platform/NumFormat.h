#pragma once
// Number text that never depends on the process locale.
//
// Command lines, ini files, sentences and logs must always use '.' as the
// decimal point, whatever locale the process runs under (Qt sets it from the
// environment). The formatters give exactly what printf gives in the "C"
// locale; the parsers follow atoi/atof, but locale-free and with defined
// results on overflow.

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// "%d" / "%lld" of v.
std::string FormatInt(long long v);
// "%u" / "%llu" of v.
std::string FormatUInt(unsigned long long v);
// "%.Nf" of v with N = decimals (0..60); "%f" is decimals 6.
std::string FormatFixed(double v, int decimals = 6);
// "%.Ng" of v with N = precision (0 is taken as 1, as printf does); "%g" is 6.
std::string FormatGeneral(double v, int precision = 6);

// printf-style formatting in the "C" locale, for lines that mix text and
// numbers ("$cmd,set,range,%d*ff\r\n"). Only the calling thread's locale is
// switched, and only for the duration of the call.
std::string FormatC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatCV(const char* fmt, std::va_list args);
// snprintf in the "C" locale: same result and truncation rules as snprintf
// (the return value is the length the full text needs).
int SnprintfC(char* buf, std::size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// atoi: skips leading white space, takes an optional sign and the decimal
// digits that follow, and ignores the rest; 0 when there are no digits. A value
// beyond the int range saturates to INT_MAX / INT_MIN.
int ParseAtoi(std::string_view text);

// atof: skips leading white space and converts the longest prefix that forms a
// decimal floating-point number (optional sign, digits with an optional '.',
// optional exponent; also "inf", "infinity" and "nan"); 0 when there is none.
// Hexadecimal text is not a number here ("0x10" reads as 0). Overflow gives
// +-infinity, underflow 0 or a subnormal, as strtod does.
double ParseAtof(std::string_view text);

// (float)atof(text): the double rounded to the nearest float; beyond the float
// range that is +-infinity.
float ParseAtofFloat(std::string_view text);

}  // namespace platform
