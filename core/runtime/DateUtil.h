#pragma once
// Calendar helpers for sensor time stamps (Gregorian calendar, UTC).

#include <cstdint>

// Leap year: divisible by 4 and not by 100, or divisible by 400.
bool IsLeapYear(int64_t year);
// Days in `month` (1..12) of `year`; 0 for a month outside 1..12.
int DaysInMonth(int64_t year, int month);

// Brings a day that fell outside its month after a time-zone shift back into range:
// a day below 1 becomes the last day of the previous month (January goes to 31
// December of the year before); a day beyond the month's length is carried into the
// following months, each step subtracting the length of the month the day started in
// (December goes to January of the next year). A month outside 1..12 is left alone.
void NormalizeDate(int& year, int& month, int& day);

// Seconds since 1970-01-01 00:00 UTC of the given date plus `secondsOfDay`; 0.0 for a
// year below 1970, a month outside 1..12 or a day outside the month (29 February only
// in leap years).
double DateToUnixSeconds(uint32_t year, uint32_t month, uint32_t day, double secondsOfDay);
