/*
 * Listens on a loopback UDP socket for framed records and carries out outside commands from them.
 * The thread receives each datagram straight into the framed reader's free space, commits it, and
 * passes each complete record of the command type to ExecExtCommand. That function picks a
 * sub-command from the first payload word: copy work-parameter fields into the acquisition block
 * and send them as one sonar batch, forward raw bytes, or switch the data source. The channel's
 * mutex guards the socket for the thread's wait and read and for StartUdpCmd, StopUdpCmd and
 * UdpCmdPort.
 */
#include "core/control/UdpCommand.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <mutex>

#include "core/app/AppLanguage.h"
#include "core/app/AppThreads.h"
#include "core/app/MainLog.h"
#include "core/app/WindowTargets.h"
#include "core/commands/AcqParams.h"
#include "core/commands/CommandBatch.h"
#include "core/commands/CommandSend.h"
#include "core/commands/TextRecv.h"
#include "core/link/DeviceServer.h"
#include "core/link/SocketUtil.h"
#include "core/runtime/DeviceState.h"
#include "core/sonar/SonarRecv.h"
#include "core/status/StatusBoard.h"
#include "platform/ByteOrder.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessage.h"
#include "shared/RecordType.h"
#include "shared/ThreadCtrl.h"

namespace {

// The reader's buffer and its largest record; a datagram larger than the reader's free space comes
// back truncated and is rejected.
constexpr std::size_t kUdpCmdHoldBytes = 4096;
constexpr int kUdpCmdWaitMs = 50;
// Payload bytes the sub-commands read: the work-parameter fields end at 96,
// the source switch's argument at 8; the raw text follows the sub-command word.
constexpr uint32_t kWorkParaPayloadBytes = 96;
constexpr uint32_t kDataSourcePayloadBytes = 8;
constexpr uint32_t kSubcmdBytes = 4;

struct UdpCmdChannel {
    std::mutex lock;
    UdpSocket socket;
    ThreadCtrl ctrl;
};

UdpCmdChannel& Channel()
{
    static UdpCmdChannel channel;
    return channel;
}

// Counts rejected datagrams for the whole run; only the receive thread increments it.
std::atomic<uint64_t> g_rejectedDatagrams{0};

bool IsLoopback(uint32_t netAddr)
{
    return (netAddr & 0xFF) == 127;  // first octet in memory order
}

// Reads fixed offsets of payload p, which ExecExtCommand has checked to hold at least 96 bytes;
// bytes 0..3 are the sub-command word. The update runs under g_paramLock, and viewIntervalMs is
// set to 90 whatever the payload holds.
void ApplyWorkParaFields(const uint8_t* p)
{
    std::lock_guard<std::mutex> params(g_paramLock);
    g_acqParams.Update([p](AcqParamBlock& a) {
        a.viewOption = p[11];
        a.uploadPara2 = p[12];
        a.uploadPara1 = p[13];
        a.arraySel = platform::ReadU16LE(p + 14);
        // Joins two little-endian words, low at 56 and high at 60: bytes 01 00 00 00 then 02 00 00
        // 00 give 0x0000000200000001.
        a.emitBeamMask = static_cast<uint64_t>(platform::ReadU32LE(p + 56)) |
                         static_cast<uint64_t>(platform::ReadU32LE(p + 60)) << 32;
        a.debugValue = p[72];
        // Entries follow each other from 74; with five of them they fill 74..83, just before
        // gainRange2 at 84.
        for (std::size_t i = 0; i < a.agcPara.size(); ++i)
            a.agcPara[i] = platform::ReadU16LE(p + 74 + 2 * i);
        a.gainRange2 = platform::ReadU16LE(p + 84);
        a.viewIntervalMs = 90;
    });
}

void SendWorkParaBatch()
{
    // One copy of the block is taken, so every command in the batch comes from the same values.
    const AcqParamBlock a = g_acqParams.Get();
    CommandBatch batch(kSonarBatchLimit);
    batch.Add(BuildCmdParasyncBegin);
    batch.Add(BuildCmdEmitBeamWidth, a.emitBeamMask);
    batch.Add(BuildCmdUploadPara, static_cast<int>(a.uploadPara1), static_cast<int>(a.uploadPara2));
    batch.Add(BuildCmdArraySel, static_cast<int>(a.arraySel));
    batch.Add(BuildCmdDebug, static_cast<int>(a.debugValue));
    batch.Add(BuildCmdAgcPara, static_cast<int>(a.agcMode), a.agcPara[0], a.agcPara[1], a.agcPara[2], a.agcPara[3],
              a.agcPara[4]);
    batch.Add(BuildCmdGainRange, static_cast<int>(a.gain), static_cast<int>(a.gainRange2));
    // The lambda captures the local copy by reference, which lives until the send below.
    batch.Add([&a](char* d, int c, int& l) { return BuildCmdReserve(d, c, a.reserveValue, l); });
    batch.Add(BuildCmdParasyncEnd);
    SendToCmdSocket(batch.Data(), batch.Size());
}

void UdpCmdThreadProc(ThreadCtrl& ctrl)
{
    // Bytes of an unfinished record stay held and are completed by the next datagram.
    FramedReaderConfig config;
    config.bufferBytes = kUdpCmdHoldBytes;
    config.maxRecordBytes = kUdpCmdHoldBytes;
    CFramedReader reader(config);
    UdpCmdChannel& ch = Channel();
    while (ctrl.WaitForWork()) {
        std::unique_lock<std::mutex> guard(ch.lock);
        // Blocks until a datagram arrives or the round's pause has passed; a
        // start that rebinds the socket waits for at most that pause.
        if (!platform::WaitReadable(ch.socket.sock, kUdpCmdWaitMs)) {
            // Without a bound socket the lock is released before sleeping so StartUdpCmd can bind;
            // with a bound one the loop simply waits again.
            if (!ch.socket.sock.IsValid()) {
                guard.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(kUdpCmdWaitMs));
            }
            continue;
        }
        std::size_t room = 0;
        // The datagram lands directly in the reader's free space; room is how much it can take.
        uint8_t* into = reader.Reserve(kUdpCmdHoldBytes, room);
        const platform::DatagramResult r = ch.socket.RecvFrom(into, room);
        guard.unlock();
        if (!r.Ok() || r.bytes == 0)
            continue;
        if (!IsLoopback(r.from.addr) || r.Truncated()) {
            // Not from this machine, or larger than what is held: dropped with
            // whatever was held.
            ++g_rejectedDatagrams;
            // Clear drops any held partial record too, so a record split across a rejected
            // datagram never completes.
            reader.Clear();
            continue;
        }
        // Only after the sender and size checks do the received bytes join the held data.
        reader.Commit(r.bytes);
        FramedRecord rec;
        // Other record types and flagged records are skipped; ExecExtCommand's result is not
        // checked.
        while (reader.Next(rec)) {
            if (rec.SkipFlag() || rec.DropFlag() || rec.recordType != REC_EXT_COMMAND)
                continue;
            ExecExtCommand(rec);
        }
    }
}

}  // namespace

