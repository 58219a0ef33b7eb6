#include "core/control/ExtCall.h"

#include <memory>

#include "core/app/MainLog.h"
#include "core/commands/ExtParamBlocks.h"
#include "core/commands/ParamBatches.h"
#include "core/config/SystemConfig.h"
#include "core/link/RetryListener.h"
#include "core/status/StatusBoard.h"
#include "platform/Clock.h"
#include "platform/Socket.h"
#include "shared/RecordType.h"
#include "shared/ThreadCtrl.h"

std::atomic<bool> g_bExtCallLinkUp{false};
SonarConnection g_sockConn_EXTCALL{g_bExtCallLinkUp};

namespace {

constexpr int kConnRecvBufferBytes = 1048576;
constexpr uint32_t kReadPauseMs = 50;

ThreadCtrl g_listenCtrl;
ThreadCtrl g_recvCtrl;

// The controller is up: its link flag, the status entry's watchdog and state.
void MarkExtCallAlive()
{
    g_bExtCallLinkUp.store(true);
    g_statusBoard.Item(SE_EXT_CALL_NET).ResetWatchdog();
    g_statusBoard.LogExtCallNetNormal();
}

bool ApplyWorkParaRecord(const FramedRecord& rec)
{
    WorkParaBlock block;
    if (!WorkParaBlockFromRecord(rec.data, rec.totalLength, block))
        return false;
    g_workParaBlock.Set(block);
    ApplyWorkParaBlock();
    SendSonarParamBatch();
    return true;
}

bool ApplyPortParaRecord(const FramedRecord& rec)
{
    PortParaBlock block;
    if (!PortParaBlockFromRecord(rec.data, rec.totalLength, block))
        return false;
    g_portParaBlock.Set(block);
    SavePortParaFromBlock();
    SendExtPortParaBatch();
    return true;
}

// Installs the controller's connection, replacing an older one.
void InstallController(platform::Socket s)
{
    platform::SetNonBlocking(s);
    if (!platform::RequestRecvBuffer(s, kConnRecvBufferBytes).accepted)
        g_mainLog.WriteLine("Err RecOrderCONTROL setsockopt SO_RCVBUF");
    g_sockConn_EXTCALL.Install(std::move(s));
    MarkExtCallAlive();
    StartExtCallRecv();
}

void ExtCallListenThreadProc(ThreadCtrl& ctrl)
{
    g_sockConn_EXTCALL.Close();
    const NetSettings net = g_netSettings;
    RetryListener listener("External control", net.ExternalCallListenIp, net.ExternalCallListenPort);
    while (ctrl.WaitForWork()) {
        if (!listener.Ready())
            continue;
        // Sleeps until a connection is pending or the thread is stopped.
        if (platform::WaitReadableOrAny(listener.Socket(), {&ctrl.StopEvent()}, platform::kInfinite) !=
            platform::kWaitReadable)
            continue;
        platform::AcceptResult a = platform::Accept(listener.Socket(), 0);
        if (!a.socket.IsValid()) {
            if (a.error != platform::SockErr::WouldBlock)
                platform::SleepMs(1);
            continue;
        }
        if (a.peer.addr == net.ExternalCallIp) {
            InstallController(std::move(a.socket));
            platform::SleepMs(50);
        }
        // Any other peer is closed as `a` goes out of scope, unread.
    }
    listener.Close();
    g_sockConn_EXTCALL.Close();
}

void ExtCallRecvThreadProc(ThreadCtrl& ctrl)
{
    CFramedReader reader(ExtCallReaderConfig());
    std::unique_ptr<uint8_t[]> buf(new uint8_t[kExtCallBufferBytes]());
    bool peerLost = false;
    while (ctrl.WaitForWork()) {
        // A closed connection stays installed and always looks readable: after
        // a loss only a new connection, a stop or the pause ends the wait.
        g_sockConn_EXTCALL.WaitForData(ctrl.StopEvent(), kReadPauseMs, !peerLost);
        const platform::IoResult r = g_sockConn_EXTCALL.Recv(buf.get(), kExtCallBufferBytes);
        if (r.Ok() && r.bytes > 0) {
            peerLost = false;
            MarkExtCallAlive();
            // Bytes that do not fit behind the held ones go with them.
            if (reader.Append(buf.get(), r.bytes))
                ParseExtFrames(reader);
            else
                reader.Clear();
            continue;
        }
        if (r.error == platform::SockErr::ConnectionLost && !peerLost) {
            peerLost = true;
            g_bExtCallLinkUp.store(false);
            g_statusBoard.LogExtCallNetAbnormal();
            // A record cut off by the loss is not completed by the next peer.
            reader.Clear();
        }
    }
    g_sockConn_EXTCALL.Close();
}

}  // namespace

FramedReaderConfig ExtCallReaderConfig()
{
    FramedReaderConfig config;
    config.bufferBytes = kExtCallBufferBytes;
    config.maxRecordBytes = kExtCallBufferBytes;
    config.checkHeaderLength = true;
    config.checkVersion = true;
    return config;
}

int ParseExtFrames(CFramedReader& reader)
{
    int applied = 0;
    FramedRecord rec;
    while (reader.Next(rec)) {
        if (rec.SkipFlag() || rec.DropFlag())
            continue;
        if (rec.recordType == REC_EXT_WORKPARA && ApplyWorkParaRecord(rec))
            ++applied;
        else if (rec.recordType == REC_EXT_PORTPARA && ApplyPortParaRecord(rec))
            ++applied;
    }
    return applied;
}

void StartExtCallListen() { g_listenCtrl.Start(ExtCallListenThreadProc); }
void StopExtCallListen() { g_listenCtrl.Stop(); }
bool ExtCallListenRunning() { return g_listenCtrl.IsRunning(); }
void StartExtCallRecv() { g_recvCtrl.Start(ExtCallRecvThreadProc); }
void StopExtCallRecv() { g_recvCtrl.Stop(); }
bool ExtCallRecvRunning() { return g_recvCtrl.IsRunning(); }
