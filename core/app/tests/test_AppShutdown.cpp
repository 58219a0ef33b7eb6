// The shutdown of the acquisition with a registry of real worker threads and
// the real recorders: order of the stops, skipped threads, the sonar stop on
// the connections and the once-only rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/app/App.h"
#include "core/app/AppHooks.h"
#include "core/app/AppThreads.h"
#include "core/link/DeviceLinks.h"
#include "core/output/DataOutput.h"
#include "core/recorders/Recorder.h"
#include "core/recorders/tests/RecordFileTestSupport.h"
#include "core/app/tests/AppTestSupport.h"
#include "platform/Clock.h"
#include "platform/Ini.h"
#include "platform/Socket.h"
#include "shared/ThreadCtrl.h"

namespace {

using namespace app_test;

// One event list for thread ends and shutdown hooks, in the order they happen.
class EventList {
public:
    void Add(std::string e) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(std::move(e));
    }
    std::vector<std::string> Get() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_events;
};

// A loopback TCP connection: the server side goes into a device connection,
// the test reads what arrives on the client side.
struct LoopbackPair {
    platform::Socket client;
    platform::Socket server;

    static LoopbackPair Open() {
        LoopbackPair p;
        platform::Socket listener;
        EXPECT_EQ(platform::TcpListen(listener, {platform::Ipv4Loopback(), 0}), platform::ListenFailure::None);
        platform::Ipv4Endpoint local;
        EXPECT_TRUE(platform::LocalEndpoint(listener, local));
        p.client = platform::Socket::Open(platform::Socket::Kind::Tcp);
        EXPECT_TRUE(platform::ConnectWithTimeout(p.client, local, 2000).Ok());
        p.server = std::move(platform::Accept(listener, 2000).socket);
        EXPECT_TRUE(p.server.IsValid());
        return p;
    }

    // Everything the client receives until the server side is closed.
    std::string ReadUntilClosed() {
        std::string got;
        char buf[256];
        while (platform::WaitReadable(client, 2000)) {
            platform::IoResult r = platform::Recv(client, buf, sizeof buf);
            if (!r.Ok() || r.bytes == 0) break;
            got.append(buf, r.bytes);
        }
        return got;
    }
};

// A port on 127.0.0.1 that nothing listens on right now.
uint16_t FreeLoopbackPort() {
    platform::Socket probe;
    EXPECT_EQ(platform::TcpListen(probe, {platform::Ipv4Loopback(), 0}), platform::ListenFailure::None);
    platform::Ipv4Endpoint local;
    EXPECT_TRUE(platform::LocalEndpoint(probe, local));
    return local.port;
}

class ShutdownTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        g_appFolder = m_dir.string() + "/";
        // As after start-up: both files the close saves into have been read.
        g_app.m_strParamFile = "sonarConfigPara.ini";
        g_app.m_bSystemCfgLoaded = true;
        g_mainLog.SetPath((m_dir / "Tamsen.vpj").string());
        g_mainLog.Open();
        g_statusBoard.LogRun((m_dir / "QMV.vpj").string());
        for (auto& ctrl : m_ctrls) ctrl = std::make_unique<ThreadCtrl>();
        for (std::size_t i = 0; i < kAppThreadCount; ++i) {
            const auto t = static_cast<AppThread>(i);
            ThreadCtrl& ctrl = *m_ctrls[i];
            m_threads.Plug(t, {[this, t, &ctrl] { ctrl.Start([this, t](ThreadCtrl& c) { Worker(c, t); }); },
                               [this, t, &ctrl] {
                                   m_stopCalls[static_cast<std::size_t>(t)]++;
                                   ctrl.Stop();
                               },
                               [&ctrl] { return ctrl.IsRunning(); }});
        }
        // The network output's server runs, on a loopback-only test port.
        OutputConfig output;
        output.DataOutSwitch = 1;
        output.Bathymeter = {1, {}, platform::Ipv4Loopback(), FreeLoopbackPort(), {}, 1, 0};
        g_dataOutput.ApplyConfig(output);
        ASSERT_TRUE(g_dataOutput.ServerRunning());
        // Both recorders record, so what each thread pushes as it ends shows
        // whether the recorders were still open then.
        for (CRecorder* rec : {&g_procRecorder, &g_rawRecorder}) {
            rec->SetFreeSpaceQuery(record_test::PlentyOfSpace);
            ASSERT_TRUE(rec->Start((m_dir / "data").string(), 1 << 20, rec == &g_procRecorder ? ".vrk" : ".ndf"));
            ASSERT_EQ(rec->BeginRecording(RecorderHeaderInfo{}), kOpenOk);
        }
        m_procFile = g_procRecorder.GetFilePath();
        m_rawFile = g_rawRecorder.GetFilePath();
    }

    void TearDown() override {
        for (auto& ctrl : m_ctrls) ctrl->Stop();
        g_dataOutput.StopOutputServer();
        g_procRecorder.Stop();
        g_rawRecorder.Stop();
        g_procRecorder.SetFreeSpaceQuery({});
        g_rawRecorder.SetFreeSpaceQuery({});
        g_sockConn_CONTROL.Close();
        g_sockConn_AUX.Close();
        g_sockConn_SONAR.Close();
        AppTest::TearDown();
    }

    // A worker that records its end and pushes a record into both recorders;
    // the UDP command listener also records whether the output server had
    // stopped and the status log had been closed by then.
    void Worker(ThreadCtrl& ctrl, AppThread t) {
        while (ctrl.WaitForWork()) platform::SleepMs(1);
        const record_test::Bytes r = record_test::MakeRecord(REC_TEXT, 8, static_cast<uint32_t>(t));
        g_procRecorder.Push(r.data(), static_cast<uint32_t>(r.size()));
        g_rawRecorder.Push(r.data(), static_cast<uint32_t>(r.size()));
        if (t == AppThread::UdpCmd && !g_dataOutput.ServerRunning()) m_events.Add("output server stopped");
        std::string e = std::string("end ") + AppThreadProcName(t);
        if (t == AppThread::UdpCmd && ReadText(m_dir / "QMV.vpj").find("INFO:CLOSE!") != std::string::npos)
            e += " after CLOSE!";
        m_events.Add(e);
    }

    void StartAllBut(std::initializer_list<AppThread> skipped) {
        for (std::size_t i = 0; i < kAppThreadCount; ++i) {
            const auto t = static_cast<AppThread>(i);
            if (std::find(skipped.begin(), skipped.end(), t) == skipped.end()) {
                ASSERT_TRUE(m_threads.Start(t));
            }
        }
        for (std::size_t i = 0; i < kAppThreadCount; ++i) m_stopCalls[i] = 0;
    }

    int StopCalls(AppThread t) const { return m_stopCalls[static_cast<std::size_t>(t)]; }

    CAppThreadRegistry m_threads;
    std::array<std::unique_ptr<ThreadCtrl>, kAppThreadCount> m_ctrls;
    std::array<int, kAppThreadCount> m_stopCalls{};
    EventList m_events;
    fs::path m_procFile;
    fs::path m_rawFile;
};

