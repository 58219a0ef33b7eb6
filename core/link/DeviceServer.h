// The two TCP servers that the sonar side connects to.
//
// The device server listens at SystemCfg.ini [DEVICELISTEN] and sorts every
// connection by the peer's IPv4 address and TCP source port: the sonar data,
// auxiliary-unit and sonar command peers are installed as the connection of
// their class (DeviceLinks.h) and their receive thread is started; the peers
// of the four sections that are recognised but not served are kept open and
// unread, one connection per section (a newer one replaces the older); any
// other connection is closed at once, so no host can use up the program's
// descriptors.
//
// The simulation server listens on the loopback address, port 10721, for the
// data-sending tool and sorts 127.0.0.1 peers by source port into the three
// simulated connections. It accepts nothing while a device link is up or while
// a file is being replayed.
//
// A listening socket that cannot be set up is written to the main log and set
// up again about once a second until it works.
#pragma once

#include <cstdint>
#include <functional>

#include "core/config/SystemConfig.h"
#include "platform/Socket.h"
#include "shared/ThreadCtrl.h"

// What a peer is to the servers.
enum class PeerClass {
    None,        // no section matches: not served
    SonarData,   // [SONARDATA]
    Aux,         // [AUXDATA]
    Cmd,         // [CMDDATA]
    Peripheral,  // [PERIPHERAL], recognised, not served
    NetRtk,      // [NETRTK], recognised, not served
    AttCfg,      // [ATTCFG], recognised, not served
    GnssCfg,     // [GNSSCFG], recognised, not served
    SimSonarData,  // simulation server, source ports 10800-10899
    SimAux,        // 10900-10999
    SimCmd,        // 11000-11099
};

// Device server peer: the first section, in the order SONARDATA, AUXDATA,
// CMDDATA, PERIPHERAL, NETRTK, ATTCFG, GNSSCFG, whose IP equals the peer's
// address and whose [PORTMIN, PORTMAX] holds the source port (both inclusive).
// Addresses are in network order, ports in host order.
PeerClass ClassifyPeer(const NetSettings& net, platform::Ipv4Endpoint peer);

// Simulation server peer: 127.0.0.1 with a source port of one simulated class;
// anything else is None.
PeerClass ClassifySimPeer(platform::Ipv4Endpoint peer);

inline constexpr uint16_t kSimServerPort = 10721;

// The server threads. The device server takes its addresses from g_netSettings
// when it begins; the simulation server listens on 127.0.0.1 at `port`.
void DeviceServerThreadProc(ThreadCtrl& ctrl);
void SimServerThreadProc(ThreadCtrl& ctrl, uint16_t port);

// Start and stop the servers (the simulation server at kSimServerPort).
// Starting a running server and stopping a stopped one do nothing.
void StartDeviceServer();
void StopDeviceServer();
void StartSimServer();
void StopSimServer();

// The receive-thread start that a server calls after installing a connection
// of a served class (SonarData, Aux, Cmd, SimSonarData, SimAux, SimCmd); an
// empty entry starts nothing, and a connection of that class is installed but
// not marked up. Each class starts its own receive thread unless a test puts
// another start in its place. Returns the entry it replaced. Another class is ignored (and gives an empty
// function).
std::function<void()> SetRecvThreadStart(PeerClass cls, std::function<void()> start);
