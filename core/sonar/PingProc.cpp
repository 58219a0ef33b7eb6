/*
 * Runs the ping-processing thread, which drains whole pings from g_sonarRing, decodes each ping's
 * first block into a PingParamHeader and sorts its middle blocks into streams. For each ping the
 * stream lengths are measured first, then blocks of exactly that size are reserved in g_algoRing
 * and, when side-scan bytes exist, in g_imageRing. Their heads are written, the stream bytes are
 * gathered straight into the reserved space, and each block is committed only after that. The
 * header is built in a fixed order, because SettingsToProcParams zeroes the processing part and
 * ComputeSystemDelay reads fields that it fills. ParseAlgoBlock and ParseImageBlock let readers
 * find the parts again, checking every offset against the stored length.
 */
#include "core/sonar/PingProc.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/sonar/BeamAngles.h"
#include "core/runtime/BlockRing.h"
#include "core/runtime/DateUtil.h"
#include "core/runtime/DeviceState.h"
#include "core/app/MainLog.h"
#include "core/app/WorkerNotice.h"
#include "core/config/ParamRecords.h"
#include "core/config/ParamTables.h"
#include "core/sonar/SonarFramer.h"
#include "core/status/StatusBoard.h"
#include "platform/ByteOrder.h"
#include "platform/FloatConv.h"
#include "shared/ThreadCtrl.h"

// Read on the ping thread for every ping in SettingsToProcParams; an empty externalGates leaves
// extGate1 and extGate2 at the 0 that ZeroBytes wrote.
PingProcSeams g_pingProcSeams;
// Updated with relaxed order: these are plain counts and do not order anything against the ring
// data.
PingProcCounters g_pingProcCounters;

