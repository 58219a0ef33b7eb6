/*
 * Turns each acquired ping block into every product of one ping on a single worker thread:
 * AlgoThreadProc hands the blocks read from g_algoRing to CAlgoProcessor::ProcessBlock one at a
 * time. ProcessBlock fills beam angles, copies and shifts a checked water column with its TVG, and
 * runs the model's detection entry. It then builds a display frame and a REC_MULTIBEAM container
 * whose sub-records depend on the work and debug settings. Finally it sends water column and
 * bathymetry to data output, pushes the container to the recorder, queues auto-parameter advice
 * and hands the frame to the main view. All working arrays live in State, allocated once; if any
 * allocation fails, every block is counted bad. Only the previous water-column beam count and two
 * log-once flags carry over from one ping to the next.
 */
#include "core/processing/AlgoThread.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/app/App.h"
#include "core/app/MainLog.h"
#include "core/app/WorkerNotice.h"
#include "core/commands/AcqParams.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/output/DataOutput.h"
#include "core/processing/DisplayFrame.h"
#include "core/processing/PingRecords.h"
#include "core/recorders/RecordFiles.h"
#include "core/runtime/BlockRing.h"
#include "core/runtime/DeviceState.h"
#include "core/sonar/BeamAngles.h"
#include "core/sonar/PingProc.h"
#include "core/sonar/SonarFramer.h"
#include "core/status/Packers.h"
#include "core/status/StatusBoard.h"
#include "platform/ByteOrder.h"
#include "platform/FloatConv.h"
#include "platform/LargeBuffer.h"
#include "shared/DetectRecords.h"
#include "shared/SonarFirstBlock.h"
#include "shared/ThreadCtrl.h"

// g_autoParaQueue gets one entry per processed ping. The counters use relaxed atomics because they
// are plain tallies that order nothing else.
CAutoParaQueue g_autoParaQueue;
AlgoCounters g_algoCounters;

namespace {

ThreadCtrl g_algoCtrl;

constexpr const char* kCaption = "Tamsen";
constexpr uint32_t kBeams = kDetectBeams;            // 640
constexpr uint32_t kFirstPointBeam = 64;             // beams 64..575 are shown
constexpr uint32_t kMaxWcSamples = 1048576;
constexpr uint32_t kMaxWcBeams = 256;
constexpr uint32_t kMinPacketBytes = 1200;           // the library reads at least 600 words
constexpr uint32_t kTrailerBytesUsed = 8;            // trailer fields at +2..+7
constexpr uint8_t kTvgGainCode = 250;
// The capacity handed to PackBathymetry; it overwrites the value with the record's size.
constexpr uint32_t kBathymetryLimit = 5780;
constexpr uint32_t kCurveDataBytes = kFrameCurveRows * kFrameCurvePoints * 4;
// Values for the water-column save entry when saving is on or off and the recorder gives no other
// code.
constexpr int32_t kSaveOn = 2;
constexpr int32_t kSaveOff = 3;

// The largest container: the largest water column (its rows can only come
// from the stream), the bathymetry record, the fixed sub-records and the raw
// packet.
constexpr uint64_t kMaxWaterColumnRecord = 156 + 2 * kMaxWcBeams + uint64_t{kWaterColumnStreamMax} +
                                           8 * uint64_t{kMaxWcSamples} + 16 + 4;
// The sum of the worst case of every sub-record ProcessBlock may append. The container buffer is
// this size, so a full ping with all debug records fits as long as each writer stays within its
// named maximum.
constexpr uint64_t kContainerCapacity = kMultibeamHeadBytes + kMaxWaterColumnRecord + kBathymetryLimit +
                                        kFirstBlockRecordBytes + kPingHeaderRecordBytes + 36 +
                                        uint64_t{kDetectionStreamMax} + 2 + kBeamSeriesRecordBytes +
                                        kPingInfoRecordBytes + 4;

uint16_t SampleRecordBytes(const uint8_t* firstBlock) {
    // A zero record size makes CheckWaterColumn reject the water column.
    return platform::ReadU16LE(firstBlock + firstblock::kWcSampleBytes);
}

void NoticeFormatted(const char* format, long long value) {
    char text[96];
    // The value is cast to int to match the %d in the caller's format, and the text is cut at 95
    // characters.
    std::snprintf(text, sizeof text, format, static_cast<int>(value));
    PostWorkerNotice(text, kCaption);
}

}  // namespace

