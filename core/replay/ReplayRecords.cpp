/*
 * Feeds records read back from a recorded file to the views, the data output, time alignment and
 * the status board. ReplayRecord dispatches by record type. A processed ping is split into its
 * sub-records, each checked against the record's length, decoded into arrays kept in one
 * process-wide frame state, and handed to the main view with a ping header rebuilt from the first
 * block. Auxiliary records go into their view buffers and out as sentences or raw data, and
 * attitude and heading also go into time alignment. Records that fail a size or layout check raise
 * the rejected counter.
 */
#include "core/replay/ReplayRecords.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/app/MainLog.h"
#include "core/app/WindowTargets.h"
#include "core/commands/AcqParams.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/output/DataOutput.h"
#include "core/output/SentenceEncoders.h"
#include "core/output/SourceRecords.h"
#include "core/processing/DisplayFrame.h"
#include "core/processing/PingRecords.h"
#include "core/runtime/DeviceState.h"
#include "core/sensors/AuxTimeAlign.h"
#include "core/sonar/PingProc.h"
#include "core/status/Packers.h"
#include "core/status/StatusBoard.h"
#include "platform/ByteOrder.h"
#include "platform/LargeBuffer.h"
#include "platform/WindowMessage.h"
#include "shared/AlertConfig.h"
#include "shared/PingParamHeader.h"
#include "shared/RecordType.h"

// rejectedRecords grows for each record that fails a size or layout check; framesShown grows for
// each frame the display accepted.
ReplayCounters g_replayCounters;

