// The main program's side of the data-sending tool's links, for the tool's
// tests: the UDP control listener and the simulation server on loopback ports
// the system chooses, with the three stream links told apart by their
// source-port ranges as the main program does.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Socket.h"
#include "sender/engine/SimulationLinks.h"

namespace pingcaster_test {

struct FakeMainProgram {
    platform::Socket udp = platform::Socket::Open(platform::Socket::Kind::Udp);
    platform::Socket server;
    pingcaster::SimulationEndpoints endpoints;
    platform::Socket links[3];  // sonar, auxiliary, command

    FakeMainProgram()
    {
        using namespace platform;
        Bind(udp, {Ipv4Loopback(), 0});
        TcpListen(server, {Ipv4Loopback(), 0});
        Ipv4Endpoint e;
        LocalEndpoint(udp, e);
        endpoints.controlPort = e.port;
        LocalEndpoint(server, e);
        endpoints.serverPort = e.port;
        endpoints.switchWaitMs = 0;
        endpoints.betweenLinksMs = 0;
    }

    // Accepts what is pending; returns the peers' source ports in accept order
    // and puts each link in its place by its range.
    std::vector<uint16_t> Accept()
    {
        std::vector<uint16_t> ports;
        for (platform::AcceptResult a = platform::Accept(server, 1000); a.socket.IsValid();
             a = platform::Accept(server, 100)) {
            ports.push_back(a.peer.port);
            const int which = (a.peer.port - 10800) / 100;
            if (which >= 0 && which < 3)
                links[which] = std::move(a.socket);
        }
        return ports;
    }
    bool AcceptAll()
    {
        Accept();
        return links[0].IsValid() && links[1].IsValid() && links[2].IsValid();
    }

    std::vector<uint8_t> ReadDatagram()
    {
        std::vector<uint8_t> buf(256);
        if (!platform::WaitReadable(udp, 2000))
            return {};
        buf.resize(platform::RecvFrom(udp, buf.data(), buf.size()).bytes);
        return buf;
    }

    // Everything that arrived on a link until it stays quiet for a while.
    std::vector<uint8_t> Drain(int which)
    {
        std::vector<uint8_t> all;
        uint8_t buf[65536];
        while (platform::WaitReadable(links[which], 300)) {
            const platform::IoResult r = platform::Recv(links[which], buf, sizeof buf);
            if (r.bytes == 0)
                break;
            all.insert(all.end(), buf, buf + r.bytes);
        }
        return all;
    }
};

}  // namespace pingcaster_test
