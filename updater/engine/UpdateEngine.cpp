/*
 * Drives a firmware update over TCP with three worker threads, each under its own ThreadCtrl. The
 * listener accepts only the device's address and port range and hands the socket to m_device. The
 * receiver appends the device's bytes to m_replyText and tracks m_linkUp. The updater runs a state
 * machine: it queries version, model and flash size, sets remote mode, checks the echoed length,
 * handshakes, sends the data and waits for the result. m_device is shared under m_socketLock, the
 * reply text under m_replyLock and the state under m_stateLock; StartUpdateListen must run before
 * any connection can exist.
 */
#include "updater/engine/UpdateEngine.h"

#include <algorithm>
#include <chrono>

#include "platform/NumFormat.h"
#include "shared/EventLog.h"
#include "shared/PerfTimer.h"
#include "updater/engine/UpdateReplies.h"

namespace updater {

// The address must match exactly and the port must lie in the inclusive range; with portLow 5000
// and portHigh 5010, peers on 5000 and 5010 are served and 5011 is refused.
bool IsDevicePeer(const LinkParams& link, platform::Ipv4Endpoint peer) {
    return peer.addr == link.deviceIp && peer.port >= link.portLow && peer.port <= link.portHigh;
}

CUpdateEngine::CUpdateEngine(IUpdateView& view, CEventLog& log, bool english, UpdateTimings timings)
    : m_view(view), m_log(log), m_english(english), m_timings(timings) {}

CUpdateEngine::~CUpdateEngine() { StopAll(); }

int32_t CUpdateEngine::State() const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_state;
}

void CUpdateEngine::SetState(int32_t state) {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_state = state;
}

void CUpdateEngine::Show(const std::string& text) {
    m_log.WriteLine(text);
    m_view.ShowMessage(text);
}

void CUpdateEngine::SendCommand(std::string_view text) {
    // Nothing is sent until the receiver has seen bytes from the device; until then the command is
    // dropped.
    if (!m_linkUp.load()) return;
    std::lock_guard<std::mutex> lock(m_socketLock);
    if (m_device.IsValid()) platform::SendAll(m_device, text.data(), text.size(), 1000);
}

void CUpdateEngine::CloseDevice() {
    std::lock_guard<std::mutex> lock(m_socketLock);
    if (m_device.IsValid()) m_device.ShutdownAndClose();
}

void CUpdateEngine::StartUpdateListen(const LinkParams& link) {
    // The link is captured by value, so the thread keeps its parameters after the caller's copy is
    // gone.
    m_listenCtrl.Start([this, link](ThreadCtrl& ctrl) { ListenThread(ctrl, link); });
}

void CUpdateEngine::StopUpdateListen() { m_listenCtrl.Stop(); }
void CUpdateEngine::StopUpdateRecv() { m_recvCtrl.Stop(); }
void CUpdateEngine::StopUpdater() { m_updateCtrl.Stop(); }

void CUpdateEngine::StopAll() {
    StopUpdateListen();
    StopUpdateRecv();
    StopUpdater();
}

// --- listener ----------------------------------------------------------------

void CUpdateEngine::ListenThread(ThreadCtrl& ctrl, LinkParams link) {
    platform::Socket listener;
    // The main program may still hold its sockets for a moment after handing
    // over, so a port in use is tried again for a few seconds.
    for (int waited = 0;; waited += 200) {
        // Binding is tried every 200 ms; with bindRetryMs at 1000 this gives six tries, at 0
        // through 1000 ms, before giving up, and fewer if a stop comes.
        if (platform::TcpListen(listener, {platform::kIpv4Any, link.listenPort}, 10) == platform::ListenFailure::None)
            break;
        if (waited >= m_timings.bindRetryMs || ctrl.StopEvent().Wait(200)) break;
    }

    while (ctrl.WaitForWork()) {
        if (!listener.IsValid()) {
            ctrl.StopEvent().Wait(platform::kInfinite);  // nothing to serve: wait for the stop
            continue;
        }
        const int woke = platform::WaitReadableOrAny(listener, {&ctrl.StopEvent()}, platform::kInfinite);
        // A wake by the stop event goes back to WaitForWork instead of accepting.
        if (woke != platform::kWaitReadable) continue;
        platform::AcceptResult accepted = platform::Accept(listener, 0);
        if (!accepted.socket.IsValid()) continue;
        if (!IsDevicePeer(link, accepted.peer)) {
            accepted.socket.Close();  // not the device: not served
            // The pause waits on the stop event, so a stop cuts it short.
            ctrl.StopEvent().Wait(m_timings.refusedPauseMs);
            continue;
        }
        // Each accepted device connection starts the receiver; the pause after it spaces out
        // repeated connections.
        TakeConnection(std::move(accepted.socket));
        m_recvCtrl.Start([this](ThreadCtrl& recvCtrl) { RecvThread(recvCtrl); });
        ctrl.StopEvent().Wait(m_timings.acceptedPauseMs);
    }

    listener.Close();
    // Clearing m_linkUp before closing makes SendCommand and Transfer stop using the socket.
    m_linkUp = false;
    CloseDevice();
}

