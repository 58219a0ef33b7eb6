/*
 * Turns one generated ping into the bytes the sonar head sends for it. The water-column stream
 * reuses the ping's amplitude buffer and paints each beam's seabed echo into it. The side-scan
 * stream holds seeded, textured samples that fade with range, and the detection packet's words are
 * written little-endian. MakeSonarPing builds these streams, patches the ping's first block with
 * the imagery settings, then has BuildSonarBlocks wrap the first block, the streams (kinds 1, 2,
 * 3) and a closing block into 512-byte blocks.
 */
#include "tools/survey_gen/SonarStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "platform/ByteOrder.h"
#include "shared/SonarFirstBlock.h"

namespace survey_gen {

namespace {

// First-block fields beyond those SeabedPingGenerator writes.
constexpr std::size_t kFbSignalPara = 0x44;       // u8 signal parameter code
constexpr std::size_t kFbBeamMode = 0x46;         // u8 beam-mode code (0: equidistant fan)
constexpr std::size_t kFbOpenArcIdx = 0x5C;       // u8 opening-angle index
constexpr std::size_t kFbAbsorption = 0x6C;       // f32 dB/km
constexpr std::size_t kFbSpreading = 0x70;        // f32
constexpr std::size_t kFbRoll = 0xD4;             // i16 degrees x 100
constexpr std::size_t kFbPitch = 0xD6;            // i16 degrees x 100
constexpr std::size_t kFbWcTrailerOffset = 0x10E; // u16
constexpr std::size_t kFbWcRowBytes = 0x110;      // u16
constexpr std::size_t kFbWcBeams = 0x112;         // u16
constexpr std::size_t kFbSssDecim = 0x134;        // u8
constexpr std::size_t kFbSssBytes = 0x136;        // u16 bytes per side-scan sample
constexpr std::size_t kFbSssCount = 0x138;        // u32
constexpr std::size_t kFbSssPresent = 0x13C;      // u32

// Record size equals the amplitude block size, so each amplitude block of the ping becomes one
// record in place and keeps its 8-byte trailer.
constexpr std::size_t kWcRecordBytes = kAmpBlockBytes;  // 264: 256 row bytes and the trailer
constexpr int kSideScanPortFirstBeam = 0;
constexpr int kSideScanStbdFirstBeam = 384;
constexpr int kSideScanBeams = 256;

// The equidistant fan edges of the ten opening angles.
constexpr double kEquidistantEdges[10] = {17.32, 31.94, 51.35, 62.11, 68.69, 75.02, 78.72, 80.76, 81.97, 83.59};

// Overwrites the first 256 bytes of every record; the rate is in records per second, with
// decimation 0 treated as 1.
std::vector<std::uint8_t> WaterColumnStream(const SeabedModel& m, const ImageryModel& im, const Ping& ping) {
    std::vector<std::uint8_t> wc = ping.ampBuffer;  // trailers with the block maxima
    const std::size_t records = wc.size() / kWcRecordBytes;
    const double recordRate = m.sampleRate / std::max<int>(m.ampDecimation, 1);
    for (std::size_t k = 0; k < records; ++k) {
        std::uint8_t* row = &wc[k * kWcRecordBytes];
        for (int j = 0; j < kWaterColumnBeams; ++j) {
            // Water-column beam j reads fan beam 64 + 2j, so j = 255 reads beam 574.
            const double t = ping.trueTime[64 + 2 * j];
            double a = im.wcBackground;
            if (t > 0.0) {
                // Triangle of half-width 2 records: with the seabed at record 5, records 4 and 6
                // get half of (wcSeabed - wcBackground) added, and records 3 and 7 get none.
                const double distance = std::fabs(k - t * recordRate);  // in records
                a += (im.wcSeabed - im.wcBackground) * std::max(0.0, 1.0 - distance / 2.0);
            }
            row[j] = static_cast<std::uint8_t>(std::clamp(a, 0.0, 255.0));
        }
    }
    return wc;
}

// The beam among [first, first + count) whose seabed time is closest to t.
std::uint8_t NearestBeam(const Ping& ping, int first, int count, double t) {
    int best = 0;
    double bestGap = 1e300;
    for (int i = 0; i < count; ++i) {
        const double tb = ping.trueTime[first + i];
        if (tb <= 0.0) continue;
        const double gap = std::fabs(tb - t);
        if (gap < bestGap) bestGap = gap, best = i;
    }
    return static_cast<std::uint8_t>(best);
}

// Records start zeroed, so samples before the nadir echo (or all of them when nadir <= 0) stay
// silent. The seed mixes the model seed and ping number, so a ping's texture repeats from run to
// run.
std::vector<std::uint8_t> SideScanStream(const SeabedModel& m, const ImageryModel& im, const Ping& ping) {
    std::vector<std::uint8_t> sss(im.sideScanSamples * kSideScanRecordBytes, 0);
    std::mt19937 rng(m.seed * 7919u + ping.pingNumber);
    std::uniform_real_distribution<double> texture(0.75, 1.25);
    const double rate = m.sampleRate / std::max<int>(im.sideScanDecimation, 1);
    const double nadir = SeabedTwoWayTime(m, 0.0);
    for (std::uint32_t k = 0; k < im.sideScanSamples; ++k) {
        std::uint8_t* r = &sss[k * kSideScanRecordBytes];
        const double t = k / rate;
        if (t >= nadir && nadir > 0.0) {
            // Falls as nadir / t: 12000 at the nadir time, 6000 at twice it, before texture
            // 0.75..1.25 and the 65535 cap.
            const double level = 12000.0 * nadir / t;
            // Port is drawn before starboard; swapping them changes every generated value.
            platform::WriteU16LE(r + 0, static_cast<std::uint16_t>(std::min(65535.0, level * texture(rng))));
            platform::WriteU16LE(r + 2, static_cast<std::uint16_t>(std::min(65535.0, level * texture(rng))));
        }
        r[4] = im.sideScanShift;
        r[6] = NearestBeam(ping, kSideScanPortFirstBeam, kSideScanBeams, t);
        r[7] = NearestBeam(ping, kSideScanStbdFirstBeam, kSideScanBeams, t);
    }
    return sss;
}

// Always copies kSonarBlockBytes, so `block` must hold that many bytes.
void AppendBlock(std::vector<std::uint8_t>& out, const std::uint8_t* block) {
    out.insert(out.end(), block, block + kSonarBlockBytes);
}

// Cuts the stream into 502-byte payloads: 1000 bytes gives blocks of 502 and 498, and an empty
// stream gives no block. Bytes 4..7 and any unused payload stay zero.
void AppendStream(std::vector<std::uint8_t>& out, std::uint16_t kind, const std::vector<std::uint8_t>& stream) {
    std::uint8_t block[kSonarBlockBytes];
    for (std::size_t off = 0; off < stream.size(); off += kSonarPayloadBytes) {
        const std::size_t n = std::min(kSonarPayloadBytes, stream.size() - off);
        std::memset(block, 0, sizeof block);
        block[0] = 'Q';
        block[1] = 'J';
        platform::WriteU16LE(block + 2, kind);
        platform::WriteU16LE(block + 8, static_cast<std::uint16_t>(n));
        std::memcpy(block + 10, stream.data() + off, n);
        AppendBlock(out, block);
    }
}

}  // namespace

// Strict comparison keeps the lower index on ties; 57 degrees picks index 3 (gap 5.11) over index
// 2 (gap 5.65).
std::uint8_t OpeningAngleIndex(double edgeAngleDeg) {
    std::uint8_t best = 0;
    for (std::uint8_t i = 1; i < 10; ++i)
        if (std::fabs(kEquidistantEdges[i] - edgeAngleDeg) < std::fabs(kEquidistantEdges[best] - edgeAngleDeg))
            best = i;
    return best;
}

std::vector<std::uint8_t> BuildSonarBlocks(const std::array<std::uint8_t, kFirstBlockBytes>& firstBlock,
                                           const std::vector<std::uint8_t>& waterColumn,
                                           const std::vector<std::uint8_t>& sideScan,
                                           const std::vector<std::uint8_t>& detection) {
    std::vector<std::uint8_t> out;
    const std::size_t payload = waterColumn.size() + sideScan.size() + detection.size();
    // Five spare blocks cover the first and last blocks and one partial piece per stream.
    out.reserve((payload / kSonarPayloadBytes + 5) * kSonarBlockBytes);
    AppendBlock(out, firstBlock.data());
    AppendStream(out, 1, waterColumn);
    AppendStream(out, 2, sideScan);
    AppendStream(out, 3, detection);
    // Bytes not listed are zero-initialised.
    std::uint8_t last[kSonarBlockBytes] = {'Q', 'J', 'N', 'D'};
    platform::WriteU32LE(last + 508, 0x55AAAA55);
    AppendBlock(out, last);
    return out;
}

SonarPing MakeSonarPing(const SeabedModel& model, const ImageryModel& imagery, const Ping& ping) {
    SonarPing out;
    if (imagery.waterColumn) out.waterColumn = WaterColumnStream(model, imagery, ping);
    if (imagery.sideScanSamples > 0) out.sideScan = SideScanStream(model, imagery, ping);
    out.detection.resize(ping.packet.size() * 2);
    for (std::size_t i = 0; i < ping.packet.size(); ++i) platform::WriteU16LE(&out.detection[2 * i], ping.packet[i]);

    auto& fb = out.firstBlock;
    // Starts from the generator's block; only the fields below change.
    fb = ping.firstBlock;
    fb[kFbSignalPara] = imagery.signalParaCode;
    fb[kFbBeamMode] = 0;
    fb[kFbOpenArcIdx] = OpeningAngleIndex(model.edgeAngleDeg);
    platform::WriteF32LE(&fb[kFbAbsorption], imagery.absorption);
    platform::WriteF32LE(&fb[kFbSpreading], imagery.spreading);
    // Hundredths of a degree: 1.234 degrees is stored as 123.
    platform::WriteI16LE(&fb[kFbRoll], static_cast<std::int16_t>(std::lround(imagery.rollDeg * 100.0)));
    platform::WriteI16LE(&fb[kFbPitch], static_cast<std::int16_t>(std::lround(imagery.pitchDeg * 100.0)));
    // Trailer offset, row bytes and beam count are all 256, matching the record layout of
    // WaterColumnStream.
    platform::WriteU16LE(&fb[kFbWcTrailerOffset], kWaterColumnBeams);
    platform::WriteU16LE(&fb[kFbWcRowBytes], kWaterColumnBeams);
    platform::WriteU16LE(&fb[kFbWcBeams], kWaterColumnBeams);
    // Without a water-column stream, the sample count and presence flag are cleared so the block
    // describes no water column.
    if (!imagery.waterColumn) {
        platform::WriteU32LE(&fb[firstblock::kWcSampleCount], 0);
        platform::WriteU32LE(&fb[firstblock::kWcPresent], 0);
    }
    fb[kFbSssDecim] = imagery.sideScanDecimation;
    platform::WriteU16LE(&fb[kFbSssBytes], kSideScanRecordBytes);
    platform::WriteU32LE(&fb[kFbSssCount], imagery.sideScanSamples);
    platform::WriteU32LE(&fb[kFbSssPresent], imagery.sideScanSamples > 0 ? 1 : 0);

    out.blocks = BuildSonarBlocks(fb, out.waterColumn, out.sideScan, out.detection);
    return out;
}

}  // namespace survey_gen
