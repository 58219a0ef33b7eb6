#include "core/commands/TextRecv.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/app/MainLog.h"
#include "core/app/WindowTargets.h"
#include "core/commands/AcqParams.h"
#include "core/commands/CommandSeams.h"
#include "core/commands/InfoReply.h"
#include "core/commands/ModelIdentity.h"
#include "core/config/SystemConfig.h"
#include "core/link/DeviceLinks.h"
#include "core/recorders/Recorder.h"
#include "core/sensors/AuxDispatch.h"
#include "core/status/StatusBoard.h"
#include "platform/Clock.h"
#include "platform/WindowMessage.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"
#include "shared/ThreadCtrl.h"

std::mutex g_auxPendingLock;
std::string g_auxPendingText;
std::string g_cmdPendingText;
std::string g_simCmdPendingText;
SonarStatusStrings g_infoStatus;
SonarStatusStrings g_simInfoStatus;
TextRecvCounters g_textRecvCounters;

namespace {

ThreadCtrl g_auxRecvCtrl;
ThreadCtrl g_cmdRecvCtrl;
ThreadCtrl g_simAuxRecvCtrl;
ThreadCtrl g_simCmdRecvCtrl;

// How long a round without data waits for data to arrive. Data ends the wait
// at once, and a new connection of the class replaces a dead one within it.
constexpr int kIdleWaitMs = 50;
constexpr uint32_t kCmdRoundPauseMs = 50;
// The device type text handed to the identification is cut to this length.
constexpr std::size_t kDeviceTypeChars = 16;

// What a round does when a read brought no data: a lost connection clears the
// link and reports it, and the thread pauses (a dead socket stays installed
// and always looks readable); otherwise it waits for data.
void NoData(const platform::IoResult& r, SonarConnection& conn, void (CStatusBoard::*reportLost)()) {
    if (r.error == platform::SockErr::ConnectionLost) {
        conn.LinkUp().store(false);
        (g_statusBoard.*reportLost)();
        platform::SleepMs(kIdleWaitMs);
        return;
    }
    conn.WaitReadable(kIdleWaitMs);
}

// A framed raw record of one read, in a buffer kept by the thread.
class RawRecord {
public:
    explicit RawRecord(std::size_t readMax) : m_buf(new uint8_t[kRecordMinBytes + readMax]) {}