void CUpdateEngine::TakeConnection(platform::Socket connection) {
    bool recvBufferFailed = false;
    bool sendBufferFailed = false;
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        if (m_device.IsValid()) m_device.ShutdownAndClose();  // a second device connection replaces the first
        m_device = std::move(connection);
        // Non-blocking, so the Recv and Send calls made under the socket lock return at once
        // instead of holding the lock while they wait.
        platform::SetNonBlocking(m_device);
        recvBufferFailed = !platform::RequestRecvBuffer(m_device, kDeviceRecvBuffer).accepted;
        sendBufferFailed = !platform::RequestSendBuffer(m_device, kDeviceSendBuffer).accepted;
    }
    // The notices go out after the lock is released, so TakeConnection does not call the view
    // while holding m_socketLock.
    if (recvBufferFailed) m_view.ShowNotice("Setsockopt RCVBUF Err!");
    if (sendBufferFailed) m_view.ShowNotice("Setsockopt SNDBUF Err!");
}

// --- receiver ----------------------------------------------------------------

void CUpdateEngine::RecvThread(ThreadCtrl& ctrl) {
    {
        std::lock_guard<std::mutex> lock(m_replyLock);
        // Clearing on start keeps the updater from matching text left over from before this
        // receiver ran.
        m_replyText.clear();
    }
    bool wasUp = false;
    std::vector<char> buffer(kRecvBytes);

    while (ctrl.WaitForWork()) {
        // Wait on a second descriptor of the connection, so the lock is not
        // held while waiting and a replaced or closed connection wakes us.
        platform::Socket watched;
        {
            std::lock_guard<std::mutex> lock(m_socketLock);
            watched = platform::Duplicate(m_device);
        }
        if (!watched.IsValid()) {
            ctrl.StopEvent().Wait(100);  // no connection until the listener takes one
            continue;
        }
        // The 100 ms limit lets the loop recheck the stop and fetch a fresh duplicate if the
        // connection was replaced.
        if (platform::WaitReadableOrAny(watched, {&ctrl.StopEvent()}, 100) != platform::kWaitReadable) continue;

        platform::IoResult got;
        {
            std::lock_guard<std::mutex> lock(m_socketLock);
            got = m_device.IsValid() ? platform::Recv(m_device, buffer.data(), buffer.size())
                                     : platform::IoResult{0, platform::SockErr::NotSocket, 0};
        }
        // Received bytes are the only thing that sets m_linkUp, so the updater waits until the
        // device actually sends something.
        if (got.Ok() && got.bytes > 0) {
            m_linkUp = true;
            wasUp = true;
            std::lock_guard<std::mutex> lock(m_replyLock);
            for (std::size_t i = 0; i < got.bytes; ++i)
                if (buffer[i] != '\0') m_replyText.push_back(buffer[i]);
            // Past kReplyTextCap only the newest bytes are kept; with a cap of 4096 and 4100 bytes
            // held, the first 4 are erased.
            if (m_replyText.size() > kReplyTextCap) m_replyText.erase(0, m_replyText.size() - kReplyTextCap);
            continue;
        }
        if (got.error == platform::SockErr::ConnectionLost) {
            m_linkUp = false;
            // A connection that ended stays unreadable for good: close it, so
            // the receiver waits for the next one instead of spinning on it.
            std::lock_guard<std::mutex> lock(m_socketLock);
            if (m_device.IsValid() && m_device.Native() >= 0) m_device.ShutdownAndClose();
        }
        // A drop is reported once, and only after the link had been up; the updater checks
        // m_linkLost before its state.
        if (wasUp && !m_linkUp.load()) {
            wasUp = false;
            m_linkLost = true;
            SetState(kLinkLost);
        }
        // Other results, such as nothing to read yet, wait one tick and poll again.
        ctrl.StopEvent().Wait(m_timings.tickMs);
    }

    // On stop the device connection is closed too, and the reply text is cleared.
    CloseDevice();
    std::lock_guard<std::mutex> lock(m_replyLock);
    m_replyText.clear();
}

