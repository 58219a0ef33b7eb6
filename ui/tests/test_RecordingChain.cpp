// The whole chain in one process: the program's own objects (CTamsenProcess,
// as main() builds them, offscreen with headless boxes) in a working folder
// with loopback configuration; the surveyor starts work, the data-sending
// tool's engine plays a generated raw recording into the program's simulation
// input over loopback, the surveyor stops work and closes the program. Then
// the processed recording holds one container per played ping with the
// generator's depths, and the raw recording was opened and closed.
//
// The program closes once per process and this is the test program's only
// test. It lies beside the processing libraries, as Tamsen does, so start-up
// finds them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/app/App.h"
#include "core/processing/AlgoThread.h"
#include "core/processing/PingRecords.h"
#include "core/recorders/Recorder.h"
#include "core/sonar/PingProc.h"
#include "platform/ByteOrder.h"
#include "sender/engine/PingcasterEngine.h"
#include "shared/FramedReader.h"
#include "shared/PacketHeader.h"
#include "shared/PingParamHeader.h"
#include "shared/RecordType.h"
#include "tools/survey_gen/RawRecording.h"
#include "tools/survey_gen/SeabedPings.h"
#include "ui/Commands.h"
#include "ui/TamsenProcess.h"
#include "ui/frame/MainFrame.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using namespace ui_test;
using Bytes = std::vector<std::uint8_t>;
using platform::ReadF32LE;
using platform::ReadI16LE;
using platform::ReadU16LE;
using platform::ReadU32LE;

constexpr std::uint32_t kPings = 20;
constexpr std::uint32_t kFirstBeam = 64;  // the bathymetry carries beams 64..575
constexpr std::uint32_t kShownBeams = 512;
constexpr double kPi = 3.14159265358979;
constexpr auto kDeadline = std::chrono::seconds(120);

struct Record {
    std::uint32_t type = 0;
    Bytes bytes;  // the whole record, header to trailer
};

// Every record of the files, in order, through the one framed-record reader.
std::vector<Record> ReadRecords(const std::vector<fs::path>& files) {
    FramedReaderConfig config;
    config.bufferBytes = 20971520;
    config.maxRecordBytes = 20905984;
    config.checkVersion = true;
    CFramedReader reader(config);
    std::vector<Record> records;
    for (const fs::path& file : files) {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        EXPECT_NE(f, nullptr) << file;
        if (!f) continue;
        reader.Clear();
        // Past the file header, which is not a framed record of the stream.
        EXPECT_EQ(std::fseek(f, kDataFileHeaderBytes, SEEK_SET), 0) << file;
        for (;;) {
            std::size_t room = 0;
            std::uint8_t* at = reader.Reserve(1 << 20, room);
            const std::size_t n = std::fread(at, 1, room, f);
            reader.Commit(n);
            FramedRecord r;
            while (reader.Next(r)) records.push_back({r.recordType, Bytes(r.data, r.data + r.totalLength)});
            if (n == 0) break;
        }
        std::fclose(f);
        EXPECT_EQ(reader.DiscardedBytes(), 0u) << file;
    }
    return records;
}

// The payloads of one record type, end to end.
Bytes Payloads(const std::vector<Record>& records, std::uint32_t type) {
    Bytes out;
    for (const Record& r : records)
        if (r.type == type) out.insert(out.end(), r.bytes.begin() + kPacketHeaderBytes, r.bytes.end() - 4);
    return out;
}

// The files of one extension anywhere under the data folder, by name.
std::vector<fs::path> FilesUnder(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == extension) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

template <typename Condition>
bool WaitFor(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
}

double DepthOf(double twoWayTime, double soundSpeed, double angleDeg) {
    return twoWayTime * soundSpeed / 2.0 * std::cos(angleDeg * kPi / 180.0);
}

