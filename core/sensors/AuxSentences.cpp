/*
 * Classifies one chunk of auxiliary text into a sentence kind, keeps the recognised line in
 * g_curAuxLine, and parses lines into time stamps, GNSS fixes, attitude samples, sound speed,
 * pulse state and mark times. ClassifyAuxSentence has to run first, because ParseZda, ParseGga,
 * ParseGgk, ParseHdt, ParseHeapp, ParsePashr and ParsePhoct take no line and read g_curAuxLine
 * instead. The Read functions and ParseMarkTime take the line as an argument. Fields come from
 * CSentenceFields and numbers from the readers of SentenceFields.h. GgkToGga rebuilds a GGK line
 * as a GGA sentence with its own checksum.
 */
#include "core/sensors/AuxSentences.h"

#include <cmath>
#include <limits>

#include "core/sensors/SentenceFields.h"
#include "platform/FloatConv.h"

// Each call of ClassifyAuxSentence that stores a line replaces this one, so a Parse function sees
// only the most recent classification.
std::string g_curAuxLine;

namespace {

constexpr std::size_t npos = std::string_view::npos;

// True only when the first occurrence of word begins at index, so a line whose first "GGA" lies
// elsewhere does not match, even if another "GGA" sits at index.
bool At(std::string_view line, std::string_view word, std::size_t index) { return line.find(word) == index; }

// Kinds recognised on a line that holds a "$", tested in this order.
AuxSentenceKind DollarLineKind(std::string_view line) {
    // Index 3 skips "$" and a two-letter talker; the proprietary names are tested at 1, right
    // after "$". Because "$ " is tested before PPS, a sound-speed line that starts "$ " never
    // counts as PPS.
    if (At(line, "ZDA", 3)) return AUX_ZDA;
    if (At(line, "GGA", 3)) return AUX_GGA;
    if (At(line, "HDT", 3)) return AUX_HDT;
    if (At(line, "HEAPP", 1)) return AUX_HEAPP;
    if (At(line, "PASHR", 1)) return AUX_PASHR;
    if (line.starts_with("$ ")) return AUX_SVS_TEXT;
    if (At(line, "PPS", 3)) return AUX_PPS;
    if (At(line, "GGK", 3)) return AUX_GGK;
    if (At(line, "PHOCT", 1)) return AUX_PHOCT;
    return AUX_NONE;
}

// text from `from` up to and including the first line feed after it; false
// when there is none.
bool CutToLineFeed(std::string_view text, std::size_t from, std::string_view& line) {
    const std::size_t lf = text.find('\n', from);
    if (lf == npos) return false;
    // The length keeps the line feed; for example, with from 0 and the '\n' at 12, the line is 13
    // characters long.
    line = text.substr(from, lf + 1 - from);
    return true;
}

// Copies the view, so the Parse functions can still read the line after the caller's text changes;
// it returns kind so that storing and returning happen in one statement.
AuxSentenceKind Store(std::string_view line, AuxSentenceKind kind) {
    g_curAuxLine.assign(line);
    return kind;
}

// Out-of-range values saturate instead of failing: -3 gives 0 and 300 gives 255.
uint8_t ClampU8(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

uint16_t ClampU16(int64_t v) { return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v)); }

uint32_t ClampU32(int64_t v) {
    constexpr int64_t kMax = std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(v < 0 ? 0 : (v > kMax ? kMax : v));
}

// Hour and minute from characters 0-1 and 2-3 of a time field.
bool ReadHourMinute(std::string_view time, uint8_t& hour, uint8_t& minute) {
    int32_t h = 0, m = 0;
    if (!ReadInt(Sub(time, 0, 2), h) || !ReadInt(Sub(time, 2, 2), m)) return false;
    // No range check is made on the hour or minute: "99" for the minute is kept as 99.
    hour = ClampU8(h);
    minute = ClampU8(m);
    return true;
}

