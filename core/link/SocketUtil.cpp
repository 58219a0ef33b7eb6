/*
 * Implements the socket records over the platform layer; each operation returns 0 or a negative
 * code and posts the creation-failure notice only where its header says so.
 */
#include "core/link/SocketUtil.h"

#include "core/app/WorkerNotice.h"

namespace {

// Sockets are made on worker threads that must keep serving (servers,
// receive threads) as well as on the GUI thread: the failure is a notice,
// which never waits.
void ShowCreateError() { PostWorkerNotice("Creat Error", "Tamsen"); }

}  // namespace

// ---- TcpListenSocket / TcpServerSockets ----

int TcpListenSocket::Listen(uint16_t port) {
    const platform::Ipv4Endpoint local{platform::kIpv4Any, port};
    const platform::ListenFailure failure = platform::TcpListen(sock, local, 10);
    // Only a failure to create the socket posts the notice; a bind or listen failure gives -2
    // instead.
    if (failure == platform::ListenFailure::Create) {
        ShowCreateError();
        return -1;
    }
    if (failure != platform::ListenFailure::None) return -2;
    // addr changes only on success, so a failed Listen keeps the earlier address.
    addr = local;
    return 0;
}

void TcpListenSocket::ShutdownAndClose() {
    if (sock.IsValid()) sock.ShutdownAndClose();
}

void TcpServerSockets::CloseAll() {
    listener.ShutdownAndClose();
    client.ShutdownAndClose();
}

// ---- UdpSocket ----

int UdpSocket::Create() {
    // Closing first releases any earlier socket before the new one replaces it.
    sock.Close();
    sock = platform::Socket::Open(platform::Socket::Kind::Udp);
    if (!sock.IsValid()) {
        ShowCreateError();
        return -1;
    }
    return 0;
}

int UdpSocket::Bind(std::string_view address, uint16_t port) { return BindImpl(address, port, false); }

int UdpSocket::BindChecked(std::string_view address, uint16_t port) { return BindImpl(address, port, true); }

int UdpSocket::BindImpl(std::string_view address, uint16_t port, bool reportCreateFailure) {
    sock.Close();
    sock = platform::Socket::Open(platform::Socket::Kind::Udp);
    if (!sock.IsValid()) {
        if (reportCreateFailure) ShowCreateError();
        return -1;
    }
    uint32_t addr = 0;
    // An address that does not parse and a failed bind are handled alike: the new socket is closed
    // and local keeps its old value.
    if (!platform::ParseIpv4(address, addr) || !platform::Bind(sock, {addr, port}).Ok()) {
        sock.Close();
        return -1;
    }
    local = {addr, port};
    return 0;
}

// Any send error is dropped here.
void UdpSocket::SendTo(const void* data, std::size_t len) { (void)platform::SendTo(sock, data, len, dest); }

platform::DatagramResult UdpSocket::RecvFrom(void* buf, std::size_t cap) {
    platform::DatagramResult r = platform::RecvFrom(sock, buf, cap);
    // sender changes only on a successful receive; a failed call keeps the previous sender.
    if (r.Ok()) sender = r.from;
    return r;
}

int UdpSocket::Close() { return sock.Close(); }