// --- updater -----------------------------------------------------------------

class CUpdateEngine::Updater {
public:
    Updater(CUpdateEngine& engine, ThreadCtrl& ctrl, UpdateJob job)
        : e(engine), m_ctrl(ctrl), t(engine.m_timings), m_job(std::move(job)) {
        // A job without data becomes an empty buffer, so DataLength and Transfer can always
        // dereference it.
        if (!m_job.data) m_job.data = std::make_shared<const std::vector<uint8_t>>();
    }

    void Run() {
        // Disabling the dialog's buttons first keeps Open and Update off for the whole run; the
        // call at the end turns them back on.
        e.m_view.SetButtonsEnabled(false);
        e.m_view.SetTransferProgress(0, "0%");
        e.m_view.SetUpdateProgress(0, 100, "0%");
        // Any m_linkLost left from an earlier run is cleared, and the watch started here is the
        // one WaitDevice times against.
        e.m_linkLost = false;
        e.SetState(kWaitDevice);
        m_watch.Start();
        e.Show(e.Text("Wait for the device to connect!\r\n", "等待设备连接!\r\n"));

        bool ended = false;
        // One pass runs per tick; a stop during the pause, or WaitForWork returning false, ends
        // the run.
        while (!ended && m_ctrl.WaitForWork()) {
            ended = Pass();
            if (!ended && Pause(t.tickMs)) break;
        }
        // The state returns to kWaitDevice whether the run ended or was stopped.
        e.SetState(kWaitDevice);
        e.m_view.SetButtonsEnabled(true);
    }

private:
    // One pass; true when the update has ended.
    bool Pass() {
        // A lost link ends the update from any state.
        if (e.m_linkLost.load()) return LinkLost();
        switch (e.State()) {
            case kWaitDevice: return WaitDevice();
            case kVersion: return CommandState(kVersion);
            case kDeviceType: return CommandState(kDeviceType);
            case kModelCheck: return ModelCheck();
            case kFlashSize: return CommandState(kFlashSize);
            case kFlashCheck: return FlashCheck();
            case kSetRemote: return CommandState(kSetRemote);
            case kLengthCheck: return LengthCheck();
            case kHandshake: return CommandState(kHandshake);
            case kTransfer: return Transfer();
            case kTransferDone: return TransferDone();
            case kRemoteUpdate: return RemoteUpdate();
            case kLinkLost: return LinkLost();
            default: return false;
        }
    }

    // A pause that a stop cuts short: true when a stop was asked for.
    bool Pause(int ms) { return m_ctrl.StopEvent().Wait(static_cast<uint32_t>(ms)); }
    // Milliseconds since the watch was last started.
    double ElapsedMs() { return m_watch.Elapsed(1000.0); }
    void Show(const char* english, const char* chinese) { e.Show(e.Text(english, chinese)); }
    void Show(const std::string& text) { e.Show(text); }
    // Moves to the next state and pauses after the step (cut short by a stop).
    bool Next(int32_t state) {
        e.SetState(state);
        Pause(t.stepPauseMs);
        return false;
    }
    bool End(const char* english, const char* chinese) {
        Show(english, chinese);
        return true;
    }

