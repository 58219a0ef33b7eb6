#pragma once
// Thin IPv4 socket layer over POSIX sockets.
//
// Every operation returns a status instead of throwing. OS error numbers are
// folded into the few cases callers act on (SockErr): nothing to do yet,
// connection lost, our own deadline expired, not a socket, anything else.
// Every send uses MSG_NOSIGNAL, and creating the first socket ignores SIGPIPE
// for the whole process, so a peer that went away can never kill the program.
//
// Addresses are IPv4 u32 values in network byte order (the first octet is the
// first byte in memory), as they sit in a sockaddr_in and in the records that
// store them; ports are in host order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Event.h"

namespace platform {

// What a failed socket call means to its caller.
enum class SockErr {
    None,            // success
    WouldBlock,      // non-blocking call found nothing to do (also: connect in progress)
    ConnectionLost,  // reset, aborted, shut down, not connected, network down, TCP
                     // timeout, or an orderly close by the peer (stream read of 0 bytes)
    TimedOut,        // a wait or deadline of this layer expired
    NotSocket,       // the handle is not an open socket (also: no socket at all)
    Other            // anything else (refused, address in use, no memory, ...)
};

// Maps an errno value of a socket call to its case.
SockErr MapSocketErrno(int err);

// Result of an operation that moves bytes.
struct IoResult {
    std::size_t bytes = 0;          // bytes sent or stored
    SockErr error = SockErr::None;
    int sysErrno = 0;               // errno behind error (0 when none or our own)
    bool Ok() const { return error == SockErr::None; }
};

// IPv4 address (network order) and port (host order).
struct Ipv4Endpoint {
    std::uint32_t addr = 0;
    std::uint16_t port = 0;
    bool operator==(const Ipv4Endpoint&) const = default;
};

// Network-order u32 of the dotted address a.b.c.d.
std::uint32_t Ipv4FromOctets(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
// 127.0.0.1 and 0.0.0.0 (all local addresses) in network order.
std::uint32_t Ipv4Loopback();
inline constexpr std::uint32_t kIpv4Any = 0;

// Parses dotted IPv4 text as inet_addr/inet_aton do ("0" is 0.0.0.0, "127.1" is
// 127.0.0.1). Returns false for text that is no address.
bool ParseIpv4(std::string_view text, std::uint32_t& netAddr);
// "%u.%u.%u.%u" of the four bytes in memory order.
std::string FormatIpv4(std::uint32_t netAddr);

// Owns one socket descriptor; closes it when destroyed. Move-only.
class Socket {
public:
    enum class Kind { Tcp, Udp };

    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() { Close(); }
    Socket(Socket&& other) noexcept : m_fd(other.Release()) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // A new socket (close-on-exec, blocking); invalid when the OS refuses,
    // with errno left set.
    static Socket Open(Kind kind);

    bool IsValid() const { return m_fd >= 0; }
    int Native() const { return m_fd; }
    // Gives up ownership; the socket becomes invalid.
    int Release();
    // Closes a valid socket; returns close()'s result, or -1 when there was none.
    int Close();
    // Shuts down both directions, then closes.
    void ShutdownAndClose();

private:
    int m_fd = -1;
};

// A second descriptor of the same socket (close-on-exec), so that a thread can
// wait on it without holding the lock of the one that owns the original: a
// shutdown of the original wakes the wait. Invalid when `s` is or on failure.
Socket Duplicate(const Socket& s);

// Ignores SIGPIPE for the whole process (idempotent; Socket::Open calls it).
void IgnoreSigPipe();

// --- options -----------------------------------------------------------------
bool SetNonBlocking(const Socket& s, bool on = true);
bool IsNonBlocking(const Socket& s);
// setsockopt SO_RCVBUF / SO_SNDBUF: true when the OS accepted the call. The OS
// may grant a different size (Linux doubles the request and caps it at
// net.core.rmem_max / wmem_max); read it back with the getters (-1 on error).
bool SetRecvBufferSize(const Socket& s, int bytes);
bool SetSendBufferSize(const Socket& s, int bytes);
int RecvBufferSize(const Socket& s);
int SendBufferSize(const Socket& s);
// Asks for a large receive / send buffer: SO_RCVBUFFORCE / SO_SNDBUFFORCE where
// the process may go beyond net.core.rmem_max / wmem_max (CAP_NET_ADMIN), the
// plain option otherwise, which the OS silently caps at that limit. `granted` is
// the size read back afterwards (Linux reports twice what it set aside for data,
// the rest being its bookkeeping); `accepted` is false when the OS refused both.
struct BufferRequest {
    bool accepted = false;
    bool forced = false;  // the limit was lifted
    int granted = -1;
};
BufferRequest RequestRecvBuffer(const Socket& s, int bytes);
BufferRequest RequestSendBuffer(const Socket& s, int bytes);
// Non-blocking mode and 65,536-byte receive and send buffers; true only when
// both buffer sizes were accepted.
bool SetSocketNonBlocking64K(const Socket& s);
// shutdown(SHUT_RDWR).
bool ShutdownBoth(const Socket& s);

// --- addresses ---------------------------------------------------------------
// Binds to a local address and port (a stream socket gets SO_REUSEADDR first,
// so a restarted server can take its port back from TIME_WAIT).
IoResult Bind(const Socket& s, Ipv4Endpoint local);
// Address and port the socket is bound to / connected to.
bool LocalEndpoint(const Socket& s, Ipv4Endpoint& out);
bool PeerEndpoint(const Socket& s, Ipv4Endpoint& out);

// --- TCP ---------------------------------------------------------------------
enum class ListenFailure { None, Create, Bind, Listen };
// Closes `out`, then creates a stream socket with SO_REUSEADDR, binds it to
// `local`, listens with `backlog` and makes it non-blocking. On failure `out`
// stays invalid and the step that failed is returned.
ListenFailure TcpListen(Socket& out, Ipv4Endpoint local, int backlog = 10);

struct AcceptResult {
    Socket socket;   // the accepted connection (blocking mode), or invalid
    Ipv4Endpoint peer;
    SockErr error = SockErr::None;
    int sysErrno = 0;
};
// Waits up to timeoutMs (0: only looks) for a pending connection and accepts
// it. None pending: WouldBlock when timeoutMs is 0, TimedOut otherwise.
AcceptResult Accept(const Socket& listener, int timeoutMs = 0);

// Makes the socket non-blocking and connects it, waiting up to timeoutMs for
// the connection to complete. The socket stays non-blocking. TimedOut when
// the wait ran out; the connect error's case otherwise.
IoResult ConnectWithTimeout(const Socket& s, Ipv4Endpoint peer, int timeoutMs);

// One send (whatever the socket's mode). A partial send is Ok with fewer bytes.
IoResult Send(const Socket& s, const void* data, std::size_t len);
// Sends everything without ever blocking in the kernel, waiting for room until
// timeoutMs have passed. bytes tells how much went out; TimedOut when the
// deadline came first.
IoResult SendAll(const Socket& s, const void* data, std::size_t len, int timeoutMs);
// One receive of at most `cap` bytes. A stream whose peer closed gives
// ConnectionLost with 0 bytes.
IoResult Recv(const Socket& s, void* buf, std::size_t cap);

// --- UDP ---------------------------------------------------------------------
IoResult SendTo(const Socket& s, const void* data, std::size_t len, Ipv4Endpoint dst);

struct DatagramResult : IoResult {
    Ipv4Endpoint from;
    std::size_t datagramLength = 0;   // full length of the datagram on the wire
    bool Truncated() const { return datagramLength > bytes; }
};
// Receives one datagram; stores at most `cap` bytes and reports the full length,
// so a datagram larger than the buffer is recognised (its rest is discarded).
DatagramResult RecvFrom(const Socket& s, void* buf, std::size_t cap);

// Waits up to timeoutMs until the socket is readable (or has an error/hang-up).
bool WaitReadable(const Socket& s, int timeoutMs);
// Waits up to timeoutMs until a send would take bytes (or the socket has an
// error/hang-up, which the next send reports).
bool WaitWritable(const Socket& s, int timeoutMs);
// Waits until one of `events` is signalled (its index, see WaitAny), the socket is
// readable or has an error or hang-up (kWaitReadable), or the timeout (kInfinite:
// none) has passed (kWaitTimeout). An invalid socket waits on the events alone.
int WaitReadableOrAny(const Socket& s, std::initializer_list<Event*> events, uint32_t timeoutMs);

}  // namespace platform