namespace {

// StartPingProc and StopPingProc drive the one ping thread through this control.
ThreadCtrl g_pingProcCtrl;

// Caption passed with every ring-full notice.
constexpr const char* kCaption = "Tamsen";
// Reported for SE_SONAR_DATA after each header is decoded; kSonarDataTimeout is reported when
// g_algoRing has no room.
constexpr int32_t kSonarDataNormal = 2;
constexpr int32_t kSonarDataTimeout = 16;
// Used whenever the first block's own sample rate is unusable (see SampleRateOf).
constexpr float kDefaultSampleRate = 96029.0f;

// Little-endian reads of the first block by offset.
struct FirstBlock {
    // Must point at a whole first block; the reads below reach offset 0x170 with no bounds check.
    const uint8_t* p;
    uint8_t U8(std::size_t off) const { return p[off]; }
    uint16_t U16(std::size_t off) const { return platform::ReadU16LE(p + off); }
    uint32_t U32(std::size_t off) const { return platform::ReadU32LE(p + off); }
    int16_t I16(std::size_t off) const { return platform::ReadI16LE(p + off); }
    float F32(std::size_t off) const { return platform::ReadF32LE(p + off); }
};

// Quotients are taken in double precision and kept as f32.
float Div(double value, double divisor) { return static_cast<float>(value / divisor); }

// Clears one part of the header so every field that no rule writes reads 0; offset + size must lie
// within the header object.
void ZeroBytes(PingParamHeader& h, std::size_t offset, std::size_t size) {
    std::memset(reinterpret_cast<uint8_t*>(&h) + offset, 0, size);
}

// The fan group of a beam-mode index: 1 for the tilted modes 4..7, else 0.
uint32_t FanGroupOf(uint32_t beamModeIdx) { return (beamModeIdx >= 4 && beamModeIdx <= 7) ? 1 : 0; }

// The first block's sample rate; a rate that is not finite, or so small that
// it means none was given, is replaced by the sonar's nominal rate.
float SampleRateOf(float raw) {
    // A NaN or 0 becomes 96029; a negative rate such as -48000 passes unchanged, because only its
    // magnitude is tested.
    return (std::isfinite(raw) && std::fabs(raw) >= 1e-7f) ? raw : kDefaultSampleRate;
}

// The decimation of each stream; a zero byte borrows from the next stream.
struct Decimations {
    uint32_t wc, sss, det;
};
// The borrowing runs sss, then det, then wc, so every result is at least 1 and the later
// sample-rate divisions never divide by 0. Example: wc 0, sss 0, det 2 gives sss 1, det 2, wc 2;
// all three 0 gives 1 for each.
Decimations DecimationsOf(const FirstBlock& fb) {
    Decimations d{};
    const uint32_t wcByte = fb.U8(0x11C), sssByte = fb.U8(0x134), detByte = fb.U8(0x170);
    d.sss = sssByte ? sssByte : (wcByte ? wcByte : 1);
    d.det = detByte ? detByte : d.sss;
    d.wc = wcByte ? wcByte : d.det;
    return d;
}

// The receive filter's delay of a chirp by its pulse length (microseconds).
float ChirpFilterDelay(uint16_t pulseUs) {
    struct Band {
        uint16_t low, high;
        float delay;
    };
    // The bands are open intervals: a 2000 µs chirp gets 0.00156771, while exactly 1010 µs matches
    // no band and gets 0.
    static constexpr Band kBands[] = {
        {990, 1010, 0.00106771f}, {1990, 2010, 0.00156771f}, {3990, 4010, 0.00256771f}, {7990, 8010, 0.00507771f}};
    for (const Band& b : kBands)
        if (pulseUs > b.low && pulseUs < b.high) return b.delay;
    return 0.0f;
}

void ReportRingFull(const char* format, uint32_t room, uint32_t pingNumber) {
    char text[64];
    // Text longer than 63 characters is cut off by snprintf.
    std::snprintf(text, sizeof text, format, static_cast<int>(room), static_cast<int>(pingNumber));
    // The ping thread goes on at once: the notice is logged and shown by the GUI thread.
    PostWorkerNotice(text, kCaption);
}

// Reserves `room` bytes in `ring` for a block; null when the ring is full (then
// `room` holds what the ring reported).
uint8_t* ReserveBlock(CBlockRing& ring, uint32_t& room) {
    uint8_t* block = nullptr;
    return ring.Reserve(block, room) ? block : nullptr;
}

// Sorts the ping's streams straight into the blocks reserved for them in
// g_algoRing and g_imageRing, so each stream is copied once.
void ProcessPing(const uint8_t* ping, uint32_t size) {
    // The watchdog is reset before any check, so even a ping that is refused counts as sonar
    // activity.
    g_statusBoard.Item(SE_SONAR_DATA).ResetWatchdog();
    // g_sonarRing holds only whole pings from PushSonarPing.
    assert(size >= kSonarMinPingSize);
    // The check still guards release builds, where the assert is compiled out.
    if (size < kSonarMinPingSize) {
        g_pingProcCounters.rejected.fetch_add(1, std::memory_order_relaxed);
        return;
    }

    PingParamHeader h{};
    BuildPingParamHeader(h, ping);
    // Reported before the stream checks, so a ping that is later refused still marks the data as
    // normal.
    g_statusBoard.ReportState(SE_SONAR_DATA, kSonarDataNormal);

    PingStreamLengths len;
    // Streams are validated before any ring space is reserved, so a refused ping leaves both rings
    // untouched.
    if (MeasurePingStreams(ping, size, len) != SPLIT_OK) {
        g_pingProcCounters.rejected.fetch_add(1, std::memory_order_relaxed);
        return;
    }

    // Sized to the exact block: for example, wcLen 1000 and detLen 200 give 940 + 1000 + 200 =
    // 2140 bytes.
    uint32_t room = kAlgoBlockStreamsOffset + len.wc + len.det;
    uint8_t* algo = ReserveBlock(g_algoRing, room);
    if (algo) {
        WriteAlgoBlockHead(algo, h, ping, len.wc, len.det);
    } else {
        g_pingProcCounters.algoLost.fetch_add(1, std::memory_order_relaxed);
        g_statusBoard.ReportState(SE_SONAR_DATA, kSonarDataTimeout);
        // On failure, room holds what the ring reported, and that value is shown in the notice.
        ReportRingFull("A F %d %d\n", room, h.pingNumber);
    }

    uint8_t* image = nullptr;
    // An ImageBlock is made only when side-scan bytes exist, so its sssLen is never 0.
    if (len.sss != 0) {
        room = kImageBlockStreamOffset + len.sss;
        image = ReserveBlock(g_imageRing, room);
        if (image) {
            WriteImageBlockHead(image, h, ping, len.sss);
        } else {
            g_pingProcCounters.imageLost.fetch_add(1, std::memory_order_relaxed);
            ReportRingFull("H F %d %d", room, h.pingNumber);
        }
    }

    PingStreamTargets to;
    if (algo) {
        to.wc = algo + kAlgoBlockStreamsOffset;
        // Detection follows the water column directly, matching the offset 940 + wcLen that
        // WriteAlgoBlockHead stored at byte 16.
        to.det = to.wc + len.wc;
    }
    if (image) to.sss = image + kImageBlockStreamOffset;
    // One walk over the middle blocks fills both reserved blocks.
    GatherPingStreams(ping, size, to);
    if (algo) {
        // The commit comes only after the streams are copied, so a reader never sees a head
        // without its data. Only AlgoBlocks count as accepted.
        g_algoRing.Commit();
        g_pingProcCounters.accepted.fetch_add(1, std::memory_order_relaxed);
    }
    if (image) g_imageRing.Commit();
}

}  // namespace