namespace {

using platform::ReadF32LE;
using platform::ReadF64LE;
using platform::ReadI16LE;
using platform::ReadU16LE;
using platform::ReadU32LE;

// Offsets inside the recorded records.
constexpr uint32_t kStatusAlertOffset = 28;
// A status record must reach past this word's four bytes plus the trailer, as ReplayStatusRecord
// checks.
constexpr uint32_t kStatusWordOffset = 64;
// Water column: N at 104, nB at 122, angle scale at 152, arrays from 156.
constexpr uint32_t kWcSamplesOffset = 104;
constexpr uint32_t kWcBeamsOffset = 122;
constexpr uint32_t kWcScaleOffset = 152;
// From here, each array is padded to 4 bytes: the nB angle codes, the nB by n rows, the trailer
// word, the two byte arrays, the flag and the tvg.
constexpr uint32_t kWcArraysOffset = 156;
// Bathymetry: n at 122, time/angle/value scales at 132/136/140, codes from 144.
constexpr uint32_t kBathyCountOffset = 122;
constexpr uint32_t kBathyTimeScaleOffset = 132;
constexpr uint32_t kBathyAngleScaleOffset = 136;
constexpr uint32_t kBathyValueScaleOffset = 140;
// From here come six arrays of w bytes each, as TakeBathymetry computes w.
constexpr uint32_t kBathyCodesOffset = 144;
// First block (inside its sub-record, after the 24-byte header).
constexpr uint32_t kFirstBlockBytes = 512;
constexpr uint32_t kFirstBlockPingNumber = 0x30;
// HandOverFrame reads this field to decide whether the frame is shown in one of the display modes.
constexpr uint32_t kFirstBlockWaterColumn = 0x124;

// Rounds up to a multiple of 4: 5 gives 8 and 8 stays 8.
uint64_t Padded(uint64_t n) { return (n + 3) / 4 * 4; }

void Reject() { ++g_replayCounters.rejectedRecords; }

// True when the record holds at least `bytes`; a shorter record is counted as rejected.
bool Fits(const FramedRecord& r, uint32_t bytes)
{
    if (r.totalLength >= bytes)
        return true;
    Reject();
    return false;
}

// Puts a record into a single-block view buffer and tells the view.
void PutViewRecord(CBlockRing& buffer, unsigned message, const FramedRecord& r)
{
    uint32_t size = r.totalLength;
    // The view is told only when the buffer took the record.
    if (buffer.PutSingle(r.data, size))
        platform::PostWindowMessage(kViewWnd, message, 0, 0);
}

// A state of the status word's field by its value; -1 leaves the entry.
struct StatusField {
    StatusEntry entry;
    unsigned shift;
    unsigned bits;
    int32_t states[8];
};

// For example, a word with bits 1 and 2 set gives the second row the value (6 >> 1) & 3 = 3, whose
// state -1 leaves that entry as it was; the value 1 would set state 1. Each row lists 2^bits
// states, so every masked value has an entry.
constexpr StatusField kStatusFields[] = {
    {SE_ROLL_STAB, 0, 1, {2, 3}},
    {SE_NDF_SAVE, 1, 2, {2, 1, 3, -1}},
    {SE_WATER_COLUMN_SAVE, 3, 2, {2, 1, 3, -1}},
    {SE_IMAGE_SAVE, 5, 2, {2, 1, 3, -1}},
    {SE_DEPTH, 7, 1, {2, 1}},
    {SE_SVS, 8, 2, {2, 4, 5, -1}},
    {SE_PPS, 10, 2, {2, 4, 5, -1}},
    {SE_UTC, 12, 2, {2, 4, 5, -1}},
    {SE_HEADING, 14, 2, {2, 4, 5, -1}},
    {SE_ATT, 16, 2, {2, 4, 5, 6}},
    {SE_GNSS, 18, 3, {12, 4, 5, 7, 8, 9, 10, 11}},
    {SE_SONAR_DATA, 21, 3, {2, 4, 5, 14, 15, 16, 17, -1}},
    {SE_NET_CARD, 24, 3, {2, 23, 22, 21, 18, 19, -1, -1}},
    {SE_SONAR_NET, 27, 1, {2, 1}},
    {SE_AUX_NET, 28, 1, {2, 1}},
    {SE_CMD_NET, 29, 1, {2, 1}},
};

// ---- the processed ping ----

// Where the sub-records of a processed-ping record lie; null where absent.
struct MultibeamParts {
    const uint8_t* waterColumn = nullptr;
    uint32_t waterColumnBytes = 0;
    const uint8_t* bathymetry = nullptr;
    uint32_t bathymetryBytes = 0;
    const uint8_t* firstBlock = nullptr;  // the 512 bytes of the block
    const uint8_t* pingHeader = nullptr;  // the sub-record
};

// Walks the sub-records in the writer's order by the presence bits; each
// must lie inside the record and carry its own type. False when one does not.
bool LocateMultibeamParts(const FramedRecord& r, MultibeamParts& parts)
{
    // The check guarantees the presence word is readable and that `end` cannot underflow.
    if (r.totalLength < kMultibeamHeadBytes + kRecordTrailerBytes)
        return false;
    const uint32_t presence = ReadU32LE(r.data + kPacketHeaderBytes);
    const uint32_t end = r.totalLength - kRecordTrailerBytes;
    uint32_t at = kMultibeamHeadBytes;
    // Sub-records lie back to back in this fixed order; an absent one takes no bytes.
    const uint32_t order[] = {kHasWaterColumn, kHasBathymetry, kHasFirstBlock, kHasPingHeader};
    const uint32_t types[] = {REC_WATER_COLUMN, REC_BATHYMETRY, REC_PING_FIRST_BLOCK, REC_PING_HEADER};
    for (int i = 0; i < 4; ++i) {
        if (!(presence & order[i]))
            continue;
        // There must be room for a minimal sub-record before its length at 8 and its type at 20
        // are read.
        if (end - at < kRecordMinBytes)
            return false;
        const uint8_t* sub = r.data + at;
        const uint32_t length = ReadU32LE(sub + 8);
        // A length past the record's end or a wrong type fails the whole record, because later
        // offsets would be wrong too.
        if (length < kRecordMinBytes || length > end - at || ReadU32LE(sub + 20) != types[i])
            return false;
        switch (order[i]) {
        case kHasWaterColumn:
            parts.waterColumn = sub;
            parts.waterColumnBytes = length;
            break;
        case kHasBathymetry:
            parts.bathymetry = sub;
            parts.bathymetryBytes = length;
            break;
        case kHasFirstBlock:
            // The block must hold its header, the full 512 bytes and the trailer.
            if (length < kPacketHeaderBytes + kFirstBlockBytes + kRecordTrailerBytes)
                return false;
            parts.firstBlock = sub + kPacketHeaderBytes;
            break;
        default:
            // RebuildPingHeader reads fields up to offset 199, so a shorter sub-record is refused.
            if (length < kPingHeaderRecordBytes)
                return false;
            parts.pingHeader = sub;
            break;
        }
        // Since length never exceeds end - at, `at` stays within the record.
        at += length;
    }
    return true;
}

// The arrays of the frame the replay builds, kept between records.
struct ReplayFrameState {
    platform::LargeBuffer frame;
    std::vector<float> halfAngles;
    std::vector<uint16_t> trailerWord, trailerFlag, tvg;
    std::vector<uint8_t> trailerByteA, trailerByteB;
    std::vector<float> angles, pointA, pointB, pointC, pointD;
    std::vector<uint8_t> pointE;
    uint8_t pingHeader[kPingParamHeaderSize] = {};
};

ReplayFrameState& FrameState()
{
    // Created on first use; there is one instance for the process.
    static ReplayFrameState state;
    return state;
}

void ReadU16Array(const uint8_t* p, uint32_t n, std::vector<uint16_t>& out)
{
    // Reads each value byte by byte as little-endian, so the source needs no alignment.
    out.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        out[i] = ReadU16LE(p + 2 * uint64_t{i});
}

// The water column into the frame parts, the roll the writer added taken out
// of the angles again. False when its counts do not fit the sub-record.
bool TakeWaterColumn(const uint8_t* wc, uint32_t length, ReplayFrameState& s, DisplayFrameParts& parts)
{
    if (length < kWcArraysOffset + kRecordTrailerBytes)
        return false;
    const uint32_t nB = ReadU16LE(wc + kWcBeamsOffset);
    const uint32_t n = ReadU32LE(wc + kWcSamplesOffset);
    // The counts come from the record, so the full size they imply must fit the sub-record before
    // any array is read.
    if (WaterColumnRecordBytes(nB, n) > length)
        return false;
    const float scale = ReadF32LE(wc + kWcScaleOffset);
    const uint8_t* p = wc + kWcArraysOffset;
    s.halfAngles.resize(nB);
    // Half the sum of the first and last angle is subtracted from every angle: for first -60.5 and
    // last 59.5, m is -0.5, and the fan becomes -60 to 60.
    const float m = nB == 0 ? 0.0f : (ReadI16LE(p) * scale + ReadI16LE(p + 2 * (nB - 1)) * scale) * 0.5f;
    for (uint32_t k = 0; k < nB; ++k)
        s.halfAngles[k] = ReadI16LE(p + 2 * k) * scale - m;
    p += Padded(2 * uint64_t{nB});
    // The rows are not copied; parts.rows points into the record itself and is valid only while
    // that record's bytes are.
    const uint8_t* rows = p;
    p += Padded(uint64_t{nB} * n);
    ReadU16Array(p, n, s.trailerWord);
    p += Padded(2 * uint64_t{n});
    s.trailerByteA.assign(p, p + n);
    p += Padded(n);
    s.trailerByteB.assign(p, p + n);
    p += Padded(n);
    ReadU16Array(p, n, s.trailerFlag);
    p += Padded(2 * uint64_t{n});
    ReadU16Array(p, n, s.tvg);

    // The other pointers point into s, which keeps them alive past this call.
    parts.wcBeams = nB;
    parts.wcSamples = n;
    parts.halfAngles = s.halfAngles.data();
    parts.rows = rows;
    parts.trailerWord = s.trailerWord.data();
    parts.trailerByteA = s.trailerByteA.data();
    parts.trailerByteB = s.trailerByteB.data();
    parts.trailerFlag = s.trailerFlag.data();
    parts.tvg = s.tvg.data();
    return true;
}

// The bottom points and their angles, the roll taken out again. False when
// the count does not fit the sub-record.
bool TakeBathymetry(const uint8_t* b, uint32_t length, ReplayFrameState& s, DisplayFrameParts& parts)
{
    if (length < kBathyCodesOffset + kRecordTrailerBytes)
        return false;
    const uint32_t n = ReadU16LE(b + kBathyCountOffset);
    // The size implied by the count must fit before any code is read.
    if (BathymetryRecordBytes(n) > length)
        return false;
    const float t = ReadF32LE(b + kBathyTimeScaleOffset);
    const float a = ReadF32LE(b + kBathyAngleScaleOffset);
    const float v = ReadF32LE(b + kBathyValueScaleOffset);
    // Each array holds n two-byte codes padded to 4 bytes: n = 3 gives w = 8.
    const uint64_t w = 4 * ((uint64_t{n} + 1) / 2);
    const uint8_t* codes = b + kBathyCodesOffset;
    const auto code = [&](uint32_t array, uint32_t j) { return ReadU16LE(codes + array * w + 2 * uint64_t{j}); };
    // Array 3 holds signed angle codes; arrays 0 to 2 and 4 hold unsigned codes.
    const auto angleCode = [&](uint32_t j) { return ReadI16LE(codes + 3 * w + 2 * uint64_t{j}); };
    // Centred the same way as the water-column angles: half the sum of the first and last angle is
    // subtracted.
    const float m3 = n == 0 ? 0.0f : (angleCode(0) * a + angleCode(n - 1) * a) * 0.5f;
    for (std::vector<float>* v4 : {&s.angles, &s.pointA, &s.pointB, &s.pointC, &s.pointD})
        v4->resize(n);
    for (uint32_t j = 0; j < n; ++j) {
        s.angles[j] = angleCode(j) * a - m3;
        s.pointA[j] = code(0, j) * t;
        s.pointB[j] = code(1, j) * t;
        s.pointC[j] = code(2, j) * t;
        // Array 4 uses the value scale; array 3 was taken as the angles above.
        s.pointD[j] = code(4, j) * v;
    }
    // After the five code arrays and the angle array come n single bytes, one for each point.
    const uint8_t* kinds = codes + 5 * w;
    s.pointE.assign(kinds, kinds + n);

    parts.angles = s.angles.data();
    parts.angleCount = n;
    parts.pointCount = n;
    parts.pointA = s.pointA.data();
    parts.pointB = s.pointB.data();
    parts.pointC = s.pointC.data();
    parts.pointD = s.pointD.data();
    parts.pointE = s.pointE.data();
    return true;
}

// The ping header rebuilt from the recorded first block, with what the
// ping-header sub-record kept of the live one put back.
void RebuildPingHeader(const uint8_t* firstBlock, const uint8_t* ph, uint8_t* out)
{
    // First filled from the recorded first block, then overwritten below with the values the
    // ping-header sub-record kept.
    PingParamHeader h{};
    SettingsToProcParams(h, firstBlock);
    DeviceStatusToHeader(h, firstBlock);
    h.timeSec = ReadF64LE(ph + 28);
    h.pingRate = ReadF32LE(ph + 76);
    std::memcpy(h.modelTag, ph + 80, sizeof h.modelTag);
    std::memcpy(h.zero398, ph + 86, sizeof h.zero398);
    h.depthGateAngle = static_cast<int32_t>(ReadU32LE(ph + 132));
    h.zero144 = ReadU32LE(ph + 136);
    h.beamCountMax = ReadU32LE(ph + 140);
    h.autoGate = ph[144];
    // The same six gates at 148 to 168 that ReplayMultibeamRecord copies into the frame parts.
    float* gates[6] = {&h.lowGateM, &h.deepGateM, &h.minRangeGateM, &h.maxRangeGateM, &h.extGate1, &h.extGate2};
    for (int i = 0; i < 6; ++i)
        *gates[i] = ReadF32LE(ph + 148 + 4 * i);
    h.sampleRateWc = ReadF32LE(ph + 172);
    h.delaySamplesWc = static_cast<int32_t>(ReadU32LE(ph + 176));
    h.sampleRateSss = ReadF32LE(ph + 180);
    h.delaySamplesSss = static_cast<int32_t>(ReadU32LE(ph + 184));
    h.sampleRateDet = ReadF32LE(ph + 192);
    h.delaySec = ReadF32LE(ph + 196);
    StorePingParamHeader(h, out);
    uint8_t* status = out + kPingParamStatusPartOffset;
    // Copied after StorePingParamHeader, so these recorded bytes replace what it wrote to the
    // status part.
    std::memcpy(status + 28, ph + 36, 8);
    std::memcpy(status + 36, ph + 44, 32);
}

void HandOverFrame(const DisplayFrameParts& parts, const uint8_t* firstBlock, ReplayFrameState& s)
{
    // In display mode 0 every ping is shown; in any other mode, only pings whose first block has a
    // nonzero value at 0x124.
    const bool shown = g_systemCfg.RepalyDisMode == 0 || ReadU32LE(firstBlock + kFirstBlockWaterColumn) > 0;
    if (!MainViewWindowShown() || !shown)
        return;
    const uint64_t bytes = DisplayFrameSizesOf(parts).total;
    if (bytes <= kDisplayFrameCapacity) {
        // The frame buffer is allocated once at full capacity and reused; a failed allocation
        // skips the frame.
        if (!s.frame.Data() && !s.frame.Allocate(kDisplayFrameCapacity))
            return;
        WriteDisplayFrame(s.frame.Data(), parts);
    }
    if (HandOverDisplayFrame(s.frame.Data(), bytes))
        ++g_replayCounters.framesShown;
}

}  // namespace

