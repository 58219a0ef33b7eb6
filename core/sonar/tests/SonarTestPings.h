// Test support for the sonar data path: pings built block by block from the
// wire format (written out here byte by byte, independently of the framer),
// and a connected loopback TCP pair.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/Socket.h"

namespace sonar_test {

using Bytes = std::vector<uint8_t>;

constexpr std::size_t kBlock = 512;
constexpr std::size_t kPayload = 502;

// A first block: "QJ", "XK", the word 512, the ping number at 0x30 and the
// stream fields at 286..319 (water column: bytes per sample, count, flag;
// side scan: the same).
inline Bytes FirstBlock(uint32_t pingNumber, uint16_t wcBytes = 0, uint32_t wcCount = 0, uint32_t wcFlag = 0,
                        uint16_t sssBytes = 0, uint32_t sssCount = 0, uint32_t sssFlag = 0) {
    Bytes b(kBlock, 0);
    b[0] = 'Q', b[1] = 'J', b[2] = 'X', b[3] = 'K';
    platform::WriteU32LE(&b[8], 512);
    platform::WriteU32LE(&b[0x30], pingNumber);
    platform::WriteU16LE(&b[286], wcBytes);
    platform::WriteU32LE(&b[288], wcCount);
    platform::WriteU32LE(&b[292], wcFlag);
    platform::WriteU16LE(&b[310], sssBytes);
    platform::WriteU32LE(&b[312], sssCount);
    platform::WriteU32LE(&b[316], sssFlag);
    return b;
}

// A middle block of a stream kind with `len` in its length field and the
// first min(len, 502) bytes of `payload` (zero-padded).
inline Bytes MiddleBlock(uint16_t kind, uint16_t len, const uint8_t* payload, std::size_t avail) {
    Bytes b(kBlock, 0);
    b[0] = 'Q', b[1] = 'J';
    platform::WriteU16LE(&b[2], kind);
    platform::WriteU16LE(&b[8], len);
    std::memcpy(&b[10], payload, std::min<std::size_t>({avail, kPayload, len}));
    return b;
}

inline Bytes LastBlock() {
    Bytes b(kBlock, 0);
    b[0] = 'Q', b[1] = 'J', b[2] = 'N', b[3] = 'D';
    platform::WriteU32LE(&b[508], 0x55AAAA55);
    return b;
}

inline void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

// Cuts a stream into full middle blocks of one kind (the last one short).
inline void AppendStream(Bytes& ping, uint16_t kind, const Bytes& stream) {
    for (std::size_t off = 0; off < stream.size(); off += kPayload) {
        const std::size_t n = std::min(kPayload, stream.size() - off);
        Append(ping, MiddleBlock(kind, static_cast<uint16_t>(n), stream.data() + off, n));
    }
}

// Deterministic filler bytes.
inline Bytes Pattern(std::size_t n, uint32_t seed) {
    Bytes b(n);
    std::mt19937 rng(seed);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// A ping with the three streams (each may be empty), the first block's fields
// matching them: water column as `wcBytes`-byte samples, side scan as 8-byte
// samples. Blocks of the streams are interleaved in kind order per block.
struct PingParts {
    uint32_t pingNumber = 1;
    Bytes wc, sss, det;
    uint16_t wcBytes = 264;
};
inline Bytes BuildPing(const PingParts& s) {
    Bytes ping = FirstBlock(s.pingNumber, s.wcBytes, static_cast<uint32_t>(s.wc.size() / (s.wcBytes ? s.wcBytes : 1)),
                            s.wc.empty() ? 0 : 1, 8, static_cast<uint32_t>(s.sss.size() / 8), s.sss.empty() ? 0 : 1);
    AppendStream(ping, 1, s.wc);
    AppendStream(ping, 2, s.sss);
    AppendStream(ping, 3, s.det);
    Append(ping, LastBlock());
    return ping;
}

// A ping of exactly `blocks` blocks (at least 2) carrying detection bytes.
inline Bytes PingOfBlocks(uint32_t pingNumber, std::size_t blocks, uint32_t seed) {
    Bytes ping = FirstBlock(pingNumber);
    const Bytes fill = Pattern(kPayload, seed);
    for (std::size_t i = 2; i < blocks; ++i) Append(ping, MiddleBlock(3, kPayload, fill.data(), fill.size()));
    Append(ping, LastBlock());
    return ping;
}

// A connected TCP pair on the loopback interface: `server` is the accepted
// end. Both are invalid when the pair could not be made.
struct LoopbackPair {
    platform::Socket client;
    platform::Socket server;
    bool Ok() const { return client.IsValid() && server.IsValid(); }
};
inline LoopbackPair ConnectLoopback() {
    LoopbackPair pair;
    platform::Socket listener;
    platform::Ipv4Endpoint local;
    if (platform::TcpListen(listener, {platform::Ipv4Loopback(), 0}, 1) != platform::ListenFailure::None ||
        !platform::LocalEndpoint(listener, local))
        return pair;
    platform::Socket client = platform::Socket::Open(platform::Socket::Kind::Tcp);
    if (!platform::ConnectWithTimeout(client, local, 2000).Ok()) return pair;
    platform::AcceptResult accepted = platform::Accept(listener, 2000);
    if (!accepted.socket.IsValid()) return pair;
    pair.client = std::move(client);
    pair.server = std::move(accepted.socket);
    return pair;
}

}  // namespace sonar_test
