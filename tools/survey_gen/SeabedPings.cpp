/*
 * Builds synthetic bottom-detection pings from a plane seabed. MakePing takes each beam's two-way
 * time from SeabedTwoWayTime over the EquidistantBeamAngles fan. It scatters true, near and false
 * candidates into PacketEntry values using an mt19937 seeded from seed and ping index, and
 * EncodeDetectionPacket packs them into 16-bit records grouped by biased sample number. MakePing
 * then fills the amplitude buffer with three block-maximum levels and writes the first block.
 * Because PacketSampleFactor and PacketSampleBias depend only on mode and pulse width, the
 * packet's positions and the first block's mode, pulse and decimation bytes stay consistent.
 */
#include "tools/survey_gen/SeabedPings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>

#include "platform/ByteOrder.h"
#include "shared/SonarFirstBlock.h"

namespace survey_gen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
// The three per-set counts share one word (bits 14-10, 9-5, 4-0). A sample with more entries
// spills into further records with the same sample number.
constexpr int kMaxEntriesPerSet = 31;   // five bits per count in a record
// Every record starts with this mark, which is why samples of 65535 or more are dropped.
constexpr std::uint16_t kRecordMark = 0xFFFF;
constexpr std::size_t kTrailingZeros = 12;
// u8 decimation of the detection packet's samples (first-block sample rate /
// packet sample rate); the host's header takes the detection sample rate from it.
constexpr std::size_t kFbDecimDet = 0x170;

// Echo strength of the true seabed candidate in each set.
struct set_echo {
    int snr;
    double amplitude;
};
// Baseline for each set's true candidate, later varied by ±5 SNR and ×0.9–1.1 amplitude.
constexpr set_echo kSeabedEcho[3] = {{60, 16000.0}, {50, 20000.0}, {40, 15000.0}};

struct encoded_entry {
    int set;
    // Sets 1 and 2 use words 0-2; set 3 uses all four.
    std::uint16_t words[4];
};

// Amplitude as mantissa x 2^exponent with the smallest exponent that fits.
void split_amplitude(double amplitude, std::uint16_t& mantissa, int& exponent)
{
    // Takes the smallest exponent, up to 7, that brings the mantissa to 65535 or below. For
    // example, 200000 gives exponent 2 and mantissa 50000. Amplitudes above 65535 x 128 saturate
    // at 65535.
    exponent = 0;
    while (exponent < 7 && amplitude / std::ldexp(1.0, exponent) > 65535.0) ++exponent;
    const double m = std::round(amplitude / std::ldexp(1.0, exponent));
    mantissa = static_cast<std::uint16_t>(std::clamp(m, 0.0, 65535.0));
}

encoded_entry encode_entry(const PacketEntry& e, int fine_offset)
{
    std::uint16_t mantissa;
    int exponent;
    split_amplitude(e.amplitude, mantissa, exponent);
    const int snr = std::clamp(e.snr, 0, 127);
    // Beam word layout: bits 0-9 beam, 10-12 exponent, 13-14 type.
    const std::uint16_t beam_word =
        static_cast<std::uint16_t>((e.beam & 0x3FF) | (exponent << 10) | ((e.type & 0x3) << 13));
    encoded_entry out{e.set, {0, 0, 0, 0}};
    out.words[0] = mantissa;
    // Set 3 carries a 10-bit offset: its upper nine bits go in word 1 and its lowest bit in bit 15
    // of word 2. Word 3 holds the qualities.
    if (e.set == 3) {
        const unsigned off10 = static_cast<unsigned>(fine_offset) & 0x3FF;
        out.words[1] = static_cast<std::uint16_t>((snr << 9) | (off10 >> 1));
        out.words[2] = static_cast<std::uint16_t>(beam_word | ((off10 & 1u) << 15));
        out.words[3] = static_cast<std::uint16_t>(((e.qualityF & 0xF) << 12) | ((e.qualityG & 0xF) << 8) |
                                                  ((e.qualityH & 0x7) << 5));
    } else {
        out.words[1] = static_cast<std::uint16_t>((snr << 9) | (static_cast<unsigned>(fine_offset) & 0x1FF));
        out.words[2] = beam_word;
    }
    return out;
}

