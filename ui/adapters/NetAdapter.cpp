/*
 * Reports the state of the network card that carries the sonar-facing IPv4 address. The system
 * source builds the adapter list from getifaddrs for the addresses and from the per-interface
 * sysfs folders under its root for the rest. The reporter then sets the card state on the status
 * board, publishes text fields in g_adapterInfo and posts a refresh to the view. It keeps the byte
 * counters of its previous report, so the send and receive rates are differences between
 * consecutive calls.
 */
#include "ui/adapters/NetAdapter.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "core/app/WindowTargets.h"
#include "core/status/StatusBoard.h"
#include "platform/WindowMessage.h"

namespace ui {

LockedRecord<AdapterInfoStrings> g_adapterInfo;

namespace fs = std::filesystem;

namespace {

std::string ReadLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// A decimal or 0x-hexadecimal number of a sysfs file; nothing when absent or
// not a number (a link without carrier reports its speed as -1 or an error).
std::optional<int64_t> ReadNumber(const fs::path& file) {
    // Base 0 takes decimal, 0x-hex and 0-prefixed octal, and text after the digits is ignored.
    const std::string text = ReadLine(file);
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (end == text.c_str()) return std::nullopt;
    return v;
}

std::array<uint8_t, 6> ParseMac(const std::string& text) {
    std::array<uint8_t, 6> mac{};
    unsigned b[6] = {};
    if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) == 6)
        for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(b[i]);
    return mac;
}

NetAdapter ReadAdapter(const fs::path& dir, const std::string& name) {
    NetAdapter a;
    a.name = name;
    a.mac = ParseMac(ReadLine(dir / "address"));
    std::error_code ec;
    // One error code serves both checks; an error counts as not present.
    const bool wireless = fs::exists(dir / "wireless", ec) || fs::exists(dir / "phy80211", ec);
    a.ethernet = ReadNumber(dir / "type").value_or(0) == 1 && !wireless;
    a.up = (ReadNumber(dir / "flags").value_or(0) & IFF_UP) != 0;
    const int64_t mbits = ReadNumber(dir / "speed").value_or(0);
    // sysfs gives megabits per second, so 1000 becomes 1,000,000,000 bits per second; -1 or no
    // value gives 0.
    a.speedBitsPerS = mbits > 0 ? static_cast<uint64_t>(mbits) * 1000000u : 0;
    a.inOctets = static_cast<uint32_t>(ReadNumber(dir / "statistics" / "rx_bytes").value_or(0));
    a.outOctets = static_cast<uint32_t>(ReadNumber(dir / "statistics" / "tx_bytes").value_or(0));
    return a;
}

std::string Mbps(double bits) {
    char text[48];
    std::snprintf(text, sizeof text, "%0.1f Mbps", bits / 1000000.0);
    return text;
}

std::string MacText(const std::array<uint8_t, 6>& m) {
    char text[24];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return text;
}

std::string Ipv4Text(uint32_t host) {
    char text[INET_ADDRSTRLEN] = {};
    const in_addr addr{htonl(host)};
    inet_ntop(AF_INET, &addr, text, sizeof text);
    return text;
}

struct StateLine {
    int32_t state;
    const char* line;
};

constexpr StateLine kStateLines[] = {
    {19, "Net Card Unqualified"}, {23, "Net Card NetErr"},   {20, "Net Card Net 0M"},
    {21, "Net Card Net 10M"},     {22, "Net Card Net 100M"}, {2, "Net Card Net 1000M"},
};

void SetNetCardState(CStatusBoard& board, int32_t state) {
    // The log line is written only when ReportState returns true for the state.
    if (!board.ReportState(SE_NET_CARD, state)) return;
    for (const StateLine& s : kStateLines)
        if (s.state == state) board.StatusLog().WriteLine(s.line);
}

}  // namespace

