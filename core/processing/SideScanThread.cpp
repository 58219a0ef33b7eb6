/*
 * Runs one worker that drains g_imageRing and turns the side-scan stream of each block that parses
 * into a REC_SIDESCAN record. A CSideScanProcessor owns one heap State whose arrays, sized for
 * kSideScanMaxSamples, are reused from ping to ping. ProcessBlock writes them without locking, so
 * one processor belongs to one thread. Each ping goes through unpacking, beam angles, the library
 * call, index-to-angle conversion, packing, optional recording and the image channel, in that
 * order. A bad block, a missing library entry or a failed pack ends the ping at that step.
 */
#include "core/processing/SideScanThread.h"

#include <algorithm>
#include <cstring>

#include "core/app/App.h"
#include "core/app/MainLog.h"
#include "core/app/WorkerNotice.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/output/DataOutput.h"
#include "core/recorders/RecordFiles.h"
#include "core/runtime/BlockRing.h"
#include "core/runtime/DeviceState.h"
#include "core/sonar/BeamAngles.h"
#include "core/sonar/PingProc.h"
#include "core/status/Packers.h"
#include "core/status/StatusBoard.h"
#include "platform/ByteOrder.h"
#include "platform/FloatConv.h"
#include "shared/SideScanRecords.h"
#include "shared/ThreadCtrl.h"

SideScanCounters g_sideScanCounters;

namespace {

ThreadCtrl g_sideScanCtrl;

constexpr const char* kCaption = "Tamsen";
constexpr uint32_t kBeams = 640;
// Starboard index bytes count from this beam while port bytes count from beam 0; byte 255 gives
// beam 384 + 255 = 639, the last of the 640 angles.
constexpr uint32_t kStarboardFirstBeam = 384;
// Per sample: port word at 0, starboard word at 2, shift byte at 4, port index at 6, starboard
// index at 7; byte 5 is not read.
constexpr uint32_t kSampleRecordBytes = 8;
constexpr double kDegToRad = 0.0174532925199433;
// Status codes for SE_IMAGE_SAVE; only kSaveOff is reported directly, and kSaveOn is not used
// here.
constexpr int32_t kSaveOn = 2;
constexpr int32_t kSaveOff = 3;

// Any model other than the two named gets the KX310A table.
void FillAngles(const PingParamHeader& h, float* angles) {
    switch (g_devState.GetDeviceModel()) {
        case MODEL_KX7700: FillBeamAngles_KX7700(h, angles, kBeams); break;
        case MODEL_KX310B: FillBeamAngles_KX310B(h, angles, kBeams); break;
        default: FillBeamAngles_KX310A(h, angles, kBeams); break;
    }
}

int16_t AngleCode(float degrees) { return platform::X86FloatToInt16(degrees * kDegToRad / kSideScanAngleUnit); }

}  // namespace

struct CSideScanProcessor::State {
    uint16_t port[kSideScanMaxSamples] = {};
    uint16_t starboard[kSideScanMaxSamples] = {};
    uint16_t shift[kSideScanMaxSamples] = {};
    uint8_t portIndex[kSideScanMaxSamples] = {};
    uint8_t starboardIndex[kSideScanMaxSamples] = {};
    SideScanItem items[kSideScanMaxSamples] = {};
    float angles[kBeams] = {};
    // Keeps the missing-library message to once per processor.
    bool libraryMissingLogged = false;
};

CSideScanProcessor::CSideScanProcessor() : m(std::make_unique<State>()) {}
CSideScanProcessor::~CSideScanProcessor() = default;