void SettingsToProcParams(PingParamHeader& h, const uint8_t* firstBlock) {
    const FirstBlock fb{firstBlock};
    // One snapshot of the work parameters, so all fields taken from it agree with each other.
    const WorkParams wp = g_workParams.Get();
    ZeroBytes(h, 0, kPingParamProcPartSize);

    h.signalShape = static_cast<uint32_t>(g_mapSignalShape.Lookup(fb.U8(0x40)));
    h.beamModeIdx = static_cast<uint32_t>(g_mapBeamModeCode2Idx.Lookup(fb.U8(0x46)));
    // Derived straight from the looked-up index, so the fan group always matches the beam mode.
    h.fanGroup = FanGroupOf(h.beamModeIdx);
    h.fb48 = fb.U8(0x48);
    h.fb5E_x1000 = static_cast<uint32_t>(fb.U16(0x5E)) * 1000u;
    h.sigParaVal = static_cast<uint32_t>(g_mapSigParaCode2Val.Lookup(fb.U8(0x44)));
    h.pulseWidthUs = fb.U16(0x42);
    // Twice the pulse width: for example, 2000 µs gives 4000.
    h.pulseWidthUs_x2 = static_cast<uint16_t>(fb.U16(0x42) * 2u);
    h.fb45 = fb.U8(0x45);
    h.fb50 = fb.U8(0x50);
    h.fb52 = fb.U8(0x52);
    h.fb53 = fb.U8(0x53);
    h.fb54 = fb.U8(0x54);
    // The opening-angle table follows the current device model, not the model code that this ping
    // carries at 0x24.
    h.openArcDeg = OpenArcIdx2DegTable(g_devState.GetDeviceModel()).Lookup(fb.U8(0x5C));
    h.fb57 = fb.U8(0x57);
    h.fb51_div100 = Div(fb.U8(0x51), 100.0);
    // Stored in hundredths: 150000 gives 1500.0 m/s. A 0 stays 0 here, and SoundSpeedOrDefault
    // substitutes 1500 later.
    h.soundSpeed = Div(fb.U32(0x58), 100.0);
    h.tvgGain = fb.U8(0x55);
    h.fb56 = fb.U8(0x56);
    h.sampleRate = SampleRateOf(fb.F32(0x60));
    h.tvgStartUs = fb.U32(0x64);
    h.fb68 = fb.U32(0x68);
    h.tvgAbsorption = fb.F32(0x6C);
    h.tvgSpreading = fb.F32(0x70);
    h.fb74 = fb.U32(0x74);
    h.fb78 = fb.U32(0x78);
    h.fb7C = fb.U32(0x7C);
    h.stabFlags = fb.U8(0x5D);
    h.fb84 = fb.U8(0x84);
    h.fb9A = fb.U8(0x9A);
    h.fb85 = fb.U8(0x85);
    h.fb86 = fb.U16(0x86);
    h.fb88 = fb.U16(0x88);
    h.fb8A = fb.U16(0x8A);
    h.fb8C_low16 = static_cast<uint16_t>(fb.U32(0x8C));
    h.fb90_div100 = Div(fb.I16(0x90), 100.0);
    h.fb92_div100 = Div(fb.I16(0x92), 100.0);
    h.fbA6 = fb.U8(0xA6);
    h.pingPeriodUs = fb.U32(0x80);
    h.fb94_div10 = Div(fb.U32(0x94), 10.0);
    h.fb98_div10 = Div(fb.U16(0x98), 10.0);
    std::memcpy(h.fbB8, firstBlock + 0xB8, sizeof h.fbB8);
    h.fbC0 = fb.U32(0xC0);
    // A signed byte: 0xF6 gives -10. Beam-angle selection picks the port tables when this is above
    // 0.
    h.tiltDeg = static_cast<int8_t>(fb.U8(0x9B));
    h.depthGateAngle = wp.DepthGateAngle;
    h.beamCountMax = 640;
    // Stored in centimetres: 5000 gives 50.0 m. The maximum range gate below is set equal to this
    // range.
    h.rangeM = Div(fb.U32(0x4C), 100.0);
    h.lowGateM = wp.lowMenxian;
    h.deepGateM = wp.deepMenxian;
    h.minRangeGateM = wp.MinRangeGate;
    h.maxRangeGateM = h.rangeM;
    if (g_pingProcSeams.externalGates) {
        const std::pair<float, float> gates = g_pingProcSeams.externalGates();
        h.extGate1 = gates.first;
        h.extGate2 = gates.second;
    }

    const Decimations d = DecimationsOf(fb);
    // For example, 96029 with a decimation of 4 gives 24007.25 samples/s.
    h.sampleRateWc = Div(h.sampleRate, d.wc);
    h.samplesWc = fb.U32(0x120);
    h.decimWc = d.wc;
    h.fb11D = fb.U8(0x11D);
    h.wcTrailerOffset = fb.U16(0x10E);
    h.wcRowBytes = fb.U16(0x110);
    h.wcBeams = fb.U16(0x112);
    h.sampleRateSss = Div(h.sampleRate, d.sss);
    h.samplesSss = fb.U32(0x138);
    h.decimSss = d.sss;
    h.sampleRateDet = Div(h.sampleRate, d.det);
    // copyOf84 takes the same value as fb7C.
    h.copyOf84 = h.fb7C;
    h.decimDet = d.det;
    h.beamCount = fb.U16(0x104);
    h.blockSize = 512;
}

