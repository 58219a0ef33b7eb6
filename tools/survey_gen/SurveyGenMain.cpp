// tamsen-survey-gen: writes the sonar data stream of a synthetic survey (the
// 512-byte blocks of every ping, as the sonar head sends them on its data
// connection) to a file, from a seabed model given on the command line. With
// --ndf it writes a raw recording instead, as the program's raw recorder
// would have recorded the survey (sonar stream, sensor text, device reply).
//
//   tamsen-survey-gen --out pings.bin [--ndf] [--pings N] [--depth M] [--slope DEG]
//                     [--noise SAMPLES] [--sound-speed M/S] [--ping-rate HZ]
//                     [--beams N] [--sample-rate HZ] [--side-scan N]
//                     [--no-water-column] [--seed N]
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>
#include <string>
#include <string_view>

#include "core/recorders/Recorder.h"
#include "platform/NumFormat.h"
#include "tools/survey_gen/RawRecording.h"
#include "tools/survey_gen/SeabedPings.h"
#include "tools/survey_gen/SonarStream.h"

namespace {

struct Options {
    survey_gen::SeabedModel seabed;
    survey_gen::ImageryModel imagery;
    unsigned pings = 100;
    bool rawRecording = false;
    std::string out;
};

void PrintUsage() {
    std::fputs(
        "usage: tamsen-survey-gen --out FILE [--ndf] [--pings N] [--depth M] [--slope DEG]\n"
        "       [--noise SAMPLES] [--sound-speed M/S] [--ping-rate HZ] [--beams N]\n"
        "       [--sample-rate HZ] [--side-scan N] [--no-water-column] [--seed N]\n",
        stderr);
}

// Reads the value after option argv[i]; false when it is missing.
bool TakeValue(int argc, char** argv, int& i, std::string_view& value) {
    if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", argv[i]);
        return false;
    }
    value = argv[++i];
    return true;
}

bool ParseOptions(int argc, char** argv, Options& opt) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        std::string_view value;
        if (name == "--no-water-column") {
            opt.imagery.waterColumn = false;
            continue;
        }
        if (name == "--ndf") {
            opt.rawRecording = true;
            continue;
        }
        if (!TakeValue(argc, argv, i, value)) return false;
        const double number = platform::ParseAtof(value);
        if (name == "--out") opt.out = std::string(value);
        else if (name == "--pings") opt.pings = static_cast<unsigned>(platform::ParseAtoi(value));
        else if (name == "--depth") opt.seabed.depthM = number;
        else if (name == "--slope") opt.seabed.slopeDeg = number;
        else if (name == "--noise") opt.seabed.positionNoiseSamples = number;
        else if (name == "--sound-speed") opt.seabed.soundSpeed = number;
        else if (name == "--ping-rate") opt.seabed.pingRateHz = number;
        else if (name == "--beams") opt.seabed.beamCount = platform::ParseAtoi(value);
        else if (name == "--sample-rate") opt.seabed.sampleRate = number;
        else if (name == "--side-scan") opt.imagery.sideScanSamples = static_cast<std::uint32_t>(platform::ParseAtoi(value));
        else if (name == "--seed") opt.seabed.seed = static_cast<std::uint32_t>(platform::ParseAtoi(value));
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return false;
        }
    }
    if (opt.out.empty()) return false;
    if (opt.seabed.depthM <= 0 || opt.seabed.soundSpeed <= 0 || opt.seabed.pingRateHz <= 0 ||
        opt.seabed.sampleRate <= 0 || opt.seabed.beamCount < 1 || opt.seabed.beamCount > survey_gen::kBeams) {
        std::fputs("depth, sound speed, ping rate and sample rate must be positive; beams 1..640\n", stderr);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!ParseOptions(argc, argv, opt)) {
        PrintUsage();
        return 2;
    }
    std::FILE* file = std::fopen(opt.out.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "cannot create %s: %s\n", opt.out.c_str(), std::strerror(errno));
        return 1;
    }
    if (opt.rawRecording) {
        std::vector<std::uint8_t> header(kDataFileHeaderBytes);
        RecorderHeaderInfo info;
        info.softwareName = "tamsen-survey-gen";
        info.deviceType = "KX310A";
        const std::string name = std::filesystem::path(opt.out).filename().string();
        BuildDataFileHeader(header.data(), ".ndf", name, info);
        const bool ok = survey_gen::WriteRawRecording(file, header, opt.seabed, opt.imagery, survey_gen::TrackModel{},
                                                      opt.pings);
        if (std::fclose(file) != 0 || !ok) {
            std::fprintf(stderr, "write to %s failed: %s\n", opt.out.c_str(), std::strerror(errno));
            return 1;
        }
        return 0;
    }
    const survey_gen::SeabedPingGenerator generator(opt.seabed);
    for (unsigned i = 0; i < opt.pings; ++i) {
        const survey_gen::SonarPing ping = survey_gen::MakeSonarPing(opt.seabed, opt.imagery, generator.MakePing(i));
        if (std::fwrite(ping.blocks.data(), 1, ping.blocks.size(), file) != ping.blocks.size()) {
            std::fprintf(stderr, "write to %s failed: %s\n", opt.out.c_str(), std::strerror(errno));
            std::fclose(file);
            return 1;
        }
    }
    if (std::fclose(file) != 0) {
        std::fprintf(stderr, "write to %s failed: %s\n", opt.out.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}
