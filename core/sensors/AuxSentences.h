// The sentences that the peripheral unit relays from its sensor inputs: how the
// text in front of a "$MARKTIME" line is recognised, how each recognised
// sentence is read into a sample, the fixed-width lines, the "$MARKTIME" line
// itself and the re-encoding of a GGK sentence as a GGA sentence.
//
// ClassifyAuxSentence stores the sentence it cut out in g_curAuxLine, and the
// parsers read g_curAuxLine. Both run only on the thread that dispatches the
// auxiliary text, one chunk at a time (AuxDispatch.h), so g_curAuxLine takes no
// lock. Parsers write into the caller's sample and leave the fields they do not
// reach unchanged; a failed parse may leave some fields written. Received
// checksums are not checked. Number fields are read strictly
// (SentenceFields.h): a field that is not wholly a number fails the parse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/runtime/SensorSamples.h"

enum AuxSentenceKind : int32_t {
    AUX_BAD = -1,       // a candidate that could not be cut out or has the wrong length
    AUX_NONE = 0,       // no known sentence
    AUX_ZDA = 1,
    AUX_GGA = 2,
    AUX_HDT = 3,
    AUX_TSS1 = 4,       // 27-character colon line, character 24 a digit
    AUX_TSS2 = 5,       // 27-character colon line, character 24 not a digit
    AUX_HEAPP = 6,
    AUX_PASHR = 7,
    AUX_SVS_TEXT = 8,   // "$ " speed, space, temperature
    AUX_PPS = 9,
    AUX_SVS_FIXED = 10, // space, seven digits, CR LF
    AUX_GGK = 11,
    AUX_PHOCT = 12,
};

// The sentence cut out by the last classification (8-bit characters). The
// network output forwards it as text.
extern std::string g_curAuxLine;

// Recognises the first line of `text` (the part of a chunk in front of its
// "$MARKTIME" line). On every result but AUX_BAD the cut-out sentence is
// stored in g_curAuxLine; on AUX_BAD it keeps its previous value.
AuxSentenceKind ClassifyAuxSentence(std::string_view text);

// Whole seconds (truncated) and the microseconds of the fraction (truncated)
// of a seconds value; saturated at the targets' ranges.
void SplitSeconds(double seconds, uint8_t& second, uint32_t& microseconds);

// Results of ParseGga and ParseGgk.
inline constexpr int kFixUnusable = 0;
inline constexpr int kFixComplete = 1;
inline constexpr int kFixIncomplete = 2;

// Results of ParsePhoct.
inline constexpr int kPhoctFailed = 0;
inline constexpr int kPhoctTimeValid = 1;
inline constexpr int kPhoctTimeNotValid = 2;

// Date and time of a ZDA sentence.
bool ParseZda(AuxTimeStamp& out);
// Fix of a GGA sentence; its time stamp (offset 0) is not written.
int ParseGga(GnssFix& out);
// Fix of a GGK sentence, time stamp included.
int ParseGgk(GnssFix& out);
bool ParseHdt(float& heading);
bool ParseHeapp(AttSample& out);
// Roll, pitch, heave, heading and the time of day (the date is not written).
bool ParsePashr(AttSample& out);
int ParsePhoct(AttSample& out);

// The fixed-width lines, read from the cut-out line. TSS1 fills roll, pitch,
// heave and both accelerations; TSS2 fills heading, heave, roll and pitch (and
// zeroes the accelerations). False when the line is not 27 characters or a
// field is not a number.
bool ReadTss1(std::string_view line, AttSample& out);
bool ReadTss2(std::string_view line, AttSample& out);
// "$ " speed, space, temperature: space-separated fields 1 and 2.
bool ReadSvsText(std::string_view line, float& speed, float& temperature);
// Exactly 10 characters: a space, "1" and six more digits (the speed in mm/s),
// CR LF. The speed in m/s.
bool ReadSvsFixed(std::string_view line, float& speed);
// The pulse state of a PPS sentence (field 1): 1 present, 0 absent.
bool ReadPpsState(std::string_view line, int32_t& state);

// A "$MARKTIME" line: the input the sentence came from and the unit's time of
// reception. Eight comma-separated fields follow "$MARKTIME"; field 8 ends at
// the first "*" after the eighth comma.
struct MarkTimeLine {
    std::string_view input;  // "COM1" .. "COM6", "COM10", "COM11", "PPSI", "PPSO"
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t microseconds = 0;
};
// False when a field is missing (fewer than eight commas, no "*" after the
// eighth, an empty field) or a number field is not a decimal integer.
bool ParseMarkTime(std::string_view line, MarkTimeLine& out);

// Re-encodes a GGK sentence as the GGA sentence that survey programs take.
// 0: not a GGK sentence with at least 11 commas; 2: one of fields 1 to 6 is
// empty (out unchanged); 1: out holds the sentence, checksum and CR LF.
int GgkToGga(std::string_view ggk, std::string& out);
