/*
 * Tests a socket wrapper over POSIX sockets on loopback. It covers a move-only Socket handle, the
 * mapping of errno to SockErr and IPv4 text handling. It also covers TCP listen, connect and
 * accept with timeouts, and sends and receives that report a lost connection. The rest checks
 * buffer-size options, UDP datagrams with truncation, and WaitReadableOrAny, which waits on a
 * socket and a list of Events together. Listener binds an ephemeral loopback port and records it,
 * and Connect builds a connected client and accepted server pair from it. Timing checks measure
 * with steady_clock and allow a few milliseconds of slack.
 */
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

// Port 0 lets the system pick a free ephemeral port at bind time.
Ipv4Endpoint Loopback(std::uint16_t port = 0)
{
    return Ipv4Endpoint{Ipv4Loopback(), port};
}

// A listener on an ephemeral loopback port.
struct Listener {
    Socket sock;
    Ipv4Endpoint at;
    explicit Listener(int backlog = 10)
    {
        // A failure here is recorded, but construction continues, leaving at unset.
        EXPECT_EQ(TcpListen(sock, Loopback(), backlog), ListenFailure::None);
        EXPECT_TRUE(LocalEndpoint(sock, at));
    }
};

// A connected pair over loopback: client side and accepted side.
struct Pair {
    Socket client;
    Socket server;
    Ipv4Endpoint peerSeenByServer;
};

// The client connects before anyone accepts. This works because the handshake completes into the
// listener's backlog, and Accept then collects it within one second.
Pair Connect(const Listener& l)
{
    Pair p;
    p.client = Socket::Open(Socket::Kind::Tcp);
    EXPECT_TRUE(ConnectWithTimeout(p.client, l.at, 1000).Ok());
    AcceptResult a = Accept(l.sock, 1000);
    EXPECT_EQ(a.error, SockErr::None);
    p.server = std::move(a.socket);
    p.peerSeenByServer = a.peer;
    return p;
}

long long MsSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

}  // namespace

