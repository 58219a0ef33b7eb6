// The report of the local network adapter that faces the sonar (the one with
// the address 192.168.1.31): its link speed class on status entry 12, and its
// MAC and IP address, link speed and send and receive rates for the device
// information dialog.
//
// The adapters come from a source: the system's (getifaddrs for the IPv4
// addresses, /sys/class/net for the type, state, speed and byte counters) or
// a fixture folder laid out like /sys/class/net in tests.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/runtime/LockedRecord.h"

class CStatusBoard;

namespace ui {

// What the device information dialog shows of the adapter.
struct AdapterInfoStrings {
    std::string mac;
    std::string ip;
    std::string linkSpeed;
    std::string sendRate;
    std::string receiveRate;
};

extern LockedRecord<AdapterInfoStrings> g_adapterInfo;

struct NetAdapter {
    std::string name;                  // interface name
    std::array<uint8_t, 6> mac{};
    std::optional<uint32_t> ipv4;      // first IPv4 address, in host byte order
    bool ethernet = false;             // an Ethernet link (type 1), not wireless
    bool up = false;                   // administratively up
    uint64_t speedBitsPerS = 0;        // 0 when unknown
    uint32_t inOctets = 0;             // received bytes, low 32 bits
    uint32_t outOctets = 0;            // sent bytes, low 32 bits
};

// One interface's first IPv4 address (host byte order).
struct InterfaceAddress {
    std::string name;
    uint32_t ipv4 = 0;
};

// The IPv4 addresses of the local interfaces (getifaddrs), in the system's
// order; nothing when the list cannot be read.
std::optional<std::vector<InterfaceAddress>> LocalInterfaceAddresses();

// The adapters under a folder laid out like /sys/class/net, each with the
// first of `addresses` that names it; in the order of `addresses` first,
// then the rest by name. Nothing when the folder cannot be read.
std::optional<std::vector<NetAdapter>> ReadNetAdapters(const std::filesystem::path& sysClassNet,
                                                        const std::vector<InterfaceAddress>& addresses);

// Where the adapters come from.
class INetAdapterSource {
public:
    virtual ~INetAdapterSource() = default;
    virtual std::optional<std::vector<NetAdapter>> Adapters() = 0;
};

// The running system's adapters.
class CSystemNetAdapterSource : public INetAdapterSource {
public:
    explicit CSystemNetAdapterSource(std::filesystem::path sysClassNet = "/sys/class/net")
        : m_root(std::move(sysClassNet)) {}
    std::optional<std::vector<NetAdapter>> Adapters() override;

private:
    std::filesystem::path m_root;
};

// The address of the sonar-facing adapter, 192.168.1.31.
inline constexpr uint32_t kSonarFacingAddress = (192u << 24) | (168u << 16) | (1u << 8) | 31u;

// Status entry 12's state for a link speed: 20 below 10 Mbit/s, 21 below
// 100, 22 below 1000, 2 from 1000 on.
int32_t NetCardStateOfSpeed(uint64_t bitsPerS);

class CNetAdapterReporter {
public:
    explicit CNetAdapterReporter(INetAdapterSource& source) : m_source(source) {}

    // One report (every second while the data source is the device): sets
    // entry 12 (a change marks the board and writes the state's line to the
    // status log), stores the adapter's texts and tells the main view.
    void Report(CStatusBoard& board);

private:
    INetAdapterSource& m_source;
    uint32_t m_lastIn = 0;
    uint32_t m_lastOut = 0;
};

}  // namespace ui