void CSideScanProcessor::ProcessBlock(const uint8_t* block, uint32_t size) {
    State& s = *m;
    ImageBlockView blk;
    if (!ParseImageBlock(block, size, blk)) {
        g_sideScanCounters.badBlocks.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    g_sideScanCounters.pings.fetch_add(1, std::memory_order_relaxed);
    const PingParamHeader h = LoadPingParamHeader(blk.header);

    // 1. Unpack: the count as the stream and the library allow it.
    const uint32_t count = std::min({h.samplesSss, blk.sssLen / kSampleRecordBytes, kSideScanMaxSamples});
    if (count != h.samplesSss) g_sideScanCounters.samplesCut.fetch_add(1, std::memory_order_relaxed);
    // Example: samplesSss 100 with sssLen 640 gives count 80 and counts a cut. A delay of 2 leaves
    // kept 78, copied from records 2..79 into places 0..77, and places 78 and 79 are zeroed. A
    // negative delay counts as 0 and a delay above count counts as count, so kept never
    // underflows.
    const uint32_t delay = static_cast<uint32_t>(std::clamp<int64_t>(h.delaySamplesSss, 0, count));
    const uint32_t kept = count - delay;
    for (uint32_t i = 0; i < kept; ++i) {
        const uint8_t* r = blk.sideScan + uint64_t{delay + i} * kSampleRecordBytes;
        s.port[i] = platform::ReadU16LE(r);
        s.starboard[i] = platform::ReadU16LE(r + 2);
        s.shift[i] = r[4];
        s.portIndex[i] = r[6];
        s.starboardIndex[i] = r[7];
    }
    for (uint32_t i = kept; i < count; ++i) {
        s.port[i] = s.starboard[i] = s.shift[i] = 0;
        s.portIndex[i] = s.starboardIndex[i] = 0;
    }

    // 2-3. Angles and the library.
    FillAngles(h, s.angles);
    // The angles are already filled, but no record is built, recorded or sent; the block still
    // counts in pings.
    if (!g_pfnSideScan) {
        if (!s.libraryMissingLogged) g_mainLog.WriteLine("No side-scan library entry: pings go without side scan");
        s.libraryMissingLogged = true;
        return;
    }
    // count is passed both as the shift count and as the sample count.
    SideScanInput in{blk.firstBlock, count, s.shift, count, s.port, s.starboard, s.portIndex, s.starboardIndex};
    SideScanOutput out{};
    out.uItemCount = count;
    out.pItems = s.items;
    g_pfnSideScan(&in, &out);
    // Capping at count keeps a larger item count from the library within the converted range and
    // within s.items.
    const uint32_t n = std::min(out.uItemCount, count);

    // 4. Index bytes to angle codes; starboard indices count from beam 384.
    for (uint32_t j = 0; j < n; ++j) {
        s.items[j].sPortIndex = AngleCode(s.angles[s.portIndex[j]]);
        s.items[j].sStbdIndex = AngleCode(s.angles[kStarboardFirstBeam + s.starboardIndex[j]]);
    }

    // 5. The record.
    SideScanPackInput pack;
    pack.header = &h;
    pack.n = n;
    pack.itemScale = 1.0f;
    pack.angleScale = static_cast<float>(kSideScanAngleUnit);
    pack.items = s.items;
    pack.currentDepth = g_devState.GetCurrentDepth();
    const uint8_t* record = nullptr;
    // Starts at the size of a record of kSideScanMaxSamples items; a non-zero result from
    // PackSideScan ends the ping, so nothing is recorded or sent.
    uint32_t recordBytes = static_cast<uint32_t>(SideScanRecordBytes(kSideScanMaxSamples));
    if (PackSideScan(record, recordBytes, pack) != 0) return;

    // 6. Recording.
    const bool imageSave = g_workParams.Get().ZorvikImage != 0;
    if (!imageSave) {
        g_statusBoard.ReportState(SE_IMAGE_SAVE, kSaveOff);
    } else if (g_app.m_bNormalMode.load()) {
        const int32_t result = g_procRecorder.Push(record, recordBytes);
        g_statusBoard.ReportState(SE_IMAGE_SAVE, SaveEntryCode(result, g_procRecorder));
        if (result < 0) {
            g_sideScanCounters.recordsLost.fetch_add(1, std::memory_order_relaxed);
            PostWorkerNotice("侧扫数据处理线程中ZorvikImage存储失败！", kCaption);
        }
    }

    // 7. The image channel.
    g_dataOutput.SendImageStream(record);
}

void SideScanThreadProc(ThreadCtrl& ctrl) {
    auto processor = std::make_unique<CSideScanProcessor>();
    // Each pass hands every queued block to the same processor, so its State and log flag last for
    // the thread's life.
    while (ctrl.WaitForWork()) {
        ReadQueuePass(g_imageRing, [&](uint8_t* block, uint32_t size) { processor->ProcessBlock(block, size); });
    }
}

void StartSideScan() { g_sideScanCtrl.Start(SideScanThreadProc); }
void StopSideScan() { g_sideScanCtrl.Stop(); }