// hhmmss.ss read with the seconds in single precision (PASHR, PHOCT).
bool ReadTimeOfDayFloat(std::string_view time, AuxTimeStamp& t) {
    float seconds = 0.0f;
    if (!ReadHourMinute(time, t.hour, t.minute) || !ReadFloat(Sub(time, 4), seconds)) return false;
    // For example, 12.25 seconds gives second 12 and microseconds 250000; single precision limits
    // how many fraction digits survive.
    const float whole = std::trunc(seconds);
    t.second = platform::SaturatingCast<uint8_t>(whole);
    t.microseconds = platform::SaturatingCast<uint32_t>((seconds - whole) * 1000000.0f);
    return true;
}

// hhmmss.ss of GGA and GGK into the fix's sentence time.
bool ReadFixTime(std::string_view time, GnssFix& fix) {
    // The seconds stay as a double in sentenceSeconds; ParseGgk later splits them with
    // SplitSeconds.
    return ReadHourMinute(time, fix.sentenceHour, fix.sentenceMinute) && ReadReal(Sub(time, 4), fix.sentenceSeconds);
}

// ddmm.mmmm / dddmm.mmmm to decimal degrees.
bool ReadDegreesMinutes(std::string_view field, double& degrees) {
    double v = 0.0;
    if (!ReadReal(field, v)) return false;
    // For example, 4807.038 gives whole 48 and 7.038 minutes, so 48 + 7.038/60 = 48.1173 degrees.
    const double whole = std::trunc(v / 100.0);
    degrees = whole + (v - whole * 100.0) / 60.0;
    return true;
}

// The hemisphere rule: the latitude letter first, then the longitude letter.
int ApplyHemispheres(GnssFix& fix, std::string_view latLetter, std::string_view lonLetter) {
    // The letters are compared as whole fields. An unknown latitude letter zeroes the latitude and
    // returns before the longitude letter is checked, so the longitude stays positive.
    if (latLetter == "S") {
        fix.latitude = -fix.latitude;
    } else if (latLetter != "N") {
        fix.latitude = 0.0;
        return kFixIncomplete;
    }
    if (lonLetter == "W") {
        fix.longitude = -fix.longitude;
    } else if (lonLetter != "E") {
        fix.longitude = 0.0;
        return kFixIncomplete;
    }
    return kFixComplete;
}

// A "*" somewhere after separator k of the line.
bool StarAfterSeparator(std::string_view line, const CSentenceFields& f, std::size_t k) {
    // Only the presence of the "*" is checked, not the checksum after it; npos from
    // OffsetAfterSeparator means the line has too few separators.
    const std::size_t from = f.OffsetAfterSeparator(k);
    return from != npos && line.find('*', from) != npos;
}

// Maps GGK quality codes to GGA numbers: for example, 3 gives 4 and 4 gives 2, and any code
// outside 1 to 5 gives 0.
int32_t GgkQualityToGga(int32_t q) {
    switch (q) {
        case 1: return 1;
        case 2: return 5;
        case 3: return 4;
        case 4: return 2;
        case 5: return 6;
        default: return 0;
    }
}

// The characters 0-9, "-" and "." of a field, in order.
std::string NumberCharacters(std::string_view field) {
    // Keeps the digits, "-" and "." of what NumberText returns, so letters around a number drop
    // out before ReadReal: "EHT-1.5" would keep "-1.5".
    std::string kept;
    for (char c : NumberText(field))
        if (IsDecimalDigit(c) || c == '-' || c == '.') kept.push_back(c);
    return kept;
}

// A field of digits scaled: value x scale.
bool ReadScaled(std::string_view text, double scale, float& out) {
    int32_t v = 0;
    if (!ReadInt(text, v)) return false;
    // The product is taken in double before narrowing; for example, "12345" at 0.01 gives 123.45.
    out = static_cast<float>(v * scale);
    return true;
}

}  // namespace