// ---- sentences ----

std::string FormatNmeaDegMin(double value, bool longitude)
{
    // Works on the magnitude; the caller adds the hemisphere letter from the sign.
    const double a = std::fabs(value);
    int degrees = static_cast<int>(a);
    char minutes[32];
    std::snprintf(minutes, sizeof minutes, "%.7lf", (a - degrees) * 60.0);
    std::string m = minutes;
    // Minutes can round up to 60.0000000, for example from 59.99999996; they then become
    // 00.0000000 and carry into the degrees.
    if (m.find("60.") != std::string::npos) {
        m = "00.0000000";
        degrees = std::min(degrees + 1, 180);
    }
    // Minutes below 10 get a leading zero: for 5.1 the minutes "6.0000000" become "06.0000000",
    // and the longitude output is "00506.0000000".
    if (m.size() > 1 && m[1] == '.')
        m = "0" + m;
    char out[48];
    // Longitude degrees take three digits and latitude degrees two.
    std::snprintf(out, sizeof out, longitude ? "%03d%s" : "%02d%s", degrees, m.c_str());
    return out;
}

std::string GgaOfGnssRecord(const uint8_t* r)
{
    const AuxTimeStamp t = ReadAuxTimeStamp(r + 24);
    const double lat = ReadF64LE(r + 36);
    const double lon = ReadF64LE(r + 44);
    char time[32];
    // Milliseconds come from whole microseconds divided by 1000, giving hhmmss.mmm.
    std::snprintf(time, sizeof time, "%02d%02d%02d.%03d,", t.hour, t.minute, t.second,
                  static_cast<int>(t.microseconds / 1000));
    char rest[96];
    std::snprintf(rest, sizeof rest, "%d,%02d,%.1f,%.3f,M,%.2f,M,,", r[52], r[53], ReadF32LE(r + 56),
                  ReadF32LE(r + 60), ReadF32LE(r + 64));
    // WithSentenceChecksum completes the sentence; the S/N and W/E letters follow the sign of each
    // coordinate.
    return WithSentenceChecksum(std::string("$GPGGA,") + time + FormatNmeaDegMin(lat, false) + (lat < 0 ? ",S," : ",N,") +
                        FormatNmeaDegMin(lon, true) + (lon < 0 ? ",W," : ",E,") + rest);
}

