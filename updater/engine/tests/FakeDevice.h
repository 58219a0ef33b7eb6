// A scripted sonar head for the update tests, over loopback only: it connects
// to the tool from 127.0.0.1 and a chosen source port, says hello (so the
// link counts as up), answers each command line by its script, and after the
// transfer handshake takes the image data.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Socket.h"
#include "updater/engine/FirmwareImage.h"
#include "updater/engine/UpdateEngine.h"

namespace updater_test {

using namespace std::chrono_literals;

// Polls `done` until it holds or a generous deadline passes.
template <typename F>
bool WaitFor(F done, std::chrono::milliseconds limit = 60s) {
    // The deadline is checked only after a failed test, so done is called at least once even with
    // a zero limit. The test is repeated every 2 ms.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// A TCP port of the loopback address that is free right now.
inline uint16_t FreePort() {
    platform::Socket s = platform::Socket::Open(platform::Socket::Kind::Tcp);
    // Port 0 lets the system choose an unused port, which is then read back from the bound socket.
    platform::Bind(s, {platform::Ipv4Loopback(), 0});
    platform::Ipv4Endpoint local;
    platform::LocalEndpoint(s, local);
    return local.port;
}

// Timings short enough for tests, in the same proportions as the device's.
inline updater::UpdateTimings FastTimings() {
    // tickMs, connectTimeouts and transferAttempts keep the device values (1 ms, 10 and 6400). The
    // remote update times out after 400 ticks of 5 ms, about 2 s.
    updater::UpdateTimings t;
    t.stepPauseMs = 10;
    t.replyTimeoutMs = 300;
    t.linkSecondMs = 50;
    t.connectTimeoutMs = 300;
    t.refusedPauseMs = 5;
    t.acceptedPauseMs = 5;
    t.reportTimeoutMs = 1000;
    t.remoteTickMs = 5;
    t.remoteTicks = 400;
    t.bindRetryMs = 2000;
    return t;
}

// Connects a TCP socket from 127.0.0.1:sourcePort to 127.0.0.1:port.
inline platform::Socket ConnectFrom(uint16_t sourcePort, uint16_t port) {
    // The source port is bound before connecting because the listener takes only sources in its
    // configured range. A failed bind returns an invalid socket at once.
    platform::Socket s = platform::Socket::Open(platform::Socket::Kind::Tcp);
    if (!platform::Bind(s, {platform::Ipv4Loopback(), sourcePort}).Ok()) return {};
    for (int i = 0; i < 500; ++i) {  // the listener may still be binding
        if (platform::ConnectWithTimeout(s, {platform::Ipv4Loopback(), port}, 1000).Ok()) return s;
        // After a failed connect, a fresh socket is opened and bound again rather than reusing the
        // old one. There are up to 500 tries of at most 1 s each, 10 ms apart.
        s = platform::Socket::Open(platform::Socket::Kind::Tcp);
        if (!platform::Bind(s, {platform::Ipv4Loopback(), sourcePort}).Ok()) return {};
        std::this_thread::sleep_for(10ms);
    }
    return {};
}

// With the defaults the device answers every command and ends the update with "success".
struct DeviceScript {
    std::string version = "V1.2.14.9";
    std::string model = "KX310A";
    std::string flash = "16M";
    bool refuseRemote = false;  // answer the remote set-up with seiderr
    int32_t codeOffset = 0;     // the device's code differs from the tool's by this
    bool silent = false;        // never answer
    bool closeAfterVersion = false;
    bool answerResult = true;   // send the remote result after the transfer
    std::string result = "success";
};

// m_thread is declared last, so every other member exists before Run starts on it.
class FakeDevice {
public:
    FakeDevice(uint16_t toolPort, uint16_t sourcePort, DeviceScript script)
        : m_script(std::move(script)), m_thread([this, toolPort, sourcePort] { Run(toolPort, sourcePort); }) {}
    // Run checks m_quit only between reads, at least once per 20 ms wait while idle. While
    // ConnectFrom is still retrying, the join waits for it.
    ~FakeDevice() {
        m_quit = true;
        m_thread.join();
    }

    // Each accessor returns a copy taken under m_lock, since Run appends to these members on its
    // own thread.
    std::vector<std::string> Commands() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_commands;
    }
    std::vector<uint8_t> Data() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_data;
    }
    std::size_t DataBytes() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_data.size();
    }
    // This is set once the TCP connection stands, before the hello is sent.
    bool Connected() const { return m_connected.load(); }