// For example, 5.5 seconds gives second 5 and microseconds 500000; values outside the target
// ranges saturate.
void SplitSeconds(double seconds, uint8_t& second, uint32_t& microseconds) {
    const double whole = std::trunc(seconds);
    second = platform::SaturatingCast<uint8_t>(whole);
    microseconds = platform::SaturatingCast<uint32_t>((seconds - whole) * 1e6);
}

AuxSentenceKind ClassifyAuxSentence(std::string_view s) {
    std::string_view text = s;
    if (s.find('$') != npos) {
        std::string_view line;
        // Text that holds a "$" but has no line feed is AUX_BAD, so an unfinished sentence is
        // never classified.
        if (!CutToLineFeed(s, 0, line)) return AUX_BAD;
        // A "$" that lies only after the first line feed leaves the line whole.
        const std::size_t dollar = line.rfind('$');
        // Only the first line is examined, and its last "$" starts it, so anything before that "$"
        // is dropped.
        if (dollar != npos) line.remove_prefix(dollar);
        const AuxSentenceKind kind = DollarLineKind(line);
        if (kind != AUX_NONE) return Store(line, kind);
        // An unknown "$" line still goes on to the colon and space tests, limited to that first
        // line.
        text = line;
    }
    const std::size_t colon = text.find(':');
    if (colon != npos) {
        std::string_view line;
        // A TSS line runs from the colon through the line feed and must be exactly 27 characters
        // long, which matches the length ReadTss1 and ReadTss2 check.
        if (!CutToLineFeed(text, colon, line) || line.size() != 27) return AUX_BAD;
        // Character 24 tells the layouts apart: it is a digit in TSS1 and something else in TSS2.
        return Store(line, IsDecimalDigit(line[24]) ? AUX_TSS1 : AUX_TSS2);
    }
    const std::size_t space = text.find(' ');
    // When there is no colon and no space, the whole text (or the first line when a "$" was found)
    // is stored and reported as AUX_NONE.
    if (space == npos) return Store(text, AUX_NONE);
    std::string_view line;
    if (!CutToLineFeed(text, space, line) || line.size() != 10) return AUX_BAD;
    return Store(line, AUX_SVS_FIXED);
}

bool ParseZda(AuxTimeStamp& out) {
    const CSentenceFields f(g_curAuxLine);
    // Field 0 must contain "ZDA" and the line needs at least 5 separators, so fields 1 to 4 exist.
    if (f[0].empty() || f[0].find("ZDA") == npos || f.SeparatorCount() < 5) return false;

    const std::string_view time = f[1];
    if (time.empty()) return false;
    int32_t second = 0, fraction = 0;
    if (!ReadHourMinute(time, out.hour, out.minute) || !ReadInt(Sub(time, 4, 2), second)) return false;
    // A seventh character, if present, must be the decimal point.
    if (time.size() > 6 && time[6] != '.') return false;
    if (!ReadInt(Sub(time, 7), fraction)) return false;
    out.second = ClampU8(second);
    // The fraction digits as an integer, times 1000: exact for three digits.
    out.microseconds = ClampU32(int64_t{fraction} * 1000);

    int32_t day = 0, month = 0, year = 0;
    if (f[2].empty() || !ReadInt(f[2], day)) return false;
    out.day = ClampU8(day);
    if (f[3].empty() || !ReadInt(f[3], month)) return false;
    out.month = ClampU8(month);
    if (f[4].empty() || !ReadInt(f[4], year)) return false;
    out.year = ClampU16(year);
    return true;
}

