// The sonar-facing adapter report from fixture trees laid out like
// /sys/class/net: which adapter is taken, its speed class on status entry 12
// with the status-log line on a change, wireless and down links left out,
// the rates from the byte counters, and an unreadable list.

#include <gtest/gtest.h>

#include <fstream>

#include "core/app/WindowTargets.h"
#include "core/status/StatusBoard.h"
#include "platform/WindowMessage.h"
#include "ui/adapters/NetAdapter.h"
#include "ui/tests/UiTestSupport.h"

namespace {

namespace fs = std::filesystem;
using ui::InterfaceAddress;

// The address that makes an adapter sonar-facing in these tests.
constexpr uint32_t kSonarFacing = ui::kSonarFacingAddress;
constexpr uint32_t kOther = (10u << 24) | 5u;

// One fixture interface. The defaults describe a usable link: Ethernet (type 1), up, 1000 Mbit/s,
// zero byte counters and no wireless folder.
struct Link {
    const char* name;
    const char* mac = "00:1a:2b:3c:4d:5e";
    int type = 1;
    int flags = 0x1003;  // up, broadcast, multicast
    const char* speed = "1000";
    uint64_t rx = 0, tx = 0;
    bool wireless = false;
};

// Creates the parent folders and writes the text with a trailing newline. An existing file is
// replaced, so adding a link again is how a test moves its counters.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

void AddLink(const fs::path& root, const Link& l) {
    const fs::path dir = root / l.name;
    Write(dir / "address", l.mac);
    Write(dir / "type", std::to_string(l.type));
    // Flags are written in hexadecimal with a 0x prefix, for example 0x1003.
    Write(dir / "flags", "0x" + [&] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", l.flags);
        return std::string(hex);
    }());
    Write(dir / "speed", l.speed);
    Write(dir / "statistics" / "rx_bytes", std::to_string(l.rx));
    Write(dir / "statistics" / "tx_bytes", std::to_string(l.tx));
    // A wireless subfolder is what marks the link as wireless.
    if (l.wireless) fs::create_directories(dir / "wireless");
}

// Adapters from a fixture tree with a given address list.
class FixtureSource : public ui::INetAdapterSource {
public:
    fs::path root;
    std::vector<InterfaceAddress> addresses;
    // When set, Adapters reports an unreadable list without reading the tree.
    bool listFails = false;
    std::optional<std::vector<ui::NetAdapter>> Adapters() override {
        if (listFails) return std::nullopt;
        return ui::ReadNetAdapters(root, addresses);
    }
};

class NetAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = ui_test::MakeTempFolder("tamsen_net");
        m_source.root = m_dir / "net";
        fs::create_directories(m_source.root);
        // Status-log lines go to this file so the tests can search it for the state's line.
        m_board.LogRun((m_dir / "QMV.vpj").string());
        // Counts the refreshes the reporter sends to the main view; only WM_DEVINFO_REFRESH with
        // wParam 1 is counted.
        platform::RegisterWindowTarget(kViewWnd, [this](unsigned msg, std::uintptr_t w, std::intptr_t) {
            if (msg == WM_DEVINFO_REFRESH && w == 1) ++m_refreshes;
        });
        // g_adapterInfo is process-wide, so each test starts with empty texts. The unusable-link
        // checks rely on the MAC staying empty.
        ui::g_adapterInfo.Set({});
    }
    void TearDown() override {
        // The target goes first, so the lambda that captures this fixture is not called once the
        // fixture is gone.
        platform::UnregisterWindowTarget(kViewWnd);
        m_board.LogClose();
        fs::remove_all(m_dir);
    }
    std::string StatusLog() { return ui_test::ReadText(m_dir / "QMV.vpj"); }
    int32_t NetState() { return m_board.Item(SE_NET_CARD).GetState(); }

    fs::path m_dir;
    FixtureSource m_source;
    CStatusBoard m_board;
    // Declared after m_source, so the reporter's reference binds to a source that is already
    // built.
    ui::CNetAdapterReporter m_reporter{m_source};
    int m_refreshes = 0;
};