// Calling it again while the thread runs rebinds the socket and keeps the same thread; a failed
// bind returns false before any thread is started.
bool StartUdpCmd(uint16_t port)
{
    UdpCmdChannel& ch = Channel();
    {
        std::lock_guard<std::mutex> guard(ch.lock);
        if (ch.socket.BindChecked("127.0.0.1", port) != 0) {
            g_mainLog.WriteLine("UDP command listener: cannot bind 127.0.0.1:" + std::to_string(port));
            return false;
        }
        platform::SetSocketNonBlocking64K(ch.socket.sock);
    }
    if (!ch.ctrl.IsRunning())
        ch.ctrl.Start(UdpCmdThreadProc);
    return true;
}

void StopUdpCmd()
{
    UdpCmdChannel& ch = Channel();
    // The thread is stopped before the socket is closed, so the close never meets its wait or
    // read.
    ch.ctrl.Stop();
    std::lock_guard<std::mutex> guard(ch.lock);
    ch.socket.Close();
}

uint16_t UdpCmdPort()
{
    UdpCmdChannel& ch = Channel();
    std::lock_guard<std::mutex> guard(ch.lock);
    platform::Ipv4Endpoint local;
    // With port 0 given to StartUdpCmd, this is how the port the system chose is found.
    if (!ch.socket.sock.IsValid() || !platform::LocalEndpoint(ch.socket.sock, local))
        return 0;
    return local.port;
}

