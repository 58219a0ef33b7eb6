// The network output over real loopback sockets: what each channel and format
// puts on the wire by UDP, the single TCP client of the output server (its
// replacement, a peer that goes away, a client too slow to keep up), the
// listen port, the switches and the size limits.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "core/output/DataOutput.h"
#include "core/output/SevenKEncoders.h"
#include "core/output/tests/OutputTestRecords.h"
#include "core/output/tests/OutputTestSockets.h"
#include "core/status/Packers.h"
#include "platform/Clock.h"

namespace {

using namespace output_test;
using Id = OutputChannelId;

// Indexes the pointer-to-member table by the enum's integer value, so each Id must have the same
// position as its channel in kOutputChannelsInRecordOrder.
OutputChannel& ChannelOf(OutputConfig& c, Id id) { return c.*kOutputChannelsInRecordOrder[static_cast<int>(id)]; }

// Output on, target type 1, every channel off.
OutputConfig OutputOn(int32_t cfgType = 1) {
    OutputConfig c;
    c.DataOutSwitch = 1;
    // Target type 1 lets the client receive every client-only record; type 4 drops the text and
    // PPS records (see ClientOnlyRecordsFollowTheTargetType).
    c.CfgType = cfgType;
    return c;
}

// Switches one channel on and points it at loopback; in these tests protocol 0 is UDP (paired with
// a UdpReceiver) and 1 is TCP (paired with a TcpClient on the listen port), and format is the
// channel's output code.
void Route(OutputConfig& c, Id id, int32_t protocol, int32_t format, uint16_t port) {
    OutputChannel& ch = ChannelOf(c, id);
    ch.bOn = 1;
    ch.uIp = platform::Ipv4Loopback();
    ch.uPort = port;
    ch.eNetProtocol = protocol;
    ch.eOutputProtocol = format;
}

// The output lives in a unique_ptr so a test can swap in a fresh instance between cases, as the
// attitude thinning test does.
class DataOutputTest : public ::testing::Test {
protected:
    void Apply(const OutputConfig& c) { m_out->ApplyConfig(c); }
    std::unique_ptr<CDataOutput> m_out = std::make_unique<CDataOutput>();
};

// A failed pack is reported through EXPECT_EQ but does not stop the helper, which still returns a
// record of the full size.
Bytes GnssRecord() {
    GnssFix fix;
    fix.time = FixtureTime();
    fix.latitude = 22.5;
    fix.longitude = 113.25;
    fix.quality = 4;
    Bytes r(kGnssRecordBytes);
    uint32_t room = kGnssRecordBytes;
    EXPECT_EQ(0, PackGnss(r.data(), room, fix));
    return r;
}

AttSample Attitude(uint32_t ms) {
    AttSample s;
    s.time = FixtureTime();
    // The argument is in milliseconds and ends up in the microseconds field, so Attitude(250)
    // yields the ".250" seen in the PHOCT sentence time.
    s.time.microseconds = ms * 1000;
    s.roll = -1.5f;
    s.pitch = 2.0f;
    s.heave = 0.25f;
    s.heading = 90.0f;
    return s;
}

Bytes AttRecord() {
    Bytes r(kAttRecordBytes);
    uint32_t room = kAttRecordBytes;
    EXPECT_EQ(0, PackAtt(r.data(), room, Attitude(250)));
    return r;
}

Bytes SyncRecord() {
    Bytes r(kSyncRecordBytes);
    uint32_t room = kSyncRecordBytes;
    EXPECT_EQ(0, PackSync(r.data(), room, FixtureTime()));
    return r;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Reads the little-endian word at offset 36 + 32; a message shorter than 72 bytes yields 0, which
// never equals any nonzero expected type.
uint32_t SevenKType(const Bytes& m) { return m.size() >= 72 ? platform::ReadU32LE(m.data() + 36 + 32) : 0; }

TEST_F(DataOutputTest, EachUdpFormatPutsItsMessagesOnTheWire) {
    const Bytes bathy = BathymetryRecord(SwathBeams(512));
    const Bytes sidescan = SideScanRecord(300);
    const Bytes gnss = GnssRecord();
    const Bytes att = AttRecord();
    const Bytes sync = SyncRecord();
    const Bytes gyro = GyroRecord(FixtureTime(), 45.0f);
    const std::string gga = "$GPGGA,123456.25,2230.000,N,11315.000,E,4,14,0.9,12.5,M,-3.2,M,,*00\r\n";
    const std::string zda = "$GPZDA,123456.25,01,03,2024,00,00*00\r\n";
    Bytes bth0(kBth0Bytes);
    uint32_t len = 0;
    ASSERT_TRUE(EncodeBth0(bathy.data(), bth0.data(), kBth0Bytes, len));

    // What arrives: either exact bytes or (for 7k messages, whose identifier
    // is the program's counter) the record type and size.
    struct Want {
        Bytes exact;
        uint32_t sevenKType = 0;
        std::size_t size = 0;
    };
    CDataOutput* out = m_out.get();
    // Each case routes exactly one channel over UDP with one format code; the TPX0 case expects a
    // 152-byte header and then data packets of 1188, 1188 and 228 bytes, matching the 140 + 140 +
    // 20 samples of a 300-item record.
    const struct {
        const char* name;
        Id channel;
        int32_t format;
        std::function<void()> send;
        std::vector<Want> want;
    } cases[] = {
        {"bathymetry as stored", Id::Bathymeter, 0, [&] { out->SendBathymetry(bathy.data()); }, {{bathy}}},
        {"BTH0", Id::Bathymeter, 1, [&] { out->SendBathymetry(bathy.data()); }, {{bth0}}},
        {"7000 + 7027", Id::Bathymeter, 5, [&] { out->SendBathymetry(bathy.data()); },
         {{{}, 7000, 260}, {{}, 7027, 17611}}},
        {"side scan as stored", Id::ZorvikImage, 0, [&] { out->SendImageStream(sidescan.data()); }, {{sidescan}}},
        {"TPX0", Id::ZorvikImage, 1, [&] { out->SendImageStream(sidescan.data()); },
         {{{}, 0, 152}, {{}, 0, 1188}, {{}, 0, 1188}, {{}, 0, 228}}},
        {"position as stored", Id::Gnss, 0, [&] { out->SendPosition(gga, gnss.data()); }, {{gnss}}},
        {"position text", Id::Gnss, 3, [&] { out->SendPosition(gga, gnss.data()); }, {{Text(gga)}}},
        {"1003", Id::Gnss, 5, [&] { out->SendPosition(gga, gnss.data()); }, {{{}, 1003, 141}}},
        {"attitude as stored", Id::Att, 0, [&] { out->SendAttitude(att.data()); }, {{att}}},
        {"1012", Id::Att, 5, [&] { out->SendAttitude(att.data()); }, {{{}, 1012, 116}}},
        {"PHOCT", Id::Att, 7, [&] { out->SendAttitudeText(Attitude(250)); },
         {{Text("$PHOCT,01,123456.250,T,00,090.000,T,-001.500,T,-02.000,T,+00.250,T,+00.000,+00.000,+00.000,"
                "+00.000,+00.000,+00.000,+0000.00*01\r\n")}}},
        {"time as stored", Id::Sync, 0, [&] { out->SendSync(zda, sync.data()); }, {{sync}}},
        {"ZDA text", Id::Sync, 4, [&] { out->SendSync(zda, sync.data()); }, {{Text(zda)}}},
        {"heading as stored", Id::Gyro, 0, [&] { out->SendHeading(gyro.data()); }, {{gyro}}},
        {"1013", Id::Gyro, 5, [&] { out->SendHeading(gyro.data()); }, {{{}, 1013, 108}}},
        // Codes a sender does not know send nothing.
        {"bathymetry code 2", Id::Bathymeter, 2, [&] { out->SendBathymetry(bathy.data()); }, {}},
        {"record sender, sentence code", Id::Att, 7, [&] { out->SendAttitude(att.data()); }, {}},
        {"sentence sender, record code", Id::Att, 0, [&] { out->SendAttitudeText(Attitude(1)); }, {}},
        {"heading code 3", Id::Gyro, 3, [&] { out->SendHeading(gyro.data()); }, {}},
    };
    // Every case gets a new receiver and a new config, so only the channel under test is on and
    // nothing from an earlier case can arrive.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UdpReceiver rx;
        OutputConfig config = OutputOn();
        Route(config, c.channel, 0, c.format, rx.Port());
        Apply(config);
        c.send();
        const std::vector<Bytes> got = rx.All();
        // The count is asserted before the loop so a missing or extra datagram ends the case
        // instead of indexing past c.want.
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // An empty exact field means the case compares only the size, and also the 7k record
            // type when that is nonzero.
            if (!c.want[i].exact.empty()) {
                EXPECT_SAME_BYTES(c.want[i].exact, got[i]);
            } else {
                EXPECT_EQ(got[i].size(), c.want[i].size) << "message " << i;
                if (c.want[i].sevenKType) EXPECT_EQ(SevenKType(got[i]), c.want[i].sevenKType);
            }
        }
    }
}