TEST_F(ShutdownTest, StopsTheRunningThreadsInOrderThenRecordersAndTheUdpListenerLast) {
    const std::initializer_list<AppThread> neverStarted = {AppThread::AuxRecv, AppThread::CmdRecv,
                                                           AppThread::Replay, AppThread::SimServer};
    StartAllBut(neverStarted);
    g_appHooks.curveColumnShown = [] { return true; };

    ShutdownAcquisition(m_threads);

    std::vector<std::string> expected;
    for (AppThread t : kShutdownThreads)
        if (std::find(neverStarted.begin(), neverStarted.end(), t) == neverStarted.end())
            expected.push_back(std::string("end ") + AppThreadProcName(t));
    expected.push_back("output server stopped");
    expected.push_back("end UdpCmdThreadProc after CLOSE!");
    EXPECT_EQ(m_events.Get(), expected);

    // Threads that never started were skipped, not stopped.
    for (AppThread t : neverStarted) EXPECT_EQ(StopCalls(t), 0) << AppThreadProcName(t);
    for (std::size_t i = 0; i < kAppThreadCount; ++i) EXPECT_FALSE(m_ctrls[i]->IsRunning());

    // The recorders stopped after the fifteen threads and before the UDP
    // listener: each file holds the record of every thread of the thread step
    // that ran, and nothing of the listener.
    EXPECT_FALSE(g_procRecorder.WriterRunning());
    EXPECT_FALSE(g_rawRecorder.WriterRunning());
    std::vector<uint32_t> pushedInTime;
    for (AppThread t : kShutdownThreads)
        if (std::find(neverStarted.begin(), neverStarted.end(), t) == neverStarted.end())
            pushedInTime.push_back(static_cast<uint32_t>(t));
    for (const fs::path& file : {m_procFile, m_rawFile}) {
        std::vector<uint32_t> seeds;
        for (const auto& r : record_test::ParseRecordFile(file).records) seeds.push_back(record_test::SeedOf(r));
        EXPECT_EQ(seeds, pushedInTime) << file;
    }

    // The display settings and the curve column are saved; both logs are closed.
    EXPECT_FALSE(platform::IniGetString(m_dir / "sonarConfigPara.ini", "DisplayPara", "DisplayForm", "", 40).empty());
    EXPECT_EQ(platform::IniGetInt(m_dir / "SystemCfg.ini", "OtMaxView", "OtMaxState", -1), 1);
    g_mainLog.WriteLine("after shutdown");
    EXPECT_EQ(ReadText(m_dir / "Tamsen.vpj").find("after shutdown"), std::string::npos);
}