std::string ZdaOfSyncRecord(const uint8_t* r)
{
    const AuxTimeStamp t = ReadAuxTimeStamp(r + 24);
    char text[64];
    // ZDA order: time, then day, month and a four-digit year.
    std::snprintf(text, sizeof text, "$GPZDA,%02d%02d%02d.%03d,%02d,%02d,%04d,,", t.hour, t.minute, t.second,
                  static_cast<int>(t.microseconds / 1000), t.day, t.month, t.year);
    return WithSentenceChecksum(text);
}

void DecodeStatusWord(uint32_t word, CStatusBoard& board)
{
    for (const StatusField& f : kStatusFields) {
        // For example, with shift 18 and bits 3 the mask is 7, so the value is bits 18 to 20 of
        // the word.
        const uint32_t value = (word >> f.shift) & ((1u << f.bits) - 1);
        const int32_t state = f.states[value];
        if (state >= 0)
            board.Item(f.entry).SetState(state);
    }
}

// ---- records ----

bool ReplayRecord(const FramedRecord& r)
{
    // An unknown type returns false without being counted as rejected.
    switch (r.recordType) {
    case REC_MULTIBEAM:
        return ReplayMultibeamRecord(r);
    case REC_SIDESCAN:
        // Side-scan records go to the output with no size check.
        g_dataOutput.SendImageStream(r.data);
        return true;
    case REC_GNSS:
        return ReplayGnssRecord(r);
    case REC_ATT:
        return ReplayAttRecord(r);
    case REC_GYRO:
        return ReplayGyroRecord(r);
    case REC_SYNC:
        return ReplaySyncRecord(r);
    case REC_QMV_STATUS:
        return ReplayStatusRecord(r);
    default:
        return false;
    }
}

