// Synthetic pings from a simple seabed model, for running and checking the
// processing chain without a sonar.
//
// A ping is what the sonar sends for bottom detection: its first block (the
// 512-byte parameter block), the detection packet (per sample number, the echo
// candidates of every beam in three sets) and the amplitude buffer (264-byte
// blocks carrying each block's maximum), plus what the host adds (beam angles
// and per-beam search gates) and the truth the model knows (the seabed's
// two-way time in every beam).
//
// The seabed is a plane: depthM below the transducer under nadir, tilted
// across track by slopeDeg (positive: deeper towards starboard, the positive
// beam angles). Each beam gets, in each of the three candidate sets, one
// candidate at the true seabed sample (with a little position noise), a few
// weaker echoes close to it (in set 3 with a quality too poor to be counted)
// and a few weak false candidates anywhere in its gate. Everything is deterministic for a given model, seed and ping index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace survey_gen {

constexpr int kBeams = 640;                  // angles, gates and truths per ping
constexpr std::size_t kFirstBlockBytes = 512;
constexpr std::size_t kAmpBlockBytes = 264;  // one block of the amplitude buffer
constexpr std::size_t kAmpBlockMaxOffset = 258;
constexpr std::size_t kMinPacketWords = 600; // the detection library reads at least this many

struct SeabedModel {
    // Seabed.
    double depthM = 50.0;            // depth under nadir, metres
    double slopeDeg = 0.0;           // across-track slope, degrees

    // Sonar and ping.
    double soundSpeed = 1500.0;      // m/s
    double pingRateHz = 10.0;
    int beamCount = kBeams;          // beams that see the seabed, centred in the fan
    double sampleRate = 96000.0;     // first-block sample rate, samples/s
    double edgeAngleDeg = 62.11;     // outermost angle of the equidistant fan
    std::uint8_t signalMode = 0;     // first-block mode byte
    std::uint16_t pulseWidthUs = 300;
    std::uint8_t gain = 210;         // receiver gain code
    std::uint8_t power = 60;         // transmit power code
    std::uint8_t terrainLevelByte = 200;  // terrain level x 100
    std::uint32_t tvgStartUs = 0;
    std::uint8_t ampDecimation = 4;  // sample-block divisor of the amplitude buffer
    std::uint8_t startHour = 10, startMinute = 0, startSecond = 0;  // time of ping 0

    // Candidates, per beam and set.
    double positionNoiseSamples = 0.25;  // std. dev. of the true candidate's position (clamped to 2 sigma)
    int nearCandidates = 2;              // weaker echoes 2..5 samples from the seabed
    int falseCandidates = 2;             // weak candidates anywhere in the gate
    double gateLowFraction = 0.6;        // search gate = true time x [low, high]
    double gateHighFraction = 1.6;

    // Amplitude buffer: block maxima before the seabed, over the seabed echo
    // (from the seabed time to 1.3 times it) and after it.
    std::uint16_t backgroundBlockMax = 3000;
    std::uint16_t seabedBlockMax = 20000;
    std::uint16_t tailBlockMax = 5000;
    double ampDurationFactor = 2.0;      // buffer length over the nadir two-way time

    std::uint32_t seed = 1;
};

// One candidate of the detection packet.
struct PacketEntry {
    int set = 1;              // 1, 2 or 3
    int beam = 0;             // 0..1023 (640 and above are outside the fan)
    double position = 0.0;    // samples at the packet's sample rate (first-block rate x mode factor)
    int snr = 0;              // 0..127
    double amplitude = 0.0;   // 0..65535 x 128
    int type = 0;             // 0..3
    int qualityF = 0, qualityG = 0, qualityH = 0;  // set 3 only: 0..15, 0..15, 0..7
};

struct Ping {
    std::uint32_t pingNumber = 0;
    std::array<std::uint8_t, kFirstBlockBytes> firstBlock{};
    std::vector<std::uint16_t> packet;    // detection packet, at least kMinPacketWords words
    std::vector<std::uint8_t> ampBuffer;  // whole 264-byte blocks
    std::array<float, kBeams> beamAngle{};  // degrees, port negative
    std::array<float, kBeams> gateStart{};  // s
    std::array<float, kBeams> gateEnd{};    // s
    std::array<double, kBeams> trueTime{};  // seabed two-way time, s; 0 where a beam sees no seabed
    double packetSampleRate = 0.0;          // samples/s of the packet's positions
    double timeOfDay = 0.0;                 // s
};

// The factor from the first-block sample rate to the packet's sample rate for
// a mode byte and pulse width (0.5; in mode 2 0.25, 0.125 or 0.125 by pulse).
double PacketSampleFactor(std::uint8_t mode, std::uint16_t pulseWidthUs);

// The sample bias of candidate set 1, 2 or 3 in the packet for a mode.
int PacketSampleBias(std::uint8_t mode, std::uint16_t pulseWidthUs, int set);

// Encodes candidates as a detection packet: records in ascending sample order,
// each record holding at most 31 entries per set, followed by at least twelve
// zero words and padded with zeros to minWords. Entries whose sample number
// does not fit the packet's 16 bits are left out.
std::vector<std::uint16_t> EncodeDetectionPacket(const std::vector<PacketEntry>& entries, std::uint8_t mode,
                                                 std::uint16_t pulseWidthUs,
                                                 std::size_t minWords = kMinPacketWords);

// The equidistant fan: beam i at atan(tan(edge) x (2i - 639) / 639), degrees.
std::array<float, kBeams> EquidistantBeamAngles(double edgeAngleDeg);

// The seabed's two-way time at a beam angle (degrees); 0 when the beam does
// not meet the seabed.
double SeabedTwoWayTime(const SeabedModel& model, double beamAngleDeg);

class SeabedPingGenerator {
public:
    explicit SeabedPingGenerator(const SeabedModel& model) : m_model(model) {}

    // Ping `index` (ping number index + 1, time of day advancing at the ping rate).
    Ping MakePing(std::uint32_t index) const;

    const SeabedModel& Model() const { return m_model; }

private:
    SeabedModel m_model;
};

}  // namespace survey_gen