void DeviceStatusToHeader(PingParamHeader& h, const uint8_t* firstBlock) {
    const FirstBlock fb{firstBlock};
    // Only the status part is cleared, so the processing part is left as it is.
    ZeroBytes(h, kPingParamStatusPartOffset, kPingParamStatusPartSize);

    h.year = fb.U16(0xC4);
    h.month = fb.U8(0xC6);
    h.day = fb.U8(0xC7);
    h.hour = fb.U8(0xC8);
    h.minute = fb.U8(0xC9);
    h.second = fb.U8(0xCA);
    h.reserved = fb.U8(0xCB);
    h.microseconds = fb.U32(0xCC);
    h.fb28 = fb.U32(0x28);
    h.fb2C = fb.U32(0x2C);
    h.fbD8 = fb.U16(0xD8);
    h.fbDA = fb.U8(0xDA);
    h.pingNumber = fb.U32(0x30);
    h.fb3C_div100 = Div(fb.U32(0x3C), 100.0);
    h.fbD0 = fb.U16(0xD0);
    h.fbD2 = fb.U16(0xD2);
    h.rollDeg = Div(fb.I16(0xD4), 100.0);
    h.pitchDeg = Div(fb.I16(0xD6), 100.0);
    std::memcpy(h.fbDC, firstBlock + 0xDC, sizeof h.fbDC);
    // Fourteen 16-bit words from 0xE0 to 0xFB, directly before the read at 0xFC.
    for (std::size_t k = 0; k < 14; ++k) h.fbE0[k] = fb.U16(0xE0 + 2 * k);
    h.fbFC_div100 = Div(fb.U16(0xFC), 100.0);
    h.fbFE = fb.U16(0xFE);
    h.fb100_div100 = Div(fb.I16(0x100), 100.0);
    h.fb102_div100 = Div(fb.I16(0x102), 100.0);

    const char* tag = nullptr;
    // Model codes without a tag fall back to the device type name held in g_deviceType.
    switch (fb.U32(0x24)) {
        case 10: tag = "KX310A"; break;
        case 12: tag = "KX7700"; break;
        case 16: tag = "KX310B"; break;
        default: break;
    }
    const std::string deviceType = tag ? std::string(tag) : g_deviceType.Get();
    // At most sizeof modelTag bytes are copied, so a name as long as the field gets no terminating
    // 0 byte.
    std::memcpy(h.modelTag, deviceType.data(), std::min(deviceType.size(), sizeof h.modelTag));
}