uint64_t UdpCmdRejectedDatagrams()
{
    return g_rejectedDatagrams.load();
}

bool ExecExtCommand(const FramedRecord& record)
{
    // The first four payload bytes are the sub-command, read little-endian; a 100-byte payload
    // starting 00 00 00 00 passes the 96-byte check and sets work parameters.
    if (record.recordType != REC_EXT_COMMAND || record.PayloadBytes() < kSubcmdBytes)
        return false;
    const uint8_t* p = record.Payload();
    switch (platform::ReadU32LE(p)) {
    case kExtSubcmdWorkPara:
        if (record.PayloadBytes() < kWorkParaPayloadBytes)
            return false;
        ApplyWorkParaFields(p);
        SendWorkParaBatch();
        return true;
    case kExtSubcmdRawText:
        // Everything after the sub-command word is forwarded unchanged; with a 4-byte payload the
        // length passed is 0.
        SendToCmdSocket(p + kSubcmdBytes, record.PayloadBytes() - kSubcmdBytes);
        return true;
    case kExtSubcmdDataSource:
        if (record.PayloadBytes() < kDataSourcePayloadBytes)
            return false;
        // Any nonzero word at bytes 4..7 selects simulation; 0 selects the device connections.
        SwitchDataSource(platform::ReadU32LE(p + kSubcmdBytes) != 0);
        return true;
    default:
        return false;
    }
}

void SwitchDataSource(bool simulation)
{
    // One switch at a time, whichever thread asks. The servers are started
    // through the program's thread registry, which starts nothing once the
    // close has begun: a switch that arrives while the program closes must
    // not bring back a server the close has stopped.
    static std::mutex switchLock;
    std::lock_guard<std::mutex> guard(switchLock);
    // A refusal changes nothing and posts no refresh.
    if (g_devState.GetDataSource() == DS_REPLAY) {
        MessageBoxLang("请先切换回测量模式", "Please switch back to Realtime", platform::MB_ICONWARNING);
        return;
    }
    if (simulation) {
        // The new source is recorded before the device-side server and receive threads are stopped
        // and the simulation server is started; the other branch mirrors this order.
        g_devState.SetDataSource(DS_SIMULATION);
        g_statusBoard.EnterDebugMode();
        g_statusBoard.MarkAuxNetDown();
        StopDeviceServer();
        StopAuxRecv();
        StopSonarRecv();
        StopCmdRecv();
        g_appThreads.Start(AppThread::SimServer);
        g_mainLog.WriteLine("Data source: simulation input");
    } else {
        g_devState.SetDataSource(DS_DEVICE);
        g_statusBoard.MarkAuxNetDown();
        g_statusBoard.LeaveDebugMode();
        StopSimServer();
        StopSimSonarRecv();
        StopSimAuxRecv();
        StopSimCmdRecv();
        g_appThreads.Start(AppThread::DeviceServer);
        g_mainLog.WriteLine("Data source: device connections");
    }
    // Posted after either switch, with 1 as its first argument.
    platform::PostWindowMessage(kViewWnd, WM_VIEW_REFRESH, 1, 0);
}
