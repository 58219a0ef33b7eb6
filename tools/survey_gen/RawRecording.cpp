/*
 * Writes a synthetic raw recording to an open file. WriteRawRecording copies the caller's header
 * and frames the device-information reply as a REC_RAW_CMD record. Then, for each ping, it writes
 * a REC_RAW_AUX record of checksummed sentences from SensorText, followed by the ping's sonar
 * block stream split into REC_RAW_SONAR records. Time and position for ping i both come from i /
 * pingRateHz, so the sensor text stays in step with the pings SeabedPingGenerator makes from the
 * same model. The first failed write returns false at once.
 */
#include "tools/survey_gen/RawRecording.h"

#include <cmath>
#include <cstring>

#include "platform/NumFormat.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace survey_gen {

namespace {

// Caps one sonar record's payload, so a longer block stream becomes several consecutive records:
// 150000 bytes gives 65536, 65536 and 18928.
constexpr std::size_t kReadBytes = 65536;  // what one socket read of the sonar stream holds at most
constexpr double kMetresPerDegLat = 111320.0;
constexpr double kPi = 3.14159265358979323846;

// ddmm.mmmmm / dddmm.mmmmm of a positive angle.
std::string DegMin(double deg, const char* intFormat)
{
    // Truncation splits off the whole degrees: 30.5 gives 30 and 30.0 minutes, written as "30" +
    // "30.00000".
    const int whole = static_cast<int>(deg);
    const double minutes = (deg - whole) * 60.0;
    return platform::FormatC(intFormat, whole) + platform::FormatC("%08.5f", minutes);
}

bool WriteAll(std::FILE* file, const std::vector<std::uint8_t>& bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

std::string NmeaSentence(const std::string& body)
{
    // Only the body is XORed, so neither "$" nor "*" counts; an empty body gives "00".
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return "$" + body + platform::FormatC("*%02X\r\n", sum);
}

std::string SensorText(const SeabedModel& seabed, const TrackModel& track, unsigned index)
{
    // Seconds since ping 0: index 25 at 10 Hz is 2.5 s, so with a 10:00:00 start hms becomes
    // "100002.50".
    const double t = index / seabed.pingRateHz;
    const double seconds = seabed.startHour * 3600.0 + seabed.startMinute * 60.0 + seabed.startSecond + t;
    // Hours wrap at 24, so a run past midnight restarts at 00 while the ZDA date stays the track's
    // fixed date.
    const int hh = static_cast<int>(seconds / 3600) % 24;
    const int mm = static_cast<int>(seconds / 60) % 60;
    const double ss = std::fmod(seconds, 60.0);
    const std::string hms = platform::FormatC("%02d%02d%05.2f", hh, mm, ss);

    // Straight-line dead reckoning from the start point. At heading 90 only longitude moves: 5 m
    // at latitude 30.5 adds 5 / (111320 x cos 30.5°), about 5.2e-5 degrees. The longitude scale
    // uses the start latitude throughout.
    const double distance = track.speedMs * t;
    const double headingRad = track.headingDeg * kPi / 180.0;
    const double lat = track.startLatDeg + distance * std::cos(headingRad) / kMetresPerDegLat;
    const double lon = track.startLonDeg +
                       distance * std::sin(headingRad) / (kMetresPerDegLat * std::cos(track.startLatDeg * kPi / 180.0));

    std::string text;
    text += NmeaSentence("GPGGA," + hms + "," + DegMin(lat, "%02d") + ",N," + DegMin(lon, "%03d") +
                         ",E,4,12,0.8,3.20,M,10.50,M,1.0,0001");
    text += NmeaSentence(platform::FormatC("GPZDA,%s,%02d,%02d,%04d,00,00", hms.c_str(), track.day, track.month,
                                           track.year));
    text += NmeaSentence(platform::FormatC("GPHDT,%.2f,T", track.headingDeg));
    // Roll and pitch as the sonar reports them; heave 0.
    text += NmeaSentence("PASHR," + platform::FormatC("%02d%02d%06.3f", hh, mm, ss) +
                         platform::FormatC(",%.2f,T,%.2f,%.2f,0.00,0.010,0.010,0.020,2,1", track.headingDeg,
                                           0.0, 0.0));
    return text;
}

std::string DeviceInfoReply(const std::string& deviceType)
{
    return "$info,devinfo," + deviceType + ",SIM0001,normal,V1.2.14.9*ff\r\n";
}

std::vector<std::uint8_t> FramedRecordBytes(std::uint32_t type, const std::uint8_t* payload, std::size_t n)
{
    // The record's length counts the payload plus kRecordMinBytes of framing; the payload sits
    // right after the kPacketHeaderBytes header.
    const auto total = static_cast<std::uint32_t>(n + kRecordMinBytes);
    std::vector<std::uint8_t> r(total);
    std::uint32_t room = total;
    BuildPacketHeader(r.data(), room, total, type);
    // The copy is skipped for an empty payload, which may then come with no buffer.
    if (n)
        std::memcpy(r.data() + kPacketHeaderBytes, payload, n);
    WriteRecordTrailer(r.data(), total);
    return r;
}

bool WriteRawRecording(std::FILE* file, const std::vector<std::uint8_t>& header, const SeabedModel& seabed,
                       const ImageryModel& imagery, const TrackModel& track, unsigned pings,
                       const std::string& deviceType)
{
    // The header bytes are written exactly as given; their size is not checked here.
    if (!WriteAll(file, header))
        return false;
    const std::string info = DeviceInfoReply(deviceType);
    if (!WriteAll(file, FramedRecordBytes(REC_RAW_CMD, reinterpret_cast<const std::uint8_t*>(info.data()),
                                          info.size())))
        return false;
    // One generator serves every ping; MakePing(i) depends only on the model and i, so rerunning
    // gives identical bytes.
    const SeabedPingGenerator generator(seabed);
    for (unsigned i = 0; i < pings; ++i) {
        const std::string text = SensorText(seabed, track, i);
        if (!WriteAll(file, FramedRecordBytes(REC_RAW_AUX, reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size())))
            return false;
        const SonarPing ping = MakeSonarPing(seabed, imagery, generator.MakePing(i));
        // A ping with an empty block stream writes no sonar record; its aux record is still
        // written.
        for (std::size_t at = 0; at < ping.blocks.size(); at += kReadBytes) {
            const std::size_t n = std::min(kReadBytes, ping.blocks.size() - at);
            if (!WriteAll(file, FramedRecordBytes(REC_RAW_SONAR, ping.blocks.data() + at, n)))
                return false;
        }
    }
    // Flushing makes buffered write errors count as a failure too.
    return std::fflush(file) == 0;
}

}  // namespace survey_gen