// Format code 8 on the attitude channel turns the stored record into a 52-byte record whose bytes
// 24 to 48 are copied unchanged, with its own type at offset 20 and the trailer at 48.
TEST_F(DataOutputTest, AttShortRecordCarriesTheTimeRollPitchAndHeaveOfTheAttitudeRecord) {
    UdpReceiver rx;
    OutputConfig config = OutputOn();
    Route(config, Id::Att, 0, 8, rx.Port());
    Apply(config);
    m_out->SendAttitude(AttRecord().data());
    const Bytes got = rx.Next();
    ASSERT_EQ(got.size(), 52u);
    EXPECT_EQ(platform::ReadU32LE(got.data() + 20), static_cast<uint32_t>(REC_ATT_SHORT));
    const Bytes att = AttRecord();
    EXPECT_SAME_BYTES(Bytes(att.begin() + 24, att.begin() + 48), Bytes(got.begin() + 24, got.begin() + 48));
    EXPECT_EQ(platform::ReadU32LE(got.data() + 48), kRecordTrailer);
}

// Code 2 over UDP delivers 5 of 10 sentences, while code 2 over TCP and codes 6 and 7 over UDP
// deliver all 10.
TEST_F(DataOutputTest, AttitudeSentencesCode2OverUdpAreThinnedToEverySecondOne) {
    const struct {
        int32_t format;
        int32_t protocol;
        std::size_t sent;
    } cases[] = {{2, 0, 5}, {2, 1, 10}, {6, 0, 10}, {7, 0, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << c.format << ", protocol " << c.protocol);
        // A fresh output per case, so the every-second-sentence count cannot carry over from the
        // previous case.
        m_out = std::make_unique<CDataOutput>();
        UdpReceiver rx;
        // Over UDP the target is the receiver's port; over TCP it is a free port on which the
        // output itself listens.
        const uint16_t port = c.protocol == 0 ? rx.Port() : FreeLoopbackPort();
        OutputConfig config = OutputOn();
        Route(config, Id::Att, c.protocol, c.format, port);
        Apply(config);
        std::unique_ptr<TcpClient> client;
        if (c.protocol == 1) {
            client = std::make_unique<TcpClient>(port);
            ASSERT_TRUE(WaitInstalled(*m_out, *client));
        }
        std::vector<std::string> sent;
        for (uint32_t i = 0; i < 10; ++i) {
            const AttSample s = Attitude(100 * i);
            m_out->SendAttitudeText(s);
            uint8_t text[256];
            uint32_t len = 0;
            PhoctState fresh;  // within one second no ZDA follows
            ASSERT_TRUE(EncodePhoct(s, text, 256, len, fresh));
            sent.emplace_back(reinterpret_cast<const char*>(text), len);
        }
        std::string expected;
        // Keeping even indices means sentences 0, 2, 4, 6 and 8 are expected when thinning
        // applies, so the first sentence is always sent.
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (c.sent == 10 || i % 2 == 0) expected += sent[i];
        if (c.protocol == 0) {
            std::string got;
            for (const Bytes& b : rx.All()) got.append(b.begin(), b.end());
            EXPECT_EQ(got, expected);
        } else {
            // TCP gives a stream, so the sentences are compared as one concatenated string rather
            // than one message each.
            const Bytes got = client->Read(expected.size());
            EXPECT_EQ(std::string(got.begin(), got.end()), expected);
        }
    }
}

