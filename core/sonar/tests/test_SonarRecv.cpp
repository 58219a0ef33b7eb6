// The two sonar receive threads on real loopback connections: pings reach
// g_sonarRing whole and in order, the running gate, raw recording, link and
// status reports, connection loss and replacement, the firmware-warning gate.

#include "core/sonar/SonarRecv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/commands/AcqParams.h"
#include "core/link/DeviceLinks.h"
#include "core/runtime/DeviceState.h"
#include "core/app/RunFlags.h"
#include "core/status/StatusBoard.h"
#include "core/config/SystemConfig.h"
#include "core/recorders/Recorder.h"
#include "core/recorders/tests/RecordFileTestSupport.h"
#include "core/sonar/tests/SonarTestPings.h"
#include "platform/ByteOrder.h"
#include "platform/MessageBox.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace {

using namespace sonar_test;

bool WaitUntil(const std::function<bool()>& done, int ms = 3000) {
    for (int i = 0; i < ms; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Lets the receive thread take everything sent so far.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

void SendAll(const platform::Socket& s, const Bytes& b) {
    ASSERT_TRUE(platform::SendAll(s, b.data(), b.size(), 5000).Ok());
}

std::vector<Bytes> DrainSonarRing() {
    std::vector<Bytes> out;
    uint8_t* p = nullptr;
    uint32_t n = 0;
    while (g_sonarRing.PeekFront(p, n)) {
        out.emplace_back(p, p + n);
        g_sonarRing.PopFront();
    }
    return out;
}

class SonarRecvTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_sonarRing.InitRing(kSonarRingSize));
        platform::InstallMessageBoxService([this](std::string_view text, std::string_view, unsigned) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_boxes.emplace_back(text);
            return platform::IDOK;
        });
        // Notices of the receive and ping threads, which never wait for the box.
        platform::InstallMessageNoticeService([this](std::string_view text, std::string_view, unsigned) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_boxes.emplace_back(text);
        });
        SetRecording(true);
        char tmpl[] = "/tmp/tamsen_sonarrecv_XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(tmpl));
        m_dir = tmpl;
        g_rawRecorder.SetFreeSpaceQuery(record_test::PlentyOfSpace);
        StartRawRecording(kRawRecorderRingBytes);
    }
    void TearDown() override {
        StopSonarRecv();
        StopSimSonarRecv();
        g_rawRecorder.Stop();
        g_rawRecorder.SetFreeSpaceQuery({});
        std::filesystem::remove_all(m_dir);
        g_sonarRecvSeams = SonarRecvSeams{};
        platform::InstallMessageBoxService(nullptr);
        platform::InstallMessageNoticeService(nullptr);
        g_sonarRunning.store(0);
        g_app.m_bNormalMode.store(true);
    }

    // Installs a new loopback connection as the server does and returns its client end.
    static platform::Socket Connect(SonarConnection& conn) {
        LoopbackPair pair = ConnectLoopback();
        EXPECT_TRUE(pair.Ok());
        EXPECT_TRUE(platform::SetNonBlocking(pair.server));
        conn.LinkUp().store(true);
        conn.Install(std::move(pair.server));
        return std::move(pair.client);
    }

    // A new raw file with a ring of the given size.
    void StartRawRecording(uint32_t ringBytes) {
        ASSERT_TRUE(g_rawRecorder.Start(m_dir.string(), ringBytes, ".ndf"));
        ASSERT_EQ(g_rawRecorder.BeginRecording(RecorderHeaderInfo{}), kOpenOk);
    }

    // The records of the current raw file, as far as the writer has got.
    std::vector<Bytes> Records() { return record_test::ParseRecordFile(g_rawRecorder.GetFilePath()).records; }
    std::vector<std::string> Boxes() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_boxes;
    }

    std::mutex m_lock;
    std::vector<std::string> m_boxes;
    static void SetRecording(bool on) {
        g_acqParams.Update([on](AcqParamBlock& a) { a.netOriSave = on ? 1 : 0; });
    }
    std::filesystem::path m_dir;
};

int32_t SonarDataState() { return g_statusBoard.Item(SE_SONAR_DATA).GetState(); }