void write_time(std::array<std::uint8_t, kFirstBlockBytes>& fb, double time_of_day)
{
    // Time of day reduced to one day in microseconds: 36002.5 s gives 10:00:02 plus 500000 µs. The
    // date fields are constant.
    const long long total_us = std::llround(std::fmod(time_of_day, 86400.0) * 1e6);
    // The second modulo catches llround reaching exactly a full day.
    const auto whole = static_cast<std::uint32_t>(total_us / 1000000 % 86400);
    const auto micro = static_cast<std::uint32_t>(total_us % 1000000);
    platform::WriteU16LE(&fb[firstblock::kYear], 2024);
    fb[firstblock::kMonth] = 6;
    fb[firstblock::kDay] = 1;
    fb[firstblock::kHour] = static_cast<std::uint8_t>(whole / 3600);
    fb[firstblock::kMinute] = static_cast<std::uint8_t>(whole / 60 % 60);
    fb[firstblock::kSecond] = static_cast<std::uint8_t>(whole % 60);
    platform::WriteU32LE(&fb[firstblock::kMicroseconds], micro);
}

}  // namespace

double PacketSampleFactor(std::uint8_t mode, std::uint16_t pulseWidthUs)
{
    // Any mode but 2 halves the first-block rate (96000 becomes 48000). Mode 2 quarters it up to
    // 4000 µs and divides it by eight above that.
    if (mode != 2) return 0.5;
    return pulseWidthUs <= 4000 ? 0.25 : 0.125;
}

int PacketSampleBias(std::uint8_t mode, std::uint16_t pulseWidthUs, int set)
{
    // Rows: non-mode-2, then mode 2 at pulses up to 4000, up to 8000 and above 8000 µs. Columns:
    // sets 1 to 3, with the set clamped into range.
    static constexpr int kBias[4][3] = {{16, 1, 44}, {18, 3, 44}, {16, 1, 42}, {16, 1, 40}};
    int row = 0;
    if (mode == 2) row = pulseWidthUs <= 4000 ? 1 : pulseWidthUs <= 8000 ? 2 : 3;
    return kBias[row][std::clamp(set, 1, 3) - 1];
}

std::vector<std::uint16_t> EncodeDetectionPacket(const std::vector<PacketEntry>& entries, std::uint8_t mode,
                                                 std::uint16_t pulseWidthUs, std::size_t minWords)
{
    // Record sample S and fine offset (eighths): position = (S - bias) + offset / 8.
    std::map<std::uint16_t, std::vector<encoded_entry>> by_sample;
    for (const PacketEntry& e : entries) {
        // Position 1234.6 in set 1, mode 0: whole 1234, offset lround(4.8) = 5, record sample
        // 1250. That decodes as (1250 - 16) + 5/8 = 1234.625. A fraction of 0.9375 or more gives
        // offset 8, kept in this sample.
        const double whole = std::floor(e.position);
        const int offset = static_cast<int>(std::lround((e.position - whole) * 8.0));
        const double s = whole + PacketSampleBias(mode, pulseWidthUs, e.set);
        // Entries whose biased sample is negative or at least 0xFFFF are left out silently.
        if (s < 0.0 || s >= kRecordMark) continue;
        // The map orders records by ascending sample; entries at one sample keep their input
        // order.
        by_sample[static_cast<std::uint16_t>(s)].push_back(encode_entry(e, offset));
    }

    std::vector<std::uint16_t> packet;
    for (const auto& [sample, list] : by_sample) {
        std::vector<const encoded_entry*> sets[3];
        // Set must be 1, 2 or 3, since it selects the list directly.
        for (const encoded_entry& e : list) sets[e.set - 1].push_back(&e);
        std::size_t taken[3] = {0, 0, 0};
        // For example, 40 set-1 and 2 set-3 entries at one sample give two records with counts
        // 31,0,2 and 9,0,0.
        while (taken[0] < sets[0].size() || taken[1] < sets[1].size() || taken[2] < sets[2].size()) {
            std::size_t m[3];
            for (int k = 0; k < 3; ++k)
                m[k] = std::min<std::size_t>(sets[k].size() - taken[k], kMaxEntriesPerSet);
            // Record: mark, sample, packed counts, then set-1 and set-2 entries of three words and
            // set-3 entries of four.
            packet.push_back(kRecordMark);
            packet.push_back(sample);
            packet.push_back(static_cast<std::uint16_t>((m[0] << 10) | (m[1] << 5) | m[2]));
            for (int k = 0; k < 3; ++k) {
                const std::size_t words = k == 2 ? 4 : 3;
                for (std::size_t j = 0; j < m[k]; ++j) {
                    const encoded_entry* e = sets[k][taken[k] + j];
                    packet.insert(packet.end(), e->words, e->words + words);
                }
                taken[k] += m[k];
            }
        }
    }
    // At least twelve zero words follow the last record; short packets are padded further to
    // minWords.
    packet.resize(std::max(packet.size() + kTrailingZeros, minWords), 0);
    return packet;
}

