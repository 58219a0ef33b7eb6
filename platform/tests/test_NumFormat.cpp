/*
 * Tests number formatting and parsing that must not depend on the global locale. FormatFixed,
 * FormatGeneral, FormatC, SnprintfC, FormatInt and FormatUInt are compared with snprintf in the C
 * locale over one shared sample of fixed and seeded random values. ParseAtoi, ParseAtof and
 * ParseAtofFloat follow atoi/atof prefix rules, except that integer overflow saturates and hex is
 * not read. The last test repeats checks under a comma-decimal locale to show the output keeps the
 * C locale's dot.
 */
#include "platform/NumFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// printf in the C locale, the reference for every formatter.
std::string Ref(const char* fmt, double v) {
    // 512 bytes holds "%f" of the largest double, which prints 309 integer digits plus ".000000".
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// Values of every magnitude and the awkward ones: exact halves, negative zero,
// subnormals, the extremes, infinities and NaN.
std::vector<double> SampleValues() {
    // Exact binary halves such as 2.5 and -2.5 test rounding at a tie. 1.005 and 2.675 lie just
    // below their halves in binary, so they round down. 999999.5 and 9999995.0 force %g to carry
    // into a new exponent, and 5e-324 is the smallest subnormal.
    std::vector<double> v = {0.0,      -0.0,    0.5,      1.5,          2.5,      -2.5,       0.125,
                             0.375,    1.005,   2.675,    0.1,          1.1,      123456.5,   999999.5,
                             1e-5,     1e-4,    0.0001234, 123456789.0, 1e15,     1e16,       1e300,
                             -1e300,   1e-300,  5e-324,   1.7976931348623157e308, kInf, -kInf, kNaN,
                             -kNaN,    3.0,     -7.25,    100.0,        1e6,      999999.0,   9999995.0};
    // Fixed seeds give the same values on every run, so a failure reproduces. The trace prints
    // each value with %.17g, enough digits to identify the double exactly.
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 15);
    // Mantissas in (-10, 10) scaled by 10^-12 to 10^15 cross the magnitudes where %g switches
    // between fixed and exponent notation.
    for (int i = 0; i < 3000; ++i) v.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
    std::uniform_int_distribution<long long> cents(-100000000, 100000000);
    // Whole cents over 100 give two-decimal amounts that are mostly inexact in binary, while
    // integers plus 0.5 are exact ties for "%.0f".
    for (int i = 0; i < 1000; ++i) v.push_back(static_cast<double>(cents(rng)) / 100.0);
    for (int i = 0; i < 200; ++i) v.push_back(static_cast<double>(cents(rng)) + 0.5);
    return v;
}

void ExpectAllFormatsMatchPrintf() {
    for (double v : SampleValues()) {
        SCOPED_TRACE(Ref("%.17g", v));
        EXPECT_EQ(FormatFixed(v), Ref("%f", v));
        EXPECT_EQ(FormatFixed(v, 0), Ref("%.0f", v));
        EXPECT_EQ(FormatFixed(v, 1), Ref("%.1f", v));
        EXPECT_EQ(FormatFixed(v, 2), Ref("%.2f", v));
        EXPECT_EQ(FormatFixed(v, 3), Ref("%.3f", v));
        EXPECT_EQ(FormatGeneral(v), Ref("%g", v));
        EXPECT_EQ(FormatGeneral(v, 10), Ref("%.10g", v));
        EXPECT_EQ(FormatC("%.2f|%g", v, v), Ref("%.2f", v) + "|" + Ref("%g", v));
    }
    // LLONG_MIN has no positive counterpart in long long, and casting the negatives to unsigned
    // gives FormatUInt values near 2^64.
    const long long ints[] = {0, 1, -1, 42, -42, INT_MAX, INT_MIN, LLONG_MAX, LLONG_MIN, 1000000};
    for (long long i : ints) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%lld", i);
        EXPECT_EQ(FormatInt(i), buf);
        std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(i));
        EXPECT_EQ(FormatUInt(static_cast<unsigned long long>(i)), buf);
    }
}

TEST(NumFormat, FormattersEqualPrintfInTheCLocale) {
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    ExpectAllFormatsMatchPrintf();
}

TEST(NumFormat, SnprintfCKeepsSnprintfTruncationRules) {
    char buf[8];
    // As with snprintf, the return is the full length 9 of "$cmd,1.50", while only 7 characters
    // and a terminator fit in the 8-byte buffer.
    EXPECT_EQ(SnprintfC(buf, sizeof buf, "%s,%.2f", "$cmd", 1.5), 9);
    EXPECT_STREQ(buf, "$cmd,1.");
    EXPECT_EQ(SnprintfC(buf, sizeof buf, "%d", -12), 3);
    EXPECT_STREQ(buf, "-12");
    std::string longText(1000, 'x');
    // FormatC returns the whole 1001-character result, with no fixed-size limit.
    EXPECT_EQ(FormatC("%s%d", longText.c_str(), 7), longText + "7");
}

