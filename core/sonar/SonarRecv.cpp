#include "core/sonar/SonarRecv.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/commands/AcqParams.h"
#include "core/link/DeviceLinks.h"
#include "core/runtime/DeviceState.h"
#include "core/app/MainLog.h"
#include "core/app/WorkerNotice.h"
#include "core/app/RunFlags.h"
#include "core/recorders/RecordFiles.h"
#include "core/sonar/SonarFramer.h"
#include "core/status/StatusBoard.h"
#include "core/config/SystemConfig.h"
#include "shared/PacketHeader.h"
#include "shared/PerfTimer.h"
#include "shared/RecordType.h"
#include "shared/ThreadCtrl.h"

SonarRecvSeams g_sonarRecvSeams;
SonarRecvCounters g_sonarRecvCounters;

namespace {

ThreadCtrl g_sonarRecvCtrl;
ThreadCtrl g_simSonarRecvCtrl;

constexpr const char* kCaption = "Tamsen";
constexpr uint32_t kMaxReadWhileStopped = 10;  // larger reads are discarded while the sonar is not running
constexpr double kNoPingSeconds = 5.0;
constexpr int32_t kSonarDataNoPing = 14;
constexpr int32_t kSonarDataFault = 15;

// The time since a round last ended inside a ping. Before that ever happened
// the time counts as long past, so the first rounds outside a ping report it.
class PingGapWatch {
public:
    void Restart() {
        m_started = true;
        m_timer.Start();
    }
    bool Exceeds(double seconds) { return !m_started || m_timer.Elapsed() > seconds; }

private:
    bool m_started = false;
    CPerfTimer m_timer;
};

// What a receive thread does with a read that found no data, ending with its
// pause: with nothing to read it waits for data, a new socket or the stop; on
// a lost connection (whose dead socket stays installed and would wake it at
// once) and on other errors it waits 1 ms, or less when a socket is installed
// or the stop comes, before it reads again.
void HandleReadFailure(const platform::IoResult& r, CSonarFramer& framer, SonarConnection& conn, ThreadCtrl& ctrl,
                       bool simulated) {
    constexpr uint32_t kRetryMs = 1;
    switch (r.error) {
        case platform::SockErr::WouldBlock:
        case platform::SockErr::NotSocket:  // no socket yet: only an installation helps
            conn.WaitForData(ctrl.StopEvent(), platform::kInfinite);
            return;
        case platform::SockErr::ConnectionLost:
            framer.Reset();
            if (simulated) {
                g_bSimSonarLinkUp.store(false);
                g_statusBoard.LogAuxNetAbnormal();
            } else {
                g_bSonarLinkUp.store(false);
                g_statusBoard.LogSonarNetAbnormal();
            }
            break;
        default:
            break;
    }
    conn.WaitForData(ctrl.StopEvent(), kRetryMs, false);
}

// Records one read of the device connection as a REC_RAW_SONAR record while
// raw recording is on, and reports the recording state.
class RawSonarRecorder {
public:
    RawSonarRecorder() : m_record(new uint8_t[kRecordMinBytes + kSonarReadMax]) {}

    void Record(const uint8_t* bytes, uint32_t n) {
        if (!g_app.m_bNormalMode.load()) return;
        if (AcqField(&AcqParamBlock::netOriSave) == 0) {
            g_statusBoard.SetNdfSaveOff();
            return;
        }
        const uint32_t total = kRecordMinBytes + n;
        uint32_t room = kPacketHeaderBytes;
        BuildPacketHeader(m_record.get(), room, total, REC_RAW_SONAR);
        std::memcpy(m_record.get() + kPacketHeaderBytes, bytes, n);
        WriteRecordTrailer(m_record.get(), total);
        const int32_t result = g_rawRecorder.Push(m_record.get(), total);
        if (result < 0) {
            g_statusBoard.SetNdfSaveError();
            g_mainLog.WriteLine("Sonar Ori Data Save Err!");
            PostWorkerNotice("声纳网络原始数据存储失败！", kCaption);
        } else {
            g_statusBoard.ReportState(SE_NDF_SAVE, SaveEntryCode(result, g_rawRecorder));
        }
    }

private:
    std::unique_ptr<uint8_t[]> m_record;
};

void RunSonarRecv(ThreadCtrl& ctrl, bool simulated) {
    SonarConnection& conn = simulated ? g_sockSimConn_SONAR : g_sockConn_SONAR;
    CSonarFramer framer(PushSonarPing);
    if (!framer.Ready()) {
        g_mainLog.WriteLine("Sonar data receive: no memory for the receive buffers");
        conn.Close();
        return;
    }
    std::unique_ptr<RawSonarRecorder> recorder;
    if (!simulated) recorder = std::make_unique<RawSonarRecorder>();
    PingGapWatch gap;

    while (ctrl.WaitForWork()) {
        uint8_t* space = framer.ReadSpace();
        const platform::IoResult r = conn.Recv(space, kSonarReadMax);
        if (!r.Ok() || r.bytes == 0) {
            HandleReadFailure(r, framer, conn, ctrl, simulated);
            continue;
        }
        const uint32_t n = static_cast<uint32_t>(r.bytes);

        if (simulated) {
            if (g_sonarRecvSeams.firmwareWarningShown && g_sonarRecvSeams.firmwareWarningShown()) {
                framer.DropKeptBytes();
                continue;
            }
        } else {
            if (g_sonarRunning.load() == 0 && n > kMaxReadWhileStopped) continue;
            recorder->Record(space, n);
            g_bSonarLinkUp.store(true);
            g_statusBoard.Item(SE_SONAR_NET).ResetWatchdog();
            g_statusBoard.LogSonarNetNormal();
        }

        const CSonarFramer::RoundResult round = framer.FrameRead(n);

        // The simulated link reports a fault first, so that a round with both
        // leaves the no-ping state; the device link the other way round.
        if (simulated && round.error) g_statusBoard.ReportState(SE_SONAR_DATA, kSonarDataFault);
        if (round.inPing) {
            gap.Restart();
        } else if (gap.Exceeds(kNoPingSeconds)) {
            g_statusBoard.ReportState(SE_SONAR_DATA, kSonarDataNoPing);
        }
        if (!simulated && round.error) g_statusBoard.ReportState(SE_SONAR_DATA, kSonarDataFault);
    }
    conn.Close();
}

}  // namespace

void PushSonarPing(const uint8_t* ping, uint32_t size) {
    uint32_t room = size;
    if (PushBlock(g_sonarRing, ping, room)) {
        g_sonarRecvCounters.pingsPushed.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    g_sonarRecvCounters.pingsRingFull.fetch_add(1, std::memory_order_relaxed);
    char text[96];
    std::snprintf(text, sizeof text, "Sonar data receiving buffer is full. Residual size:%d", static_cast<int>(room));
    // The receive thread reads on at once: the notice is logged and shown by the GUI thread.
    PostWorkerNotice(text, kCaption);
}

void SonarRecvThreadProc(ThreadCtrl& ctrl) { RunSonarRecv(ctrl, false); }
void SimSonarRecvThreadProc(ThreadCtrl& ctrl) { RunSonarRecv(ctrl, true); }

void StartSonarRecv() { g_sonarRecvCtrl.Start(SonarRecvThreadProc); }
void StopSonarRecv() { g_sonarRecvCtrl.Stop(); }
void StartSimSonarRecv() { g_simSonarRecvCtrl.Start(SimSonarRecvThreadProc); }
void StopSimSonarRecv() { g_simSonarRecvCtrl.Stop(); }
