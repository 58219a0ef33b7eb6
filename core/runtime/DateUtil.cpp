/*
 * Gregorian date arithmetic: the leap-year and month-length lookups feed both the normalisation of
 * shifted dates and the conversion to Unix seconds, which counts whole days since 1970 and then
 * scales them to seconds.
 */
#include "core/runtime/DateUtil.h"

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int64_t year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    if (month == 2 && IsLeapYear(year)) {
        return 29;
    }
    return kDays[month - 1];
}

void NormalizeDate(int& year, int& month, int& day) {
    if (month < 1 || month > 12) {
        return;
    }
    if (day < 1) {
        if (month == 1) {
            month = 12;
            --year;
        } else {
            --month;
        }
        day = DaysInMonth(year, month);
        return;
    }
    const int startLength = DaysInMonth(year, month);
    // Example: 2023-01-34 gives 34 - 31 = 3 and moves to month 2, so the result is 3 February.
    while (day > startLength) {
        day -= startLength;
        if (month == 12) {
            month = 1;
            ++year;
        } else {
            ++month;
        }
    }
}

namespace {

// Leap years in [1, year]; the count from 1970 follows by difference.
int64_t LeapYearsThrough(int64_t year) { return year / 4 - year / 100 + year / 400; }

}  // namespace

double DateToUnixSeconds(uint32_t year, uint32_t month, uint32_t day, double secondsOfDay) {
    if (year < 1970 || month < 1 || month > 12) {
        return 0.0;
    }
    const int64_t y = year;
    const int m = static_cast<int>(month);
    if (day < 1 || day > static_cast<uint32_t>(DaysInMonth(y, m))) {
        return 0.0;
    }
    const int64_t years = y - 1970;
    // Example: for 1972-03-01, the two whole years give 730 days, there are no leap days before
    // 1972, and January and February add 31 + 29, for 790 days or 68256000 seconds.
    int64_t days = years * 365 + (LeapYearsThrough(y - 1) - LeapYearsThrough(1969));
    for (int earlier = 1; earlier < m; ++earlier) {
        days += DaysInMonth(y, earlier);
    }
    days += static_cast<int64_t>(day) - 1;
    return static_cast<double>(days) * 86400.0 + secondsOfDay;
}