double PingTimeSec(const PingParamHeader& h) {
    // For example, 12:30:15 and 500000 µs give 45000 + 15 + 0.5 = 45015.5 seconds of the day.
    const double secondsOfDay = h.hour * 3600.0 + h.minute * 60.0 + h.second + h.microseconds / 1e6;
    return DateToUnixSeconds(h.year, h.month, h.day, secondsOfDay);
}

// For example, a period of 100000 µs gives 10.0 pings per second.
float PingRateFromPeriod(uint32_t periodUs) { return periodUs == 0 ? -1.0f : Div(1000000.0, periodUs); }

SystemDelay ComputeSystemDelay(const PingParamHeader& h) {
    // Single precision, one step at a time.
    const float c = SoundSpeedOrDefault(h.soundSpeed);
    // With the default 1500 m/s this first term is about 1.07e-5 s.
    float t = 0.016f / c + 0.0f;
    // Half the pulse is added only for signal shapes 0 and 1; for example, 2000 µs adds 0.001 s.
    if (h.signalShape == 0 || h.signalShape == 1) t += static_cast<float>(h.pulseWidthUs) * 0.5f / 1000000.0f;
    if (h.signalShape == 0) t += 0.00038021f;
    if (h.signalShape == 1) t += ChirpFilterDelay(h.pulseWidthUs);
    t += 0.00025f;
    t += 0.0002f;

    SystemDelay d;
    d.seconds = t;
    // 0.5 is added before the conversion; the result counts samples at the decimated rates set by
    // SettingsToProcParams.
    d.samplesWc = platform::X86FloatToInt32(t * h.sampleRateWc + 0.5f);
    d.samplesSss = platform::X86FloatToInt32(t * h.sampleRateSss + 0.5f);
    return d;
}

void BuildPingParamHeader(PingParamHeader& h, const uint8_t* firstBlock) {
    DeviceStatusToHeader(h, firstBlock);
    h.timeSec = PingTimeSec(h);
    // The period is read straight from offset 0x80, because pingPeriodUs is filled only later, by
    // SettingsToProcParams.
    h.pingRate = PingRateFromPeriod(platform::ReadU32LE(firstBlock + 0x80));
    // This zeroes the processing part, so autoGate and the delay fields must be set after it.
    // timeSec and pingRate lie in the status part and keep their values.
    SettingsToProcParams(h, firstBlock);
    h.autoGate = static_cast<uint8_t>(g_workParams.Get().autoGateEnable);
    // Needs soundSpeed, signalShape, pulseWidthUs and both stream sample rates, which
    // SettingsToProcParams has just filled.
    const SystemDelay delay = ComputeSystemDelay(h);
    h.delaySamplesWc = delay.samplesWc;
    h.delaySamplesSss = delay.samplesSss;
    h.delaySec = delay.seconds;
}

uint32_t WriteAlgoBlockHead(uint8_t* dst, const PingParamHeader& h, const uint8_t* firstBlock, uint32_t wcLen,
                            uint32_t detLen) {
    // dst must hold at least this many bytes.
    const uint32_t total = kAlgoBlockStreamsOffset + wcLen + detLen;
    platform::WriteU32LE(dst + 0, total);
    platform::WriteU32LE(dst + 4, kAlgoBlockHeaderOffset);
    platform::WriteU32LE(dst + 8, kAlgoBlockFirstBlockOffset);
    platform::WriteU32LE(dst + 12, kAlgoBlockStreamsOffset);
    platform::WriteU32LE(dst + 16, kAlgoBlockStreamsOffset + wcLen);
    platform::WriteU32LE(dst + 20, wcLen);
    platform::WriteU32LE(dst + 24, detLen);
    StorePingParamHeader(h, dst + kAlgoBlockHeaderOffset);
    // The first block is copied unchanged, so readers can decode fields that the header does not
    // carry.
    std::memcpy(dst + kAlgoBlockFirstBlockOffset, firstBlock, kSonarBlockSize);
    return total;
}