TEST(NumFormat, AtoiSemanticsWithSaturation) {
    struct Case {
        const char* in;
        int out;
    };
    // Parsing reads the longest decimal integer after leading whitespace and one optional sign, so
    // "0x1F" gives 0, "1e3" gives 1 and "--5" gives 0. Values past the int range clamp to INT_MAX
    // or INT_MIN, and leading zeros do not count toward overflow.
    const Case cases[] = {
        {"42", 42},
        {"  42abc", 42},
        {" \t\n\r\v\f-0012", -12},
        {"+5", 5},
        {"-0", 0},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"--5", 0},
        {"0x1F", 0},
        {"1e3", 1},
        {"3.9", 3},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX},
        {"-99999999999999999999999", INT_MIN},
        {"000000000000000000000017", 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ParseAtoi(c.in), c.out);
    }
    // A length-delimited view stops at its end, not at a terminator.
    EXPECT_EQ(ParseAtoi(std::string_view("123456", 3)), 123);
}

TEST(NumFormat, AtofSemanticsWithoutHexAndWithDefinedOverflow) {
    struct Case {
        const char* in;
        double out;
    };
    // "1e" and "1e+" keep the mantissa and drop the incomplete exponent. "0x10" stops after the 0,
    // "1,5" stops at the comma, overflow gives ±infinity, and values too small for any subnormal
    // give 0.
    const Case cases[] = {
        {"1.1", 1.1},        {" -2.5e3x", -2500.0}, {".5", 0.5},   {"5.", 5.0},       {"+3.25", 3.25},
        {"abc", 0.0},        {"", 0.0},             {"1,5", 1.0},  {"0x10", 0.0},     {"1e", 1.0},
        {"1e+", 1.0},        {"+.e5", 0.0},         {"-", 0.0},    {"+-1", 0.0},      {"1e400", kInf},
        {"-1e400", -kInf},   {"1e-400", 0.0},       {"inf", kInf}, {"-Infinity", -kInf},
        {"\t 12.5 ", 12.5},  {"4.9e-324", 5e-324},  {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ParseAtof(c.in), c.out);
    }
    EXPECT_TRUE(std::isnan(ParseAtof("nan")));
    // Underflow keeps the sign. -1e-400 becomes negative zero, which compares equal to 0.0, so
    // only signbit can tell.
    EXPECT_TRUE(std::signbit(ParseAtof("-1e-400")));
    EXPECT_EQ(ParseAtofFloat("1.1"), 1.1f);
    // 1e39 is past the float range, so the float parser gives infinity rather than a finite double
    // narrowed later.
    EXPECT_EQ(ParseAtofFloat("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ParseAtofFloat("-1e39"), -std::numeric_limits<float>::infinity());

    // Agrees with strtod in the C locale on ordinary decimal text.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> d(-1e6, 1e6);
    for (int i = 0; i < 500; ++i) {
        std::string text = Ref("%.9g", d(rng));
        EXPECT_EQ(ParseAtof(text), std::strtod(text.c_str(), nullptr)) << text;
    }
}

TEST(NumFormat, CommaDecimalLocaleChangesNothing) {
    // A missing locale skips the test instead of failing it, since the comparison only means
    // something when the comma locale is really active.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");  // the locale really is in force
    EXPECT_EQ(FormatFixed(1.5), "1.500000");
    EXPECT_EQ(FormatFixed(-0.125, 2), "-0.12");
    EXPECT_EQ(FormatGeneral(0.0001234), "0.0001234");
    EXPECT_EQ(FormatC("%.2f,%d", 2.345, 1000), "2.35,1000");
    char buf[32];
    SnprintfC(buf, sizeof buf, "%f", 0.5);
    EXPECT_STREQ(buf, "0.500000");
    EXPECT_EQ(ParseAtof("1.1"), 1.1);
    // Under the comma locale the parser still stops at the comma, giving 1.0 as it does in the C
    // locale.
    EXPECT_EQ(ParseAtof("1,1"), 1.0);
    EXPECT_EQ(ParseAtoi("1.000"), 1);
    // The whole table again, against printf switched back to "C" per call.
    std::setlocale(LC_ALL, "C");
    // The expected strings are built by printf in the C locale, and the locale is then switched
    // back so only the formatters run under the comma locale.
    std::vector<double> values = SampleValues();
    std::vector<std::string> expected;
    for (double v : values) expected.push_back(Ref("%.3f", v) + Ref("%g", v));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(FormatFixed(values[i], 3) + FormatGeneral(values[i]), expected[i]);
    // Restoring "C" keeps later tests from running under the comma locale.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