TEST_F(DataOutputTest, ListenPortIsThatOfTheLastTcpChannelInOpeningOrder) {
    // Opening order: Bathymeter, ZorvikImage, Att, Gyro, Gnss, Sync, WaterColumn.
    const uint16_t gnssPort = FreeLoopbackPort();
    // Att opens before Gnss, so Gnss's port must win; the loop keeps the two ports distinct so the
    // check can tell them apart.
    uint16_t attPort = FreeLoopbackPort();
    while (attPort == gnssPort) attPort = FreeLoopbackPort();
    OutputConfig config = OutputOn();
    Route(config, Id::Att, 1, 0, attPort);
    Route(config, Id::Gnss, 1, 0, gnssPort);
    ChannelOf(config, Id::Gnss).bOn = 0;  // a channel that is off still sets the port
    Apply(config);
    EXPECT_TRUE(m_out->ServerRunning());
    EXPECT_EQ(m_out->ListenPort(), gnssPort);
    // Connecting to the Gnss port confirms the server really listens there.
    TcpClient client(gnssPort);
    EXPECT_TRUE(WaitInstalled(*m_out, client));
}

TEST_F(DataOutputTest, OutputSwitchOffSendsNothingAndStopsTheServer) {
    UdpReceiver rx;
    const uint16_t port = FreeLoopbackPort();
    OutputConfig config = OutputOn();
    Route(config, Id::Gyro, 0, 0, rx.Port());
    Route(config, Id::Att, 1, 0, port);
    Apply(config);
    ASSERT_TRUE(m_out->ServerRunning());
    // Only the master switch changes; both channels stay routed, so anything received afterwards
    // would come from ignoring the switch.
    config.DataOutSwitch = 0;
    Apply(config);
    EXPECT_FALSE(m_out->ServerRunning());
    const Bytes gyro = GyroRecord(FixtureTime(), 1.0f);
    m_out->SendHeading(gyro.data());
    // A client-only record is sent too, to show that nothing reaches the TCP side either.
    m_out->SendDeviceIdToClient(MarkerRecord(1).data());
    EXPECT_TRUE(rx.All().empty());
    EXPECT_FALSE(m_out->ClientConnected());
}