std::array<float, kBeams> EquidistantBeamAngles(double edgeAngleDeg)
{
    std::array<float, kBeams> angles{};
    const double t = std::tan(edgeAngleDeg * kDegToRad);
    for (int i = 0; i < kBeams; ++i) {
        // u runs from -1 at beam 0 to +1 at beam 639, so beam 0 sits at -edge and the tangents are
        // equally spaced.
        const double u = (2.0 * i - (kBeams - 1)) / (kBeams - 1);
        angles[i] = static_cast<float>(std::atan(t * u) / kDegToRad);
    }
    return angles;
}

double SeabedTwoWayTime(const SeabedModel& model, double beamAngleDeg)
{
    // Range r along the beam to the plane z = depth + x tan(slope), with
    // x = r sin(theta) and z = r cos(theta): r = depth cos(slope) / cos(theta + slope).
    const double slope = model.slopeDeg * kDegToRad;
    const double denom = std::cos(beamAngleDeg * kDegToRad + slope);
    // The beam must stay more than about 87° from the plane's tilt; otherwise the time is 0.
    if (denom <= 0.05) return 0.0;
    // Depth 50 m, no slope, nadir: range 50 m, two-way time 100 / 1500 = 0.0667 s.
    const double range = model.depthM * std::cos(slope) / denom;
    return 2.0 * range / model.soundSpeed;
}

