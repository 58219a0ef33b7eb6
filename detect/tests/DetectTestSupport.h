// Helpers for the detection library's tests: the caller-owned arrays of the
// two records, a synthetic ping bound to a DetectInput, and a temporary
// working folder (the library reads its configuration from the current
// directory).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "shared/DetectRecords.h"
#include "tools/survey_gen/SeabedPings.h"

namespace detect_test {

// The arrays a DetectOutput points to, as the main program owns them.
struct OutputArrays {
    std::array<std::uint32_t, kDetectCurveColours> colours{};
    std::vector<float> curves = std::vector<float>(kDetectCurveRows * kDetectBeams, 0.0f);
    std::array<float, kDetectBeams> beamTime{};
    std::array<float, kDetectBeams> beamValue{};
    std::array<float, kDetectBeams> gateStartOut{};
    std::array<float, kDetectBeams> gateEndOut{};
    std::array<std::uint8_t, kDetectBeams> beamKind{};

    // The record as the main program sets it up before a call.
    DetectOutput Bind()
    {
        DetectOutput out{};
        out.BeamCount = 512;
        out.CurveColours = colours.data();
        out.CurveCount = kDetectCurveRows;
        out.CurveLength = 512;
        out.DebugCurves = curves.data();
        out.BeamTime = beamTime.data();
        out.BeamValue = beamValue.data();
        out.GateStartOut = gateStartOut.data();
        out.GateEndOut = gateEndOut.data();
        out.BeamKind = beamKind.data();
        return out;
    }

    float Curve(int row, int beam) const { return curves[static_cast<std::size_t>(row) * kDetectBeams + beam]; }
};

// A synthetic ping with the gate arrays the library may overwrite.
struct BoundPing {
    survey_gen::Ping ping;
    std::array<float, kDetectBeams> gateStart{};
    std::array<float, kDetectBeams> gateEnd{};

    explicit BoundPing(survey_gen::Ping p) : ping(std::move(p)), gateStart(ping.gateStart), gateEnd(ping.gateEnd) {}

    DetectInput Bind(bool autoAdjust = true)
    {
        gateStart = ping.gateStart;
        gateEnd = ping.gateEnd;
        DetectInput in{};
        in.Header = ping.firstBlock.data();
        in.BeamCount = kDetectBeams;
        in.GateStart = gateStart.data();
        in.GateEnd = gateEnd.data();
        in.BeamAngle = ping.beamAngle.data();
        in.PacketWords = static_cast<std::uint32_t>(ping.packet.size());
        in.Packet = ping.packet.data();
        in.AutoAdjustEnable = autoAdjust ? 1 : 0;
        in.AmpBytes = static_cast<std::uint32_t>(ping.ampBuffer.size());
        in.AmpBuffer = ping.ampBuffer.data();
        return in;
    }
};

// A fresh folder that is the current directory while the object lives.
class ScopedWorkFolder {
public:
    ScopedWorkFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sondrek-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_path);
    }
    ~ScopedWorkFolder()
    {
        std::filesystem::current_path(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScopedWorkFolder(const ScopedWorkFolder&) = delete;
    ScopedWorkFolder& operator=(const ScopedWorkFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    // Writes MbAlgorithmCfg.ini with the given [Parameter] zorvik_pelmar_version.
    void WriteVersion(const std::string& version) const
    {
        std::ofstream f(m_path / "MbAlgorithmCfg.ini", std::ios::binary | std::ios::trunc);
        f << "[Parameter]\r\nzorvik_pelmar_version=" << version << "\r\n";
    }

    // Copies the installed configuration file into the folder.
    void InstallShippedConfig() const
    {
        std::filesystem::copy_file(std::filesystem::path(TAMSEN_SOURCE_DIR) / "res" / "MbAlgorithmCfg.ini",
                                   m_path / "MbAlgorithmCfg.ini",
                                   std::filesystem::copy_options::overwrite_existing);
    }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};

}  // namespace detect_test