TEST_F(DataOutputTest, WaterColumnGoesOnlyToTheTcpClient) {
    const Bytes record = FramedRecord(200000, REC_WATER_COLUMN);
    UdpReceiver rx;
    OutputConfig config = OutputOn();
    Route(config, Id::WaterColumn, 0, 0, rx.Port());
    Apply(config);
    // Routed by UDP, the water column produces no datagram, and it is not counted as too large, so
    // no datagram is even attempted.
    m_out->SendWaterColumn(record.data());
    EXPECT_TRUE(rx.All().empty());
    EXPECT_EQ(m_out->Counters().datagramsTooLarge, 0u);

    const uint16_t port = FreeLoopbackPort();
    // The same channel is rerouted to TCP; applying again starts the server on the new port.
    Route(config, Id::WaterColumn, 1, 0, port);
    Apply(config);
    TcpClient client(port);
    ASSERT_TRUE(WaitInstalled(*m_out, client));
    m_out->SendWaterColumn(record.data());
    EXPECT_SAME_BYTES(record, client.Read(record.size()));
}

TEST_F(DataOutputTest, MessageSizeLimits) {
    const uint16_t port = FreeLoopbackPort();
    OutputConfig config = OutputOn();
    Route(config, Id::Bathymeter, 1, 0, port);
    Apply(config);
    TcpClient client(port);
    ASSERT_TRUE(WaitInstalled(*m_out, client));
    // A record of exactly the channel buffer's size is not sent; one byte less is.
    const Bytes full = FramedRecord(65536, REC_BATHYMETRY);
    const Bytes fits = FramedRecord(65535, REC_BATHYMETRY);
    m_out->SendBathymetry(full.data());
    m_out->SendBathymetry(fits.data());
    EXPECT_SAME_BYTES(fits, client.Read(65535));
    EXPECT_TRUE(client.Read(1, 200).empty());

    // Side scan as stored: 8173 items (65 532 bytes) go, 8174 (65 540) do not;
    // as TPX0 the larger record goes out in packets.
    UdpReceiver rx;
    Route(config, Id::ZorvikImage, 0, 0, rx.Port());
    Apply(config);
    m_out->SendImageStream(SideScanRecord(8174).data());
    EXPECT_TRUE(rx.All().empty());
    Route(config, Id::ZorvikImage, 0, 1, rx.Port());
    Apply(config);
    m_out->SendImageStream(SideScanRecord(8174).data());
    const std::vector<Bytes> packets = rx.All();
    // 8174 samples are 58 packets of 140 (8120) plus 54 left over, plus one header packet.
    ASSERT_EQ(packets.size(), 1u + 58 + 1);  // header, 58 full packets, 54 samples
    EXPECT_EQ(packets.back().size(), Tpx0DataBytes(54));
}

