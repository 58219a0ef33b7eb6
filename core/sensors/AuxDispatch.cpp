/*
 * Splits accumulated serial text into chunks that each end with a "$MARKTIME" line, and routes the
 * sentence in front of that line by its kind and by the input the mark names. DispatchAuxLine cuts
 * the chunks and leaves any incomplete tail in the caller's string. DispatchChunk parses the mark,
 * keeps its time in g_auxMarkTime, records the raw chunk, classifies the sentence, passes it to
 * the pulse handler or OnAuxSentence, then queues the chunk for TakeAuxInfoQueue. The handlers
 * read the sentence from g_curAuxLine, update the status board, pack a record, store it in normal
 * mode, put the newest one in a view buffer and send it to the data output. Attitude and heading
 * samples also go to g_auxTimeAlign.
 */
#include "core/sensors/AuxDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/app/MainLog.h"
#include "core/app/WindowTargets.h"
#include "core/config/ConfigSeams.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/output/DataOutput.h"
#include "core/recorders/Recorder.h"
#include "core/runtime/DateUtil.h"
#include "core/runtime/DeviceState.h"
#include "core/sensors/AuxSentences.h"
#include "core/sensors/AuxTimeAlign.h"
#include "core/sensors/SampleFilter.h"
#include "core/status/Packers.h"
#include "core/status/StatusBoard.h"
#include "platform/NumFormat.h"
#include "platform/WindowMessage.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"


