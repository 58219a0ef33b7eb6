// A raw recording (".ndf") of a synthetic survey, as the program's raw recorder
// writes one: the 4096-byte file header, then per ping the sensor text the
// peripheral unit relays (REC_RAW_AUX: position, time, heading and attitude
// sentences that agree with the survey's track) and the sonar's block stream
// in socket-sized reads (REC_RAW_SONAR); the sonar's device-information reply
// (REC_RAW_CMD) comes first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/survey_gen/SeabedPings.h"
#include "tools/survey_gen/SonarStream.h"

namespace survey_gen {

// The ship's track: a straight line at constant speed.
struct TrackModel {
    double startLatDeg = 30.5;
    double startLonDeg = 122.25;
    double headingDeg = 90.0;
    double speedMs = 2.0;
    int year = 2026, month = 12, day = 15;
};

// "$" + body + "*" + the two-digit hexadecimal XOR of the body + "\r\n".
std::string NmeaSentence(const std::string& body);

// The sentences the peripheral unit relays for ping `index`: GGA, ZDA, HDT, PASHR.
std::string SensorText(const SeabedModel& seabed, const TrackModel& track, unsigned index);

// The sonar's device-information reply as the command connection carries it.
std::string DeviceInfoReply(const std::string& deviceType);

// One framed record of the given type around payload.
std::vector<std::uint8_t> FramedRecordBytes(std::uint32_t type, const std::uint8_t* payload, std::size_t n);

// Writes the whole recording; header is the file's 4096-byte header record.
// False when a write failed.
bool WriteRawRecording(std::FILE* file, const std::vector<std::uint8_t>& header, const SeabedModel& seabed,
                       const ImageryModel& imagery, const TrackModel& track, unsigned pings,
                       const std::string& deviceType = "KX310A");

}  // namespace survey_gen