TEST_F(DataOutputTest, AMessageTooLargeForOneDatagramIsCountedAndLoggedOnce) {
    UdpReceiver rx;
    OutputConfig config = OutputOn();
    Route(config, Id::Bathymeter, 0, 0, rx.Port());
    Apply(config);
    // kMaxDatagramBytes itself goes out, while one byte more is refused on every send; the counter
    // reaches 2 and neither refusal counts as a failed send.
    const Bytes largest = FramedRecord(CDataOutput::kMaxDatagramBytes, REC_BATHYMETRY);
    const Bytes tooLarge = FramedRecord(CDataOutput::kMaxDatagramBytes + 1, REC_BATHYMETRY);
    m_out->SendBathymetry(largest.data());
    m_out->SendBathymetry(tooLarge.data());
    m_out->SendBathymetry(tooLarge.data());
    const std::vector<Bytes> got = rx.All();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), largest.size());
    EXPECT_EQ(m_out->Counters().datagramsTooLarge, 2u);
    EXPECT_EQ(m_out->Counters().datagramsFailed, 0u);
}

TEST_F(DataOutputTest, PositionTextGoesStraightOutAsOneDatagram) {
    UdpReceiver rx;
    OutputConfig config = OutputOn(5);
    Route(config, Id::Gnss, 0, 0, rx.Port());
    Apply(config);
    const std::string gga = "$GPGGA,123456.25,2230.000,N,11315.000,E,4,14,0.9,12.5,M,0.0,M,,*00\r\n";
    // A zero length sends nothing; the full length sends the text as exactly one datagram.
    m_out->SendPositionText(gga.data(), 0);
    m_out->SendPositionText(gga.data(), static_cast<uint32_t>(gga.size()));
    const std::vector<Bytes> got = rx.All();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], Text(gga));
}

TEST_F(DataOutputTest, ClientOnlyRecordsFollowTheTargetType) {
    const uint16_t port = FreeLoopbackPort();
    // The same port is reused for both target types because Apply restarts the server and the
    // client reconnects.
    for (const int32_t cfgType : {1, 4}) {
        SCOPED_TRACE(::testing::Message() << "target type " << cfgType);
        OutputConfig config = OutputOn(cfgType);
        Route(config, Id::Bathymeter, 1, 0, port);
        Apply(config);
        TcpClient client(port);
        ASSERT_TRUE(WaitInstalled(*m_out, client));
        const Bytes text = FramedRecord(1000, REC_TEXT);
        const Bytes pps = FramedRecord(44, REC_PPS);
        const Bytes speed = FramedRecord(48, REC_SOUNDSPEED);
        m_out->SendRecordToClient(text.data());
        m_out->SendSmallRecordToClient(pps.data());
        m_out->SendSoundSpeedToClient(speed.data());
        Bytes expected;
        // Type 1 receives the text, PPS and sound-speed records in the order sent; type 4 receives
        // only the sound speed, and the final short read confirms nothing else follows.
        if (cfgType == 1) {
            expected.insert(expected.end(), text.begin(), text.end());
            expected.insert(expected.end(), pps.begin(), pps.end());
        }
        expected.insert(expected.end(), speed.begin(), speed.end());
        EXPECT_SAME_BYTES(expected, client.Read(expected.size()));
        EXPECT_TRUE(client.Read(1, 100).empty());
    }
}

TEST_F(DataOutputTest, ASecondClientReplacesTheFirst) {
    const uint16_t port = FreeLoopbackPort();
    OutputConfig config = OutputOn();
    Route(config, Id::Gyro, 1, 0, port);
    Apply(config);
    TcpClient first(port);
    ASSERT_TRUE(WaitInstalled(*m_out, first));
    // A second connection makes the server close the first and send to the new one only.
    TcpClient second(port);
    ASSERT_TRUE(WaitInstalled(*m_out, second));
    EXPECT_TRUE(first.ClosedByServer());
    const Bytes gyro = GyroRecord(FixtureTime(), 12.0f);
    m_out->SendHeading(gyro.data());
    EXPECT_SAME_BYTES(gyro, second.Read(gyro.size()));
}

