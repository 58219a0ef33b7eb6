/*
 * Sends command texts on the device connections and logs batch sends that find their link down.
 * Every entry point goes through SendToConnection for the locked send. The batch entry points go
 * through SendBatch, which keeps one once-per-episode log flag per link.
 */
#include "core/commands/CommandSend.h"

#include <atomic>
#include <string>

#include "core/app/MainLog.h"
#include "core/link/DeviceLinks.h"
#include "platform/Socket.h"

namespace {

// A batch link: its connection, its name for the log and whether the current
// link-down episode was logged.
struct BatchLink {
    SonarConnection& conn;
    const char* name;
    std::atomic<bool> downLogged{false};
};

BatchLink g_cmdBatchLink{g_sockConn_CONTROL, "sonar command"};
BatchLink g_auxBatchLink{g_sockConn_AUX, "peripheral unit"};

int SendBatch(BatchLink& link, const void* data, std::size_t len) {
    const int result = SendToConnection(link.conn, data, len);
    if (result == 0 && len > 0) {
        // exchange lets only the first down batch of an episode write the log line, even from
        // concurrent senders. Any other outcome clears the flag: a failure (-1), a success or an
        // empty batch.
        if (!link.downLogged.exchange(true))
            g_mainLog.WriteLine(std::string("Command batch not sent: the ") + link.name + " link is down");
    } else {
        link.downLogged.store(false);
    }
    return result;
}

}  // namespace

int SendToConnection(SonarConnection& conn, const void* data, std::size_t len) {
    // Checked before WithSocket, so a down link returns 0 without touching the socket.
    if (!conn.LinkUp().load()) return 0;
    const platform::IoResult r = conn.WithSocket([&](const platform::Socket& s) {
        return platform::SendAll(s, data, len, kCommandSendTimeoutMs);
    });
    return r.Ok() ? static_cast<int>(r.bytes) : -1;
}

int SendToCmdSocket(const void* data, std::size_t len) { return SendToConnection(g_sockConn_CONTROL, data, len); }
int SendToAuxSocket(const void* data, std::size_t len) { return SendToConnection(g_sockConn_AUX, data, len); }
int SendToSonarSocket(const void* data, std::size_t len) { return SendToConnection(g_sockConn_SONAR, data, len); }

int SendBatchToCmdSocket(const void* data, std::size_t len) { return SendBatch(g_cmdBatchLink, data, len); }
int SendBatchToAuxSocket(const void* data, std::size_t len) { return SendBatch(g_auxBatchLink, data, len); }
