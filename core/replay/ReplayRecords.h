// The replay of one recorded record into the consumers that live data feeds:
// the display frame buffer, the sensor view buffers and their window
// messages, the sensor time alignment, the status board, the alarm
// configuration and the network output. Every record is checked against its
// own length before a field is read: a record too short for its type, or a
// processed-ping record whose sub-records or counts do not fit it or the
// display frame, is counted and left without effect.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "shared/FramedReader.h"

class CStatusBoard;

// The NMEA degrees-and-minutes text of |value|: two degree digits for a
// latitude, three for a longitude, minutes with seven decimals.
std::string FormatNmeaDegMin(double value, bool longitude);
// "$GPGGA,..." and "$GPZDA,..." with their checksum and "\r\n", rebuilt from
// a position record (72 bytes) and a time record (40 bytes).
std::string GgaOfGnssRecord(const uint8_t* record);
std::string ZdaOfSyncRecord(const uint8_t* record);
// The status word of a recorded status record into the board's entries,
// silently (the entries' changed flags are set, the board's flag is not).
void DecodeStatusWord(uint32_t word, CStatusBoard& board);

// Hands one record to its handler by type: processed ping, side-scan line,
// position, attitude, heading, time and status; every other type is left
// alone. False when the record was not carried out.
bool ReplayRecord(const FramedRecord& record);

bool ReplayMultibeamRecord(const FramedRecord& record);
bool ReplayGnssRecord(const FramedRecord& record);
bool ReplayAttRecord(const FramedRecord& record);
bool ReplayGyroRecord(const FramedRecord& record);
bool ReplaySyncRecord(const FramedRecord& record);
bool ReplayStatusRecord(const FramedRecord& record);

// Records given up since start because they were too short or did not fit.
struct ReplayCounters {
    std::atomic<uint64_t> rejectedRecords{0};
    std::atomic<uint64_t> framesShown{0};
};
extern ReplayCounters g_replayCounters;
