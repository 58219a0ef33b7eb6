/*
 * Implements the IPv4 socket layer on POSIX calls. Each socket operation checks that the Socket is
 * valid, makes one or a few system calls and turns errno into an IoResult, AcceptResult or
 * DatagramResult through Failure and MapSocketErrno. Timed operations share PollOne, which keeps
 * one deadline across signal restarts, and SendAll adds its own deadline around repeated
 * non-blocking sends. Socket owns its descriptor and closes it on destruction or reassignment, so
 * early returns, as in TcpListen, release half-built sockets.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// Builds a failed result from an errno value, keeping both the mapped case and the raw number;
// bytes stays 0.
IoResult Failure(int err)
{
    IoResult r;
    r.error = MapSocketErrno(err);
    r.sysErrno = err;
    return r;
}

// Result for calls made on an invalid Socket, reported with EBADF as if the OS had rejected the
// descriptor.
IoResult NoSocket()
{
    IoResult r;
    r.error = SockErr::NotSocket;
    r.sysErrno = EBADF;
    return r;
}

// addr is already in network order and goes in unchanged; only the host-order port is converted,
// with htons.
sockaddr_in ToSockaddr(Ipv4Endpoint ep)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(ep.port);
    sa.sin_addr.s_addr = ep.addr;
    return sa;
}

Ipv4Endpoint FromSockaddr(const sockaddr_in& sa)
{
    return Ipv4Endpoint{sa.sin_addr.s_addr, ntohs(sa.sin_port)};
}

// poll() on one descriptor, restarted after signals with the remaining time.
// Returns the revents, 0 on timeout, -1 on error (errno set).
int PollOne(int fd, short events, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so a poll cut short by a signal resumes with only the time that
    // remains; e.g. 500 ms interrupted after 200 ms resumes with 300.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, timeoutMs);
        if (n > 0)
            return p.revents;
        if (n == 0)
            return 0;
        if (errno != EINTR)
            return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - Clock::now());
        // A deadline already passed gives one last poll with 0, which only looks.
        timeoutMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
}

bool SetIntOption(const Socket& s, int level, int name, int value)
{
    return s.IsValid() &&
           ::setsockopt(s.Native(), level, name, &value, sizeof value) == 0;
}

int GetIntOption(const Socket& s, int level, int name)
{
    int value = 0;
    socklen_t len = sizeof value;
    // An invalid socket and a failed getsockopt both give -1; ConnectWithTimeout tells that apart
    // from a real SO_ERROR by its sign.
    if (!s.IsValid() || ::getsockopt(s.Native(), level, name, &value, &len) != 0)
        return -1;
    return value;
}

bool IsStream(const Socket& s)
{
    // A failure gives -1, which counts as not a stream.
    return GetIntOption(s, SOL_SOCKET, SO_TYPE) == SOCK_STREAM;
}

}  // namespace

SockErr MapSocketErrno(int err)
{
    switch (err) {
    case 0:
        return SockErr::None;
    // EINPROGRESS, EALREADY and EINTR share WouldBlock with EAGAIN because in each the call can be
    // retried or waited for; the socket is not broken.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
    case EALREADY:
    case EINTR:
        return SockErr::WouldBlock;
    case ECONNRESET:
    case ECONNABORTED:
    case ETIMEDOUT:
    case EPIPE:
    case ESHUTDOWN:
    case ENOTCONN:
    case ENETDOWN:
    case ENETRESET:
        return SockErr::ConnectionLost;
    case EBADF:
    case ENOTSOCK:
        return SockErr::NotSocket;
    default:
        return SockErr::Other;
    }
}

std::uint32_t Ipv4FromOctets(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    const std::uint8_t bytes[4] = {a, b, c, d};
    std::uint32_t v = 0;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

std::uint32_t Ipv4Loopback()
{
    return Ipv4FromOctets(127, 0, 0, 1);
}

bool ParseIpv4(std::string_view text, std::uint32_t& netAddr)
{
    // inet_aton needs a NUL-terminated string, which a string_view need not be, so the text is
    // copied first.
    const std::string s(text);
    in_addr a{};
    if (::inet_aton(s.c_str(), &a) == 0)
        return false;
    netAddr = a.s_addr;
    return true;
}

std::string FormatIpv4(std::uint32_t netAddr)
{
    std::uint8_t b[4];
    std::memcpy(b, &netAddr, sizeof b);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned{b[0]}, unsigned{b[1]},
                  unsigned{b[2]}, unsigned{b[3]});
    return text;
}

// --- Socket ------------------------------------------------------------------

Socket& Socket::operator=(Socket&& other) noexcept
{
    // The self check keeps a self-move from closing the descriptor it would then take back; Close
    // runs first so the old descriptor is not leaked.
    if (this != &other) {
        Close();
        m_fd = other.Release();
    }
    return *this;
}

Socket Socket::Open(Kind kind)
{
    IgnoreSigPipe();
    const int type = kind == Kind::Tcp ? SOCK_STREAM : SOCK_DGRAM;
    // SOCK_CLOEXEC is set in the same call that creates the socket; a -1 result yields an invalid
    // Socket.
    return Socket(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
}

Socket Duplicate(const Socket& s)
{
    if (!s.IsValid())
        return Socket();
    // F_DUPFD_CLOEXEC takes the lowest free descriptor number and marks it close-on-exec in one
    // step; -1 on failure gives an invalid Socket.
    return Socket(::fcntl(s.Native(), F_DUPFD_CLOEXEC, 0));
}

int Socket::Release()
{
    const int fd = m_fd;
    // With m_fd at -1 the destructor and later Close calls leave the descriptor to its new owner.
    m_fd = -1;
    return fd;
}

int Socket::Close()
{
    if (m_fd < 0)
        return -1;
    // Release clears m_fd before close runs, so the Socket is invalid afterwards even when close
    // reports an error.
    return ::close(Release());
}

void Socket::ShutdownAndClose()
{
    if (m_fd < 0)
        return;
    ::shutdown(m_fd, SHUT_RDWR);
    // The shutdown comes before the close so that threads waiting on a Duplicate are woken;
    // closing this descriptor alone would leave the socket open through theirs.
    Close();
}

void IgnoreSigPipe()
{
    static std::once_flag once;
    // call_once makes concurrent first callers set SIG_IGN exactly once; the setting lasts for the
    // whole process.
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// --- options -----------------------------------------------------------------

bool SetNonBlocking(const Socket& s, bool on)
{
    if (!s.IsValid())
        return false;
    const int flags = ::fcntl(s.Native(), F_GETFL, 0);
    if (flags < 0)
        return false;
    const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    // F_SETFL is skipped when the flag is already as asked.
    return wanted == flags || ::fcntl(s.Native(), F_SETFL, wanted) == 0;
}

bool IsNonBlocking(const Socket& s)
{
    if (!s.IsValid())
        return false;
    const int flags = ::fcntl(s.Native(), F_GETFL, 0);
    // A failed F_GETFL counts as blocking.
    return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

bool SetRecvBufferSize(const Socket& s, int bytes)
{
    return SetIntOption(s, SOL_SOCKET, SO_RCVBUF, bytes);
}

bool SetSendBufferSize(const Socket& s, int bytes)
{
    return SetIntOption(s, SOL_SOCKET, SO_SNDBUF, bytes);
}

int RecvBufferSize(const Socket& s)
{
    return GetIntOption(s, SOL_SOCKET, SO_RCVBUF);
}

int SendBufferSize(const Socket& s)
{
    return GetIntOption(s, SOL_SOCKET, SO_SNDBUF);
}

namespace {

BufferRequest RequestBuffer(const Socket& s, int forcedName, int plainName, int bytes)
{
    BufferRequest r;
    // The force option is tried first; only when it is refused is the plain, capped option set, so
    // forced tells which one took effect.
    r.forced = SetIntOption(s, SOL_SOCKET, forcedName, bytes);
    r.accepted = r.forced || SetIntOption(s, SOL_SOCKET, plainName, bytes);
    // The size is read back through the plain option in both cases.
    r.granted = GetIntOption(s, SOL_SOCKET, plainName);
    return r;
}

}  // namespace

BufferRequest RequestRecvBuffer(const Socket& s, int bytes)
{
    return RequestBuffer(s, SO_RCVBUFFORCE, SO_RCVBUF, bytes);
}

BufferRequest RequestSendBuffer(const Socket& s, int bytes)
{
    return RequestBuffer(s, SO_SNDBUFFORCE, SO_SNDBUF, bytes);
}

bool SetSocketNonBlocking64K(const Socket& s)
{
    SetNonBlocking(s);
    // Both buffer sizes are attempted even when the first fails.
    const bool recvOk = SetRecvBufferSize(s, 65536);
    const bool sendOk = SetSendBufferSize(s, 65536);
    return recvOk && sendOk;
}

bool ShutdownBoth(const Socket& s)
{
    return s.IsValid() && ::shutdown(s.Native(), SHUT_RDWR) == 0;
}

// --- addresses ---------------------------------------------------------------

IoResult Bind(const Socket& s, Ipv4Endpoint local)
{
    if (!s.IsValid())
        return NoSocket();
    // Only stream sockets get SO_REUSEADDR; a datagram socket binds without it, and bind alone
    // decides the result.
    if (IsStream(s))
        SetIntOption(s, SOL_SOCKET, SO_REUSEADDR, 1);
    const sockaddr_in sa = ToSockaddr(local);
    if (::bind(s.Native(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        return Failure(errno);
    // A default IoResult is Ok with 0 bytes.
    return {};
}

bool LocalEndpoint(const Socket& s, Ipv4Endpoint& out)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // The family check rejects an address that is not IPv4, which FromSockaddr could not read.
    if (!s.IsValid() || ::getsockname(s.Native(), reinterpret_cast<sockaddr*>(&sa), &len) != 0 ||
        sa.sin_family != AF_INET)
        return false;
    out = FromSockaddr(sa);
    return true;
}

bool PeerEndpoint(const Socket& s, Ipv4Endpoint& out)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (!s.IsValid() || ::getpeername(s.Native(), reinterpret_cast<sockaddr*>(&sa), &len) != 0 ||
        sa.sin_family != AF_INET)
        return false;
    out = FromSockaddr(sa);
    return true;
}

// --- TCP ---------------------------------------------------------------------

ListenFailure TcpListen(Socket& out, Ipv4Endpoint local, int backlog)
{
    // Closing out first means every failure below leaves it invalid; the half-built s is closed by
    // its destructor on each early return.
    out.Close();
    Socket s = Socket::Open(Socket::Kind::Tcp);
    if (!s.IsValid())
        return ListenFailure::Create;
    if (!Bind(s, local).Ok())
        return ListenFailure::Bind;
    // Non-blocking is set only after listen succeeds; Accept relies on it so that its accept4
    // after the poll cannot hang.
    if (::listen(s.Native(), backlog) != 0 || !SetNonBlocking(s))
        return ListenFailure::Listen;
    out = std::move(s);
    return ListenFailure::None;
}

AcceptResult Accept(const Socket& listener, int timeoutMs)
{
    AcceptResult r;
    if (!listener.IsValid()) {
        r.error = SockErr::NotSocket;
        r.sysErrno = EBADF;
        return r;
    }
    // A timeout of 0 or less skips the poll, so accept4 runs at once and reports WouldBlock when
    // nothing is pending.
    if (timeoutMs > 0) {
        const int ev = PollOne(listener.Native(), POLLIN, timeoutMs);
        if (ev < 0) {
            r.sysErrno = errno;
            r.error = MapSocketErrno(r.sysErrno);
            return r;
        }
        if (ev == 0) {
            r.error = SockErr::TimedOut;
            return r;
        }
    }
    // Accepted sockets must not raise SIGPIPE either, and a process may accept without ever having
    // called Socket::Open on this path.
    IgnoreSigPipe();
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // The listener is non-blocking, so a connection that vanished between the
    // poll and the accept gives EAGAIN instead of hanging here.
    const int fd = ::accept4(listener.Native(), reinterpret_cast<sockaddr*>(&sa), &len,
                             SOCK_CLOEXEC);
    if (fd < 0) {
        r.sysErrno = errno;
        r.error = MapSocketErrno(r.sysErrno);
        // WouldBlock becomes TimedOut only after a real wait, where the poll saw a connection that
        // was gone by the time accept4 ran.
        if (r.error == SockErr::WouldBlock && timeoutMs > 0)
            r.error = SockErr::TimedOut;
        return r;
    }
    // accept4 gets no SOCK_NONBLOCK, so the new socket is blocking even though the listener is
    // not.
    r.socket = Socket(fd);
    r.peer = FromSockaddr(sa);
    return r;
}

IoResult ConnectWithTimeout(const Socket& s, Ipv4Endpoint peer, int timeoutMs)
{
    if (!s.IsValid())
        return NoSocket();
    if (!SetNonBlocking(s))
        return Failure(errno);
    const sockaddr_in sa = ToSockaddr(peer);
    // A connect can complete at once, often on loopback, and is then a success with no wait.
    if (::connect(s.Native(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0)
        return {};
    const int err = errno;
    // EINTR on a non-blocking connect leaves the attempt going on, so it is waited for like
    // EINPROGRESS.
    if (err != EINPROGRESS && err != EINTR)
        return Failure(err);
    // Writable means the attempt finished, successfully or not; SO_ERROR below tells which.
    const int ev = PollOne(s.Native(), POLLOUT, timeoutMs);
    if (ev < 0)
        return Failure(errno);
    if (ev == 0) {
        IoResult r;
        r.error = SockErr::TimedOut;
        return r;
    }
    const int soError = GetIntOption(s, SOL_SOCKET, SO_ERROR);
    if (soError != 0)
        return Failure(soError < 0 ? errno : soError);
    return {};
}

IoResult Send(const Socket& s, const void* data, std::size_t len)
{
    if (!s.IsValid())
        return NoSocket();
    // With MSG_NOSIGNAL a send to a closed peer fails with EPIPE, which maps to ConnectionLost.
    const ssize_t n = ::send(s.Native(), data, len, MSG_NOSIGNAL);
    if (n < 0)
        return Failure(errno);
    IoResult r;
    r.bytes = static_cast<std::size_t>(n);
    return r;
}

IoResult SendAll(const Socket& s, const void* data, std::size_t len, int timeoutMs)
{
    if (!s.IsValid())
        return NoSocket();
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole buffer: with 100 ms given and 60 ms already spent waiting for
    // room, the next poll gets at most 40.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto* p = static_cast<const std::uint8_t*>(data);
    IoResult r;
    while (r.bytes < len) {
        const ssize_t n =
            ::send(s.Native(), p + r.bytes, len - r.bytes, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            r.bytes += static_cast<std::size_t>(n);
            continue;
        }
        // A send of 0 bytes with data left is treated like EAGAIN and waited for.
        const int err = n < 0 ? errno : EAGAIN;
        if (MapSocketErrno(err) != SockErr::WouldBlock) {
            r.error = MapSocketErrno(err);
            r.sysErrno = err;
            return r;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            r.error = SockErr::TimedOut;
            return r;
        }
        // Waits for room; an error or hang-up shows up in the next send.
        if (PollOne(s.Native(), POLLOUT, static_cast<int>(left.count())) < 0) {
            r.sysErrno = errno;
            r.error = MapSocketErrno(r.sysErrno);
            return r;
        }
    }
    // len 0 skips the loop and gives Ok with 0 bytes.
    return r;
}

IoResult Recv(const Socket& s, void* buf, std::size_t cap)
{
    if (!s.IsValid())
        return NoSocket();
    const ssize_t n = ::recv(s.Native(), buf, cap, 0);
    if (n < 0)
        return Failure(errno);
    IoResult r;
    r.bytes = static_cast<std::size_t>(n);
    // A read of 0 from a stream is the peer's orderly close; with cap 0, or on a datagram socket
    // where an empty datagram is valid, 0 bytes stays Ok.
    if (n == 0 && cap > 0 && IsStream(s))
        r.error = SockErr::ConnectionLost;
    return r;
}

// --- UDP ---------------------------------------------------------------------

IoResult SendTo(const Socket& s, const void* data, std::size_t len, Ipv4Endpoint dst)
{
    if (!s.IsValid())
        return NoSocket();
    const sockaddr_in sa = ToSockaddr(dst);
    const ssize_t n = ::sendto(s.Native(), data, len, MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (n < 0)
        return Failure(errno);
    IoResult r;
    r.bytes = static_cast<std::size_t>(n);
    return r;
}

DatagramResult RecvFrom(const Socket& s, void* buf, std::size_t cap)
{
    DatagramResult r;
    if (!s.IsValid()) {
        r.error = SockErr::NotSocket;
        r.sysErrno = EBADF;
        return r;
    }
    sockaddr_in sa{};
    socklen_t salen = sizeof sa;
    // MSG_TRUNC makes recvfrom return the datagram's real length.
    const ssize_t n = ::recvfrom(s.Native(), buf, cap, MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&sa), &salen);
    if (n < 0) {
        r.sysErrno = errno;
        r.error = MapSocketErrno(r.sysErrno);
        return r;
    }
    r.datagramLength = static_cast<std::size_t>(n);
    // bytes is clamped to cap; e.g. a 1500-byte datagram read into 512 bytes gives bytes 512,
    // datagramLength 1500 and Truncated true.
    r.bytes = r.datagramLength < cap ? r.datagramLength : cap;
    if (sa.sin_family == AF_INET)
        r.from = FromSockaddr(sa);
    return r;
}

bool WaitReadable(const Socket& s, int timeoutMs)
{
    // Any revents count, so POLLERR or POLLHUP also give true; a timeout or a poll error gives
    // false.
    return s.IsValid() && PollOne(s.Native(), POLLIN, timeoutMs) > 0;
}

bool WaitWritable(const Socket& s, int timeoutMs)
{
    return s.IsValid() && PollOne(s.Native(), POLLOUT, timeoutMs) > 0;
}

int WaitReadableOrAny(const Socket& s, std::initializer_list<Event*> events, uint32_t timeoutMs)
{
    return WaitAnyOrReadable(events, s.Native(), timeoutMs);
}

}  // namespace platform