// ---- the advice queue ----

void CAutoParaQueue::Append(const AutoParaAdvice& advice) {
    std::lock_guard<std::mutex> lock(m_lock);
    // When kLimit items are waiting, the whole backlog is dropped before the new one is added. The
    // queue never exceeds kLimit, and a stalled reader later sees only the newest advice.
    if (m_items.size() >= kLimit) m_items.clear();
    m_items.push_back(advice);
}

std::vector<AutoParaAdvice> CAutoParaQueue::TakeAll() {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<AutoParaAdvice> out;
    // Swapping under the lock returns every pending item and leaves the queue empty in one step,
    // so no advice appended between a read and a clear is lost.
    out.swap(m_items);
    return out;
}

std::size_t CAutoParaQueue::Size() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_items.size();
}

// ---- the processor ----

struct CAlgoProcessor::State {
    // Beam angles (kept when a beam mode selects no table) and their halves.
    float beamAngles[kBeams] = {};
    // Every second angle of the shown beams, for the water column.
    float halfAngles[kMaxWcBeams] = {};
    // Starts at the maximum so the first ping fills all 256 halves before any water column has set
    // a count.
    uint32_t previousWcBeams = kMaxWcBeams;

    // Water column.
    platform::LargeBuffer rows;  // kWaterColumnStreamMax bytes
    // Per-sample arrays indexed by sample number, each sized for the largest sample count
    // CheckWaterColumn accepts.
    std::unique_ptr<uint16_t[]> trailerWord, trailerFlag, tvg;
    std::unique_ptr<uint8_t[]> trailerByteA, trailerByteB;

    // Detection.
    platform::LargeBuffer packet;  // the stream plus the library's minimum, zero-padded
    // Per-beam gate times from ComputeBeamGeometry, shifted by the ping delay before detection.
    float gateMin[kBeams] = {}, gateMax[kBeams] = {};
    uint32_t curveColours[kDetectCurveColours] = {};
    float debugCurves[kDetectCurveRows * kBeams] = {};
    float beamTime[kBeams] = {}, beamValue[kBeams] = {}, gateStartOut[kBeams] = {}, gateEndOut[kBeams] = {};
    uint8_t beamKind[kBeams] = {};
    uint8_t advice[64] = {};

    // Products.
    float curves[kFrameCurveRows * kFrameCurvePoints] = {};
    float pointA[kFrameBeams] = {}, pointB[kFrameBeams] = {}, pointC[kFrameBeams] = {}, pointD[kFrameBeams] = {};
    uint8_t pointE[kFrameBeams] = {};
    platform::LargeBuffer frame;      // the staging display frame
    platform::LargeBuffer container;  // REC_MULTIBEAM

    // waterColumnWasBad makes the log line appear only on the first bad ping of a run.
    // detectionMissingLogged logs the missing library entry once per processor.
    bool waterColumnWasBad = false;
    bool detectionMissingLogged = false;
    bool ready = false;
};

CAlgoProcessor::CAlgoProcessor() : m(std::make_unique<State>()) {
    State& s = *m;
    s.trailerWord = std::make_unique<uint16_t[]>(kMaxWcSamples);
    s.trailerFlag = std::make_unique<uint16_t[]>(kMaxWcSamples);
    s.tvg = std::make_unique<uint16_t[]>(kMaxWcSamples);
    s.trailerByteA = std::make_unique<uint8_t[]>(kMaxWcSamples);
    s.trailerByteB = std::make_unique<uint8_t[]>(kMaxWcSamples);
    // The && chain stops at the first failed allocation, and ready then stays false.
    s.ready = s.rows.Allocate(kWaterColumnStreamMax) && s.packet.Allocate(kDetectionStreamMax + kMinPacketBytes) &&
              s.frame.Allocate(kDisplayFrameCapacity) && s.container.Allocate(kContainerCapacity);
}