uint32_t WriteImageBlockHead(uint8_t* dst, const PingParamHeader& h, const uint8_t* firstBlock, uint32_t sssLen) {
    const uint32_t total = kImageBlockStreamOffset + sssLen;
    platform::WriteU32LE(dst + 0, total);
    platform::WriteU32LE(dst + 4, kImageBlockHeaderOffset);
    platform::WriteU32LE(dst + 8, kImageBlockFirstBlockOffset);
    platform::WriteU32LE(dst + 12, kImageBlockStreamOffset);
    platform::WriteU32LE(dst + 16, sssLen);
    StorePingParamHeader(h, dst + kImageBlockHeaderOffset);
    std::memcpy(dst + kImageBlockFirstBlockOffset, firstBlock, kSonarBlockSize);
    return total;
}

namespace {

// True when [offset, offset + len) lies within size bytes.
bool Fits(uint64_t offset, uint64_t len, uint32_t size) { return offset + len <= size; }

}  // namespace

bool ParseAlgoBlock(const uint8_t* block, uint32_t size, AlgoBlockView& out) {
    // The fixed length and offset words occupy bytes 0..27, but any size below the streams offset
    // is refused.
    if (size < kAlgoBlockStreamsOffset) return false;
    const uint32_t total = platform::ReadU32LE(block + 0);
    const uint32_t headerOff = platform::ReadU32LE(block + 4);
    const uint32_t firstOff = platform::ReadU32LE(block + 8);
    const uint32_t wcOff = platform::ReadU32LE(block + 12);
    const uint32_t detOff = platform::ReadU32LE(block + 16);
    const uint32_t wcLen = platform::ReadU32LE(block + 20);
    const uint32_t detLen = platform::ReadU32LE(block + 24);
    // Fits adds in 64 bits, so a huge offset plus length cannot wrap around and pass. The offsets
    // are not required to equal the constants that the writer uses.
    if (total > size || !Fits(headerOff, kPingParamHeaderSize, total) || !Fits(firstOff, kSonarBlockSize, total) ||
        !Fits(wcOff, wcLen, total) || !Fits(detOff, detLen, total))
        return false;
    out.header = block + headerOff;
    out.firstBlock = block + firstOff;
    out.waterColumn = block + wcOff;
    out.wcLen = wcLen;
    out.detection = block + detOff;
    out.detLen = detLen;
    return true;
}

bool ParseImageBlock(const uint8_t* block, uint32_t size, ImageBlockView& out) {
    // Same checks as ParseAlgoBlock, with one stream.
    if (size < kImageBlockStreamOffset) return false;
    const uint32_t total = platform::ReadU32LE(block + 0);
    const uint32_t headerOff = platform::ReadU32LE(block + 4);
    const uint32_t firstOff = platform::ReadU32LE(block + 8);
    const uint32_t sssOff = platform::ReadU32LE(block + 12);
    const uint32_t sssLen = platform::ReadU32LE(block + 16);
    if (total > size || !Fits(headerOff, kPingParamHeaderSize, total) || !Fits(firstOff, kSonarBlockSize, total) ||
        !Fits(sssOff, sssLen, total))
        return false;
    out.header = block + headerOff;
    out.firstBlock = block + firstOff;
    out.sideScan = block + sssOff;
    out.sssLen = sssLen;
    return true;
}

void PingProcThreadProc(ThreadCtrl& ctrl) {
    // WaitForWork returning false ends the thread. Each pass processes every queued ping, then
    // sleeps until more blocks arrive or the stop event is set.
    while (ctrl.WaitForWork()) {
        const QueuePassResult pass =
            ReadQueueBlocks(g_sonarRing, [](uint8_t* ping, uint32_t size) { ProcessPing(ping, size); });
        // Pings that the ring dropped before they were read are counted here, not in rejected.
        if (pass.dropped) g_pingProcCounters.backlogDropped.fetch_add(pass.dropped, std::memory_order_relaxed);
        WaitForQueueBlocks(g_sonarRing, &ctrl.StopEvent());
    }
}

// The thread only runs when this has been called; pings stay queued in g_sonarRing until then.
void StartPingProc() { g_pingProcCtrl.Start(PingProcThreadProc); }
void StopPingProc() { g_pingProcCtrl.Stop(); }