// The depths of a REC_BATHYMETRY sub-record against the generator's seabed:
// u16 time codes at 144 and i16 angle codes three arrays further, with their
// scales at 132 and 136; the times are after the sonar's delay. Beams whose
// seabed lies beyond the sonar's range find none. Returns the beams checked.
int CheckBathymetry(const std::uint8_t* r, const survey_gen::Ping& truth, const survey_gen::SeabedModel& model,
                    double delay) {
    PingParamHeader settings{};
    SettingsToProcParams(settings, truth.firstBlock.data());
    const double lastTime = 0.98 * 2.0 * settings.rangeM / model.soundSpeed;
    const double sampleM = model.soundSpeed / (2.0 * truth.packetSampleRate);
    const std::uint32_t n = ReadU16LE(r + 122);
    EXPECT_EQ(n, kShownBeams);
    if (n != kShownBeams) return 0;
    const float tScale = ReadF32LE(r + 132), aScale = ReadF32LE(r + 136);
    const std::uint32_t w = 4 * ((n + 1) / 2);
    int checked = 0;
    for (std::uint32_t j = 0; j < kShownBeams; ++j) {
        const std::uint32_t b = kFirstBeam + j;
        if (truth.trueTime[b] <= 0.0 || truth.trueTime[b] > lastTime) continue;
        const double expected = DepthOf(truth.trueTime[b], model.soundSpeed, truth.beamAngle[b]);
        const double got = DepthOf(ReadU16LE(r + 144 + 2 * j) * tScale + delay, model.soundSpeed,
                                   ReadI16LE(r + 144 + 3 * w + 2 * j) * aScale);
        EXPECT_NEAR(got, expected, std::max(3.0 * sampleM, 0.005 * expected))
            << "ping " << truth.pingNumber << " beam " << b;
        ++checked;
    }
    return checked;
}

