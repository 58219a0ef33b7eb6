/*
 * Writes a time stamp into 12 bytes: the year and microseconds little-endian, with the six
 * one-byte fields between them.
 */
#include "core/runtime/SensorSamples.h"

#include "platform/ByteOrder.h"

void WriteAuxTimeStamp(uint8_t* p, const AuxTimeStamp& t) {
    platform::WriteU16LE(p + 0, t.year);
    p[2] = t.month;
    p[3] = t.day;
    p[4] = t.hour;
    p[5] = t.minute;
    p[6] = t.second;
    p[7] = t.reserved;
    platform::WriteU32LE(p + 8, t.microseconds);
}