CAlgoProcessor::~CAlgoProcessor() = default;

bool CAlgoProcessor::Ready() const { return m->ready; }

namespace {

// The geometry of a ping's water column, checked against its stream.
struct WaterColumnGeometry {
    bool present = false;
    uint32_t beams = 0, samples = 0, rowBytes = 0, trailerOffset = 0, recordBytes = 0;
};

WaterColumnGeometry CheckWaterColumn(const PingParamHeader& h, const uint8_t* firstBlock, uint32_t wcLen) {
    WaterColumnGeometry g;
    // An empty stream means the ping has no water column; not an error.
    if (wcLen == 0) return g;
    g.beams = h.wcBeams;
    g.samples = h.samplesWc;
    g.rowBytes = h.wcRowBytes;
    g.trailerOffset = h.wcTrailerOffset;
    g.recordBytes = SampleRecordBytes(firstBlock);
    // Every bound is checked in 64 bits where products could overflow. Example: 256 beams,
    // rowBytes 256, recordBytes 264 and trailerOffset 256 pass (256 + 8 ≤ 264), and 1000 samples
    // then need a stream of at least 264000 bytes.
    const bool fits = wcLen <= kWaterColumnStreamMax && g.samples <= kMaxWcSamples && g.beams > 0 &&
                      g.beams <= kMaxWcBeams && g.recordBytes > 0 && g.beams <= g.rowBytes &&
                      g.rowBytes <= g.recordBytes && uint64_t{g.trailerOffset} + kTrailerBytesUsed <= g.recordBytes &&
                      uint64_t{g.samples} * g.recordBytes <= wcLen;
    g.present = fits;
    return g;
}

// Fills beamAngles by the device model's table.
void FillBeamAngles(const PingParamHeader& h, float* angles) {
    switch (g_devState.GetDeviceModel()) {
        // Models other than these two fall back to the KX310A table.
        case MODEL_KX7700: FillBeamAngles_KX7700(h, angles, kBeams); break;
        case MODEL_KX310B: FillBeamAngles_KX310B(h, angles, kBeams); break;
        default: FillBeamAngles_KX310A(h, angles, kBeams); break;
    }
}

// The entry may be null; ProcessBlock logs that once and skips detection.
MultiBeamSondrekFn DetectionOfModel() {
    switch (g_devState.GetDeviceModel()) {
        case MODEL_KX7700: return g_pfnDetect[1];
        case MODEL_KX310B: return g_pfnDetect[2];
        default: return g_pfnDetect[0];
    }
}

// The TVG value of sample i before the shift.
uint16_t TvgOf(const PingParamHeader& h, uint32_t i, uint8_t gainCode) {
    // t is the time in seconds since the TVG start. At or before the start, or when not a number,
    // the TVG is 0.
    const double t = i / static_cast<double>(h.sampleRateWc) - h.tvgStartUs / 1000000.0;
    if (!(t > 1e-11)) return 0;
    const float g = static_cast<float>(t * 48484.848 / 100 + 1);
    const double level = (h.tvgAbsorption / 1000.0 * 1500.0 * t +
                          static_cast<double>(h.tvgSpreading * static_cast<float>(std::log10(g))) + h.tvgGain) *
                         5;
    // level is capped at 750 and counts only when the sample's gain code is 250, reduced by 250,
    // so results run 0..500. Example: 800 is capped to 750 and gives 500, and 200 gives 0.
    const uint32_t v = std::min<uint32_t>(platform::X86FloatToUInt16(level), 750);
    return (gainCode == kTvgGainCode && v > 250) ? static_cast<uint16_t>(v - 250) : 0;
}

}  // namespace