int ParseGga(GnssFix& out) {
    const CSentenceFields f(g_curAuxLine);
    if (f[0].empty() || f[0].find("GGA") == npos || f.SeparatorCount() < 14) return kFixUnusable;

    // An empty field returns kFixIncomplete, while a field that is present but unreadable returns
    // kFixUnusable; fields are checked in order and the first failure decides.
    if (f[1].empty()) return kFixIncomplete;
    if (!ReadFixTime(f[1], out)) return kFixUnusable;
    if (f[2].empty()) return kFixIncomplete;
    if (!ReadDegreesMinutes(f[2], out.latitude)) return kFixUnusable;
    if (f[3].empty()) return kFixIncomplete;
    // Only the first character of the hemisphere field is stored; ApplyHemispheres below compares
    // the whole field.
    out.latHemisphere = f[3][0];
    if (f[4].empty()) return kFixIncomplete;
    if (!ReadDegreesMinutes(f[4], out.longitude)) return kFixUnusable;
    if (f[5].empty()) return kFixIncomplete;
    out.lonHemisphere = f[5][0];

    if (!ReadInt(f[6], out.quality) || !ReadInt(f[7], out.satellites) || !ReadReal(f[8], out.dop) ||
        !ReadReal(f[9], out.height) || !ReadReal(f[11], out.geoidSeparation))
        return kFixUnusable;
    // Latitude and longitude stay positive until this point, so a failure above leaves them
    // unsigned.
    return ApplyHemispheres(out, f[3], f[5]);
}

int ParseGgk(GnssFix& out) {
    const CSentenceFields f(g_curAuxLine);
    if (f[0].empty() || f[0].find("GGK") == npos || f.SeparatorCount() < 11) return kFixUnusable;

    if (f[1].empty()) return kFixIncomplete;
    if (!ReadFixTime(f[1], out)) return kFixUnusable;

    const std::string_view date = f[2];
    if (date.empty()) return kFixIncomplete;
    int32_t month = 0, day = 0, year = 0;
    // The date is read as month, day, then year; the year is taken as two digits and added to
    // 2000.
    if (!ReadInt(Sub(date, 0, 2), month) || !ReadInt(Sub(date, 2, 2), day) || !ReadInt(Sub(date, 4), year))
        return kFixUnusable;
    out.time.month = ClampU8(month);
    out.time.day = ClampU8(day);
    out.time.year = ClampU16(int64_t{2000} + year);

    if (f[3].empty()) return kFixIncomplete;
    if (!ReadDegreesMinutes(f[3], out.latitude)) return kFixUnusable;
    if (f[4].empty()) return kFixIncomplete;
    out.latHemisphere = f[4][0];
    if (f[5].empty()) return kFixIncomplete;
    if (!ReadDegreesMinutes(f[5], out.longitude)) return kFixUnusable;
    if (f[6].empty()) return kFixIncomplete;
    out.lonHemisphere = f[6][0];

    int32_t quality = 0;
    if (!ReadInt(f[7], quality) || !ReadInt(f[8], out.satellites) || !ReadReal(f[9], out.dop) ||
        !ReadReal(NumberCharacters(f[10]), out.height))
        return kFixUnusable;
    out.quality = GgkQualityToGga(quality);
    // GGK carries no geoid separation, so it is set to zero.
    out.geoidSeparation = 0.0;

    const int result = ApplyHemispheres(out, f[4], f[6]);
    // The fix's time is filled only after both hemispheres are accepted.
    if (result != kFixComplete) return result;
    out.time.hour = out.sentenceHour;
    out.time.minute = out.sentenceMinute;
    SplitSeconds(out.sentenceSeconds, out.time.second, out.time.microseconds);
    return kFixComplete;
}

bool ParseHdt(float& heading) {
    const CSentenceFields f(g_curAuxLine);
    // Unlike the other parsers, this one does not check field 0 for the sentence name.
    if (f.SeparatorCount() < 1 || f[1].empty()) return false;
    return ReadFloat(f[1], heading);
}

bool ParseHeapp(AttSample& out) {
    const CSentenceFields f(g_curAuxLine);
    // Heading, roll, pitch and heave come from fields 4, 5, 6 and 8; the pitch sign is inverted.
    if (f.SeparatorCount() < 9) return false;
    float pitch = 0.0f;
    if (!ReadFloat(f[4], out.heading) || !ReadFloat(f[5], out.roll) || !ReadFloat(f[6], pitch) ||
        !ReadFloat(f[8], out.heave))
        return false;
    out.pitch = -pitch;
    out.vertAccel = 0.0f;
    out.horzAccel = 0.0f;
    return true;
}