    bool WaitDevice() {
        const bool up = e.m_linkUp.load();
        // Counts seconds with the link up: the first pass that sees it up sets 1, and each further
        // linkSecondMs with the link up adds one. The third second moves on to kVersion. Each
        // count restarts the same watch that the timeout below uses.
        if (m_connectedSeconds == 0 && up) {
            m_connectedSeconds = 1;
            m_watch.Start();
        } else if (m_connectedSeconds > 0 && ElapsedMs() >= t.linkSecondMs && up) {
            ++m_connectedSeconds;
            m_watch.Start();
        }
        // A timeout clears the count, and after connectTimeouts of them the update ends.
        if (ElapsedMs() >= t.connectTimeoutMs) {
            m_watch.Start();
            m_connectedSeconds = 0;
            Show("Connection timed out!\r\n", "连接超时!\r\n");
            if (++m_connectTimeouts >= t.connectTimeouts)
                return End("Please restart the device and reopen the correct file!\r\n",
                           "请重启设备并重新打开正确的文件!\r\n");
        } else if (m_connectedSeconds >= 3) {
            Show("Device connected!\r\n", "设备已连接!\r\n");
            return Next(kVersion);
        }
        return false;
    }

    std::string CommandOf(int32_t state) const {
        const int code = static_cast<int32_t>(m_job.idCode);
        switch (state) {
            case kVersion: return platform::FormatC("$cmd,get,version,%d*ff\r\n", code);
            case kDeviceType: return platform::FormatC("$cmd,get,devicetype,%d*ff\r\n", code);
            case kFlashSize: return platform::FormatC("$cmd,get,flashsize,%d*ff\r\n", code);
            case kSetRemote:
                // The length sent is the size of the checked buffer, which equals the header's
                // dataLength once the image passed its checks.
                return platform::FormatC("$cmd,set,remote,%d,%d*ff\r\n", static_cast<int32_t>(DataLength()), code);
            default: return std::string(kTransferHandshake);
        }
    }

    uint32_t DataLength() const { return static_cast<uint32_t>(m_job.data->size()); }

    bool CommandState(int32_t state) {
        // The first pass sends the command and starts the reply clock; later passes only look for
        // the reply.
        if (!m_sent) {
            const std::string command = CommandOf(state);
            e.SendCommand(command);
            // The handshake text gets a line end added for the log; the other commands already end
            // in "\r\n".
            Show(state == kHandshake ? command + "\r\n" : command);
            m_watch.Start();
            m_sent = true;
            return false;
        }
        // On timeout m_sent is cleared so that the next pass sends again; the reply is still
        // checked in this pass in case it has just arrived.
        if (ElapsedMs() >= t.replyTimeoutMs) {
            m_sent = false;
            ShowTimeout(state);
            if (Pause(t.stepPauseMs)) return false;
        }
        return TakeReply(state);
    }

    void ShowTimeout(int32_t state) {
        switch (state) {
            case kVersion: Show("Get version number timeout!\r\n", "获取版本号超时!\r\n"); break;
            case kDeviceType: Show("Get device model timeout!\r\n", "获取设备型号超时!\r\n"); break;
            case kFlashSize: Show("Get flash size timeout!\r\n", "获取Flash大小超时!\r\n"); break;
            case kSetRemote: Show("Set update timeout!\r\n", "设置更新超时!\r\n"); break;
            default: Show("Handshake command timeout!\r\n", "握手命令超时!\r\n"); break;
        }
    }

    template <typename F>
    auto WithReplies(F poll) {
        std::lock_guard<std::mutex> lock(e.m_replyLock);
        // The poll runs under m_replyLock and gets the shared text by reference, so the receiver
        // cannot append while it reads.
        return poll(e.m_replyText);
    }

    std::optional<std::string> Poll(ReplyKind kind) {
        return WithReplies([kind](std::string& text) { return PollReply(text, kind); });
    }