Ping SeabedPingGenerator::MakePing(std::uint32_t index) const
{
    const SeabedModel& m = m_model;
    Ping ping;
    ping.pingNumber = index + 1;
    ping.packetSampleRate = m.sampleRate * PacketSampleFactor(m.signalMode, m.pulseWidthUs);
    ping.timeOfDay = m.startHour * 3600.0 + m.startMinute * 60.0 + m.startSecond + index / m.pingRateHz;
    ping.beamAngle = EquidistantBeamAngles(m.edgeAngleDeg);

    // Each ping gets its own reproducible stream from seed and index.
    std::mt19937 rng(m.seed * 1000003u + index);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    std::normal_distribution<double> noise(0.0, m.positionNoiseSamples);
    const double noise_limit = 2.0 * m.positionNoiseSamples;

    // beamCount 600 gives beams 20..619. The others keep time 0, zero gates and no candidates.
    const int first_beam = (kBeams - std::clamp(m.beamCount, 0, kBeams)) / 2;
    const int last_beam = first_beam + std::clamp(m.beamCount, 0, kBeams);
    std::vector<PacketEntry> entries;
    for (int b = 0; b < kBeams; ++b) {
        const double t = (b >= first_beam && b < last_beam) ? SeabedTwoWayTime(m, ping.beamAngle[b]) : 0.0;
        ping.trueTime[b] = t;
        ping.gateStart[b] = static_cast<float>(t * m.gateLowFraction);
        ping.gateEnd[b] = static_cast<float>(t * m.gateHighFraction);
        if (t <= 0.0) continue;
        // At 0.0667 s and 48000 samples/s, p = 3200. With the default gate fractions, false
        // candidates land in 1921..5119, one sample inside each gate edge.
        const double p = t * ping.packetSampleRate;
        const double g0 = std::floor(ping.gateStart[b] * ping.packetSampleRate) + 1.0;
        const double g1 = std::floor(ping.gateEnd[b] * ping.packetSampleRate) - 1.0;
        for (int set = 1; set <= 3; ++set) {
            const set_echo echo = kSeabedEcho[set - 1];
            PacketEntry e;
            e.set = set;
            e.beam = b;
            e.type = 1;
            // The seabed echo.
            e.position = p + std::clamp(noise(rng), -noise_limit, noise_limit);
            e.snr = echo.snr + static_cast<int>(std::lround(uniform(-5.0, 5.0)));
            e.amplitude = echo.amplitude * uniform(0.9, 1.1);
            e.qualityF = 12;
            e.qualityG = 11;
            e.qualityH = 3;
            entries.push_back(e);
            // Weaker echoes around it; in set 3 with a quality too poor to be counted.
            for (int k = 0; k < m.nearCandidates; ++k) {
                // Near echoes alternate after and before the true sample.
                const double side = (k % 2 == 0) ? 1.0 : -1.0;
                e.position = p + side * uniform(2.0, 5.0);
                e.snr = static_cast<int>(echo.snr * uniform(0.3, 0.55));
                e.amplitude = echo.amplitude * uniform(0.2, 0.5);
                e.qualityF = 2;
                e.qualityG = 3;
                entries.push_back(e);
            }
            // False candidates anywhere in the gate.
            for (int k = 0; k < m.falseCandidates; ++k) {
                // max keeps the range from reversing when the gate is under two samples wide.
                e.position = uniform(g0, std::max(g0, g1));
                e.snr = static_cast<int>(uniform(4.0, 15.0));
                e.amplitude = uniform(300.0, 2000.0);
                e.qualityF = 4 + static_cast<int>(uniform(0.0, 4.0));
                e.qualityG = static_cast<int>(uniform(0.0, 8.0));
                e.type = 2;
                entries.push_back(e);
            }
        }
    }
    ping.packet = EncodeDetectionPacket(entries, m.signalMode, m.pulseWidthUs);

    // Amplitude buffer: one block maximum per 264-byte block.
    const double nadir_time = SeabedTwoWayTime(m, 0.0);
    // A decimation of 0 counts as 1. With the defaults, the block rate is 24000/s and the buffer
    // has ceil(2 x 0.0667 x 24000) = 3200 blocks, clamped to 8..100000.
    const double block_rate = m.sampleRate / std::max<int>(m.ampDecimation, 1);
    const std::size_t blocks =
        static_cast<std::size_t>(std::clamp(std::ceil(m.ampDurationFactor * nadir_time * block_rate), 8.0, 100000.0));
    ping.ampBuffer.assign(blocks * kAmpBlockBytes, 0);
    for (std::size_t k = 0; k < blocks; ++k) {
        const double tk = k / block_rate;
        // With these numbers, blocks 0..1599 get the background level, 1600..2079 the seabed level
        // and the rest the tail level.
        const std::uint16_t v = tk < nadir_time         ? m.backgroundBlockMax
                                : tk < 1.3 * nadir_time ? m.seabedBlockMax
                                                        : m.tailBlockMax;
        platform::WriteU16LE(&ping.ampBuffer[k * kAmpBlockBytes + kAmpBlockMaxOffset], v);
    }

    // First block.
    auto& fb = ping.firstBlock;
    fb[firstblock::kSync] = 'Q';
    fb[firstblock::kSync + 1] = 'J';
    fb[firstblock::kKind] = 'X';
    fb[firstblock::kKind + 1] = 'K';
    platform::WriteU32LE(&fb[firstblock::kBlockBytes], kFirstBlockBytes);
    platform::WriteU32LE(&fb[firstblock::kModelCode], 10);
    platform::WriteU32LE(&fb[firstblock::kPingNumber], ping.pingNumber);
    fb[firstblock::kSignalMode] = m.signalMode;
    platform::WriteU16LE(&fb[firstblock::kPulseWidthUs], m.pulseWidthUs);
    fb[firstblock::kGain] = m.gain;
    // Range covers the buffer's duration: 2 x 0.0667 x 1500 / 2 = 100 m, stored as 10000 cm.
    const double range_m = m.ampDurationFactor * nadir_time * m.soundSpeed / 2.0;
    platform::WriteU32LE(&fb[firstblock::kRangeCm], static_cast<std::uint32_t>(std::lround(range_m * 100.0)));
    fb[firstblock::kTerrainLevel] = m.terrainLevelByte;
    fb[firstblock::kPower] = m.power;
    platform::WriteU32LE(&fb[firstblock::kSoundSpeedX100],
                         static_cast<std::uint32_t>(std::lround(m.soundSpeed * 100.0)));
    platform::WriteF32LE(&fb[firstblock::kSampleRate], static_cast<float>(m.sampleRate));
    platform::WriteU32LE(&fb[firstblock::kTvgStartUs], m.tvgStartUs);
    // The ping period in µs: 10 Hz gives 100000.
    platform::WriteU32LE(&fb[firstblock::kPingPeriodUs], static_cast<std::uint32_t>(std::lround(1e6 / m.pingRateHz)));
    write_time(fb, ping.timeOfDay);
    // Clamped the same way as the fan of seabed beams in the candidate loop.
    platform::WriteU16LE(&fb[firstblock::kBeamCount], static_cast<std::uint16_t>(std::clamp(m.beamCount, 0, kBeams)));
    fb[firstblock::kDecimWc] = m.ampDecimation;
    // The reciprocal of the packet factor: 0.5, 0.25 and 0.125 give 2, 4 and 8.
    fb[kFbDecimDet] = static_cast<std::uint8_t>(std::lround(1.0 / PacketSampleFactor(m.signalMode, m.pulseWidthUs)));
    platform::WriteU16LE(&fb[firstblock::kWcSampleBytes], kAmpBlockBytes);
    platform::WriteU32LE(&fb[firstblock::kWcSampleCount], static_cast<std::uint32_t>(blocks));
    platform::WriteU32LE(&fb[firstblock::kWcPresent], 1);
    return ping;
}

}  // namespace survey_gen