bool ParsePashr(AttSample& out) {
    const CSentenceFields f(g_curAuxLine);
    // The check needs 11 separators and a "*" after the 11th; field 1 must hold at least hhmm plus
    // one more character.
    if (f.SeparatorCount() < 11 || !StarAfterSeparator(g_curAuxLine, f, 11)) return false;
    if (f[1].size() < 5) return false;
    if (!ReadFloat(f[2], out.heading) || !ReadFloat(f[4], out.roll) || !ReadFloat(f[5], out.pitch) ||
        !ReadFloat(f[6], out.heave))
        return false;
    out.vertAccel = 0.0f;
    out.horzAccel = 0.0f;
    // The time is read last, so if it fails, the attitude fields have already been written even
    // though the function returns false.
    return ReadTimeOfDayFloat(f[1], out.time);
}

int ParsePhoct(AttSample& out) {
    const CSentenceFields f(g_curAuxLine);
    // PHOCT needs 19 separators and a "*" after the 19th; heading, roll, pitch and heave are
    // fields 5, 7, 9 and 11.
    if (f.SeparatorCount() < 19 || !StarAfterSeparator(g_curAuxLine, f, 19)) return kPhoctFailed;
    if (f[2].size() < 5) return kPhoctFailed;
    float pitch = 0.0f;
    if (!ReadFloat(f[5], out.heading) || !ReadFloat(f[7], out.roll) || !ReadFloat(f[9], pitch) ||
        !ReadFloat(f[11], out.heave))
        return kPhoctFailed;
    out.pitch = -pitch;
    out.vertAccel = 0.0f;
    out.horzAccel = 0.0f;
    if (!ReadTimeOfDayFloat(f[2], out.time)) return kPhoctFailed;
    const std::string_view valid = f[3];
    if (valid.size() != 1) return kPhoctFailed;
    // Field 3 must be one character: "T" means the time is valid, and any other single character
    // means it is not.
    return valid == "T" ? kPhoctTimeValid : kPhoctTimeNotValid;
}

bool ReadTss1(std::string_view line, AttSample& out) {
    if (line.size() != 27) return false;
    uint32_t horizontal = 0, vertical = 0;
    // Layout: ':' at 0, horizontal acceleration as hex at 1-2, vertical as hex at 3-6, then heave,
    // roll and pitch in hundredths at 8, 14 and 20.
    if (!ReadHex(Sub(line, 1, 2), horizontal) || !ReadHex(Sub(line, 3, 4), vertical)) return false;
    if (!ReadScaled(Sub(line, 8, 5), 0.01, out.heave) || !ReadScaled(Sub(line, 14, 5), 0.01, out.roll) ||
        !ReadScaled(Sub(line, 20, 5), 0.01, out.pitch))
        return false;
    out.horzAccel = static_cast<float>(horizontal * 0.0383);
    // The vertical value is reinterpreted as signed 16-bit: 0xFFFF becomes -1, giving -0.000625,
    // while a horizontal 0x10 gives 16 x 0.0383 = 0.6128.
    out.vertAccel = static_cast<float>(static_cast<int16_t>(vertical) * 0.000625);
    return true;
}

bool ReadTss2(std::string_view line, AttSample& out) {
    if (line.size() != 27) return false;
    // TSS2 has heading, heave, roll and pitch in hundredths at 1, 7, 13 and 19, with no
    // accelerations.
    if (!ReadScaled(Sub(line, 1, 5), 0.01, out.heading) || !ReadScaled(Sub(line, 7, 5), 0.01, out.heave) ||
        !ReadScaled(Sub(line, 13, 5), 0.01, out.roll) || !ReadScaled(Sub(line, 19, 5), 0.01, out.pitch))
        return false;
    out.vertAccel = 0.0f;
    out.horzAccel = 0.0f;
    return true;
}

