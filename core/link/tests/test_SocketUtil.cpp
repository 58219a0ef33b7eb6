// The socket records of the UDP channels and the single-client server, over
// loopback.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/link/SocketUtil.h"
#include "platform/MessageBox.h"

using platform::Ipv4Endpoint;
using platform::Socket;

namespace {

class SocketUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::InstallMessageBoxService([this](std::string_view text, std::string_view caption, unsigned) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_boxes.push_back(std::string(caption) + "|" + std::string(text));
            return platform::IDOK;
        });
        platform::InstallMessageNoticeService([this](std::string_view text, std::string_view caption, unsigned) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_notices.push_back(std::string(caption) + "|" + std::string(text));
        });
    }
    void TearDown() override {
        platform::InstallMessageBoxService({});
        platform::InstallMessageNoticeService({});
    }

    // Boxes that waited for an answer, and notices shown without waiting.
    std::vector<std::string> Boxes() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_boxes;
    }
    std::vector<std::string> Notices() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_notices;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_boxes;
    std::vector<std::string> m_notices;
};

// Runs `body` while the process may open no further descriptor: the limit is
// lowered to just above the highest open descriptor and the holes below it are
// filled.
template <typename F>
void WithNoFreeDescriptors(F body) {
    rlimit old{};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &old));
    int highest = 2;
    for (int fd = 0; fd < 4096; ++fd)
        if (::fcntl(fd, F_GETFD) != -1) highest = fd;
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(highest + 1);
    ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &tight));
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
    body();
    for (int fd : fillers) ::close(fd);
    ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &old));
}

TEST_F(SocketUtilTest, UdpBindSendReceiveRemembersTheSender) {
    UdpSocket rx;
    ASSERT_EQ(0, rx.Bind("127.0.0.1", 0));
    Ipv4Endpoint bound;
    ASSERT_TRUE(platform::LocalEndpoint(rx.sock, bound));
    EXPECT_EQ(platform::Ipv4Loopback(), rx.local.addr);

    UdpSocket tx;
    ASSERT_EQ(0, tx.BindChecked("127.0.0.1", 0));
    Ipv4Endpoint txEnd;
    ASSERT_TRUE(platform::LocalEndpoint(tx.sock, txEnd));
    tx.dest = bound;
    tx.SendTo("$cmd,quit\n", 10);

    ASSERT_TRUE(platform::WaitReadable(rx.sock, 2000));
    char buf[64];
    const platform::DatagramResult r = rx.RecvFrom(buf, sizeof buf);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ("$cmd,quit\n", std::string(buf, r.bytes));
    EXPECT_EQ(txEnd, rx.sender);

    // An unbound sending socket from Create reaches the same receiver.
    UdpSocket sender;
    ASSERT_EQ(0, sender.Create());
    sender.dest = bound;
    sender.SendTo("x", 1);
    ASSERT_TRUE(platform::WaitReadable(rx.sock, 2000));
    EXPECT_TRUE(rx.RecvFrom(buf, sizeof buf).Ok());
    EXPECT_NE(txEnd, rx.sender);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Notices().empty());
}

TEST_F(SocketUtilTest, UdpBindFailuresCloseTheSocketWithoutAMessage) {
    UdpSocket a;
    ASSERT_EQ(0, a.Bind("127.0.0.1", 0));
    Ipv4Endpoint taken;
    ASSERT_TRUE(platform::LocalEndpoint(a.sock, taken));

    UdpSocket b;
    EXPECT_EQ(-1, b.Bind("127.0.0.1", taken.port));  // port in use
    EXPECT_FALSE(b.sock.IsValid());
    EXPECT_EQ(-1, b.BindChecked("not an address", 5000));
    EXPECT_FALSE(b.sock.IsValid());
    EXPECT_EQ(0, b.Bind("0", 0));  // "0" is every local address
    EXPECT_EQ(0u, b.local.addr);
    // A second bind replaces the socket.
    EXPECT_EQ(0, b.Bind("127.0.0.1", 0));
    EXPECT_EQ(platform::Ipv4Loopback(), b.local.addr);

    EXPECT_EQ(0, b.Close());
    EXPECT_FALSE(b.sock.IsValid());
    EXPECT_EQ(-1, b.Close());  // nothing left to close
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Notices().empty());
}

TEST_F(SocketUtilTest, ASocketThatCannotBeCreatedShowsCreatError) {
    UdpSocket udp;
    TcpListenSocket tcp;
    int create = 0, bindChecked = 0, bind = 0, listen = 0;
    WithNoFreeDescriptors([&] {
        create = udp.Create();
        bindChecked = udp.BindChecked("127.0.0.1", 0);
        bind = udp.Bind("127.0.0.1", 0);
        listen = tcp.Listen(0);
    });
    EXPECT_EQ(-1, create);
    EXPECT_EQ(-1, bindChecked);
    EXPECT_EQ(-1, bind);
    EXPECT_EQ(-1, listen);
    // Bind reports nothing; the other three post the notice (the caller may
    // be a thread that must keep serving, so nothing waits on a box).
    EXPECT_EQ((std::vector<std::string>{"Tamsen|Creat Error", "Tamsen|Creat Error", "Tamsen|Creat Error"}), Notices());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SocketUtilTest, TcpListenAndCloseAll) {
    TcpServerSockets server;
    ASSERT_EQ(0, server.listener.Listen(0));
    Ipv4Endpoint where;
    ASSERT_TRUE(platform::LocalEndpoint(server.listener.sock, where));
    EXPECT_EQ(0u, where.addr);  // all local addresses

    // The port is taken now: a second listener fails at bind.
    TcpListenSocket other;
    EXPECT_EQ(-2, other.Listen(where.port));
    EXPECT_FALSE(other.sock.IsValid());

    Socket client = Socket::Open(Socket::Kind::Tcp);
    ASSERT_TRUE(platform::ConnectWithTimeout(client, {platform::Ipv4Loopback(), where.port}, 2000).Ok());
    platform::AcceptResult a = platform::Accept(server.listener.sock, 2000);
    ASSERT_TRUE(a.socket.IsValid());
    server.client.sock = std::move(a.socket);
    server.client.addr = a.peer;

    server.CloseAll();
    EXPECT_FALSE(server.listener.sock.IsValid());
    EXPECT_FALSE(server.client.sock.IsValid());
    // The client sees the connection end.
    ASSERT_TRUE(platform::WaitReadable(client, 2000));
    char c;
    EXPECT_EQ(platform::SockErr::ConnectionLost, platform::Recv(client, &c, 1).error);
    // Listening again at the same port works, and CloseAll on closed sockets is harmless.
    EXPECT_EQ(0, server.listener.Listen(where.port));
    server.CloseAll();
    server.CloseAll();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Notices().empty());
}

TEST(SetSocketNonBlocking64K, SetsModeAndBothBuffers) {
    Socket s = Socket::Open(Socket::Kind::Udp);
    ASSERT_TRUE(SetSocketNonBlocking64K(s));
    EXPECT_TRUE(platform::IsNonBlocking(s));
    EXPECT_GE(platform::RecvBufferSize(s), 65536);
    EXPECT_GE(platform::SendBufferSize(s), 65536);
    Socket none;
    EXPECT_FALSE(SetSocketNonBlocking64K(none));
}

}  // namespace
