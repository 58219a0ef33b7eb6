// Small socket records that the program's UDP channels and its single-client
// TCP server share, over the platform socket layer.
//
// A socket that cannot be created shows the message box "Creat Error" where the
// operation says so; every other failure is only returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Socket.h"

// Non-blocking mode and 65,536-byte receive and send buffers; true only when
// both buffer sizes were accepted.
using platform::SetSocketNonBlocking64K;

// A listening (or accepted) stream socket and its IPv4 address.
struct TcpListenSocket {
    platform::Socket sock;
    platform::Ipv4Endpoint addr;  // the address it is bound to (or the peer, for a client)

    // Closes a previous socket, then listens at `port` on all local addresses
    // with backlog 10 (non-blocking). 0 on success; -1 when no socket could be
    // created ("Creat Error"); -2 when bind or listen failed.
    int Listen(uint16_t port);

    // Shuts down both directions and closes a valid socket.
    void ShutdownAndClose();
};

// A server that keeps one client: the listening socket and the accepted client.
struct TcpServerSockets {
    TcpListenSocket listener;
    TcpListenSocket client;

    // Shuts down and closes each of the two sockets that is valid.
    void CloseAll();
};

// A datagram endpoint with a fixed destination.
struct UdpSocket {
    platform::Socket sock;
    platform::Ipv4Endpoint local;   // the address bound by Bind / BindChecked
    platform::Ipv4Endpoint sender;  // sender of the last datagram received by RecvFrom
    platform::Ipv4Endpoint dest;    // where SendTo sends

    // Closes a previous socket and creates an unbound one for sending.
    // 0, or -1 with the message box "Creat Error".
    int Create();
    // Closes a previous socket, creates one and binds it to the dotted address
    // text ("0" is all local addresses) and port; a failed bind closes the new
    // socket again. 0 or -1, no message.
    int Bind(std::string_view address, uint16_t port);
    // As Bind, but a socket that cannot be created shows "Creat Error".
    int BindChecked(std::string_view address, uint16_t port);
    // One datagram to `dest`; the result is not reported.
    void SendTo(const void* data, std::size_t len);
    // Receives one datagram (at most `cap` bytes) and remembers its sender.
    platform::DatagramResult RecvFrom(void* buf, std::size_t cap);
    // Closes a valid socket and returns close()'s result; -1 when there was none.
    int Close();

private:
    int BindImpl(std::string_view address, uint16_t port, bool reportCreateFailure);
};