    // Looks for the state's reply; on it, shows it and moves on.
    bool TakeReply(int32_t state) {
        if (state == kSetRemote) {
            const auto reply = WithReplies([](std::string& text) { return PollRemoteSetReply(text); });
            if (!reply) return false;
            Show(e.Text("Current device identification code:", "当前设备标识码:") + reply->code + "\r\n");
            if (Pause(t.stepPauseMs)) return false;
            Show(e.Text("New device identification code:", "升级设备标识码:") + platform::FormatUInt(m_job.idCode) +
                 "\r\n");
            if (Pause(t.stepPauseMs)) return false;
            // The device's code text is parsed and compared with the job's idCode as an unsigned
            // number.
            if (static_cast<uint32_t>(platform::ParseAtoi(reply->code)) != m_job.idCode)
                return End("Device identification code mismatch!\r\n", "设备标识码不符!\r\n");
            // A refused set leaves no echoed length, which makes LengthCheck end the update.
            m_echoedLength = reply->refused ? std::nullopt : std::optional<std::string>(reply->length);
            Show("Device identification code is correct!\r\n", "设备标识码正确!\r\n");
            m_sent = false;
            return Next(kLengthCheck);
        }
        const ReplyKind kind = state == kVersion      ? ReplyKind::Version
                               : state == kDeviceType ? ReplyKind::DeviceType
                               : state == kFlashSize  ? ReplyKind::FlashSize
                                                      : ReplyKind::TransferReady;
        const auto value = Poll(kind);
        if (!value) return false;
        switch (state) {
            case kVersion: {
                Show(e.Text("Current firmware version:", "原有固件版本:") + *value + "\r\n");
                if (Pause(t.stepPauseMs)) return false;
                const uint32_t v = m_job.version;
                Show(e.Text("New firmware version:", "升级固件版本:") +
                     platform::FormatC("V%d.%d.%d\r\n", int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)));
                m_sent = false;
                return Next(kDeviceType);
            }
            case kDeviceType:
                m_deviceModel = *value;
                Show(e.Text("Current device model:", "当前设备型号:") + *value + "\r\n");
                if (Pause(t.stepPauseMs)) return false;
                Show(e.Text("New device model:", "升级设备型号:") + m_job.model + "\r\n");
                m_sent = false;
                return Next(kModelCheck);
            case kFlashSize:
                m_deviceFlash = *value;
                Show(e.Text("Current device flash size:", "当前设备Flash大小:") + *value + "\r\n");
                if (Pause(t.stepPauseMs)) return false;
                Show(e.Text("Device flash size required:", "需要设备Flash大小:") +
                     platform::FormatUInt(m_job.flashUnits) + "\r\n");
                m_sent = false;
                return Next(kFlashCheck);
            default:
                Show(*value + "\r\n");
                m_sent = false;
                // The reply to the handshake moves the update on to sending the data.
                return Next(kTransfer);
        }
    }

    bool ModelCheck() {
        if (m_deviceModel != m_job.model) return End("Device model mismatch!\r\n", "设备型号不匹配!\r\n");
        Show("The device model is correct!\r\n", "设备型号正确!\r\n");
        return Next(kFlashSize);
    }

    bool FlashCheck() {
        // The device's text must equal the decimal FlashUnits exactly; a 16 MiB flashSize gives
        // 16777216 >> 23 = 2, so only the reply "2" passes.
        if (m_deviceFlash != platform::FormatUInt(m_job.flashUnits))
            return End("Flash size mismatch!\r\n", "Flash大小不匹配!\r\n");
        Show("The flash size is correct!\r\n", "Flash大小正确!\r\n");
        return Next(kSetRemote);
    }

    bool LengthCheck() {
        // A missing echo, or an echoed length other than the buffer size, ends the update.
        if (!m_echoedLength || static_cast<uint32_t>(platform::ParseAtoi(*m_echoedLength)) != DataLength())
            return End("Firmware data length mismatch!\r\n", "固件数据长度不符!\r\n");
        m_sent = false;
        // Set directly without the step pause, so the handshake is sent on the next pass.
        e.SetState(kHandshake);
        return false;
    }

    // Sends the image data in chunks of at most 1024 bytes; a chunk that went
    // out only in part goes on from its first unsent byte.
    bool Transfer() {
        const std::vector<uint8_t>& data = *m_job.data;
        std::size_t sent = 0;
        // Each attempt sends at most one chunk and then waits a tick, so transferAttempts bounds
        // both the tries and the time; 3000 bytes need at least three attempts, of 1024, 1024 and
        // 952 bytes.
        for (int attempt = 0; sent < data.size() && attempt < t.transferAttempts; ++attempt) {
            // Attempts made while the link is down still count and still pause.
            if (e.m_linkUp.load()) {
                const std::size_t chunk = std::min(kChunkBytes, data.size() - sent);
                platform::IoResult r;
                {
                    std::lock_guard<std::mutex> lock(e.m_socketLock);
                    r = e.m_device.IsValid() ? platform::Send(e.m_device, data.data() + sent, chunk)
                                             : platform::IoResult{0, platform::SockErr::NotSocket, 0};
                }
                if (r.Ok() && r.bytes > 0) {
                    sent += r.bytes;
                    // The product is formed in 64 bits so that sent * 100 cannot overflow; 512 of
                    // 2048 bytes gives 25.
                    const int percent = static_cast<int>(uint64_t{sent} * 100 / data.size());
                    e.m_view.SetTransferProgress(percent, platform::FormatC("%d%%", percent));
                }
            }
            if (Pause(t.tickMs)) return false;  // a stop ends the transfer
        }
        if (sent < data.size()) return End("Firmware file sending Err!\r\n", "固件文件发送异常!\r\n");
        e.SetState(kTransferDone);
        // From here the watch times the wait for the device's transfer report.
        m_watch.Start();
        return false;
    }

    bool TransferDone() {
        if (ElapsedMs() >= t.reportTimeoutMs)
            return End("No correct transfer completed!\r\n", "没有正确的传输完成!\r\n");
        // Every report is shown and restarts the watch, so the timeout counts from the last
        // report; a report containing "complete" moves on to the remote update.
        while (const auto report = Poll(ReplyKind::TransferStatus)) {
            Show(*report + "\r\n");
            m_watch.Start();
            if (report->find("complete") != std::string::npos) {
                m_sent = false;
                e.SetState(kRemoteUpdate);
                return false;
            }
        }
        return false;
    }

    bool RemoteUpdate() {
        // This pass loops here until a result, a timeout or a stop; ticks is local to this call.
        int ticks = 0;
        for (;;) {
            if (ElapsedMs() >= t.remoteTickMs) {
                ++ticks;
                // The bar advances 0.9 positions per tick, truncated, so after ten ticks the
                // position is 9.
                const int position = static_cast<int>(static_cast<float>(ticks) * 0.9f);
                const float percent = static_cast<float>(position) * 100.0f / static_cast<float>(kUpdateBarRange);
                e.m_view.SetUpdateProgress(position, kUpdateBarRange,
                                           platform::FormatC("%.1f%%", static_cast<double>(percent)));
                m_watch.Start();
            }
            if (const auto reply = WithReplies([](std::string& text) { return PollRemoteEndReply(text); })) {
                // A reboot flag or a "success" result counts as success and fills the bar.
                if (reply->reboot || reply->result == "success") {
                    Show("Update succeeded, please restart the device!\r\n", "更新成功，请重启设备!\r\n");
                    e.m_view.SetUpdateProgress(kUpdateBarRange, kUpdateBarRange, "100%");
                    return true;
                }
                if (reply->result == "failed") return End("Update failed!\r\n", "更新失败!\r\n");
                return true;  // any other result ends the update without a message
            }
            // After remoteTicks ticks of remoteTickMs each with no result, the update ends.
            if (ticks >= t.remoteTicks) return End("Update timeout!\r\n", "更新超时!\r\n");
            if (Pause(t.tickMs)) return false;  // a stop ends the wait
        }
    }

    bool LinkLost() {
        return End("Abnormal network connection! Please restart the device and reopen the file!\r\n",
                   "网络连接异常!请重启设备并重新打开文件!\r\n");
    }

    CUpdateEngine& e;
    ThreadCtrl& m_ctrl;
    const UpdateTimings& t;
    UpdateJob m_job;
    CPerfTimer m_watch;
    int m_connectedSeconds = 0;
    int m_connectTimeouts = 0;
    bool m_sent = false;
    std::string m_deviceModel;
    std::string m_deviceFlash;
    std::optional<std::string> m_echoedLength;
};

void CUpdateEngine::StartUpdater(const UpdateJob& job) {
    // The job is copied into the thread's lambda, so the caller's copy may go; the Updater uses
    // the ThreadCtrl for its stop checks.
    m_updateCtrl.Start([this, job](ThreadCtrl& ctrl) { Updater(*this, ctrl, job).Run(); });
}

}  // namespace updater