std::optional<std::vector<InterfaceAddress>> LocalInterfaceAddresses() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::vector<InterfaceAddress> out;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        // Only IPv4 entries count, and only the first address of each interface name is kept.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !it->ifa_name) continue;
        const std::string name = it->ifa_name;
        if (std::any_of(out.begin(), out.end(), [&](const InterfaceAddress& a) { return a.name == name; })) continue;
        const auto* sin = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
        out.push_back({name, ntohl(sin->sin_addr.s_addr)});
    }
    freeifaddrs(list);
    return out;
}

std::optional<std::vector<NetAdapter>> ReadNetAdapters(const fs::path& root,
                                                        const std::vector<InterfaceAddress>& addresses) {
    std::error_code ec;
    std::vector<std::string> names;
    // Any error while listing the folder makes the whole read fail.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec) return std::nullopt;
    std::sort(names.begin(), names.end());

    std::vector<NetAdapter> out;
    auto take = [&](const std::string& name, std::optional<uint32_t> ipv4) {
        auto pos = std::find(names.begin(), names.end(), name);
        if (pos == names.end()) return;
        names.erase(pos);
        NetAdapter a = ReadAdapter(root / name, name);
        a.ipv4 = ipv4;
        out.push_back(std::move(a));
    };
    // Adapters with an address come first, in the order of the address list, then the others by
    // name. Each name is taken once, and an address whose name has no folder is skipped.
    for (const InterfaceAddress& a : addresses) take(a.name, a.ipv4);
    while (!names.empty()) take(names.front(), std::nullopt);
    return out;
}

std::optional<std::vector<NetAdapter>> CSystemNetAdapterSource::Adapters() {
    const auto addresses = LocalInterfaceAddresses();
    if (!addresses) return std::nullopt;
    return ReadNetAdapters(m_root, *addresses);
}

int32_t NetCardStateOfSpeed(uint64_t bitsPerS) {
    // Each bound starts the next band: 0 gives the Net 0M state, exactly 100,000,000 gives the Net
    // 100M state, and 1,000,000,000 or more gives the Net 1000M state.
    if (bitsPerS < 10000000u) return 20;
    if (bitsPerS < 100000000u) return 21;
    if (bitsPerS < 1000000000u) return 22;
    return 2;
}

void CNetAdapterReporter::Report(CStatusBoard& board) {
    const auto adapters = m_source.Adapters();
    if (!adapters) {
        // A failed listing reports the NetErr state and leaves the info and counters as they are.
        SetNetCardState(board, 23);
        return;
    }
    const auto found = std::find_if(adapters->begin(), adapters->end(),
                                    [](const NetAdapter& a) { return a.ipv4 == kSonarFacingAddress; });
    if (found == adapters->end()) {
        SetNetCardState(board, 19);
        return;
    }
    const NetAdapter& a = *found;
    // An adapter that is found but is not Ethernet or is down changes nothing, so the last
    // reported state stays.
    if (!a.ethernet || !a.up) return;
    SetNetCardState(board, NetCardStateOfSpeed(a.speedBitsPerS));

    AdapterInfoStrings info;
    info.mac = MacText(a.mac);
    info.ip = Ipv4Text(*a.ipv4);
    info.linkSpeed = Mbps(static_cast<double>(a.speedBitsPerS));
    // Unsigned 32-bit subtraction survives a counter wrap: a previous count of 0xFFFFFFF0 and a
    // current one of 0x10 give 32 bytes, which is 256 bits.
    info.sendRate = Mbps(static_cast<double>(static_cast<uint32_t>(a.outOctets - m_lastOut)) * 8.0);
    info.receiveRate = Mbps(static_cast<double>(static_cast<uint32_t>(a.inOctets - m_lastIn)) * 8.0);
    m_lastOut = a.outOctets;
    m_lastIn = a.inOctets;
    g_adapterInfo.Set(std::move(info));
    platform::PostWindowMessage(kViewWnd, WM_DEVINFO_REFRESH, 1, 0);
}

}  // namespace ui