TEST(SocketErrno, MapsToTheCasesCallersActOn)
{
    // Codes meaning "try again" or "still in progress" map to WouldBlock, and codes meaning the
    // connection is gone map to ConnectionLost. A bad or non-socket descriptor maps to NotSocket,
    // and everything else, including a refused connect, maps to Other.
    struct Case {
        int err;
        SockErr want;
    } cases[] = {
        {0, SockErr::None},
        {EAGAIN, SockErr::WouldBlock},
        {EWOULDBLOCK, SockErr::WouldBlock},
        {EINPROGRESS, SockErr::WouldBlock},
        {EALREADY, SockErr::WouldBlock},
        {ECONNRESET, SockErr::ConnectionLost},
        {ECONNABORTED, SockErr::ConnectionLost},
        {ETIMEDOUT, SockErr::ConnectionLost},
        {EPIPE, SockErr::ConnectionLost},
        {ESHUTDOWN, SockErr::ConnectionLost},
        {ENOTCONN, SockErr::ConnectionLost},
        {ENETDOWN, SockErr::ConnectionLost},
        {EBADF, SockErr::NotSocket},
        {ENOTSOCK, SockErr::NotSocket},
        {ECONNREFUSED, SockErr::Other},
        {EADDRINUSE, SockErr::Other},
        {ENOMEM, SockErr::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapSocketErrno(c.err), c.want) << std::strerror(c.err);
}

TEST(SocketAddress, ParsesAndFormatsInNetworkOrder)
{
    struct Case {
        const char* text;
        bool ok;
        std::uint8_t b[4];
        const char* formatted;
    } cases[] = {
        {"192.168.1.2", true, {192, 168, 1, 2}, "192.168.1.2"},
        {"127.0.0.1", true, {127, 0, 0, 1}, "127.0.0.1"},
        {"0", true, {0, 0, 0, 0}, "0.0.0.0"},
        {"127.1", true, {127, 0, 0, 1}, "127.0.0.1"},
        {"255.255.255.255", true, {255, 255, 255, 255}, "255.255.255.255"},
        {"", false, {}, nullptr},
        {"host", false, {}, nullptr},
        {"1.2.3.256", false, {}, nullptr},
    };
    for (const Case& c : cases) {
        // The sentinel start shows up if a parse reports success without writing the address.
        std::uint32_t a = 0xDEADBEEF;
        ASSERT_EQ(ParseIpv4(c.text, a), c.ok) << c.text;
        if (!c.ok)
            continue;
        std::uint8_t mem[4];
        std::memcpy(mem, &a, 4);
        EXPECT_EQ(0, std::memcmp(mem, c.b, 4)) << c.text;
        EXPECT_EQ(a, Ipv4FromOctets(c.b[0], c.b[1], c.b[2], c.b[3])) << c.text;
        EXPECT_EQ(FormatIpv4(a), c.formatted);
    }
    EXPECT_EQ(Ipv4Loopback(), Ipv4FromOctets(127, 0, 0, 1));
}

TEST(Socket, HandleIsMovedAndClosedOnce)
{
    Socket a = Socket::Open(Socket::Kind::Udp);
    ASSERT_TRUE(a.IsValid());
    const int fd = a.Native();
    // Moving leaves a without a descriptor, and b keeps the same number.
    Socket b = std::move(a);
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(b.Native(), fd);
    EXPECT_EQ(b.Close(), 0);
    EXPECT_FALSE(b.IsValid());
    // A second Close returns -1 because nothing is left, so the descriptor is closed exactly once.
    EXPECT_EQ(b.Close(), -1);

    // Every operation on no socket reports NotSocket and touches no descriptor.
    char buf[4] = {};
    EXPECT_EQ(Send(b, buf, 4).error, SockErr::NotSocket);
    EXPECT_EQ(Recv(b, buf, 4).error, SockErr::NotSocket);
    EXPECT_EQ(SendTo(b, buf, 4, Loopback(9)).error, SockErr::NotSocket);
    EXPECT_EQ(RecvFrom(b, buf, 4).error, SockErr::NotSocket);
    EXPECT_EQ(Accept(b).error, SockErr::NotSocket);
    EXPECT_EQ(SendAll(b, buf, 4, 10).error, SockErr::NotSocket);
    EXPECT_FALSE(SetNonBlocking(b));
    EXPECT_EQ(RecvBufferSize(b), -1);
}

TEST(SocketTcp, AcceptWaitsForItsTimeoutAndReportsThePeer)
{
    Listener l;
    // A zero timeout checks once and returns WouldBlock at once, while a positive timeout that
    // runs out reports TimedOut.
    EXPECT_EQ(Accept(l.sock, 0).error, SockErr::WouldBlock);

    const auto t0 = Clock::now();
    AcceptResult none = Accept(l.sock, 60);
    EXPECT_EQ(none.error, SockErr::TimedOut);
    EXPECT_FALSE(none.socket.IsValid());
    // 55 rather than 60 leaves slack for timer granularity.
    EXPECT_GE(MsSince(t0), 55);

    Pair p = Connect(l);
    ASSERT_TRUE(p.server.IsValid());
    Ipv4Endpoint clientLocal;
    ASSERT_TRUE(LocalEndpoint(p.client, clientLocal));
    EXPECT_EQ(p.peerSeenByServer, clientLocal);
    EXPECT_EQ(p.peerSeenByServer.addr, Ipv4Loopback());
    Ipv4Endpoint peer;
    ASSERT_TRUE(PeerEndpoint(p.server, peer));
    EXPECT_EQ(peer, clientLocal);
    // Both the listener and the connected client are left in non-blocking mode by TcpListen and
    // ConnectWithTimeout.
    EXPECT_TRUE(IsNonBlocking(l.sock));
    EXPECT_TRUE(IsNonBlocking(p.client));  // connect leaves it non-blocking
}

TEST(SocketTcp, ClientBoundToAChosenSourcePort)
{
    Listener l;
    // Take a free port number from a throw-away socket, then bind the client to it.
    Socket probe = Socket::Open(Socket::Kind::Tcp);
    ASSERT_TRUE(Bind(probe, Loopback()).Ok());
    Ipv4Endpoint chosen;
    ASSERT_TRUE(LocalEndpoint(probe, chosen));
    // Closing the probe, which never connected, frees the port number for the client to bind.
    probe.Close();

    Socket c = Socket::Open(Socket::Kind::Tcp);
    ASSERT_TRUE(Bind(c, chosen).Ok());
    ASSERT_TRUE(ConnectWithTimeout(c, l.at, 1000).Ok());
    AcceptResult a = Accept(l.sock, 1000);
    ASSERT_EQ(a.error, SockErr::None);
    // The server sees the bound source port, so bind-before-connect is kept.
    EXPECT_EQ(a.peer.port, chosen.port);
}

TEST(SocketTcp, ListenReportsTheFailingStepAndReusesAPortInTimeWait)
{
    Listener l;
    Socket second;
    // The second listener fails at the bind step, and the Socket is left invalid rather than half
    // set up.
    EXPECT_EQ(TcpListen(second, l.at), ListenFailure::Bind);
    EXPECT_FALSE(second.IsValid());

    // The server side closes first, so its port sits in TIME_WAIT; a new
    // listener must still get it.
    const Ipv4Endpoint at = l.at;
    {
        Pair p = Connect(l);
        p.server.ShutdownAndClose();
        char b;
        const auto t0 = Clock::now();
        // The loop ends when the client sees the close, meaning anything but WouldBlock, or after
        // one second. The server side is then in TIME_WAIT on the listener's port before the
        // listener itself closes.
        while (Recv(p.client, &b, 1).error == SockErr::WouldBlock && MsSince(t0) < 1000)
            WaitReadable(p.client, 50);
    }
    l.sock.Close();
    Socket again;
    // The new listener gets the same port despite the TIME_WAIT connection on it.
    EXPECT_EQ(TcpListen(again, at), ListenFailure::None);
}

TEST(SocketTcp, ConnectFailsOnRefusalAndTimesOutWhenNoOneAnswers)
{
    // A port nobody listens on: refused at once.
    Ipv4Endpoint freePort;
    {
        Listener l;
        freePort = l.at;
    }
    // The listener's scope has ended, so nothing listens on that port and the kernel refuses at
    // once.
    Socket c = Socket::Open(Socket::Kind::Tcp);
    IoResult refused = ConnectWithTimeout(c, freePort, 1000);
    // A refusal maps to Other, with the raw errno kept in sysErrno.
    EXPECT_EQ(refused.error, SockErr::Other);
    EXPECT_EQ(refused.sysErrno, ECONNREFUSED);

    // A listener that never accepts and has a full queue drops further SYNs,
    // so the connect waits out its timeout.
    Listener full(0);
    // Completed connects are kept open in queued, so they keep filling the backlog of 0 until a
    // further connect gets no answer. Eight tries bound the loop.
    std::vector<Socket> queued;
    bool timedOut = false;
    for (int i = 0; i < 8 && !timedOut; ++i) {
        Socket s = Socket::Open(Socket::Kind::Tcp);
        const auto t0 = Clock::now();
        IoResult r = ConnectWithTimeout(s, full.at, 150);
        if (r.error == SockErr::TimedOut) {
            // 140 rather than 150 leaves slack for timer granularity.
            EXPECT_GE(MsSince(t0), 140);
            timedOut = true;
        } else {
            ASSERT_TRUE(r.Ok());
        }
        queued.push_back(std::move(s));
    }
    EXPECT_TRUE(timedOut);
}

TEST(SocketTcp, SendToAClosedPeerReportsConnectionLossAndDoesNotKillTheProcess)
{
    // With SIGPIPE at its default action, only MSG_NOSIGNAL keeps us alive.
    struct sigaction old{};
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    // The old action is saved here and restored at the end, so other tests keep their SIGPIPE
    // setting.
    sigaction(SIGPIPE, &dfl, &old);

    Listener l;
    Pair p = Connect(l);
    p.server.Close();

    const char msg[256] = {};
    SockErr last = SockErr::None;
    // The first sends after the peer closes can still succeed into the local buffer. Only after
    // the peer answers with a reset do sends fail, so this loop allows up to 100 tries about 2 ms
    // apart.
    for (int i = 0; i < 100 && last == SockErr::None; ++i) {
        last = Send(p.client, msg, sizeof msg).error;
        if (last == SockErr::None)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(last, SockErr::ConnectionLost);
    // SendAll reports the same loss rather than waiting out its 100 ms deadline.
    EXPECT_EQ(SendAll(p.client, msg, sizeof msg, 100).error, SockErr::ConnectionLost);

    char b[16];
    // After the reset, a receive reports ConnectionLost with zero bytes.
    IoResult r = Recv(p.client, b, sizeof b);
    EXPECT_EQ(r.error, SockErr::ConnectionLost);
    EXPECT_EQ(r.bytes, 0u);

    sigaction(SIGPIPE, &old, nullptr);
}

TEST(SocketTcp, OrderlyCloseByThePeerIsConnectionLossNotData)
{
    Listener l;
    Pair p = Connect(l);
    ASSERT_TRUE(SetNonBlocking(p.server));
    char b[8];
    EXPECT_EQ(Recv(p.server, b, sizeof b).error, SockErr::WouldBlock);
    ASSERT_TRUE(Send(p.client, "abc", 3).Ok());
    // Shutdown then close sends the 3 bytes first, so the server reads them before it sees the end
    // of the stream.
    p.client.ShutdownAndClose();
    ASSERT_TRUE(WaitReadable(p.server, 1000));
    IoResult r = Recv(p.server, b, sizeof b);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.bytes, 3u);
    // The zero-byte read at end of stream comes back as ConnectionLost, not as a successful read
    // of 0 bytes.
    EXPECT_EQ(Recv(p.server, b, sizeof b).error, SockErr::ConnectionLost);
}

TEST(SocketTcp, SendAllCompletesAcrossASlowReader)
{
    Listener l;
    Pair p = Connect(l);
    // Small kernel buffers so the sender has to wait for the reader many times.
    ASSERT_TRUE(SetSendBufferSize(p.client, 16384));
    ASSERT_TRUE(SetRecvBufferSize(p.server, 16384));
    ASSERT_TRUE(SetNonBlocking(p.server));

    // A position-dependent byte pattern makes a dropped, repeated or reordered chunk change the
    // final comparison.
    std::vector<std::uint8_t> data(1 << 20);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));

    std::vector<std::uint8_t> got;
    std::thread reader([&] {
        std::uint8_t buf[8192];
        const auto t0 = Clock::now();
        while (got.size() < data.size() && MsSince(t0) < 10000) {
            WaitReadable(p.server, 100);
            IoResult r = Recv(p.server, buf, sizeof buf);
            // Any error other than WouldBlock ends the reader, and so does the 10-second limit on
            // the loop.
            if (r.error != SockErr::None && r.error != SockErr::WouldBlock)
                break;
            got.insert(got.end(), buf, buf + r.bytes);
            // About once per 64 KiB received, the reader pauses 3 ms to keep the sender's buffer
            // full and make it wait again.
            if (got.size() % 65536 < sizeof buf)
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    IoResult sent = SendAll(p.client, data.data(), data.size(), 10000);
    reader.join();
    EXPECT_TRUE(sent.Ok());
    EXPECT_EQ(sent.bytes, data.size());
    EXPECT_TRUE(got == data);
}

TEST(SocketTcp, SendAllStopsAtItsDeadlineWhenNobodyReads)
{
    Listener l;
    Pair p = Connect(l);
    ASSERT_TRUE(SetSendBufferSize(p.client, 4096));
    ASSERT_TRUE(SetRecvBufferSize(p.server, 4096));
    ASSERT_FALSE(IsNonBlocking(p.server));
    ASSERT_TRUE(SetNonBlocking(p.client, false));  // blocking mode must not block SendAll

    // 8 MiB is far more than 4 KiB buffers on both sides can take with no reader.
    std::vector<std::uint8_t> data(8 << 20);
    const auto t0 = Clock::now();
    IoResult r = SendAll(p.client, data.data(), data.size(), 100);
    EXPECT_EQ(r.error, SockErr::TimedOut);
    // The partial count is reported: some bytes went out before the deadline and the rest did not.
    EXPECT_GT(r.bytes, 0u);
    EXPECT_LT(r.bytes, data.size());
    EXPECT_GE(MsSince(t0), 95);
    // The 2000 ms upper bound shows the blocking socket did not hold SendAll past its deadline.
    EXPECT_LT(MsSince(t0), 2000);
}

TEST(SocketOptions, BufferSizesAreSetAndReadBack)
{
    Socket s = Socket::Open(Socket::Kind::Tcp);
    ASSERT_TRUE(SetRecvBufferSize(s, 65536));
    ASSERT_TRUE(SetSendBufferSize(s, 131072));
    // Linux books twice the request for its own overhead.
    EXPECT_GE(RecvBufferSize(s), 65536);
    EXPECT_GE(SendBufferSize(s), 131072);

    Socket u = Socket::Open(Socket::Kind::Udp);
    EXPECT_FALSE(IsNonBlocking(u));
    // As the following checks show, this switches the socket to non-blocking mode and sets at
    // least 64 KiB buffers in both directions.
    EXPECT_TRUE(SetSocketNonBlocking64K(u));
    EXPECT_TRUE(IsNonBlocking(u));
    EXPECT_GE(RecvBufferSize(u), 65536);
    EXPECT_GE(SendBufferSize(u), 65536);
    EXPECT_TRUE(SetNonBlocking(u, false));
    EXPECT_FALSE(IsNonBlocking(u));
}

TEST(SocketOptions, LargeBufferRequestLiftsTheLimitWherePermittedAndReportsTheGrant)
{
    Socket s = Socket::Open(Socket::Kind::Tcp);
    // 104857600 bytes is 100 MiB. granted is the size read back afterwards.
    const BufferRequest r = RequestRecvBuffer(s, 104857600);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.granted, RecvBufferSize(s));
    // forced shows the grant went past the system limit, and otherwise the capped size is still
    // reported.
    if (r.forced)
        EXPECT_GE(r.granted, 104857600);  // beyond net.core.rmem_max
    else
        EXPECT_GT(r.granted, 0);  // capped, but reported
    const BufferRequest w = RequestSendBuffer(s, 1048576);
    EXPECT_TRUE(w.accepted);
    EXPECT_EQ(w.granted, SendBufferSize(s));

    // An invalid Socket gives accepted false and granted -1.
    const BufferRequest none = RequestRecvBuffer(Socket(), 65536);
    EXPECT_FALSE(none.accepted);
    EXPECT_EQ(none.granted, -1);
}

// A thread waiting for data on a socket also wakes for its events, and only for
// what happened: data, a hang-up, an event, or the end of its timeout.
TEST(SocketWait, WakesForDataHangUpOrAnEventWhicheverComesFirst)
{
    Listener l;
    enum class Act { Nothing, SendData, PeerCloses, SetEvent };
    // WaitReadableOrAny returns the index of a signalled event (1 for second here), kWaitReadable
    // for data or a hang-up, and kWaitTimeout when time runs out.
    struct Case {
        Act act;
        uint32_t timeoutMs;
        int want;
    } cases[] = {
        {Act::SendData, kInfinite, kWaitReadable},
        {Act::PeerCloses, kInfinite, kWaitReadable},
        {Act::SetEvent, kInfinite, 1},
        {Act::Nothing, 60, kWaitTimeout},
    };
    for (const Case& c : cases) {
        // Each case takes a fresh connection from the same listener.
        Pair p = Connect(l);
        Event first(ResetMode::Manual), second(ResetMode::Auto);
        const auto t0 = Clock::now();
        std::thread actor([&] {
            // The 30 ms delay puts the waiter to sleep before anything happens, which the check of
            // at least 25 ms confirms.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            const char byte = 'x';
            if (c.act == Act::SendData) Send(p.client, &byte, 1);
            if (c.act == Act::PeerCloses) p.client.ShutdownAndClose();
            if (c.act == Act::SetEvent) second.Set();
        });
        EXPECT_EQ(WaitReadableOrAny(p.server, {&first, &second}, c.timeoutMs), c.want)
            << static_cast<int>(c.act);
        const long long ms = MsSince(t0);
        EXPECT_GE(ms, 25) << static_cast<int>(c.act);
        EXPECT_LT(ms, 2000) << static_cast<int>(c.act);
        actor.join();
        // The wake consumed the auto-reset event, so it is no longer signalled.
        if (c.act == Act::SetEvent) EXPECT_FALSE(second.IsSignalled());  // auto-reset: consumed
    }
}

TEST(SocketWait, SignalledEventWinsOverDataAndNoSocketWaitsOnEventsAlone)
{
    Listener l;
    Pair p = Connect(l);
    const char byte = 'x';
    ASSERT_TRUE(Send(p.client, &byte, 1).Ok());
    ASSERT_TRUE(WaitReadable(p.server, 1000));
    // The event starts signalled while data is also waiting.
    Event e(ResetMode::Manual, true);
    // When both are ready, the event's index 0 is returned ahead of kWaitReadable.
    EXPECT_EQ(WaitReadableOrAny(p.server, {&e}, kInfinite), 0);
    e.Reset();
    // After Reset only the pending data remains, so the socket is reported.
    EXPECT_EQ(WaitReadableOrAny(p.server, {&e}, kInfinite), kWaitReadable);

    Socket none;
    auto t0 = Clock::now();
    // With no socket, only the events and the timeout can end the wait.
    EXPECT_EQ(WaitReadableOrAny(none, {&e}, 40), kWaitTimeout);
    EXPECT_GE(MsSince(t0), 38);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        e.Set();
    });
    EXPECT_EQ(WaitReadableOrAny(none, {&e}, kInfinite), 0);
    setter.join();
}