TEST_F(DataOutputTest, AClientThatGoesAwayLeavesTheProgramRunning) {
    const uint16_t port = FreeLoopbackPort();
    OutputConfig config = OutputOn();
    Route(config, Id::Gyro, 1, 0, port);
    Apply(config);
    {
        TcpClient leaving(port);
        ASSERT_TRUE(WaitInstalled(*m_out, leaving));
        leaving.Close();
    }
    // Writes to the closed peer fail (reset, broken pipe) and are dropped.
    const Bytes gyro = GyroRecord(FixtureTime(), 12.0f);
    // The first writes after the peer closes may still succeed, so the loop keeps sending, for up
    // to about 200 × 5 ms, until the output notices the failure and drops the client.
    for (int i = 0; i < 200 && m_out->ClientConnected(); ++i) {
        m_out->SendHeading(gyro.data());
        platform::SleepMs(5);
    }
    EXPECT_FALSE(m_out->ClientConnected());
    // The next client is served as usual.
    TcpClient next(port);
    ASSERT_TRUE(WaitInstalled(*m_out, next));
    m_out->SendHeading(gyro.data());
    EXPECT_SAME_BYTES(gyro, next.Read(gyro.size()));
}

TEST_F(DataOutputTest, ASlowClientReceivesOnlyWholeMessages) {
    const uint16_t port = FreeLoopbackPort();
    OutputConfig config = OutputOn();
    Route(config, Id::WaterColumn, 1, 0, port);
    Apply(config);
    TcpClient slow(port, 4096);
    ASSERT_TRUE(WaitInstalled(*m_out, slow));

    // 40 records of 1 MiB while the client reads nothing: far more than its
    // socket buffers and the output's queue hold. Each carries its number.
    constexpr uint32_t kRecords = 40;
    constexpr uint32_t kBytes = 1u << 20;
    for (uint32_t i = 0; i < kRecords; ++i) {
        Bytes r = FramedRecord(kBytes, REC_WATER_COLUMN);
        // Each record carries its number at offset 24 and the number's low byte just before the
        // trailer, so a record stitched together from two different records would fail the check
        // below.
        platform::WriteU32LE(r.data() + 24, i);
        r[kBytes - 5] = static_cast<uint8_t>(i);
        m_out->SendWaterColumn(r.data());
    }
    const uint64_t dropped = m_out->Counters().clientMessagesDropped;
    // Some records must be dropped, but not all, since the output still queues some while the
    // client is stalled.
    EXPECT_GT(dropped, 0u);
    EXPECT_LT(dropped, kRecords);

    // Now it reads: every record that arrives is whole, in order, and all that
    // were not dropped arrive.
    const Bytes stream = slow.Read(static_cast<std::size_t>(kRecords) * kBytes, 1000);
    // Any partial record would leave the stream length off a multiple of 1 MiB.
    ASSERT_EQ(stream.size() % kBytes, 0u) << "a partial record reached the client";
    std::vector<uint32_t> numbers;
    for (std::size_t at = 0; at < stream.size(); at += kBytes) {
        const uint8_t* r = stream.data() + at;
        ASSERT_TRUE(HasPacketMagic(r)) << "record " << numbers.size();
        ASSERT_EQ(platform::ReadU32LE(r + 8), kBytes);
        ASSERT_EQ(platform::ReadU32LE(r + kBytes - 4), kRecordTrailer);
        const uint32_t n = platform::ReadU32LE(r + 24);
        ASSERT_EQ(r[kBytes - 5], static_cast<uint8_t>(n));
        // Strictly increasing numbers rule out duplicates and reordering.
        if (!numbers.empty()) ASSERT_GT(n, numbers.back());
        numbers.push_back(n);
    }
    // Each record either arrives or is counted as dropped, and record 0 is never the one dropped.
    EXPECT_EQ(numbers.size() + dropped, kRecords);
    EXPECT_EQ(numbers.front(), 0u);
}

TEST_F(DataOutputTest, ApplyingAgainRestartsTheServerAndDropsTheClient) {
    const uint16_t port = FreeLoopbackPort();
    OutputConfig config = OutputOn();
    Route(config, Id::Gyro, 1, 0, port);
    Apply(config);
    TcpClient client(port);
    ASSERT_TRUE(WaitInstalled(*m_out, client));
    // Applying an unchanged config still restarts the server: the client is closed, and the server
    // runs again afterwards.
    Apply(config);
    EXPECT_TRUE(client.ClosedByServer());
    EXPECT_TRUE(m_out->ServerRunning());
    m_out->StopOutputServer();
    EXPECT_FALSE(m_out->ServerRunning());
}

}  // namespace
