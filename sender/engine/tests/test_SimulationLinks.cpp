/*
 * Tests CSimulationLinks and its helpers against a FakeMainProgram: the layout of the control
 * record sent as a datagram, the per-link source port counters, connecting and replacing the three
 * links, and how each link's state follows what the peer does.
 */
#include "sender/engine/SimulationLinks.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ByteOrder.h"
#include "sender/engine/tests/FakeMainProgram.h"
#include "shared/PacketHeader.h"

using namespace pingcaster;
using namespace platform;
using pingcaster_test::FakeMainProgram;


// The record is 36 bytes: a 24-byte packet header of type 7001, then the word 2, the argument, and
// a fixed last word. Both arguments give the same layout.
TEST(SimulationLinks, ControlRecordSwitchesTheDataSource)
{
    for (uint32_t argument : {1u, 0u}) {
        const auto r = BuildControlRecord(argument);
        ASSERT_EQ(r.size(), 36u);
        EXPECT_TRUE(HasPacketMagic(r.data()));
        const PacketHeader h = ReadPacketHeader(r.data());
        EXPECT_EQ(h.headerLength, 24);
        EXPECT_EQ(h.version, 0x0102);
        EXPECT_EQ(h.totalLength, 36u);
        EXPECT_EQ(h.flags, 0);
        EXPECT_EQ(h.constant, 0x00010001u);
        EXPECT_EQ(h.recordType, 7001u);
        EXPECT_EQ(ReadU32LE(&r[24]), 2u);
        EXPECT_EQ(ReadU32LE(&r[28]), argument);
        EXPECT_EQ(ReadU32LE(&r[32]), 0x77EEEE77u);
    }
}

TEST(SimulationLinks, SourcePortCountersWrapAfterAHundredAttempts)
{
    // Take hands out 10900 to 10999 in turn, then starts again at 10900.
    CSourcePortCounter counter(10900, 100);
    for (uint16_t expected = 10900; expected < 11000; ++expected)
        ASSERT_EQ(counter.Take(), expected);
    EXPECT_EQ(counter.Take(), 10900);
}

// ConnectSimulation first sends the control record with kSourceSimulation. It then opens the
// sonar, aux and command links from the port ranges starting at 10800, 10900 and 11000.
TEST(SimulationLinks, ConnectSwitchesThenOpensTheThreeLinksFromTheirRanges)
{
    FakeMainProgram main;
    CSimulationLinks links(main.endpoints);
    ASSERT_TRUE(links.ConnectSimulation());
    const std::vector<uint8_t> datagram = main.ReadDatagram();
    ASSERT_EQ(datagram.size(), 36u);
    EXPECT_EQ(ReadU32LE(&datagram[28]), kSourceSimulation);

    const std::vector<uint16_t> first = main.Accept();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_TRUE(first[0] >= 10800 && first[0] < 10900) << first[0];
    EXPECT_TRUE(first[1] >= 10900 && first[1] < 11000) << first[1];
    EXPECT_TRUE(first[2] >= 11000 && first[2] < 11100) << first[2];

    // A second connect replaces the links, each from the next port of its range.
    ASSERT_TRUE(links.ConnectSimulation());
    main.ReadDatagram();
    const std::vector<uint16_t> second = main.Accept();
    ASSERT_EQ(second.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const uint16_t base = static_cast<uint16_t>(10800 + 100 * i);
        // Each link takes the port after its previous one, wrapping within its range. For example,
        // a first port of 10999 on the second link gives 10900 + (99 + 1) % 100 = 10900.
        EXPECT_EQ(second[i], base + (first[i] - base + 1) % 100);
    }

    links.ResetSimulation();
    const std::vector<uint8_t> reset = main.ReadDatagram();
    ASSERT_EQ(reset.size(), 36u);
    // ResetSimulation sends the same record with kSourceDevice.
    EXPECT_EQ(ReadU32LE(&reset[28]), kSourceDevice);
    EXPECT_TRUE(links.AllLinksUp()) << "reset keeps the streams";
}

TEST(SimulationLinks, LinksFollowThePeer)
{
    FakeMainProgram main;
    // The endpoints are copied before the listener closes, so these links aim at a port where
    // nothing accepts.
    SimulationEndpoints refused = main.endpoints;
    main.server.Close();  // nothing listens any more: every connect is refused
    CSimulationLinks nobody(refused);
    EXPECT_FALSE(nobody.ConnectSimulation());
    EXPECT_FALSE(nobody.LinkUp(Link::Sonar));
    EXPECT_FALSE(nobody.LinkUp(Link::Cmd));

    FakeMainProgram live;
    CSimulationLinks links(live.endpoints);
    ASSERT_TRUE(links.ConnectSimulation());
    ASSERT_TRUE(live.AcceptAll());
    Socket* accepted = live.links;

    const uint8_t payload[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(links.SendPayload(Link::Aux, payload, sizeof payload), sizeof payload);
    uint8_t got[16] = {};
    ASSERT_TRUE(WaitReadable(accepted[1], 2000));
    EXPECT_EQ(Recv(accepted[1], got, sizeof got).bytes, sizeof payload);

    // The main program closes its side of the sonar link: the next poll sees it.
    accepted[0].Close();
    // Up to 100 polls, each followed by a wait of up to 10 ms, give the closed sonar link time to
    // be noticed.
    for (int i = 0; i < 100 && links.LinkUp(Link::Sonar); ++i) {
        links.PollLinkStates();
        WaitReadable(accepted[1], 10);
    }
    EXPECT_FALSE(links.LinkUp(Link::Sonar));
    EXPECT_TRUE(links.LinkUp(Link::Aux));
    EXPECT_EQ(links.SendPayload(Link::Sonar, payload, sizeof payload), 0u) << "nothing goes to a link that is down";
}