// Sets from many threads reach waiters that sleep in poll() as surely as those
// that sleep on the condition variable.
TEST(SocketWait, ManySetsReachThreadsWaitingOnASocket)
{
    Listener l;
    Pair p = Connect(l);
    constexpr int kWaiters = 4, kRounds = 300;
    // go is auto-reset, so each Set wakes one waiter and is consumed. done is manual and stays
    // set, so all four waiters see index 1 and leave.
    Event go(ResetMode::Auto), done(ResetMode::Manual);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int w = 0; w < kWaiters; ++w)
        waiters.emplace_back([&] {
            int r;
            // Only returns of 0, wakes by go, are counted. Data or a timeout cannot end this loop
            // early.
            while ((r = WaitReadableOrAny(p.server, {&go, &done}, kInfinite)) != 1)
                if (r == 0) ++woken;
        });
    for (int i = 0; i < kRounds; ++i) {
        while (go.IsSignalled()) std::this_thread::yield();
        // Each Set comes only after the previous one was consumed, so none are merged. Every one
        // of the 300 must be counted by some waiter.
        go.Set();
    }
    while (go.IsSignalled()) std::this_thread::yield();
    // The final wait makes sure the last go was taken before done ends the waiters, which keeps
    // the count exact.
    done.Set();
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(woken.load(), kRounds);
}

