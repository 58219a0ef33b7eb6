// Samples of the survey sensors as the sentence parsers fill them and the
// record packers take them. In-process records; whenever their values leave
// the process they are written field by field, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

// Sensor time stamp (12 bytes in every sensor record).
struct AuxTimeStamp {
    uint16_t year = 0;
    uint8_t month = 0;  // 1-12
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t reserved = 0;      // not set by any parser
    uint32_t microseconds = 0; // within the second
};
static_assert(sizeof(AuxTimeStamp) == 12);

inline constexpr std::size_t kAuxTimeStampBytes = 12;

// Writes the 12 little-endian bytes of t at p.
void WriteAuxTimeStamp(uint8_t* p, const AuxTimeStamp& t);

// Position fix (from a GGA or GGK sentence).
struct GnssFix {
    AuxTimeStamp time;          // time of the fix
    uint8_t sentenceHour = 0;   // time field of the sentence
    uint8_t sentenceMinute = 0;
    char latHemisphere = 0;     // as received
    char lonHemisphere = 0;
    double sentenceSeconds = 0; // with fraction
    double latitude = 0;        // decimal degrees, south negative
    double longitude = 0;       // decimal degrees, west negative
    double height = 0;          // metres (GGA altitude, GGK ellipsoidal height)
    double geoidSeparation = 0; // metres (0 for GGK)
    double dop = 0;             // dilution of precision
    int32_t quality = 0;        // fix quality, GGA numbering
    int32_t satellites = 0;
};
static_assert(sizeof(GnssFix) == 72);
static_assert(offsetof(GnssFix, sentenceSeconds) == 16);
static_assert(offsetof(GnssFix, quality) == 64);

// Attitude and heading sample.
struct AttSample {
    AuxTimeStamp time;
    float roll = 0;      // degrees
    float pitch = 0;     // degrees
    float heave = 0;     // metres
    float heading = 0;   // degrees
    float vertAccel = 0; // m/s^2 (TSS1 only, else 0)
    float horzAccel = 0; // m/s^2 (TSS1 only, else 0)
};
static_assert(sizeof(AttSample) == 36);

// Surface sound-speed sample.
struct SoundSpeedSample {
    AuxTimeStamp time;
    float speed = 0;        // m/s
    float temperature = 0;  // degrees Celsius
};