TEST_F(ShutdownTest, HiddenModeLeavesTheProcessedRecorderAlone) {
    g_app.m_bNormalMode = false;
    StartAllBut({});
    ShutdownAcquisition(m_threads);
    const std::vector<std::string> events = m_events.Get();
    EXPECT_TRUE(g_procRecorder.WriterRunning());
    EXPECT_TRUE(g_procRecorder.IsRecording());
    EXPECT_FALSE(g_rawRecorder.WriterRunning());
    EXPECT_EQ(std::count(events.begin(), events.end(), "output server stopped"), 1);
    EXPECT_EQ(events.size(), kAppThreadCount + 1);
}

TEST_F(ShutdownTest, SendsTheSonarStopOnlyOnConnectionsThatAreUp) {
    struct Case {
        bool cmdUp;
        bool auxUp;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(::testing::Message() << "command up " << c.cmdUp << ", peripheral up " << c.auxUp);
        CAppThreadRegistry threads;
        LoopbackPair cmd = LoopbackPair::Open();
        LoopbackPair aux = LoopbackPair::Open();
        LoopbackPair sonar = LoopbackPair::Open();
        g_sockConn_CONTROL.Install(std::move(cmd.server));
        g_sockConn_AUX.Install(std::move(aux.server));
        g_sockConn_SONAR.Install(std::move(sonar.server));
        g_bCmdLinkUp = c.cmdUp;
        g_bAuxLinkUp = c.auxUp;
        g_bSonarLinkUp = true;

        ShutdownAcquisition(threads);

        // The three sockets are closed, so each read ends.
        EXPECT_EQ(cmd.ReadUntilClosed(), c.cmdUp ? "$cmd,sysrun,0*ff\r\n" : "");
        EXPECT_EQ(aux.ReadUntilClosed(), c.auxUp ? "$cmd,sysrun,0*ff\r\n" : "");
        EXPECT_EQ(sonar.ReadUntilClosed(), "");
        EXPECT_FALSE(g_sockConn_CONTROL.IsInstalled());
        EXPECT_FALSE(g_sockConn_AUX.IsInstalled());
        EXPECT_FALSE(g_sockConn_SONAR.IsInstalled());
        EXPECT_FALSE(g_bCmdLinkUp.load() || g_bAuxLinkUp.load() || g_bSonarLinkUp.load());
    }
}

TEST_F(ShutdownTest, RunsOnceAndStartsNothingAfterwards) {
    StartAllBut({});
    // A close request that arrives while the first shutdown waits for a thread.
    int nestedCalls = 0;
    m_threads.Plug(AppThread::Replay, {[] {}, [&] {
                                           ++nestedCalls;
                                           ShutdownAcquisition(m_threads);
                                           m_ctrls[static_cast<std::size_t>(AppThread::Replay)]->Stop();
                                       },
                                       [] { return true; }});
    ShutdownAcquisition(m_threads);
    EXPECT_EQ(nestedCalls, 1);
    const std::size_t eventsAfterFirst = m_events.Get().size();
    // Every thread's end and the output server's stop.
    EXPECT_EQ(eventsAfterFirst, kAppThreadCount + 1);
    EXPECT_FALSE(g_procRecorder.WriterRunning());
    EXPECT_FALSE(g_rawRecorder.WriterRunning());
    const std::string statusLog = ReadText(m_dir / "QMV.vpj");

    // A second shutdown does nothing.
    ShutdownAcquisition(m_threads);
    EXPECT_EQ(m_events.Get().size(), eventsAfterFirst);
    EXPECT_EQ(ReadText(m_dir / "QMV.vpj"), statusLog);
    for (std::size_t i = 0; i < kAppThreadCount; ++i) {
        if (static_cast<AppThread>(i) == AppThread::Replay) continue;
        EXPECT_EQ(m_stopCalls[i], 1) << AppThreadProcName(static_cast<AppThread>(i));
    }

    // Nothing can be started once shutdown has begun (a data-source switch
    // on the UDP command listener's thread included).
    EXPECT_FALSE(m_threads.Start(AppThread::SimServer));
    EXPECT_FALSE(m_ctrls[static_cast<std::size_t>(AppThread::SimServer)]->IsRunning());
    EXPECT_TRUE(m_threads.ShutdownBegun());
}

TEST(AppThreadRegistry, EmptyPlacesAreSkippedByBothSequences) {
    CAppThreadRegistry threads;
    int starts = 0;
    threads.Plug(AppThread::PingProc, {[&] { ++starts; }, [] {}, {}});
    threads.StartAll();
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(threads.IsPlugged(AppThread::Algo));
    EXPECT_FALSE(threads.Start(AppThread::Algo));
    EXPECT_FALSE(threads.Stop(AppThread::Algo));
    // Without a running query the stop is always asked (the stop skips itself).
    EXPECT_TRUE(threads.Stop(AppThread::PingProc));
}

}  // namespace