bool ReadSvsText(std::string_view line, float& speed, float& temperature) {
    const CSentenceFields f(line, ' ');
    // Fields are split at spaces: field 0 is the text before the first space, then come speed and
    // temperature.
    return ReadFloat(f[1], speed) && ReadFloat(f[2], temperature);
}

bool ReadSvsFixed(std::string_view line, float& speed) {
    // The fixed layout is a space, seven digits starting with "1", then CR LF; for example, "
    // 1500123\r\n" gives 1500123 x 0.001 = 1500.123.
    if (line.size() != 10 || line[0] != ' ' || line[1] != '1' || line[8] != '\r' || line[9] != '\n') return false;
    const std::string_view digits = line.substr(1, 7);
    for (char c : digits)
        if (!IsDecimalDigit(c)) return false;
    float millimetres = 0.0f;
    if (!ReadFloat(digits, millimetres)) return false;
    speed = static_cast<float>(millimetres * 0.001);
    return true;
}

bool ReadPpsState(std::string_view line, int32_t& state) {
    const CSentenceFields f(line);
    // The pulse state is the integer in field 1.
    return f.SeparatorCount() >= 1 && ReadInt(f[1], state);
}

bool ParseMarkTime(std::string_view line, MarkTimeLine& out) {
    const CSentenceFields f(line);
    if (f.SeparatorCount() < 8) return false;
    // Field 1 is the input tag and fields 2 to 7 are year to second; the microseconds are the text
    // after separator 8, up to the "*".
    const std::size_t from = f.OffsetAfterSeparator(8);
    const std::size_t star = line.find('*', from);
    if (star == npos) return false;
    const std::string_view fields[7] = {f[2], f[3], f[4], f[5], f[6], f[7], line.substr(from, star - from)};
    int32_t* const targets[7] = {&out.year, &out.month, &out.day, &out.hour, &out.minute, &out.second, &out.microseconds};
    for (int i = 0; i < 7; ++i)
        if (NumberText(fields[i]).empty() || !ReadInt(fields[i], *targets[i])) return false;
    out.input = f[1];
    return true;
}

int GgkToGga(std::string_view ggk, std::string& out) {
    const CSentenceFields f(ggk);
    // Returns 0 when the line is not a GGK sentence with at least 11 separators, 2 when any of
    // fields 1 to 6 is empty, and 1 when the GGA line is built.
    if (f[0].empty() || f[0].find("GGK") == npos || f.SeparatorCount() < 11) return 0;
    for (std::size_t i = 1; i <= 6; ++i)
        if (f[i].empty()) return 2;

    // 0.0 as "%lf" writes it.
    constexpr std::string_view kZeroReal = "0.000000";
    auto orDefault = [](std::string_view field, std::string_view fallback) { return field.empty() ? fallback : field; };
    // Time, latitude, its letter, longitude and its letter are copied as text; quality,
    // satellites, DOP and height fall back to zeros when empty; the geoid separation is zero in
    // metres and the last two fields are left empty.
    const std::string_view parts[] = {
        "$GPGGA", f[1], f[3], f[4], f[5], f[6],
        orDefault(f[7], "0"), orDefault(f[8], "0"), orDefault(f[9], kZeroReal), orDefault(f[10], kZeroReal),
        "M", kZeroReal, "M", "", "",
    };
    std::string s;
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        if (i > 0) s.push_back(',');
        s.append(parts[i]);
    }
    uint8_t checksum = 0;
    // The checksum is the XOR of every character after the "$"; it is written as two uppercase hex
    // digits, so 0x4A gives "*4A".
    for (std::size_t i = 1; i < s.size(); ++i) checksum ^= static_cast<uint8_t>(s[i]);
    constexpr char kHex[] = "0123456789ABCDEF";
    s.push_back('*');
    s.push_back(kHex[checksum >> 4]);
    s.push_back(kHex[checksum & 0xF]);
    s.append("\r\n");
    out = std::move(s);
    return 1;
}