TEST_F(NetAdapterTest, SpeedClassesOfTheSonarFacingAdapter) {
    struct Case {
        const char* speed;
        int32_t state;
        const char* line;
        const char* text;
    };
    // A speed of 100 is not below 100, so it maps to 22. A speed of -1 reads as unknown (0) and
    // maps to 20 with "0.0 Mbps". A speed of 10000 maps to state 2 but keeps its own text.
    const Case cases[] = {
        {"1000", 2, "Net Card Net 1000M", "1000.0 Mbps"}, {"100", 22, "Net Card Net 100M", "100.0 Mbps"},
        {"10", 21, "Net Card Net 10M", "10.0 Mbps"},      {"-1", 20, "Net Card Net 0M", "0.0 Mbps"},
        {"10000", 2, "Net Card Net 1000M", "10000.0 Mbps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        // Each case starts from an empty tree, so eth1 is the only adapter.
        fs::remove_all(m_source.root);
        AddLink(m_source.root, {.name = "eth1", .speed = c.speed});
        m_source.addresses = {{"eth1", kSonarFacing}};
        m_reporter.Report(m_board);
        EXPECT_EQ(NetState(), c.state);
        EXPECT_EQ(ui::g_adapterInfo.Get().linkSpeed, c.text);
        EXPECT_NE(StatusLog().find(c.line), std::string::npos);
    }
    // The MAC is shown upper-case with dashes, and the address in dotted form.
    EXPECT_EQ(ui::g_adapterInfo.Get().mac, "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(ui::g_adapterInfo.Get().ip, "192.168.1.31");
    // Each of the five reports told the main view once.
    EXPECT_EQ(m_refreshes, 5);
}

TEST_F(NetAdapterTest, FirstMatchingAdapterIsTakenAndRatesComeFromTheCounters) {
    AddLink(m_source.root, {.name = "eth0", .mac = "aa:aa:aa:aa:aa:aa", .speed = "100", .rx = 1000000, .tx = 2000000});
    AddLink(m_source.root, {.name = "eth1", .mac = "bb:bb:bb:bb:bb:bb", .speed = "1000"});
    // Loopback comes first but is not sonar-facing. Both eth0 and eth1 carry the address, and
    // eth0, first in the list, is taken: state 22 matches its 100 Mbit/s, not eth1's 1000.
    m_source.addresses = {{"lo", 0x7F000001}, {"eth0", kSonarFacing}, {"eth1", kSonarFacing}};
    m_reporter.Report(m_board);
    ui::AdapterInfoStrings info = ui::g_adapterInfo.Get();
    EXPECT_EQ(info.mac, "AA-AA-AA-AA-AA-AA");
    EXPECT_EQ(NetState(), 22);
    // The first report counts from zero: the full counters.
    EXPECT_EQ(info.sendRate, "16.0 Mbps");
    EXPECT_EQ(info.receiveRate, "8.0 Mbps");
    // Only the receive counter moves: 125,000 bytes more is 1,000,000 bits, 1.0 Mbps, while the
    // send rate falls to 0.0.
    AddLink(m_source.root, {.name = "eth0", .mac = "aa:aa:aa:aa:aa:aa", .speed = "100", .rx = 1125000, .tx = 2000000});
    m_reporter.Report(m_board);
    info = ui::g_adapterInfo.Get();
    EXPECT_EQ(info.sendRate, "0.0 Mbps");
    EXPECT_EQ(info.receiveRate, "1.0 Mbps");
    // Counters that wrapped at 32 bits still give the bytes in between.
    AddLink(m_source.root, {.name = "eth0", .mac = "aa:aa:aa:aa:aa:aa", .speed = "100", .rx = 0x100000000ull - 125000});
    m_reporter.Report(m_board);
    // The receive counter goes from 125,000 below 2^32 to 2^32, whose low 32 bits are 0. The
    // difference modulo 2^32 is 125,000 bytes, again 1.0 Mbps.
    AddLink(m_source.root, {.name = "eth0", .mac = "aa:aa:aa:aa:aa:aa", .speed = "100", .rx = 0x100000000ull});
    m_reporter.Report(m_board);
    EXPECT_EQ(ui::g_adapterInfo.Get().receiveRate, "1.0 Mbps");
    // All four reports found the adapter and refreshed the view.
    EXPECT_EQ(m_refreshes, 4);
}

TEST_F(NetAdapterTest, NoAdapterUnreadableListAndUnusableLinks) {
    AddLink(m_source.root, {.name = "eth0"});
    m_source.addresses = {{"eth0", kOther}};
    m_reporter.Report(m_board);
    // A list without the sonar-facing address gives state 19.
    EXPECT_EQ(NetState(), 19);
    EXPECT_NE(StatusLog().find("Net Card Unqualified"), std::string::npos);

    m_source.listFails = true;
    m_reporter.Report(m_board);
    // An unreadable list gives state 23.
    EXPECT_EQ(NetState(), 23);
    EXPECT_NE(StatusLog().find("Net Card NetErr"), std::string::npos);
    m_source.listFails = false;

    // Wireless, down or non-Ethernet: nothing is published, the state stays.
    const Link unusable[] = {{.name = "wlan0", .wireless = true}, {.name = "eth2", .flags = 0x1002},
                             {.name = "ib0", .type = 32}};
    // Each link is added to the tree and is the only one listed with the sonar-facing address.
    // wlan0 is wireless through its folder, eth2 has the up bit cleared (0x1002), and ib0 has type
    // 32.
    for (const Link& l : unusable) {
        SCOPED_TRACE(l.name);
        AddLink(m_source.root, l);
        m_source.addresses = {{l.name, kSonarFacing}};
        m_reporter.Report(m_board);
        EXPECT_EQ(NetState(), 23);
        EXPECT_EQ(ui::g_adapterInfo.Get().mac, "");
    }
    // The same state again writes no second line.
    m_source.listFails = true;
    m_reporter.Report(m_board);
    const std::string log = StatusLog();
    // find and rfind agree only when the line appears exactly once.
    EXPECT_EQ(log.find("Net Card NetErr"), log.rfind("Net Card NetErr"));
    // A tree that does not exist reads as an unreadable list.
    EXPECT_FALSE(ui::ReadNetAdapters(m_dir / "none", {}).has_value());
}

TEST(NetAdapterSystem, TheRunningSystemsListReads) {
    // Whatever this machine has, the loopback interface is listed with 127.0.0.1.
    const auto addresses = ui::LocalInterfaceAddresses();
    // ASSERT stops the test here, because the loop below needs the list.
    ASSERT_TRUE(addresses.has_value());
    bool loopback = false;
    for (const InterfaceAddress& a : *addresses) loopback |= a.ipv4 == 0x7F000001;
    EXPECT_TRUE(loopback);
    ui::CSystemNetAdapterSource source;
    // The default source reads the machine's real /sys/class/net.
    EXPECT_TRUE(source.Adapters().has_value());
}

}  // namespace
