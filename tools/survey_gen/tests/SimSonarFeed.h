// Test support for the generator's pings through the acquisition core: a
// survey's pings as one byte stream; the simulated sonar data connection fed
// over loopback with the sonar receive thread and ping processing (and, when
// asked, the algorithm thread) running on it; and the real detection library
// bound for model KX310A, with its configuration in a working folder of its
// own. No gtest here: the benchmarks use it too.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/app/App.h"
#include "core/commands/AcqParams.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/link/DeviceLinks.h"
#include "core/processing/AlgoThread.h"
#include "core/runtime/DeviceState.h"
#include "core/sonar/PingProc.h"
#include "core/sonar/SonarRecv.h"
#include "core/sonar/tests/SonarTestPings.h"
#include "platform/DynLib.h"
#include "platform/Socket.h"
#include "shared/DetectRecords.h"
#include "tools/survey_gen/SonarStream.h"

namespace survey_test {

using Bytes = std::vector<std::uint8_t>;

// The pings of a survey: the generator's truth of each, what the sonar sends
// for it, and all their blocks in order as one stream.
struct GeneratedSurvey {
    std::vector<survey_gen::Ping> pings;
    std::vector<survey_gen::SonarPing> sent;
    Bytes stream;
};

// `count` pings of the seabed model with the given imagery; `imageryOf`, when
// given, may change the imagery of ping i before it is made.
inline GeneratedSurvey GenerateSurvey(const survey_gen::SeabedModel& model, survey_gen::ImageryModel imagery,
                                      std::uint32_t count,
                                      const std::function<void(std::uint32_t, survey_gen::ImageryModel&)>& imageryOf = {}) {
    GeneratedSurvey survey;
    const survey_gen::SeabedPingGenerator gen(model);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (imageryOf) imageryOf(i, imagery);
        survey.pings.push_back(gen.MakePing(i));
        survey.sent.push_back(survey_gen::MakeSonarPing(model, imagery, survey.pings.back()));
        const Bytes& blocks = survey.sent.back().blocks;
        survey.stream.insert(survey.stream.end(), blocks.begin(), blocks.end());
    }
    return survey;
}

// The simulated sonar data connection with the core's threads reading it.
class SimSonarFeed {
public:
    SimSonarFeed() = default;
    SimSonarFeed(const SimSonarFeed&) = delete;
    SimSonarFeed& operator=(const SimSonarFeed&) = delete;
    ~SimSonarFeed() { Stop(); }

    // Makes a loopback connection, installs its accepted end as the simulated
    // sonar connection and starts the sonar receive thread and ping
    // processing, then the algorithm thread when `withAlgo`. False when the
    // connection could not be made (nothing is started then).
    bool Start(bool withAlgo) {
        sonar_test::LoopbackPair pair = sonar_test::ConnectLoopback();
        if (!pair.Ok() || !platform::SetNonBlocking(pair.server)) return false;
        m_client = std::move(pair.client);
        g_sockSimConn_SONAR.LinkUp().store(true);
        g_sockSimConn_SONAR.Install(std::move(pair.server));
        StartSimSonarRecv();
        StartPingProc();
        if (withAlgo) StartAlgo();
        m_algo = withAlgo;
        m_running = true;
        return true;
    }

    // Sends bytes as the sonar does; false when they could not all go within 10 s.
    bool Send(const Bytes& bytes) { return platform::SendAll(m_client, bytes.data(), bytes.size(), 10000).Ok(); }

    // Stops the threads in the order they were started and closes the
    // connection; nothing when not started.
    void Stop() {
        if (!m_running) return;
        m_running = false;
        StopSimSonarRecv();
        StopPingProc();
        if (m_algo) StopAlgo();
        g_sockSimConn_SONAR.Close();
        m_client.Close();
    }

private:
    platform::Socket m_client;
    bool m_running = false;
    bool m_algo = false;
};

// The blocks that ping processing left in a ring, in order, taken out of it.
inline std::vector<Bytes> Drain(CBlockRing& ring) {
    std::vector<Bytes> out;
    std::uint8_t* p = nullptr;
    std::uint32_t n = 0;
    while (ring.PeekFront(p, n)) {
        out.emplace_back(p, p + n);
        ring.PopFront();
    }
    return out;
}

// A working folder holding the detection library's configuration (the
// installed MbAlgorithmCfg.ini from `sourceDir`/res), the current folder for
// the object's lifetime, since the library reads it by its relative name.
class DetectionWorkFolder {
public:
    explicit DetectionWorkFolder(const std::filesystem::path& sourceDir) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tamsen_detect_XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) return;
        m_path = tmpl;
        m_previous = std::filesystem::current_path();
        std::error_code ec;
        std::filesystem::copy_file(sourceDir / "res" / "MbAlgorithmCfg.ini", m_path / "MbAlgorithmCfg.ini", ec);
        if (ec) return;
        std::filesystem::current_path(m_path);
        m_ok = true;
    }
    ~DetectionWorkFolder() {
        std::error_code ec;
        if (!m_previous.empty()) std::filesystem::current_path(m_previous, ec);
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    DetectionWorkFolder(const DetectionWorkFolder&) = delete;
    DetectionWorkFolder& operator=(const DetectionWorkFolder&) = delete;

    bool Ok() const { return m_ok; }

private:
    std::filesystem::path m_path, m_previous;
    bool m_ok = false;
};

// Loads the detection library at `modulePath` as model KX310A's and sets the
// program up as for a survey in bathymetry: the device state, interactive
// mode, and the work parameters of a new installation with the depth gates a
// surveyor sets around the survey's seabed and the water-column saving
// switch. Returns the failure, empty when everything is bound.
inline std::string BindDetection(platform::DynLib& library, const char* modulePath, float shallowGate,
                                 float deepGate, int32_t amSave) {
    if (!library.Open(modulePath)) return std::string("cannot load ") + modulePath + ": " + library.Error();
    g_pfnDetect[0] = library.Function<MultiBeamSondrekFn>("MultiBeamSondrek");
    if (!g_pfnDetect[0]) return "no MultiBeamSondrek in the detection library";
    if (!g_devState.Init()) return "no memory for the device state";
    g_devState.SetDeviceModel(MODEL_KX310A);
    g_app.m_bNormalMode = true;
    g_acqParams.Update([](AcqParamBlock& a) { a.workMode = 0; });
    g_app.DefaultWorkParams();
    g_workParams.Update([&](WorkParams& w) {
        w.AmSave = amSave;
        w.lowMenxian = shallowGate;
        w.deepMenxian = deepGate;
    });
    return {};
}

}  // namespace survey_test
