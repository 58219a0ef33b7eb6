// The firmware update engine: three workers that wait for the sonar head to
// connect, talk to it in short ASCII lines, check that the image fits it, send
// the image and wait for the device's result.
//
// - The listener is the TCP server on the image header's port. It takes a
//   connection only from the header's device address and source-port range
//   (others are closed at once); a second matching connection replaces the
//   first. It starts the receiver.
// - The receiver collects what the device sends into one reply text (NUL
//   bytes removed, kept to a bounded size) and marks the link lost when a
//   connection that carried data goes down.
// - The updater runs the update states 0 to 12, sends the commands, takes the
//   replies from the reply text and reports every step to the view and the
//   event log.
//
// Every wait of the three workers also wakes on their stop, so a stop always
// ends them promptly (also inside the transfer and the remote update) and
// returns only after they have been joined. The view is called from the
// workers' threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Socket.h"
#include "shared/ThreadCtrl.h"

class CEventLog;

namespace updater {

// Asks the device to get ready for the image data: sent as it stands, with
// no frame and no line end; the device firmware knows the same text.
inline constexpr std::string_view kTransferHandshake = "ZVFWXFER";
static_assert(kTransferHandshake.size() == 8);

enum UpdateState : int32_t {
    kWaitDevice = 0,
    kVersion = 1,
    kDeviceType = 2,
    kModelCheck = 3,
    kFlashSize = 4,
    kFlashCheck = 5,
    kSetRemote = 6,
    kLengthCheck = 7,
    kHandshake = 8,
    kTransfer = 9,
    kTransferDone = 10,
    kRemoteUpdate = 11,
    kLinkLost = 12,
};

// Where the device connects: the header's address (network order), the port
// the tool listens on and the device's source-port range (both ends taken).
struct LinkParams {
    uint32_t deviceIp = 0;
    uint16_t listenPort = 0;
    uint16_t portLow = 0;
    uint16_t portHigh = 0;
};

// True when a connection from `peer` is the device's.
bool IsDevicePeer(const LinkParams& link, platform::Ipv4Endpoint peer);

// What one update sends and compares, copied when the updater starts.
struct UpdateJob {
    std::shared_ptr<const std::vector<uint8_t>> data;  // the checked image data
    uint32_t idCode = 0;
    std::string model;
    uint32_t version = 0;
    uint32_t flashUnits = 0;
};

// The pauses and time-outs of the link, in milliseconds. The defaults are the
// device's; tests shorten them.
struct UpdateTimings {
    int tickMs = 1;                 // the pause that ends every pass
    int stepPauseMs = 500;          // after each shown step
    int replyTimeoutMs = 3000;      // before a command goes out again
    int linkSecondMs = 1000;        // one counted second of live link
    int connectTimeoutMs = 3000;    // without a live link
    int connectTimeouts = 10;       // time-outs before the update gives up
    int refusedPauseMs = 100;       // after a refused connection
    int acceptedPauseMs = 50;       // after a taken connection
    int transferAttempts = 6400;    // chunk sends before the transfer gives up
    int reportTimeoutMs = 3000;     // between transfer reports
    int remoteTickMs = 100;         // one tick of the remote-update bar
    int remoteTicks = 3000;         // ticks before the remote update times out
    int bindRetryMs = 5000;         // a port still held elsewhere is tried again this long
};

inline constexpr std::size_t kChunkBytes = 1024;
inline constexpr std::size_t kRecvBytes = 65536;
inline constexpr int kDeviceRecvBuffer = 1048576;
inline constexpr int kDeviceSendBuffer = 10485760;
// The reply text never grows beyond this: older text gives way to newer.
inline constexpr std::size_t kReplyTextCap = 1 << 20;
inline constexpr int kUpdateBarRange = 3000;

// What the engine shows. Called on the workers' threads.
class IUpdateView {
public:
    virtual ~IUpdateView() = default;
    // One message for the log box (the engine writes it to the event log too).
    virtual void ShowMessage(const std::string& text) = 0;
    // The open and update buttons.
    virtual void SetButtonsEnabled(bool enabled) = 0;
    // The transfer bar (0-100) and its text.
    virtual void SetTransferProgress(int percent, const std::string& text) = 0;
    // The update bar (0-range) and its text.
    virtual void SetUpdateProgress(int position, int range, const std::string& text) = 0;
    // A plain box that needs no answer (socket buffer failures).
    virtual void ShowNotice(const std::string& text) = 0;
};

class CUpdateEngine {
public:
    CUpdateEngine(IUpdateView& view, CEventLog& log, bool english, UpdateTimings timings = {});
    ~CUpdateEngine();  // stops the three workers
    CUpdateEngine(const CUpdateEngine&) = delete;
    CUpdateEngine& operator=(const CUpdateEngine&) = delete;

    // Each starts its worker when it does not run and does nothing otherwise.
    void StartUpdateListen(const LinkParams& link);
    void StartUpdater(const UpdateJob& job);
    // Each stops its worker and returns once it has ended.
    void StopUpdateListen();
    void StopUpdateRecv();
    void StopUpdater();
    void StopAll();  // listener, receiver, updater, in this order

    bool IsUpdaterRunning() const { return m_updateCtrl.IsRunning(); }
    bool IsListening() const { return m_listenCtrl.IsRunning(); }
    bool IsReceiving() const { return m_recvCtrl.IsRunning(); }
    int32_t State() const;
    bool IsLinkUp() const { return m_linkUp.load(); }

private:
    class Updater;
    void ListenThread(ThreadCtrl& ctrl, LinkParams link);
    void TakeConnection(platform::Socket connection);
    void RecvThread(ThreadCtrl& ctrl);
    void SetState(int32_t state);
    // The text of the interface language.
    const char* Text(const char* english, const char* chinese) const { return m_english ? english : chinese; }
    void Show(const std::string& text);
    // Sends the whole text on the device connection while the link is up.
    void SendCommand(std::string_view text);
    void CloseDevice();

    IUpdateView& m_view;
    CEventLog& m_log;
    const bool m_english;
    const UpdateTimings m_timings;

    std::mutex m_socketLock;  // guards m_device
    platform::Socket m_device;
    std::atomic<bool> m_linkUp{false};
    // Set by the receiver when the link goes down after it was up, cleared by
    // a new updater: no state the updater moves to hides it.
    std::atomic<bool> m_linkLost{false};
    std::mutex m_replyLock;  // guards m_replyText
    std::string m_replyText;
    mutable std::mutex m_stateLock;  // guards m_state
    int32_t m_state = kWaitDevice;

    ThreadCtrl m_listenCtrl{RunEventStart::SetAfterBegin};
    ThreadCtrl m_recvCtrl{RunEventStart::SetAfterBegin};
    ThreadCtrl m_updateCtrl{RunEventStart::SetAfterBegin};
};

}  // namespace updater