TEST(SocketUdp, TruncatedDatagramIsRecognisedAndTheNextOneIsWhole)
{
    Socket rx = Socket::Open(Socket::Kind::Udp);
    ASSERT_TRUE(Bind(rx, Loopback()).Ok());
    Ipv4Endpoint rxAt;
    ASSERT_TRUE(LocalEndpoint(rx, rxAt));
    // Non-blocking mode lets the first RecvFrom report an empty queue instead of waiting.
    ASSERT_TRUE(SetNonBlocking(rx));

    char buf[16];
    EXPECT_EQ(RecvFrom(rx, buf, sizeof buf).error, SockErr::WouldBlock);

    Socket tx = Socket::Open(Socket::Kind::Udp);
    ASSERT_TRUE(Bind(tx, Loopback()).Ok());
    Ipv4Endpoint txAt;
    ASSERT_TRUE(LocalEndpoint(tx, txAt));

    char big[100];
    for (int i = 0; i < 100; ++i)
        big[i] = static_cast<char>('a' + i % 26);
    // tx is bound so that its address is known and can be compared with the sender reported by
    // RecvFrom.
    ASSERT_EQ(SendTo(tx, big, sizeof big, rxAt).bytes, sizeof big);
    ASSERT_EQ(SendTo(tx, "hello", 5, rxAt).bytes, 5u);

    ASSERT_TRUE(WaitReadable(rx, 1000));
    // Only 10 of the 100 bytes are copied. datagramLength still reports the full 100, and the rest
    // of that datagram is dropped.
    DatagramResult d = RecvFrom(rx, buf, 10);
    ASSERT_TRUE(d.Ok());
    EXPECT_EQ(d.bytes, 10u);
    EXPECT_EQ(d.datagramLength, 100u);
    EXPECT_TRUE(d.Truncated());
    EXPECT_EQ(0, std::memcmp(buf, big, 10));
    EXPECT_EQ(d.from, txAt);

    // The next read starts at the second datagram, not at byte 10 of the first.
    ASSERT_TRUE(WaitReadable(rx, 1000));
    d = RecvFrom(rx, buf, sizeof buf);
    ASSERT_TRUE(d.Ok());
    EXPECT_EQ(d.bytes, 5u);
    EXPECT_FALSE(d.Truncated());
    EXPECT_EQ(0, std::memcmp(buf, "hello", 5));

    // An empty datagram is a datagram, not a closed connection.
    ASSERT_TRUE(SendTo(tx, "", 0, rxAt).Ok());
    // An empty datagram returns Ok with length 0, unlike the zero-byte TCP read that means
    // ConnectionLost.
    ASSERT_TRUE(WaitReadable(rx, 1000));
    d = RecvFrom(rx, buf, sizeof buf);
    EXPECT_TRUE(d.Ok());
    EXPECT_EQ(d.datagramLength, 0u);
}

TEST(SocketUdp, SecondBindOfTheSamePortFails)
{
    Socket a = Socket::Open(Socket::Kind::Udp);
    ASSERT_TRUE(Bind(a, Loopback()).Ok());
    Ipv4Endpoint at;
    ASSERT_TRUE(LocalEndpoint(a, at));
    Socket b = Socket::Open(Socket::Kind::Udp);
    // Binding b to the port a already holds fails with EADDRINUSE, which maps to Other.
    IoResult r = Bind(b, at);
    EXPECT_EQ(r.error, SockErr::Other);
    EXPECT_EQ(r.sysErrno, EADDRINUSE);
}
