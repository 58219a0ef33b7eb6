/*
 * Receives text datagrams on a bound UDP socket, gathers their bytes in g_remotePendingText and
 * looks there for "$cmd" sentences; only "cmd,quit" has an effect, posting WM_REMOTE_QUIT to the
 * main window. StartRemoteCtrl binds the socket under the channel's mutex before it starts the
 * thread. The thread takes the same mutex for each wait and read, and closes the socket when its
 * loop ends.
 */
#include "core/control/RemoteCtrl.h"

#include <algorithm>
#include <mutex>

#include "core/app/App.h"
#include "core/app/MainLog.h"
#include "core/app/WindowTargets.h"
#include "core/config/SystemConfig.h"
#include "core/link/SocketUtil.h"
#include "platform/Event.h"
#include "platform/Socket.h"
#include "platform/WindowMessage.h"
#include "shared/ThreadCtrl.h"

std::string g_remotePendingText;

namespace {

constexpr std::size_t kRemoteDatagramBytes = 1024;
// Longest text kept while no complete sentence is found; past this many characters the pending
// text is emptied.
constexpr std::size_t kRemoteMaxPending = 64;
constexpr int kRemoteWaitMs = 50;

// The socket, the thread that reads it and the mutex that guards the socket, created together on
// first use.
struct RemoteCtrlChannel {
    std::mutex lock;
    UdpSocket socket;
    ThreadCtrl ctrl;
};

RemoteCtrlChannel& Channel()
{
    static RemoteCtrlChannel channel;
    return channel;
}

// Compares only the lowest 8 bits of the stored address with 127; the rest of the address is not
// looked at.
bool IsLoopback(uint32_t netAddr) { return (netAddr & 0xFF) == 127; }

// Zero bytes are dropped, so a datagram padded with NULs adds only its text. Parsing runs only
// when text is pending, and may finish a sentence begun by earlier datagrams.
void TakeDatagram(const uint8_t* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (bytes[i] != 0)
            g_remotePendingText.push_back(static_cast<char>(bytes[i]));
    if (!g_remotePendingText.empty())
        ParseRemoteCmd();
}

void RemoteCtrlThreadProc(ThreadCtrl& ctrl)
{
    RemoteCtrlChannel& ch = Channel();
    const uint32_t localIp = g_netSettings.RemoteCtrlLocalIp;
    const uint16_t localPort = g_netSettings.RemoteCtrlLocalPort;
    uint8_t buf[kRemoteDatagramBytes];
    while (ctrl.WaitForWork()) {
        std::unique_lock<std::mutex> guard(ch.lock);
        // Without a bound socket the thread only waits on the stop event for the pause, so a stop
        // still ends it promptly.
        if (!ch.socket.sock.IsValid()) {
            guard.unlock();
            platform::WaitAny({&ctrl.StopEvent()}, kRemoteWaitMs);
            continue;
        }
        // The mutex stays held across the wait of up to 50 ms and the read, so StartRemoteCtrl
        // cannot rebind the socket during a read.
        if (!platform::WaitReadable(ch.socket.sock, kRemoteWaitMs))
            continue;
        const platform::DatagramResult r = ch.socket.RecvFrom(buf, sizeof buf);
        guard.unlock();
        // Only the configured sender, on this machine, is listened to.
        if (!r.Ok() || r.bytes == 0 || localPort == 0 || r.from.addr != localIp || !IsLoopback(r.from.addr))
            continue;
        TakeDatagram(buf, r.bytes);
    }
    // The socket is closed here only after the loop ends, under the mutex.
    std::lock_guard<std::mutex> guard(ch.lock);
    ch.socket.Close();
}

}  // namespace

void ParseRemoteCmd()
{
    std::string& text = g_remotePendingText;
    // Works from the front of the text: for "xx$cmd,quit*ab\r\n" start is 2, the sentence runs
    // through the newline, and the text between '$' and '*' is "cmd,quit". A sentence without '*'
    // gives an empty command and is removed.
    while (!text.empty()) {
        const std::size_t start = text.find("$cmd");
        if (start == std::string::npos) {
            if (text.size() > kRemoteMaxPending)
                text.clear();
            return;
        }
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string::npos) {
            // A started sentence is kept until its newline arrives, unless it grows past 64
            // characters counted from its "$cmd".
            if (text.size() - start > kRemoteMaxPending)
                text.clear();
            return;
        }
        const std::string sentence = text.substr(start, lf + 1 - start);
        // rfind takes the last '$' in the sentence, so "$cmd,x$cmd,quit*ab\n" still yields
        // "cmd,quit".
        const std::size_t dollar = sentence.rfind('$');
        const std::size_t star = sentence.find('*', dollar);
        const std::string command =
            star == std::string::npos ? std::string() : sentence.substr(dollar + 1, star - dollar - 1);
        if (command == "cmd,quit") {
            text.clear();
            platform::PostWindowMessage(kMainWnd, WM_REMOTE_QUIT, 0, 0);
            return;
        }
        // Removes the sentence together with any text in front of it.
        text.erase(0, lf + 1);
    }
}

void StartRemoteCtrl()
{
    RemoteCtrlChannel& ch = Channel();
    // A second start while the thread runs binds nothing.
    if (ch.ctrl.IsRunning())
        return;
    {
        // Bound before the thread starts, so nothing sent after the start is lost.
        std::lock_guard<std::mutex> guard(ch.lock);
        const uint32_t ip = g_netSettings.RemoteCtrlLocalIp;
        const uint16_t port = g_netSettings.RemoteCtrlLocalPort;
        // On a bind failure the failure is logged and the thread is still started; it then reads
        // only if the socket is valid.
        if (ch.socket.Bind(platform::FormatIpv4(ip), port) != 0)
            g_mainLog.WriteLine("Remote text channel: cannot bind " + platform::FormatIpv4(ip) + ":" +
                                std::to_string(port));
        else
            platform::SetSocketNonBlocking64K(ch.socket.sock);
    }
    ch.ctrl.Start(RemoteCtrlThreadProc);
}
// The thread closes the socket itself when it leaves its loop.
void StopRemoteCtrl() { Channel().ctrl.Stop(); }