TEST_F(SonarRecvTest, SimulatedLinkDeliversEveryPingWholeAndInOrder) {
    platform::Socket client = Connect(g_sockSimConn_SONAR);
    StartSimSonarRecv();
    std::vector<Bytes> pings;
    Bytes stream;
    for (uint32_t i = 0; i < 30; ++i) {
        Append(stream, Pattern(i * 37 % 700, i));
        pings.push_back(PingOfBlocks(i + 1, 2 + (i * 997) % 3000, i));
        Append(stream, pings.back());
    }
    SendAll(client, stream);
    std::vector<Bytes> got;
    ASSERT_TRUE(WaitUntil([&] {
        for (Bytes& b : DrainSonarRing()) got.push_back(std::move(b));
        return got.size() >= pings.size();
    }));
    EXPECT_EQ(got, pings);
    EXPECT_TRUE(Records().empty());  // the simulated link records nothing

    // The peer going away clears the link and reports the auxiliary entry.
    client.ShutdownAndClose();
    ASSERT_TRUE(WaitUntil([] { return !g_bSimSonarLinkUp.load(); }));
    EXPECT_EQ(g_statusBoard.Item(SE_AUX_NET).GetState(), 1);
}

TEST_F(SonarRecvTest, ASyncFaultIsReportedAfterTheNoPingStateOnTheDeviceLinkAndBeforeItOnTheSimulatedOne) {
    Bytes faulty = PingOfBlocks(1, 5, 1);
    faulty[2 * kBlock] = 0;  // block 2 loses the sync
    g_sonarRunning.store(1);
    for (bool simulated : {false, true}) {
        SCOPED_TRACE(simulated ? "simulated" : "device");
        SonarConnection& conn = simulated ? g_sockSimConn_SONAR : g_sockConn_SONAR;
        platform::Socket client = Connect(conn);
        g_statusBoard.ReportState(SE_SONAR_DATA, 2);
        simulated ? StartSimSonarRecv() : StartSonarRecv();
        SendAll(client, faulty);
        // One read: the fault (15) and a round ending outside any ping since
        // the thread started (14), in the link's order; the last one stays.
        const int32_t last = simulated ? 14 : 15;
        EXPECT_TRUE(WaitUntil([&] { return SonarDataState() == last; })) << "state " << SonarDataState();
        EXPECT_TRUE(DrainSonarRing().empty());
        simulated ? StopSimSonarRecv() : StopSonarRecv();
    }
}