namespace {

// The first occurrence in a chunk splits it: the text in front is the sentence, the rest up to the
// line feed is the mark line.
constexpr std::string_view kMarkTime = "$MARKTIME";
constexpr std::size_t npos = std::string_view::npos;
// GGA text of a GGK sentence handed to the output at most.
constexpr std::size_t kPositionTextMax = 255;
constexpr float kSoundSpeedMin = 1300.0f;
constexpr float kSoundSpeedMax = 1800.0f;
// Temperature stored with a speed read from the fixed-format line, since ReadSvsFixed yields only
// a speed.
constexpr float kFixedLineTemperature = 20.0f;
// Buffers of the records built on the stack.
constexpr uint32_t kSmallRecordBuffer = 64;

// ---- state of the dispatch, under the pending-text lock ----
// Time of the last accepted "$MARKTIME" line and the tag of the last one read.
AuxTimeStamp g_auxMarkTime;
std::string g_auxInputTag;

// Chunks waiting for the status dialog, filled by QueueForStatusDialog and emptied in one swap by
// TakeAuxInfoQueue, both under g_auxInfoQueueLock.
std::mutex g_auxInfoQueueLock;
std::vector<AuxInfoEntry> g_auxInfoQueue;

void ReportFailure(std::string_view text) { g_mainLog.WriteLine(text); }

// For example, code "5005" and size 48 give the line "Pack 5005 Err 48!".
void ReportPackError(const char* recordCode, uint64_t size) {
    ReportFailure(std::string("Pack ") + recordCode + " Err " + platform::FormatUInt(size) + "!");
}

// The recorder's result is passed back as it is; callers treat a negative value as a failure to
// store and log the record's store text.
int32_t PushProcRecord(const uint8_t* record, uint32_t size) { return g_procRecorder.Push(record, size); }

// What a record is called in its failure texts.
struct RecordTexts {
    const char* packCode;    // "Pack <code> Err %d!"
    const char* storeText;   // shown when the recorder's ring is full
};
constexpr RecordTexts kSyncTexts{"5000", "Sync存储失败！"};
constexpr RecordTexts kGnssTexts{"5001", "Gnss存储失败！"};
constexpr RecordTexts kGyroTexts{"5004", "Gyro存储失败！"};
constexpr RecordTexts kAttTexts{"5005", "Att存储失败！"};
constexpr RecordTexts kSoundSpeedTexts{"5006", "SoundSpeed存储失败！"};

// The recording step after a packer ran: a packing failure is logged and
// gives false; otherwise, in normal mode, the record goes to the processed
// recorder.
bool RecordPacked(int32_t packResult, const uint8_t* record, uint32_t size, const RecordTexts& texts) {
    // A nonzero packer result stops here, so nothing is stored, shown or sent; the size logged is
    // the one passed in.
    if (packResult != 0) {
        ReportPackError(texts.packCode, size);
        return false;
    }
    // Outside normal mode nothing is stored, but the result is still true, so callers go on to
    // show and send the record.
    if (g_app.m_bNormalMode.load() && PushProcRecord(record, size) < 0) ReportFailure(texts.storeText);
    return true;
}

// The newest record for the main view; its message only when it fitted.
void ShowInView(CBlockRing& buffer, const uint8_t* record, uint32_t size, unsigned message) {
    // A copy of the size is passed because PutSingle rewrites its size argument when the block
    // does not fit; a block larger than the view buffer posts no message.
    uint32_t n = size;
    if (buffer.PutSingle(record, n)) platform::PostWindowMessage(kViewWnd, message, 0, 0);
}

bool AuxOriRecordingOn() {
    // The AuxOri work parameter is read through Update's callback; any nonzero value turns
    // recording of the raw text on.
    return g_workParams.Update([](WorkParams& w) { return w.AuxOri; }) != 0;
}

uint8_t ClampU8(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Each field is clamped into the stamp's narrower type, so a negative or oversized parsed value
// becomes 0 or the type's maximum instead of wrapping; e.g. a month of 300 becomes 255.
AuxTimeStamp StampOf(const MarkTimeLine& mark) {
    AuxTimeStamp t;
    t.year = static_cast<uint16_t>(std::clamp(mark.year, 0, 65535));
    t.month = ClampU8(mark.month);
    t.day = ClampU8(mark.day);
    t.hour = ClampU8(mark.hour);
    t.minute = ClampU8(mark.minute);
    t.second = ClampU8(mark.second);
    t.microseconds = static_cast<uint32_t>(std::max(mark.microseconds, 0));
    return t;
}

// ---- records of the chunk itself ----

void PackAuxText(std::string_view chunk) {
    // The sum is taken in 64 bits, so a huge chunk cannot wrap around and slip past the capacity
    // check before being narrowed to 32 bits.
    const uint64_t total = uint64_t{chunk.size()} + kRecordMinBytes;
    uint8_t* record = g_devState.m_textRecBuf.data();
    const auto capacity = static_cast<uint32_t>(g_devState.m_textRecBuf.size());
    uint32_t room = capacity;
    if (total > capacity || BuildPacketHeader(record, room, static_cast<uint32_t>(total), REC_TEXT) != 0) {
        ReportPackError("4000", total);
        return;
    }
    const auto size = static_cast<uint32_t>(total);
    std::memcpy(record + kPacketHeaderBytes, chunk.data(), chunk.size());
    WriteRecordTrailer(record, size);
    // The record is built even when raw recording is off or the mode is not normal, but then it is
    // neither stored nor sent.
    if (!AuxOriRecordingOn() || !g_app.m_bNormalMode.load()) return;
    if (PushProcRecord(record, size) < 0) ReportFailure("4000存储失败！");
    g_dataOutput.SendRecordToClient(record);
}

void PackPpsRecord(uint8_t state) {
    uint8_t record[kSmallRecordBuffer];
    uint32_t room = sizeof record;
    // The pulse record carries the current mark time; on a failed pack the fixed PPS record size
    // is logged, since no other size is known.
    if (PackPps(record, room, g_auxMarkTime, state) != 0) {
        ReportPackError("5007", kPpsRecordBytes);
        return;
    }
    g_dataOutput.SendSmallRecordToClient(record);
}

// ---- attitude and heading ----

void ReportSensorNormal(StatusEntry e) {
    g_statusBoard.ReportState(e, 2);
    g_statusBoard.Item(e).ResetWatchdog();
}

// REC_GYRO into the heading record buffer, recorded and shown; false when it
// could not be packed.
bool BuildHeadingRecord(const AttSample& s) {
    // The record is built in the state's own heading buffer so that SendHeading later sends the
    // same bytes; the size as it stands after PackGyro is the one stored and shown.
    uint8_t* record = g_devState.m_headingRecBuf.data();
    uint32_t size = static_cast<uint32_t>(g_devState.m_headingRecBuf.size());
    const int32_t packed = PackGyro(record, size, s.time, s.heading);
    if (!RecordPacked(packed, record, size, kGyroTexts)) return false;
    ShowInView(g_headingBuf, record, size, WM_HEADING_UPDATE);
    return true;
}

// REC_ATT into the attitude record buffer, recorded and shown.
bool BuildAttitudeRecord(const AttSample& s) {
    uint8_t* record = g_devState.m_attRecBuf.data();
    uint32_t size = static_cast<uint32_t>(g_devState.m_attRecBuf.size());
    const int32_t packed = PackAtt(record, size, s);
    if (!RecordPacked(packed, record, size, kAttTexts)) return false;
    ShowInView(g_attBuf, record, size, WM_ATT_UPDATE);
    return true;
}

// Both send straight from the record buffers, so each is called only after the matching
// Build…Record call succeeded for the same sample.
void SendHeading() { g_dataOutput.SendHeading(g_devState.m_headingRecBuf.data()); }
void SendAttitude() { g_dataOutput.SendAttitude(g_devState.m_attRecBuf.data()); }

// A sample with attitude and heading from one sentence: no alignment needed.
void EmitAttHeading(const AttSample& s) {
    g_statusBoard.ReportState(SE_ATT, 2);
    g_statusBoard.ReportState(SE_HEADING, 2);
    g_statusBoard.Item(SE_ATT).ResetWatchdog();
    g_statusBoard.Item(SE_HEADING).ResetWatchdog();
    // Both records are built before anything is sent, and the attitude text goes out even when
    // neither record could be packed.
    const bool gyro = BuildHeadingRecord(s);
    const bool att = BuildAttitudeRecord(s);
    if (gyro) SendHeading();
    g_dataOutput.SendAttitudeText(s);
    if (att) SendAttitude();
}

void EmitAttitude(const AttSample& s) {
    ReportSensorNormal(SE_ATT);
    if (BuildAttitudeRecord(s)) SendAttitude();
    // The sample enters the aligner even when its record failed to pack, and DrainAlignedAttitude
    // runs after every new sample.
    g_auxTimeAlign.PushAttitude({s.time, s.roll, s.pitch, s.heave});
    DrainAlignedAttitude();
}

void EmitHeading(const AttSample& s) {
    ReportSensorNormal(SE_HEADING);
    if (BuildHeadingRecord(s)) SendHeading();
    g_auxTimeAlign.PushHeading({s.time, s.heading});
    DrainAlignedAttitude();
}

// Which of the attitude and gyro blocks a sentence was configured for.
struct AttRoles {
    bool attitude = false;
    bool gyro = false;
    bool Any() const { return attitude || gyro; }
};

// Only called when roles.Any() holds, so with attitude false the gyro role is set and the sample
// is handled as heading alone.
void EmitByRoles(AttRoles roles, const AttSample& s) {
    if (roles.attitude && roles.gyro) {
        EmitAttHeading(s);
    } else if (roles.attitude) {
        EmitAttitude(s);
    } else {
        EmitHeading(s);
    }
}

void ReportNoData(AttRoles roles) {
    if (roles.attitude) g_statusBoard.SetAttNoData();
    if (roles.gyro) g_statusBoard.SetHeadingNoData();
}

// The sentence's time of day when it lies in the mark's hour, on the mark's
// date; otherwise the whole mark time.
AuxTimeStamp ByHourRule(const AuxTimeStamp& sentence) {
    // Example: with a mark at 10:59:59.9, a sentence time of 11:00:00.1 differs in hour and the
    // whole mark time is used, while 10:59:58 keeps its own time of day under the mark's date.
    if (sentence.hour != g_auxMarkTime.hour) return g_auxMarkTime;
    AuxTimeStamp t = sentence;
    t.year = g_auxMarkTime.year;
    t.month = g_auxMarkTime.month;
    t.day = g_auxMarkTime.day;
    return t;
}

void HandleAttSentence(AuxSentenceKind kind, AttRoles roles) {
    AttSample s;
    bool ok = false;
    switch (kind) {
        case AUX_HEAPP:
            ok = ParseHeapp(s);
            // HEAPP and TSS2 samples take the mark time whatever the parser left in s.time.
            s.time = g_auxMarkTime;
            break;
        case AUX_PASHR:
            ok = ParsePashr(s);
            s.time = ByHourRule(s.time);
            break;
        case AUX_PHOCT: {
            const int result = ParsePhoct(s);
            ok = result != kPhoctFailed;
            // PHOCT's own time is used only when the parser reports it valid; a parse that
            // succeeds without a valid time falls back to the mark time.
            s.time = result == kPhoctTimeValid ? ByHourRule(s.time) : g_auxMarkTime;
            break;
        }
        case AUX_TSS2:
            ok = ReadTss2(g_curAuxLine, s);
            s.time = g_auxMarkTime;
            break;
        // Kinds not handled here return without touching the status board.
        default:
            return;
    }
    if (ok) {
        EmitByRoles(roles, s);
    } else {
        ReportNoData(roles);
    }
}

// ---- position ----

// The date of a GGA fix from the mark time, its time of day from the
// sentence; a fix of the last seconds before midnight under a mark time of
// the first seconds after it belongs to the day before.
void CompleteGgaTime(GnssFix& fix) {
    const AuxTimeStamp& mark = g_auxMarkTime;
    fix.time.year = mark.year;
    fix.time.month = mark.month;
    fix.time.day = mark.day;
    fix.time.hour = fix.sentenceHour;
    fix.time.minute = fix.sentenceMinute;
    SplitSeconds(fix.sentenceSeconds, fix.time.second, fix.time.microseconds);

    const double markSeconds = mark.hour * 3600.0 + mark.minute * 60.0 + mark.second + mark.microseconds * 1e-6;
    const double fixSeconds = (fix.sentenceHour * 60.0 + fix.sentenceMinute) * 60.0 + fix.sentenceSeconds;
    const bool fixBeforeMidnight = fix.sentenceHour == 23 && fix.sentenceMinute == 59 && fix.sentenceSeconds > 54.0 &&
                                   fix.sentenceSeconds < 60.0;
    const bool markAfterMidnight = mark.hour == 0 && mark.minute == 0 && mark.second < 5;
    // Example: mark 00:00:02.0 and fix 23:59:58 give 2 against 86398 seconds, a difference above
    // 10, so the day goes back by one; a mark date of March 1 becomes day 0, which NormalizeDate
    // turns into the last day of February.
    if (std::fabs(markSeconds - fixSeconds) > 10.0 && fixBeforeMidnight && markAfterMidnight) {
        int year = fix.time.year, month = fix.time.month, day = fix.time.day - 1;
        NormalizeDate(year, month, day);
        fix.time.year = static_cast<uint16_t>(std::clamp(year, 0, 65535));
        fix.time.month = ClampU8(month);
        fix.time.day = ClampU8(day);
    }
}

void OnFix(GnssFix& fix, bool ggk) {
    // GGK fixes keep the time their parser produced; only a GGA fix gets its date from the mark.
    if (!ggk) CompleteGgaTime(fix);
    g_statusBoard.SetGnssFix(fix.quality);
    uint8_t* record = g_devState.m_posRecBuf.data();
    uint32_t size = static_cast<uint32_t>(g_devState.m_posRecBuf.size());
    const int32_t packed = PackGnss(record, size, fix);
    if (!RecordPacked(packed, record, size, kGnssTexts)) return;
    ShowInView(g_gnssBuf, record, size, WM_GNSS_UPDATE);

    std::string gga;
    // With output type 5, a GGK fix that GgkToGga converts (result 1) goes out as GGA text cut to
    // kPositionTextMax bytes, and the record-based SendPosition is skipped.
    if (ggk && g_dataOutput.CfgType() == 5 && GgkToGga(g_curAuxLine, gga) == 1) {
        if (gga.size() > kPositionTextMax) gga.resize(kPositionTextMax);
        g_dataOutput.SendPositionText(gga.data(), static_cast<uint32_t>(gga.size()));
        return;
    }
    g_dataOutput.SendPosition(g_curAuxLine, record);
}

void HandlePositionSentence(bool ggk) {
    // The watchdog restarts for any position sentence from the configured input, even one that
    // then fails to parse.
    g_statusBoard.Item(SE_GNSS).ResetWatchdog();
    GnssFix fix;
    // Any result other than complete or incomplete marks the receiver as having no data.
    switch (ggk ? ParseGgk(fix) : ParseGga(fix)) {
        case kFixComplete:
            OnFix(fix, ggk);
            break;
        case kFixIncomplete:
            g_statusBoard.SetGnssNotLocated();
            break;
        default:
            g_statusBoard.SetGnssNoData();
            break;
    }
}

// ---- time, sound speed, pulse ----

void HandleZda() {
    AuxTimeStamp time;
    if (!ParseZda(time)) {
        g_statusBoard.SetUtcNoData();
        return;
    }
    g_statusBoard.SetUtcNormal();
    g_statusBoard.Item(SE_UTC).ResetWatchdog();
    uint8_t* record = g_devState.m_timeRecBuf.data();
    uint32_t size = static_cast<uint32_t>(g_devState.m_timeRecBuf.size());
    const int32_t packed = PackSync(record, size, time);
    if (!RecordPacked(packed, record, size, kSyncTexts)) return;
    // A time sentence sends both the raw line and the packed record.
    g_dataOutput.SendSync(g_curAuxLine, record);
}

void OnSoundSpeed(float speed, float temperature) {
    // Written as a negated range test, so a NaN speed, which fails both comparisons, also counts
    // as no data.
    if (!(speed >= kSoundSpeedMin && speed <= kSoundSpeedMax)) {
        g_statusBoard.SetSvsNoData();
        return;
    }
    g_statusBoard.Item(SE_SVS).ResetWatchdog();
    g_statusBoard.SetSvsNormal();
    {
        // The lock is held only for the push into the shared filter.
        std::lock_guard<std::mutex> lock(g_svsFilterLock);
        g_svsFilter.Push(speed);
    }
    uint8_t record[kSmallRecordBuffer];
    uint32_t size = sizeof record;
    // The sample is stamped with the mark time, not with any time from the sound-speed line.
    const SoundSpeedSample sample{g_auxMarkTime, speed, temperature};
    const int32_t packed = PackSoundSpeed(record, size, sample);
    if (!RecordPacked(packed, record, size, kSoundSpeedTexts)) return;
    g_dataOutput.SendSoundSpeedToClient(record);
    ShowInView(g_soundSpeedBuf, record, size, WM_SOUNDSPEED_UPDATE);
}

void HandlePps() {
    int32_t state = 0;
    // A line with no readable state is ignored, and states other than 0 and 1 change nothing.
    if (!ReadPpsState(g_curAuxLine, state)) return;
    if (state == 1) {
        g_statusBoard.Item(SE_PPS).ResetWatchdog();
        g_statusBoard.SetPpsNormal();
        PackPpsRecord(1);
    } else if (state == 0) {
        g_statusBoard.SetPpsNoData();
    }
}

bool Matches(const PortEntry& sensor, uint32_t input, uint16_t protocol) {
    // A sensor matches when its configured port equals the input code and its protocol equals the
    // one the sentence kind implies; only COM input codes reach this.
    return sensor.comPort == static_cast<int32_t>(input) && sensor.protocol == protocol;
}

// One classified sentence (in g_curAuxLine) from a serial input.
void OnAuxSentence(const PortPara& port, AuxSentenceKind kind, uint32_t input) {
    switch (kind) {
        case AUX_ZDA:
            if (Matches(port.SyncTime, input, 0)) HandleZda();
            break;
        case AUX_GGA:
            if (Matches(port.Gnss, input, 0)) HandlePositionSentence(false);
            break;
        case AUX_GGK:
            if (Matches(port.Gnss, input, 1)) HandlePositionSentence(true);
            break;
        case AUX_HDT:
            if (Matches(port.Gyro, input, 0)) {
                AttSample s;
                if (ParseHdt(s.heading)) {
                    s.time = g_auxMarkTime;
                    EmitHeading(s);
                } else {
                    g_statusBoard.SetHeadingNoData();
                }
            }
            break;
        case AUX_TSS1:
            if (Matches(port.Att, input, 0)) {
                AttSample s;
                if (ReadTss1(g_curAuxLine, s)) {
                    s.time = g_auxMarkTime;
                    EmitAttitude(s);
                } else {
                    g_statusBoard.SetAttNoData();
                }
            }
            break;
        case AUX_TSS2:
        case AUX_HEAPP:
        case AUX_PASHR:
        case AUX_PHOCT: {
            // TSS2 is protocol 1 of both blocks, HEAPP 2, PASHR 3, PHOCT 4.
            const uint16_t protocol = kind == AUX_TSS2 ? 1 : kind == AUX_HEAPP ? 2 : kind == AUX_PASHR ? 3 : 4;
            // One sentence can serve both blocks; e.g. PASHR on COM3 with both Att and Gyro set to
            // port 3 and protocol 3 gives both roles and goes to EmitAttHeading.
            const AttRoles roles{Matches(port.Att, input, protocol), Matches(port.Gyro, input, protocol)};
            if (roles.Any()) HandleAttSentence(kind, roles);
            break;
        }
        case AUX_SVS_TEXT:
            if (Matches(port.Svs, input, 0)) {
                float speed = 0.0f, temperature = 0.0f;
                if (ReadSvsText(g_curAuxLine, speed, temperature)) {
                    OnSoundSpeed(speed, temperature);
                } else {
                    g_statusBoard.SetSvsNoData();
                }
            }
            break;
        case AUX_SVS_FIXED:
            if (Matches(port.Svs, input, 1)) {
                float speed = 0.0f;
                // A fixed line that cannot be read changes no status, unlike the text form.
                if (ReadSvsFixed(g_curAuxLine, speed)) OnSoundSpeed(speed, kFixedLineTemperature);
            }
            break;
        default:
            break;
    }
}

void QueueForStatusDialog(uint32_t input, std::string_view chunk) {
    std::lock_guard<std::mutex> lock(g_auxInfoQueueLock);
    // A full queue is cleared at once before the new chunk is added, so it never holds more than
    // kAuxInfoQueueMax entries.
    if (g_auxInfoQueue.size() >= kAuxInfoQueueMax) g_auxInfoQueue.clear();
    g_auxInfoQueue.push_back({input, std::string(chunk)});
}

// One chunk: the sentence text in front of position mark, the "$MARKTIME"
// line from mark to the chunk's end.
void DispatchChunk(std::string_view chunk, std::size_t mark) {
    MarkTimeLine line;
    // A mark line that fails to parse drops the whole chunk: no record, no handler and no
    // status-dialog entry.
    if (!ParseMarkTime(chunk.substr(mark), line)) return;
    // The tag is kept even when the year check rejects the mark, while g_auxMarkTime keeps the
    // last accepted time.
    g_auxInputTag.assign(line.input);
    if (line.year < kAuxMinMarkYear) return;
    g_auxMarkTime = StampOf(line);

    // The raw chunk is recorded before classification, so text of every kind and input is stored
    // when raw recording is on.
    PackAuxText(chunk);
    const AuxSentenceKind kind = ClassifyAuxSentence(chunk.substr(0, mark));
    const PortPara port = g_portPara.Get();
    const uint32_t input = AuxInputCodeOf(g_auxInputTag);
    // PPS inputs take only PPS sentences, and only when ppsSrc selects that input (0 for PPSI, 1
    // for PPSO); inputs missing from the tag table reach no handler but are still queued.
    if (input == AUX_IN_PPSI || input == AUX_IN_PPSO) {
        const int32_t source = input == AUX_IN_PPSI ? 0 : 1;
        if (kind == AUX_PPS && port.ppsSrc == source) HandlePps();
    } else if (input != AUX_IN_OTHER) {
        OnAuxSentence(port, kind, input);
    }
    QueueForStatusDialog(input, chunk);
}

}  // namespace

// Every complete chunk is taken from the front of pendingText and the rest is left for the next
// call; text longer than kAuxPendingMaxWithoutMark with no mark, or a mark line longer than
// kAuxMarkLineMax with no line feed yet, is discarded entirely so the text cannot grow without
// bound.
void DispatchAuxLine(std::string& pendingText) {
    const std::string_view text = pendingText;
    std::size_t consumed = 0;
    // Example: "A\n$MARKTIME…\nB" dispatches everything up to the second line feed as one chunk
    // and leaves "B" pending, because no mark follows it.
    while (consumed < text.size()) {
        const std::string_view rest = text.substr(consumed);
        const std::size_t mark = rest.find(kMarkTime);
        if (mark == npos) {
            // Setting consumed to the end discards all remaining text, including any partial mark
            // that might still have been completed.
            if (rest.size() > kAuxPendingMaxWithoutMark) consumed = text.size();
            break;
        }
        const std::size_t lineFeed = rest.find('\n', mark);
        if (lineFeed == npos) {
            if (rest.size() - mark > kAuxMarkLineMax) consumed = text.size();
            break;
        }
        // The chunk includes its line feed; mark is relative to rest, which is also where the
        // chunk starts.
        DispatchChunk(rest.substr(0, lineFeed + 1), mark);
        consumed += lineFeed + 1;
    }
    // Erasing once, after the loop, keeps the view text valid while the loop runs over
    // pendingText's characters.
    pendingText.erase(0, consumed);
}

// Only exact, case-sensitive matches count; any other tag, such as "COM7", gives AUX_IN_OTHER.
uint32_t AuxInputCodeOf(std::string_view tag) {
    static constexpr struct {
        std::string_view tag;
        uint32_t code;
    } kInputs[] = {
        {"COM1", 1}, {"COM2", 2}, {"COM3", 3}, {"COM4", 4}, {"COM5", 5}, {"COM6", 6},
        {"COM10", 10}, {"COM11", 11}, {"PPSI", AUX_IN_PPSI}, {"PPSO", AUX_IN_PPSO},
    };
    for (const auto& in : kInputs)
        if (in.tag == tag) return in.code;
    return AUX_IN_OTHER;
}

std::vector<AuxInfoEntry> TakeAuxInfoQueue() {
    std::lock_guard<std::mutex> lock(g_auxInfoQueueLock);
    std::vector<AuxInfoEntry> taken;
    // Swapping under the lock hands the caller every queued entry and leaves the queue empty, so
    // each entry is taken once.
    taken.swap(g_auxInfoQueue);
    return taken;
}