private:
    void Send(const std::string& text) { platform::SendAll(m_socket, text.data(), text.size(), 5000); }

    // Run switches between line mode, where command lines and the handshake are parsed from
    // buffered text, and data mode, where raw bytes are added to m_data until expected is reached.
    void Run(uint16_t toolPort, uint16_t sourcePort) {
        m_socket = ConnectFrom(sourcePort, toolPort);
        if (!m_socket.IsValid()) return;
        m_connected = true;
        Send("$ack,hello*");
        std::string text;
        std::size_t expected = 0;
        bool inData = false;
        char buf[4096];
        while (!m_quit) {
            if (!platform::WaitReadable(m_socket, 20)) continue;
            // In data mode no more than the missing bytes are read, so anything the tool sends
            // after the image stays in the socket. With expected 2500 and 2048 held, at most 452
            // bytes are read.
            const platform::IoResult r = platform::Recv(m_socket, buf, inData ? std::min<std::size_t>(sizeof buf, expected - DataBytes()) : sizeof buf);
            // A successful read of zero bytes means the peer closed. WouldBlock just retries, and
            // any other failure ends Run.
            if (!r.Ok() || r.bytes == 0) {
                if (r.error == platform::SockErr::WouldBlock) continue;
                return;  // the tool closed the connection
            }
            if (inData) {
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    m_data.insert(m_data.end(), buf, buf + r.bytes);
                }
                // The transfer reports and the optional result follow only when the count matches
                // expected exactly. The 30 ms pause sends the result after the reports rather than
                // together with them.
                if (DataBytes() == expected) {
                    inData = false;
                    Send("$ack,info,transfer,50%*");
                    Send("$ack,info,transfer,complete*");
                    if (m_script.answerResult) {
                        std::this_thread::sleep_for(30ms);
                        Send("$ack,info,remote," + m_script.result + "*");
                    }
                }
                continue;
            }
            text.append(buf, r.bytes);
            for (;;) {
                // The handshake has no line end, so it is tested before lines are split, and only
                // at the front of the text. A partial handshake matches neither test and waits for
                // the next read.
                if (text.rfind(std::string(updater::kTransferHandshake), 0) == 0) {
                    Record(std::string(updater::kTransferHandshake));
                    text.erase(0, updater::kTransferHandshake.size());
                    if (!m_script.silent) Send("$ack,info,wait,transfer*");
                    // Data mode needs a length from an earlier remote set-up. Without one the
                    // device reports completion and the result at once.
                    inData = expected > 0;
                    if (!inData) {
                        Send("$ack,info,transfer,complete*");
                        Send("$ack,info,remote," + m_script.result + "*");
                    }
                    // Bytes after the handshake in the same read are image data.
                    if (inData && !text.empty()) {
                        std::lock_guard<std::mutex> lock(m_lock);
                        m_data.insert(m_data.end(), text.begin(), text.end());
                        text.clear();
                    }
                    // Leaving the loop sends the next read to data mode.
                    break;
                }
                // Each line is recorded before the silent check, so a silent device still logs
                // every command.
                const std::size_t end = text.find("\r\n");
                if (end == std::string::npos) break;
                const std::string line = text.substr(0, end);
                text.erase(0, end + 2);
                Record(line);
                if (m_script.silent) continue;
                if (!Answer(line, expected)) return;
            }
        }
    }

    void Record(const std::string& line) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_commands.push_back(line);
    }

    // Answers one command line; false when the device hangs up.
    bool Answer(const std::string& line, std::size_t& expected) {
        // rfind at position 0 is a starts-with test. An unrecognised command is recorded but gets
        // no reply.
        if (line.rfind("$cmd,get,version,", 0) == 0) {
            Send("$ack,get,version," + m_script.version + "*");
            // Closing right after the version reply makes a link that was up go down for the tool.
            if (m_script.closeAfterVersion) {
                m_socket.ShutdownAndClose();
                return false;
            }
        } else if (line.rfind("$cmd,get,devicetype,", 0) == 0) {
            Send("$ack,get,devicetype," + m_script.model + "*");
        } else if (line.rfind("$cmd,get,flashsize,", 0) == 0) {
            Send("$ack,get,flashsize," + m_script.flash + "*");
        } else if (line.rfind("$cmd,set,remote,", 0) == 0) {
            // "$cmd,set,remote,<length>,<code>*ff"
            const std::string args = line.substr(16, line.find('*') - 16);
            const std::string length = args.substr(0, args.find(','));
            const long long code = std::stoll(args.substr(args.find(',') + 1)) + m_script.codeOffset;
            // expected is set even when the set-up is refused.
            expected = std::stoul(length);
            if (m_script.refuseRemote)
                Send("$ack,set,seiderr," + std::to_string(code) + "*");
            else
                Send("$ack,set,remote," + length + "," + std::to_string(code) + "*");
        }
        return true;
    }

    DeviceScript m_script;
    platform::Socket m_socket;
    std::mutex m_lock;
    std::vector<std::string> m_commands;
    std::vector<uint8_t> m_data;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_connected{false};
    std::thread m_thread;
};

// The view of an engine under test: every call recorded.
class RecordingView : public updater::IUpdateView {
public:
    // The engine calls the view from its worker threads, so messages are kept under m_lock and the
    // other values are atomics.
    void ShowMessage(const std::string& text) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_messages.push_back(text);
    }
    void SetButtonsEnabled(bool enabled) override { m_buttons = enabled; }
    void SetTransferProgress(int percent, const std::string&) override { m_transfer = percent; }
    void SetUpdateProgress(int position, int, const std::string&) override { m_update = position; }
    // Notices share the message list with a "notice:" prefix so tests can tell them apart.
    void ShowNotice(const std::string& text) override { ShowMessage("notice:" + text); }

    std::vector<std::string> Messages() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_messages;
    }
    // Saw and Count search a copy of the messages taken under the lock.
    bool Saw(const std::string& text) {
        for (const std::string& m : Messages())
            if (m == text) return true;
        return false;
    }
    int Count(const std::string& text) {
        int n = 0;
        for (const std::string& m : Messages()) n += m == text;
        return n;
    }

    std::atomic<bool> m_buttons{true};
    std::atomic<int> m_transfer{0};
    std::atomic<int> m_update{0};

private:
    std::mutex m_lock;
    std::vector<std::string> m_messages;
};

// Random image data of `size` bytes.
inline std::shared_ptr<const std::vector<uint8_t>> ImageData(std::size_t size, unsigned seed = 7) {
    auto data = std::make_shared<std::vector<uint8_t>>(size);
    // The fixed default seed gives the same bytes on every run. The cast keeps the low 8 bits of
    // each 32-bit draw.
    std::mt19937 rng(seed);
    for (uint8_t& b : *data) b = static_cast<uint8_t>(rng());
    return data;
}

}  // namespace updater_test