void CAlgoProcessor::ProcessBlock(const uint8_t* block, uint32_t size) {
    State& s = *m;
    AlgoBlockView blk;
    // Blocks are also refused when construction failed to allocate; both cases count as bad
    // blocks.
    if (!s.ready || !ParseAlgoBlock(block, size, blk)) {
        g_algoCounters.badBlocks.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    g_algoCounters.pings.fetch_add(1, std::memory_order_relaxed);
    PingParamHeader h = LoadPingParamHeader(blk.header);
    // The work parameters are read once, so every step of this ping sees the same settings.
    const WorkParams wp = g_workParams.Get();
    const uint32_t workMode = static_cast<uint32_t>(CurrentWorkMode());
    const bool amSave = wp.AmSave != 0;

    // 1. Angles; the halves use the water-column beam count of the previous ping.
    FillBeamAngles(h, s.beamAngles);
    const float* angles512 = s.beamAngles + kFirstPointBeam;
    // Reads angles512[0], [2] … up to [2 × 255], all within the 640-entry table past the offset of
    // 64.
    for (uint32_t k = 0; k < s.previousWcBeams; ++k) s.halfAngles[k] = angles512[2 * k];

    // 2. Water column.
    const WaterColumnGeometry wc = CheckWaterColumn(h, blk.firstBlock, blk.wcLen);
    // The counter grows for every ping whose water column is dropped; the log line comes only when
    // the previous ping's water column was fine.
    if (blk.wcLen != 0 && !wc.present) {
        g_algoCounters.waterColumnDropped.fetch_add(1, std::memory_order_relaxed);
        if (!s.waterColumnWasBad)
            g_mainLog.WriteLine("Water column of ping " + std::to_string(h.pingNumber) +
                                " does not fit its stream; left out (beams " + std::to_string(h.wcBeams) +
                                ", samples " + std::to_string(h.samplesWc) + ")");
    }
    s.waterColumnWasBad = blk.wcLen != 0 && !wc.present;
    if (wc.present) {
        s.previousWcBeams = wc.beams;
        const uint32_t n = wc.samples;
        const uint8_t* records = blk.waterColumn;
        // The delay is clamped to 0..n, so n = 1000 with a delay of 1200 keeps 0 samples and all
        // rows become zero padding.
        const int64_t delay = std::clamp<int64_t>(h.delaySamplesWc, 0, n);
        const uint32_t kept = static_cast<uint32_t>(n - delay);
        // The TVG shifts with the rows: source sample i lands at i - delay, and the last delay
        // entries are zero.
        if (g_debugCfg.DTVGON) {
            for (uint32_t i = kept; i < n; ++i) s.tvg[i] = 0;
            for (uint32_t i = static_cast<uint32_t>(delay); i < n; ++i) {
                const uint8_t gainCode = records[uint64_t{i} * wc.recordBytes + wc.trailerOffset + 4];
                s.tvg[i - delay] = TvgOf(h, i, gainCode);
            }
        } else {
            // With TVG off, all n entries are zero.
            std::memset(s.tvg.get(), 0, 2 * uint64_t{n});
        }
        uint8_t* rows = s.rows.Data();
        // Sample i takes the row and trailer fields of sample i + delay, which shifts the water
        // column left by the delay.
        for (uint32_t i = 0; i < kept; ++i) {
            const uint8_t* rec = records + (uint64_t{i} + delay) * wc.recordBytes;
            std::memcpy(rows + uint64_t{i} * wc.rowBytes, rec, wc.rowBytes);
            const uint8_t* tr = rec + wc.trailerOffset;
            s.trailerWord[i] = platform::ReadU16LE(tr + 2);
            s.trailerByteA[i] = tr[4];
            s.trailerByteB[i] = tr[5];
            s.trailerFlag[i] = platform::ReadU16LE(tr + 6);
        }
        // Samples past the kept ones get zero rows and trailer fields, with trailerFlag set to 1.
        std::memset(rows + uint64_t{kept} * wc.rowBytes, 0, uint64_t{n - kept} * wc.rowBytes);
        for (uint32_t i = kept; i < n; ++i) {
            s.trailerWord[i] = 0;
            s.trailerByteA[i] = 0;
            s.trailerByteB[i] = 0;
            s.trailerFlag[i] = 1;
        }
    }

    // 3. Detection.
    bool detected = false;
    DetectOutput out{};
    // Detection runs only in work mode 0, and only for a non-empty stream that fits the packet
    // buffer.
    if (blk.detLen != 0 && workMode == 0 && blk.detLen <= kDetectionStreamMax) {
        const MultiBeamSondrekFn detect = DetectionOfModel();
        if (!detect) {
            if (!s.detectionMissingLogged) g_mainLog.WriteLine("No detection library entry: pings go without detection");
            s.detectionMissingLogged = true;
        } else {
            uint8_t* packet = s.packet.Data();
            std::memcpy(packet, blk.detection, blk.detLen);
            // Short streams are zero-padded to kMinPacketBytes + 2 because the library reads at
            // least that much. The packet buffer was allocated with kMinPacketBytes to spare.
            if (blk.detLen < kMinPacketBytes + 2) std::memset(packet + blk.detLen, 0, kMinPacketBytes + 2 - blk.detLen);
            ComputeBeamGeometry(h, s.beamAngles, kBeams, s.gateMin, s.gateMax);
            for (uint32_t i = 0; i < kBeams; ++i) {
                s.gateMin[i] += h.delaySec;
                s.gateMax[i] += h.delaySec;
            }
            DetectInput in{};
            in.Header = blk.firstBlock;
            // The first block's beam count is capped at the 640 entries of the gate and angle
            // arrays.
            in.BeamCount = std::min<uint32_t>(platform::ReadU16LE(blk.firstBlock + firstblock::kBeamCount), kBeams);
            in.GateStart = s.gateMin;
            in.GateEnd = s.gateMax;
            in.BeamAngle = s.beamAngles;
            // PacketWords counts only the real stream, not the padding; an odd last byte is left
            // out.
            in.PacketWords = blk.detLen / 2;
            in.Packet = reinterpret_cast<const uint16_t*>(packet);
            in.AutoGateEnable = static_cast<uint32_t>(wp.autoGateEnable);
            in.FilterRange = static_cast<uint8_t>(wp.fiterRange / 100);
            in.AutoRangeEnable = static_cast<uint8_t>(wp.autoRangEnable);
            in.AutoAdjustEnable = static_cast<uint8_t>(wp.autoWorkParaEnable);
            in.AmpBytes = blk.wcLen;
            in.AmpBuffer = blk.waterColumn;
            in.LowGate = wp.lowMenxian;
            in.DeepGate = wp.deepMenxian;
            in.DepthGateAngle = static_cast<float>(wp.DepthGateAngle);
            // Every output array points into State, so the library's results stay valid until the
            // next ping overwrites them.
            out.BeamCount = kFrameBeams;
            out.AmplitudeRef = 0.0f;
            out.CurveColours = s.curveColours;
            out.CurveCount = kDetectCurveRows;
            out.CurveLength = kFrameCurvePoints;
            out.DebugCurves = s.debugCurves;
            out.BeamTime = s.beamTime;
            out.BeamValue = s.beamValue;
            out.GateStartOut = s.gateStartOut;
            out.GateEndOut = s.gateEndOut;
            out.BeamKind = s.beamKind;
            detect(&in, &out);
            g_algoCounters.detections.fetch_add(1, std::memory_order_relaxed);
            detected = true;

            const float delay = h.delaySec;
            // Each row takes the shown beams starting at beam 64, minus the delay. Unlike the
            // points below, curve values may go negative.
            for (uint32_t r = 0; r < kFrameCurveRows; ++r)
                for (uint32_t j = 0; j < kFrameCurvePoints; ++j)
                    s.curves[r * kFrameCurvePoints + j] = s.debugCurves[r * kBeams + kFirstPointBeam + j] - delay;
            // Times not past the delay become 0.
            const auto afterDelay = [delay](float t) { return t > delay ? t - delay : 0.0f; };
            for (uint32_t j = 0; j < kFrameBeams; ++j) {
                const uint32_t b = kFirstPointBeam + j;
                s.pointA[j] = afterDelay(s.beamTime[b]);
                s.pointB[j] = afterDelay(s.gateStartOut[b]);
                s.pointC[j] = afterDelay(s.gateEndOut[b]);
                s.pointD[j] = s.beamValue[b];
                // A beam whose time is 0 after the delay gets kind 0.
                s.pointE[j] = s.pointA[j] < 1e-5f ? 0 : s.beamKind[b];
            }
            std::memcpy(s.advice, out.AutoParaAdvice, sizeof s.advice);
        }
    }
    // Without detection the advice is zero but is still queued below.
    if (!detected) std::memset(s.advice, 0, sizeof s.advice);

    // 4. The display frame, its length known before it is built.
    DisplayFrameParts parts;
    // Angles and gates always go into the frame; the detection parts only when detected, and the
    // water-column parts only when present.
    parts.angles = angles512;
    parts.angleCount = kFrameBeams;
    const float gates[6] = {h.lowGateM, h.deepGateM, h.minRangeGateM, h.maxRangeGateM, h.extGate1, h.extGate2};
    std::copy(gates, gates + 6, parts.gates);
    if (detected) {
        parts.colours = s.curveColours;
        parts.curves = s.curves;
        parts.curveDataLengthWord = kCurveDataBytes;
        parts.pointCount = kFrameBeams;
        parts.pointA = s.pointA;
        parts.pointB = s.pointB;
        parts.pointC = s.pointC;
        parts.pointD = s.pointD;
        parts.pointE = s.pointE;
    }
    parts.workMode = workMode;
    if (wc.present) {
        parts.wcBeams = wc.beams;
        parts.wcSamples = wc.samples;
        parts.halfAngles = s.halfAngles;
        parts.rows = s.rows.Data();
        parts.trailerWord = s.trailerWord.get();
        parts.trailerByteA = s.trailerByteA.get();
        parts.trailerByteB = s.trailerByteB.get();
        parts.trailerFlag = s.trailerFlag.get();
        parts.tvg = s.tvg.get();
    }
    parts.pingHeader = blk.header;
    // The size is known before writing. A frame over the capacity is not written and is only
    // counted.
    const uint64_t frameBytes = DisplayFrameSizesOf(parts).total;
    const bool frameFits = frameBytes <= kDisplayFrameCapacity;
    if (frameFits) {
        WriteDisplayFrame(s.frame.Data(), parts);
    } else {
        g_algoCounters.framesTooLarge.fetch_add(1, std::memory_order_relaxed);
    }

    // 5-8. The container and its sub-records, numbered in the order they are built.
    uint8_t* c = s.container.Data();
    // Sub-records are appended at end. presence records which of them are kept.
    BeginMultibeamRecord(c);
    uint32_t end = kMultibeamHeadBytes;
    uint32_t presence = 0;
    if (wc.present) {
        const WaterColumnArrays arrays{wc.beams,
                                       wc.samples,
                                       s.halfAngles,
                                       s.rows.Data(),
                                       s.trailerWord.get(),
                                       s.trailerByteA.get(),
                                       s.trailerByteB.get(),
                                       s.trailerFlag.get(),
                                       s.tvg.get()};
        // The water-column record is written and sent on every ping that has one. Only with saving
        // on does end move past it; otherwise the next record overwrites it.
        const uint32_t n = WriteWaterColumnRecord(c + end, h, arrays);
        g_dataOutput.SendWaterColumn(c + end);
        if (amSave) {
            end += n;
            presence |= kHasWaterColumn;
        }
    }
    const uint8_t* bathymetry = nullptr;
    // In goes the capacity and out comes the record's size. PackBathymetry points bathymetry at
    // the packed record, which is copied into the container.
    uint32_t bathymetryBytes = kBathymetryLimit;
    if (detected) {
        BathyPackInput in;
        in.header = &h;
        in.depthEstimate = out.AmplitudeRef;
        in.n = kFrameBeams;
        in.angle = angles512;
        in.beamTime = s.pointA;
        in.beamValue = s.pointD;
        in.gateStart = s.pointB;
        in.gateEnd = s.pointC;
        in.beamKind = s.pointE;
        if (PackBathymetry(bathymetry, bathymetryBytes, in) == 0) {
            std::memcpy(c + end, bathymetry, bathymetryBytes);
            end += bathymetryBytes;
            presence |= kHasBathymetry;
        } else {
            // Clearing the pointer keeps a failed record from being sent at step 9.
            bathymetry = nullptr;
            NoticeFormatted("Bathymeter Pack Err Need Size:%d!", bathymetryBytes);
        }
    }
    // The first-block and ping-header records are in every container.
    end += WriteFirstBlockRecord(c + end, blk.firstBlock);
    end += WritePingHeaderRecord(c + end, h);
    presence |= kHasFirstBlock | kHasPingHeader;
    if (detected) {
        // The raw and series records are written whenever detection ran, but kept only under their
        // debug flags; otherwise the next record overwrites them.
        const uint32_t raw = WritePingRawRecord(c + end, h.pingNumber, blk.detection, blk.detLen);
        if (g_debugCfg.SAPRED) {
            end += raw;
            presence |= kHasPingRaw;
        }
        const uint32_t series = WriteBeamSeriesRecord(c + end, h, s.debugCurves);
        if (g_debugCfg.SA6GD) {
            end += series;
            presence |= kHasBeamSeries;
        }
    }
    const std::string deviceId = g_app.m_strDeviceId.Get();
    const uint32_t info = WritePingInfoRecord(c + end, h, deviceId, s.advice);
    // The info record is always written but counted only for pings with a detection.
    if (detected) end += info;
    const uint32_t containerBytes = FinishMultibeamRecord(c, end, presence);

    // 7. The advice for the work-parameter panel.
    AutoParaAdvice advice;
    // Every ping queues advice, zeroed when no detection ran.
    std::memcpy(advice.bytes.data(), s.advice, sizeof s.advice);
    g_autoParaQueue.Append(advice);

    // 9. Bathymetry to the network output.
    if (bathymetry) g_dataOutput.SendBathymetry(bathymetry);

    // 10. Recording, and the water-column save entry.
    int32_t saveCode = amSave ? kSaveOn : kSaveOff;
    // Outside normal mode nothing is pushed. The save entry then reports only on or off; in normal
    // mode with saving on, the push result decides it.
    int32_t pushResult = kPushNotRecording;
    if (g_app.m_bNormalMode.load()) {
        pushResult = g_procRecorder.Push(c, containerBytes);
        if (amSave) saveCode = SaveEntryCode(pushResult, g_procRecorder);
    }
    g_statusBoard.ReportState(SE_WATER_COLUMN_SAVE, saveCode);
    // A negative push result counts a lost record, logs it and posts a notice.
    if (pushResult < 0) {
        g_algoCounters.recordsLost.fetch_add(1, std::memory_order_relaxed);
        g_mainLog.WriteLine("Multibeam Data Save Err!");
        PostWorkerNotice("算法线程中多波束存储失败！", kCaption);
    }

    // 11. The frame for the main view.
    if (wc.present && MainViewWindowShown()) HandOverDisplayFrame(s.frame.Data(), frameBytes);
}

// ---- the thread ----

void AlgoThreadProc(ThreadCtrl& ctrl) {
    // One processor per thread run. If its arrays cannot be allocated, the thread ends without
    // touching the ring.
    auto processor = std::make_unique<CAlgoProcessor>();
    if (!processor->Ready()) {
        g_mainLog.WriteLine("Algorithm thread: no memory for the working arrays");
        return;
    }
    // Each wake-up reads the ring and calls ProcessBlock for each block it yields; the loop ends
    // when WaitForWork returns false.
    while (ctrl.WaitForWork()) {
        ReadQueuePass(g_algoRing, [&](uint8_t* block, uint32_t size) { processor->ProcessBlock(block, size); });
    }
}

// Both run through g_algoCtrl, which starts and stops AlgoThreadProc.
void StartAlgo() { g_algoCtrl.Start(AlgoThreadProc); }
void StopAlgo() { g_algoCtrl.Stop(); }