bool ReplayMultibeamRecord(const FramedRecord& r)
{
    MultibeamParts sub;
    if (!LocateMultibeamParts(r, sub)) {
        Reject();
        return false;
    }
    // A ping without bathymetry is logged with its ping number (0 when the first block is also
    // missing) and is not counted as rejected.
    if (!sub.bathymetry) {
        const uint32_t ping = sub.firstBlock ? ReadU32LE(sub.firstBlock + kFirstBlockPingNumber) : 0;
        g_mainLog.WriteLine("No Bathymeter result data! PingNum:" + std::to_string(ping));
        return false;
    }
    // The writer always stores both; without them there is no ping header
    // to show the ping by.
    if (!sub.firstBlock || !sub.pingHeader) {
        Reject();
        return false;
    }
    ReplayFrameState& s = FrameState();
    DisplayFrameParts parts;
    // The water column is optional; when present, it must decode too, or the whole ping is
    // rejected.
    if (!TakeBathymetry(sub.bathymetry, sub.bathymetryBytes, s, parts) ||
        (sub.waterColumn && !TakeWaterColumn(sub.waterColumn, sub.waterColumnBytes, s, parts))) {
        Reject();
        return false;
    }
    const uint8_t* ph = sub.pingHeader;
    for (int i = 0; i < 6; ++i)
        parts.gates[i] = ReadF32LE(ph + 148 + 4 * i);
    // The work mode comes from the current device state, not from the record.
    parts.workMode = static_cast<uint32_t>(CurrentWorkMode());
    // Rebuilt into the frame state so parts.pingHeader stays valid after this call.
    RebuildPingHeader(sub.firstBlock, ph, s.pingHeader);
    parts.pingHeader = s.pingHeader;
    HandOverFrame(parts, sub.firstBlock, s);
    // The bathymetry sub-record goes to the output even when the frame was not shown.
    g_dataOutput.SendBathymetry(sub.bathymetry);
    return true;
}