TEST(RecordingChain, PlayedPingsAreRecordedWithTheGeneratorsDepths) {
    WorkingFolder w = WorkingFolder::Make();
    ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", w.runtime.c_str(), 1), 0);
    // A working folder where the surveyor has saved parameters before (an
    // empty parameter file: the built-in values); project set-up prepares the
    // recorders only then.
    WriteText(w.dir / "sonarConfigPara.ini", "");
    ASSERT_EQ(::chdir(w.dir.c_str()), 0);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);

    // The survey, as the demo's recording, outside the data folder.
    survey_gen::SeabedModel model;
    model.depthM = 40.0;
    model.slopeDeg = 5.0;
    const fs::path survey = w.dir / "survey" / "1.ndf";
    fs::create_directories(survey.parent_path());
    {
        Bytes header(kDataFileHeaderBytes);
        RecorderHeaderInfo info;
        info.softwareName = "tamsen-survey-gen";
        info.deviceType = "KX310A";
        BuildDataFileHeader(header.data(), ".ndf", survey.filename().string(), info);
        std::FILE* f = std::fopen(survey.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const bool written = survey_gen::WriteRawRecording(f, header, model, survey_gen::ImageryModel{},
                                                           survey_gen::TrackModel{}, kPings);
        ASSERT_EQ(std::fclose(f), 0);
        ASSERT_TRUE(written);
    }
    const Bytes playedSonar = Payloads(ReadRecords({survey}), REC_RAW_SONAR);
    ASSERT_FALSE(playedSonar.empty());

    ui::CTamsenProcess process({}, ui::BoxDisplay::Headless);

    // The surveyor starts work once the program is up; then the tool plays the
    // file; once the pings are processed the tool resets the program to its
    // device input, and the surveyor stops work and closes the program.
    std::atomic<bool> workStarted{false}, played{false};
    std::atomic<bool> connected{false}, sentAll{false}, processed{false};
    bool workStopped = false;
    std::mutex messagesLock;
    std::string messages;  // what the tool told its user
    std::thread player;
    QTimer surveyor;
    surveyor.setInterval(20);
    QObject::connect(&surveyor, &QTimer::timeout, [&] {
        const CTamsenApp* app = TheApp();
        if (!workStarted && app && app->m_bStarted) {
            process.Ui().OnCommand(ui::ID_START_WORK);
            workStarted = true;
            player = std::thread([&] {
                pingcaster::EngineCallbacks callbacks;
                callbacks.message = [&](const std::string& text) {
                    std::lock_guard<std::mutex> guard(messagesLock);
                    messages += text + "\n";
                };
                pingcaster::CPingcasterEngine engine(callbacks);
                engine.ApplyInterval(5);
                connected = WaitFor([&] { return engine.ConnectSimulation(); });
                if (connected) {
                    engine.BrowseFile(survey.string());
                    engine.Start();
                    sentAll = WaitFor([&] { return !engine.Sending(); }) && engine.Links().SonarAndAuxUp();
                    processed = WaitFor([] { return g_algoCounters.pings.load() >= kPings; });
                    engine.ResetSimulation();
                }
                engine.Close();
                played = true;
            });
        }
        if (played && !workStopped) {
            workStopped = true;
            process.Ui().OnCommand(ui::ID_STOP_WORK);
            process.Ui().MainWindow()->close();
        }
    });
    surveyor.start();
    const int exitCode = process.Run();
    surveyor.stop();
    if (player.joinable()) player.join();

    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(workStarted);
    ASSERT_TRUE(connected) << "the simulation server did not answer; the tool said:\n" << messages;
    EXPECT_TRUE(sentAll) << messages;
    ASSERT_TRUE(processed) << g_algoCounters.pings.load() << " pings processed";
    EXPECT_TRUE(workStopped);

    // The raw recording was opened and closed with its header; the sonar
    // thread records the reads of the device connection only, so the played
    // (simulated) reads are not in it again.
    const std::vector<fs::path> rawFiles = FilesUnder(w.dir / "data", ".ndf");
    ASSERT_FALSE(rawFiles.empty());
    EXPECT_GE(fs::file_size(rawFiles.front()), kDataFileHeaderBytes);

    // The processed recording: one container per ping, in order, each with
    // its ping header (the sonar's delay) and its bathymetry.
    const std::vector<fs::path> processedFiles = FilesUnder(w.dir / "data", ".vrk");
    ASSERT_FALSE(processedFiles.empty());
    const survey_gen::SeabedPingGenerator gen(model);
    std::vector<std::uint32_t> pingNumbers;
    for (const Record& r : ReadRecords(processedFiles)) {
        if (r.type != REC_MULTIBEAM) continue;
        const std::uint8_t* bathymetry = nullptr;
        const std::uint8_t* pingHeader = nullptr;
        for (std::uint32_t at = kMultibeamHeadBytes; at + kRecordMinBytes <= r.bytes.size();) {
            const PacketHeader sub = ReadPacketHeader(&r.bytes[at]);
            if (sub.totalLength < kRecordMinBytes || at + sub.totalLength > r.bytes.size()) break;
            if (sub.recordType == REC_BATHYMETRY) bathymetry = &r.bytes[at];
            if (sub.recordType == REC_PING_HEADER) pingHeader = &r.bytes[at];
            at += sub.totalLength;
        }
        ASSERT_NE(bathymetry, nullptr);
        ASSERT_NE(pingHeader, nullptr);
        const std::uint32_t pingNumber = ReadU32LE(bathymetry + 40);
        ASSERT_GE(pingNumber, 1u);
        ASSERT_LE(pingNumber, kPings);
        pingNumbers.push_back(pingNumber);
        const double delay = ReadF32LE(pingHeader + 196);
        EXPECT_GT(CheckBathymetry(bathymetry, gen.MakePing(pingNumber - 1), model, delay), 400)
            << "ping " << pingNumber;
    }
    ASSERT_EQ(pingNumbers.size(), kPings);
    for (std::uint32_t i = 0; i < kPings; ++i) EXPECT_EQ(pingNumbers[i], i + 1);
}

}  // namespace