TEST_F(SonarRecvTest, DeviceLinkGatesOnTheRunningFlagRecordsRawReadsAndReportsTheLink) {
    platform::Socket client = Connect(g_sockConn_SONAR);
    g_bSonarLinkUp.store(false);
    g_sonarRunning.store(0);
    StartSonarRecv();

    // Sonar not running: a read of more than 10 bytes is discarded unseen.
    const Bytes ping = PingOfBlocks(5, 8, 5);
    SendAll(client, ping);
    Settle();
    EXPECT_TRUE(DrainSonarRing().empty());
    EXPECT_TRUE(Records().empty());
    EXPECT_FALSE(g_bSonarLinkUp.load());

    // ... but a read of 10 bytes or fewer is recorded, framed and reported;
    // its round ends outside a ping, and none was seen since the thread
    // started, so the sonar data entry shows the no-ping state.
    g_statusBoard.ReportState(SE_SONAR_DATA, 2);
    const Bytes ten = Pattern(10, 3);
    SendAll(client, ten);
    ASSERT_TRUE(WaitUntil([&] { return Records().size() == 1; }));
    ASSERT_TRUE(WaitUntil([] { return SonarDataState() == 14; }));
    EXPECT_TRUE(g_bSonarLinkUp.load());
    EXPECT_EQ(g_statusBoard.Item(SE_SONAR_NET).GetState(), 2);
    EXPECT_FALSE(g_statusBoard.Item(SE_SONAR_NET).IsTimedOut());
    EXPECT_EQ(g_statusBoard.Item(SE_NDF_SAVE).GetState(), 2);

    // Running: pings flow, and every read is one REC_RAW_SONAR record.
    g_sonarRunning.store(1);
    Bytes stream;
    std::vector<Bytes> pings;
    for (uint32_t i = 0; i < 5; ++i) {
        pings.push_back(PingOfBlocks(10 + i, 300 + i, i));
        Append(stream, pings.back());
    }
    SendAll(client, stream);
    std::vector<Bytes> got;
    ASSERT_TRUE(WaitUntil([&] {
        for (Bytes& b : DrainSonarRing()) got.push_back(std::move(b));
        return got.size() >= pings.size();
    }));
    EXPECT_EQ(got, pings);
    Bytes sent = ten;
    Append(sent, stream);
    Bytes recorded;
    ASSERT_TRUE(WaitUntil([&] {
        std::size_t n = 0;
        for (const Bytes& r : Records()) n += r.size() - kRecordMinBytes;
        return n >= sent.size();
    }));
    for (const Bytes& r : Records()) {
        ASSERT_GE(r.size(), kRecordMinBytes + 1);
        ASSERT_LE(r.size(), kRecordMinBytes + 65536);
        const PacketHeader h = ReadPacketHeader(r.data());
        EXPECT_EQ(h.recordType, REC_RAW_SONAR);
        EXPECT_EQ(h.totalLength, r.size());
        EXPECT_EQ(platform::ReadU32LE(&r[r.size() - 4]), kRecordTrailer);
        recorded.insert(recorded.end(), r.begin() + kPacketHeaderBytes, r.end() - kRecordTrailerBytes);
    }
    EXPECT_EQ(recorded, sent);

    // A failed push (a ring too small for any read): save error, main-log
    // line, message box; the ping still goes through.
    StartRawRecording(16);
    SendAll(client, pings[0]);
    ASSERT_TRUE(WaitUntil([] { return g_sonarRing.Count() == 1; }));
    EXPECT_EQ(g_statusBoard.Item(SE_NDF_SAVE).GetState(), 1);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), "声纳网络原始数据存储失败！");

    // Recording off: the entry shows off, nothing is pushed.
    StartRawRecording(kRawRecorderRingBytes);
    SetRecording(false);
    const std::size_t before = Records().size();
    SendAll(client, pings[1]);
    ASSERT_TRUE(WaitUntil([] { return g_sonarRing.Count() == 2; }));
    EXPECT_EQ(g_statusBoard.Item(SE_NDF_SAVE).GetState(), 3);
    Settle();
    EXPECT_EQ(Records().size(), before);

    // Hidden mode: no recording at all, the entry untouched.
    SetRecording(true);
    g_app.m_bNormalMode.store(false);
    SendAll(client, pings[2]);
    ASSERT_TRUE(WaitUntil([] { return g_sonarRing.Count() == 3; }));
    EXPECT_EQ(g_statusBoard.Item(SE_NDF_SAVE).GetState(), 3);
    Settle();
    EXPECT_EQ(Records().size(), before);

    // Connection loss: link abnormal, the partial ping is forgotten.
    DrainSonarRing();
    SendAll(client, Bytes(pings[3].begin(), pings[3].begin() + 3 * kBlock));
    Settle();
    client.ShutdownAndClose();
    ASSERT_TRUE(WaitUntil([] { return !g_bSonarLinkUp.load(); }));
    EXPECT_EQ(g_statusBoard.Item(SE_SONAR_NET).GetState(), 1);
    platform::Socket again = Connect(g_sockConn_SONAR);
    SendAll(again, Bytes(pings[3].begin() + 3 * kBlock, pings[3].end()));
    SendAll(again, pings[4]);
    ASSERT_TRUE(WaitUntil([] { return g_sonarRing.Count() >= 1; }));
    Settle();
    const std::vector<Bytes> after = DrainSonarRing();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], pings[4]);
}

TEST_F(SonarRecvTest, AReplacedConnectionContinuesTheStreamOfTheOldOne) {
    g_sonarRunning.store(1);
    platform::Socket first = Connect(g_sockConn_SONAR);
    g_bSonarLinkUp.store(false);
    StartSonarRecv();
    const Bytes ping = PingOfBlocks(3, 20, 3);
    SendAll(first, Bytes(ping.begin(), ping.begin() + 7 * kBlock + 100));
    // The first read marks the link up; the rest of the part follows at once.
    ASSERT_TRUE(WaitUntil([] { return g_bSonarLinkUp.load(); }));
    Settle();
    platform::Socket second = Connect(g_sockConn_SONAR);  // the server's swap closes the first
    SendAll(second, Bytes(ping.begin() + 7 * kBlock + 100, ping.end()));
    ASSERT_TRUE(WaitUntil([] { return g_sonarRing.Count() == 1; }));
    EXPECT_EQ(DrainSonarRing()[0], ping);
}

TEST_F(SonarRecvTest, SimulatedReadsAreDiscardedWhileTheFirmwareWarningIsShown) {
    std::atomic<bool> shown{true};
    g_sonarRecvSeams.firmwareWarningShown = [&] { return shown.load(); };
    platform::Socket client = Connect(g_sockSimConn_SONAR);
    StartSimSonarRecv();
    const Bytes ping = PingOfBlocks(8, 6, 8);
    SendAll(client, ping);
    Settle();
    EXPECT_TRUE(DrainSonarRing().empty());
    shown.store(false);
    SendAll(client, ping);
    ASSERT_TRUE(WaitUntil([] { return g_sonarRing.Count() == 1; }));
    EXPECT_EQ(DrainSonarRing()[0], ping);
}

}  // namespace