bool ReplayGnssRecord(const FramedRecord& r)
{
    if (!Fits(r, kGnssRecordBytes))
        return false;
    PutViewRecord(g_gnssBuf, WM_GNSS_UPDATE, r);
    // The record also goes out as a GGA sentence built from its own fields.
    g_dataOutput.SendPosition(GgaOfGnssRecord(r.data), r.data);
    return true;
}

bool ReplayAttRecord(const FramedRecord& r)
{
    if (!Fits(r, kAttRecordBytes))
        return false;
    PutViewRecord(g_attBuf, WM_ATT_UPDATE, r);
    g_dataOutput.SendAttitude(r.data);
    AttStamp a;
    a.time = ReadAuxTimeStamp(r.data + 24);
    a.roll = ReadF32LE(r.data + kAttRollOffset);
    a.pitch = ReadF32LE(r.data + kAttRollOffset + 4);
    a.heave = ReadF32LE(r.data + kAttRollOffset + 8);
    // Queued for time alignment; the drain then passes on whatever the aligner can already match.
    g_auxTimeAlign.PushAttitude(a);
    DrainAlignedAttitude();
    return true;
}

bool ReplayGyroRecord(const FramedRecord& r)
{
    if (!Fits(r, kGyroRecordBytes))
        return false;
    PutViewRecord(g_headingBuf, WM_HEADING_UPDATE, r);
    g_dataOutput.SendHeading(r.data);
    HeadingStamp h;
    h.time = ReadAuxTimeStamp(r.data + 24);
    h.heading = ReadF32LE(r.data + kGyroHeadingOffset);
    // Heading takes the same alignment path as attitude, so either kind can release matched
    // samples.
    g_auxTimeAlign.PushHeading(h);
    DrainAlignedAttitude();
    return true;
}

bool ReplaySyncRecord(const FramedRecord& r)
{
    if (!Fits(r, kSyncRecordBytes))
        return false;
    g_dataOutput.SendSync(ZdaOfSyncRecord(r.data), r.data);
    return true;
}

bool ReplayStatusRecord(const FramedRecord& r)
{
    // The record must reach past the four-byte status word plus its trailer.
    if (!Fits(r, kStatusWordOffset + 4 + kRecordTrailerBytes))
        return false;
    // Through the record's own lock, as the alarm dialog writes it.
    g_alertConfig.Set(LoadAlertConfig(r.data + kStatusAlertOffset));
    // Applied after Set, so the levels come from the replayed configuration.
    ApplyAlertLevels();
    DecodeStatusWord(ReadU32LE(r.data + kStatusWordOffset), g_statusBoard);
    return true;
}