    // Builds the record of `n` bytes; false when the header could not be built.
    bool Build(const char* bytes, uint32_t n, uint32_t type) {
        m_size = kRecordMinBytes + n;
        uint32_t room = kPacketHeaderBytes;
        if (BuildPacketHeader(m_buf.get(), room, m_size, type) != 0) return false;
        std::memcpy(m_buf.get() + kPacketHeaderBytes, bytes, n);
        WriteRecordTrailer(m_buf.get(), m_size);
        return true;
    }
    const uint8_t* Data() const { return m_buf.get(); }
    uint32_t Size() const { return m_size; }

private:
    std::unique_ptr<uint8_t[]> m_buf;
    uint32_t m_size = 0;
};

int32_t PushRaw(const RawRecord& rec) { return g_rawRecorder.Push(rec.Data(), rec.Size()); }
int32_t PushProc(const RawRecord& rec) { return g_procRecorder.Push(rec.Data(), rec.Size()); }

// A raw-record push's result on the status board and in the main log. (The
// receive threads never stop for a message box: they must keep reading.)
void ReportRawPush(int32_t result, const char* failureLine) {
    if (result < 0) {
        g_statusBoard.SetNdfSaveError();
        g_mainLog.WriteLine(failureLine);
    } else {
        g_statusBoard.SetNdfSaveOn();
    }
}

bool RawRecordingOn() { return AcqField(&AcqParamBlock::netOriSave) != 0; }

// Appends a read to the auxiliary text and runs the dispatcher on it.
void DispatchAuxRead(const char* bytes, std::size_t n) {
    std::lock_guard<std::mutex> lock(g_auxPendingLock);
    AppendReadText(g_auxPendingText, bytes, n);
    if (g_auxPendingText.empty()) return;
    DispatchAuxLine(g_auxPendingText);
    if (g_auxPendingText.size() > kAuxPendingLimit) {
        g_auxPendingText.clear();
        g_textRecvCounters.auxTextDropped.fetch_add(1, std::memory_order_relaxed);
    }
}

// The working record becomes the shown one; the main frame and the main view
// are told.
void PublishStatus(const SonarStatusStrings& status) {
    g_sonarStatus.Set(status);
    platform::PostWindowMessage(kMainWnd, WM_CHECK_FIRMWARE, 0, 0);
    platform::PostWindowMessage(kViewWnd, WM_DEVINFO_REFRESH, 0, 0);
}

// A devinfo reply's texts go to the application (under the parameter lock:
// the device texts change together with the parameters that follow them).
void StoreDevInfo(const std::string& deviceType, const std::string& firmwareVersion) {
    std::lock_guard<std::mutex> paramLock(g_paramLock);
    g_app.m_strDeviceId.Set(deviceType);
    g_app.m_strFirmwareVersion.Set(firmwareVersion);
}

std::string DeviceTypeForIdentification(const std::string& deviceId) { return deviceId.substr(0, kDeviceTypeChars); }

void RunAuxRecv(ThreadCtrl& ctrl) {
    SonarConnection& conn = g_sockConn_AUX;
    std::unique_ptr<char[]> buf(new char[kAuxReadMax]);
    RawRecord record(kAuxReadMax);
    while (ctrl.WaitForWork()) {
        const platform::IoResult r = conn.Recv(buf.get(), kAuxReadMax);
        if (!r.Ok() || r.bytes == 0) {
            NoData(r, conn, &CStatusBoard::LogAuxNetAbnormal);
            continue;
        }
        const uint32_t n = static_cast<uint32_t>(r.bytes);
        g_bAuxLinkUp.store(true);
        g_statusBoard.Item(SE_AUX_NET).ResetWatchdog();
        g_statusBoard.LogAuxNetNormal();

        if (RawRecordingOn()) {
            if (record.Build(buf.get(), n, REC_RAW_AUX) && g_app.m_bNormalMode.load())
                ReportRawPush(PushRaw(record), "Aux Ori Data Save Err!");
        } else {
            g_statusBoard.SetNdfSaveOff();
        }
        DispatchAuxRead(buf.get(), n);
    }
    conn.Close();
}

void RunCmdRecv(ThreadCtrl& ctrl) {
    SonarConnection& conn = g_sockConn_CONTROL;
    char buf[kCmdReadMax];
    RawRecord record(kCmdReadMax);
    while (ctrl.WaitForWork()) {
        const platform::IoResult r = conn.Recv(buf, sizeof buf);
        if (!r.Ok() || r.bytes == 0) {
            NoData(r, conn, &CStatusBoard::LogCmdNetAbnormal);
            continue;
        }
        const uint32_t n = static_cast<uint32_t>(r.bytes);
        g_bCmdLinkUp.store(true);
        g_statusBoard.Item(SE_CMD_NET).ResetWatchdog();
        g_statusBoard.LogCmdNetNormal();

        if (record.Build(buf, n, REC_RAW_CMD) && g_app.m_bNormalMode.load()) {
            if (RawRecordingOn()) ReportRawPush(PushRaw(record), "Cmd Ori Data Save Err!");
            else g_statusBoard.SetNdfSaveOff();
            if (PushProc(record) < 0) g_mainLog.WriteLine("4000存储失败！");
        }

        AppendReadText(g_cmdPendingText, buf, n);
        if (!g_cmdPendingText.empty()) {
            ParseInfoReply();
            const std::string deviceId = g_app.m_strDeviceId.Get();
            if (!deviceId.empty()) IdentifyDeviceModel(DeviceTypeForIdentification(deviceId));
        }
        PublishStatus(g_infoStatus);
        platform::SleepMs(kCmdRoundPauseMs);
    }
    conn.Close();
}

bool FirmwareWarningShown() { return g_commandSeams.firmwareWarningShown && g_commandSeams.firmwareWarningShown(); }

void RunSimAuxRecv(ThreadCtrl& ctrl) {
    SonarConnection& conn = g_sockSimConn_AUX;
    std::unique_ptr<char[]> buf(new char[kAuxReadMax]);
    while (ctrl.WaitForWork()) {
        const platform::IoResult r = conn.Recv(buf.get(), kAuxReadMax);
        if (!r.Ok() || r.bytes == 0) {
            NoData(r, conn, &CStatusBoard::LogAuxNetAbnormal);
            continue;
        }
        if (FirmwareWarningShown()) {
            std::lock_guard<std::mutex> lock(g_auxPendingLock);
            g_auxPendingText.clear();
            continue;
        }
        DispatchAuxRead(buf.get(), r.bytes);
    }
    conn.Close();
}

void RunSimCmdRecv(ThreadCtrl& ctrl) {
    SonarConnection& conn = g_sockSimConn_CONTROL;
    char buf[kSimCmdReadMax];
    while (ctrl.WaitForWork()) {
        const platform::IoResult r = conn.Recv(buf, sizeof buf);
        if (!r.Ok() || r.bytes == 0) {
            NoData(r, conn, &CStatusBoard::LogSimCmdNetAbnormal);
            continue;
        }
        AppendReadText(g_simCmdPendingText, buf, r.bytes);
        ParseInfoReplySim();
        PublishStatus(g_simInfoStatus);
    }
    conn.Close();
}

}  // namespace

void ParseInfoReply() { ParseInfoReplies(g_cmdPendingText, g_infoStatus, StoreDevInfo); }

void ParseInfoReplySim() {
    ParseInfoReplies(g_simCmdPendingText, g_simInfoStatus, [](const std::string& type, const std::string& fw) {
        StoreDevInfo(type, fw);
        IdentifyDeviceModel(DeviceTypeForIdentification(type));
    });
}

void AuxRecvThreadProc(ThreadCtrl& ctrl) { RunAuxRecv(ctrl); }
void CmdRecvThreadProc(ThreadCtrl& ctrl) { RunCmdRecv(ctrl); }
void SimAuxRecvThreadProc(ThreadCtrl& ctrl) { RunSimAuxRecv(ctrl); }
void SimCmdRecvThreadProc(ThreadCtrl& ctrl) { RunSimCmdRecv(ctrl); }

void StartAuxRecv() { g_auxRecvCtrl.Start(AuxRecvThreadProc); }
void StopAuxRecv() { g_auxRecvCtrl.Stop(); }
void StartCmdRecv() { g_cmdRecvCtrl.Start(CmdRecvThreadProc); }
void StopCmdRecv() { g_cmdRecvCtrl.Stop(); }
void StartSimAuxRecv() { g_simAuxRecvCtrl.Start(SimAuxRecvThreadProc); }
void StopSimAuxRecv() { g_simAuxRecvCtrl.Stop(); }
void StartSimCmdRecv() { g_simCmdRecvCtrl.Start(SimCmdRecvThreadProc); }
void StopSimCmdRecv() { g_simCmdRecvCtrl.Stop(); }
