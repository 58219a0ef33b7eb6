// Model identification from the device type text, the device id record and
// the clamp to the model limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/commands/AcqParams.h"
#include "core/commands/ModelIdentity.h"
#include "core/config/tests/ConfigTestSupport.h"
#include "core/output/DataOutput.h"
#include "platform/Clock.h"
#include "platform/Socket.h"
#include "core/runtime/DeviceState.h"
#include "platform/ByteOrder.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace {

using config_test::PostedMessage;

// Only the exact upper-case names select models 11, 12 and 16. Lower case, a trailing space, a
// bare prefix, an empty text or a doubled name all give 10, the same value as "KX310A", so 10 is
// also what any unmatched text gets.
TEST(ModelOfDeviceType, ExactNamesOnly) {
    struct Case {
        const char* text;
        int32_t model;
    };
    for (const Case& c : {Case{"KX310A", 10}, Case{"KX310C", 11}, Case{"KX7700", 12}, Case{"KX310B", 16},
                          Case{"kx310b", 10}, Case{"KX310B ", 10}, Case{"KX310", 10}, Case{"", 10},
                          Case{"KX7700KX7700", 10}})
        EXPECT_EQ(c.model, ModelOfDeviceType(c.text)) << "'" << c.text << "'";
}

// The record is 44 bytes: a header of 24 bytes, the device id text at bytes 24 to 39, and a
// little-endian trailer word at bytes 40 to 43 (24 + 16 + 4 = 44). The id is padded with zeros
// when short and cut when long.
TEST(DeviceIdRecord, HeaderTextAndTrailer) {
    struct Case {
        std::string id;
        std::string text16;  // the 16 text bytes
    };
    // The "ABCDEFGHIJKLMNOP" case shows that a 16-character id fills the field with no terminator.
    // Readers must therefore take exactly 16 bytes rather than rely on a zero.
    const Case cases[] = {
        {"KX310B", std::string("KX310B") + std::string(10, '\0')},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},        // 16: no terminating zero
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOP"},  // cut to 16
        {"", std::string(16, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        uint8_t record[kDeviceIdRecordBytes];
        ASSERT_TRUE(BuildDeviceIdRecord(c.id, record));
        const PacketHeader h = ReadPacketHeader(record);
        EXPECT_EQ(44u, h.totalLength);
        EXPECT_EQ(static_cast<uint32_t>(REC_DEVICE_ID), h.recordType);
        // Compares all 16 bytes of the text field, so the zero padding after a short id is checked
        // too, not only the visible characters.
        EXPECT_EQ(c.text16, std::string(reinterpret_cast<const char*>(record + 24), 16));
        EXPECT_EQ(kRecordTrailer, platform::ReadU32LE(record + 40));
    }
}

// The network output's TCP client on loopback, which receives the device id
// records.
class OutputClient {
public:
    // The output server may not be listening yet when this runs, so each attempt opens a new
    // socket and gives the connect up to 500 ms. Attempts are 20 ms apart, with at most 100 of
    // them, so the call gives up after roughly 52 s at worst.
    bool Connect(uint16_t port) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_socket = platform::Socket::Open(platform::Socket::Kind::Tcp);
            if (platform::ConnectWithTimeout(m_socket, {platform::Ipv4Loopback(), port}, 500).Ok()) return true;
            platform::SleepMs(20);
        }
        return false;
    }
    // The next whole record, or nothing within timeoutMs.
    std::vector<uint8_t> Record(int timeoutMs = 2000) {
        std::vector<uint8_t> got;
        uint8_t buf[kDeviceIdRecordBytes];
        while (got.size() < kDeviceIdRecordBytes && platform::WaitReadable(m_socket, timeoutMs)) {
            // Asks only for the bytes still missing, so a read never takes the start of the next
            // record into this one.
            const platform::IoResult r = platform::Recv(m_socket, buf, kDeviceIdRecordBytes - got.size());
            if (!r.Ok() || r.bytes == 0) break;
            got.insert(got.end(), buf, buf + r.bytes);
        }
        return got;
    }

private:
    // Replaced by each attempt in Connect; the last socket opened is the one that Record reads.
    platform::Socket m_socket;
};

// The model files give model 16 (KX310B) limits of range 5, ping 30, opening angle 6, gain 40 and
// CW pulse 72. Model 12 (KX7700) gets only an opening-angle limit of 3. The cases below check
// clamps against these numbers.
class IdentifyTest : public config_test::ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        config_test::WriteText(Path("KX310B.ini"),
                               "[RANGE]\nRangeLevelMax=5\n[PING]\nPingLevelMax=30\n[OPENANGLE]\nOpenAngleMax=6\n"
                               "[GAIN]\nGainMax=40\n[PULSEWIDTH]\nPulseWidthCWMax=72\n");
        config_test::WriteText(Path("KX7700.ini"), "[OPENANGLE]\nOpenAngleMax=3\n");
    }
    void TearDown() override {
        // Stops the server that ConnectOutputClient started, so its listener does not carry over
        // into the next case.
        g_dataOutput.StopOutputServer();
        ConfigTest::TearDown();
    }

    // Turns the output on with a TCP channel and connects its client; true
    // once a device id record announced now reaches the client.
    bool ConnectOutputClient() {
        // Output switched on, configuration type 1, and one bathymeter channel on loopback at a
        // port found free just before.
        OutputConfig c;
        c.DataOutSwitch = 1;
        c.CfgType = 1;
        c.Bathymeter.bOn = 1;
        c.Bathymeter.uIp = platform::Ipv4Loopback();
        c.Bathymeter.uPort = FreePort();
        c.Bathymeter.eNetProtocol = 1;
        g_dataOutput.ApplyConfig(c);
        if (!m_client.Connect(c.Bathymeter.uPort)) return false;
        // The server installs the client in its own time: announce until an
        // announcement arrives.
        for (int attempt = 0; attempt < 100; ++attempt) {
            PackDeviceId();
            if (m_client.Record(50).size() == kDeviceIdRecordBytes) {
                // Records announced by earlier passes may still be queued. They are drained until
                // 100 ms pass with nothing, so later Record calls see only records sent after this
                // point.
                while (!m_client.Record(100).empty()) {
                }
                return true;
            }
        }
        return false;
    }
    // Listening on port 0 lets the operating system choose a free port, which is then read back
    // from the socket's local endpoint.
    static uint16_t FreePort() {
        platform::Socket probe;
        EXPECT_EQ(platform::ListenFailure::None, platform::TcpListen(probe, {platform::Ipv4Loopback(), 0}));
        platform::Ipv4Endpoint local;
        EXPECT_TRUE(platform::LocalEndpoint(probe, local));
        return local.port;
    }

    OutputClient m_client;
};

// "KX310B" on a program that runs model 12: model 16, its file, the clamp and
// the notices; the same text again changes nothing but announces the id again.
TEST_F(IdentifyTest, NewModelThenTheSameModelAgain) {
    g_app.m_strDeviceId.Set("KX310B");
    ASSERT_TRUE(ConnectOutputClient());
    g_devState.SetDeviceModel(12);
    // Every value here is above the KX310B limits. The assertions show that an over-limit value is
    // replaced by a fixed value rather than by the limit: RangeLevel 9 becomes 6 (limit 5),
    // MaxPing 31 becomes 60 (limit 30), openArc 7 becomes 4, gain 41 becomes 10, and chirp pulse
    // 1001 becomes 1000.
    g_workParams.Update([](WorkParams& w) {
        w.CenterFreq = 3;
        w.RangeLevel = 9;
        w.MaxPing = 31;
        w.openArc = 7;
        w.begainGain = 41;
        w.signalShape = 1;
        w.pulseWidth = 1001;  // every chirp code is above the CW limit
    });

    IdentifyDeviceModel("KX310B");

    EXPECT_EQ(16, g_devState.GetDeviceModel());
    EXPECT_EQ("KX310B", g_deviceType.Get());
    EXPECT_EQ(5, g_modelLimits.Get().RangeLevelMax);
    const WorkParams w = g_workParams.Get();
    const AcqParamBlock a = g_acqParams.Get();
    // The derived acquisition values follow the clamped indices: frequency index 20 gives 400000
    // Hz, RangeLevel 6 gives 30 m, and openArc 4 gives 128 degrees.
    EXPECT_EQ(20, w.CenterFreq);
    EXPECT_EQ(400000u, a.centreFreq);
    EXPECT_EQ(6, w.RangeLevel);
    EXPECT_EQ(30u, a.rangeM);
    EXPECT_EQ(60, w.MaxPing);
    EXPECT_EQ(60u, a.maxPingRate);
    EXPECT_EQ(4, w.openArc);
    EXPECT_EQ(128, a.openAngleDeg);
    EXPECT_EQ(10, w.begainGain);
    EXPECT_EQ(10, a.gain);
    EXPECT_EQ(1000, w.pulseWidth);
    EXPECT_EQ(1000, a.pulseWidthUs);
    // Order matters: the limits notice goes to the work panel first, then the reload notice goes
    // to the panel and then to the view.
    const std::vector<PostedMessage> posts = {{kWorkParaWnd, WM_MODEL_LIMITS_CHANGED},
                                              {kWorkParaWnd, WM_PARAMS_RELOADED},
                                              {kViewWnd, WM_PARAMS_RELOADED}};
    EXPECT_EQ(posts, Posts());
    const std::vector<uint8_t> announced = m_client.Record();
    ASSERT_EQ(44u, announced.size());
    // The text is read as a C string from offset 24; this works because "KX310B" is shorter than
    // 16 and is followed by zero padding.
    EXPECT_EQ("KX310B", std::string(reinterpret_cast<const char*>(announced.data() + 24)));

    // RangeLevel 9 is again above the range limit of 5. It surviving a second identification shows
    // that an unchanged model runs no clamp at all.
    g_workParams.Update([](WorkParams& x) { x.RangeLevel = 9; });
    IdentifyDeviceModel("KX310B");
    EXPECT_EQ(9, g_workParams.Get().RangeLevel);  // no clamp
    EXPECT_EQ(posts, Posts());                    // no notices
    EXPECT_EQ(44u, m_client.Record().size());     // announced again
}

// Each case selects a model, loads that model's file, and resets both parameter sets to defaults
// before its own changes. No case can therefore inherit values or limits from the previous one.
TEST_F(IdentifyTest, ClampRulesOfEachModel) {
    struct Case {
        const char* name;
        int32_t model;
        void (*before)(WorkParams&);
        bool (*after)(const WorkParams&, const AcqParamBlock&);
    };
    const Case cases[] = {
        {"model 16: limits not exceeded stay", 16,
         [](WorkParams& w) {
             w.RangeLevel = 5;
             w.MaxPing = 30;
             w.openArc = 6;
             w.begainGain = 40;
             w.signalShape = 0;
             w.pulseWidth = 72;
         },
         [](const WorkParams& w, const AcqParamBlock&) {
             // Values equal to the limits stay. CenterFreq still moves from its default to 20, so
             // model 16 forces its frequency index whether or not a limit is exceeded.
             return w.RangeLevel == 5 && w.MaxPing == 30 && w.openArc == 6 && w.begainGain == 40 &&
                    w.pulseWidth == 72 && w.CenterFreq == 20;
         }},
        {"model 16: CW pulse above the limit", 16,
         [](WorkParams& w) {
             w.signalShape = 0;
             w.pulseWidth = 73;
         },
         [](const WorkParams& w, const AcqParamBlock& a) { return w.pulseWidth == 18 && a.pulseWidthUs == 30; }},
        {"model 16: other shape keeps its pulse", 16,
         [](WorkParams& w) {
             w.signalShape = 2;
             w.pulseWidth = 90;
         },
         [](const WorkParams& w, const AcqParamBlock&) { return w.pulseWidth == 90; }},
        {"model 12: frequency index 0, opening angle", 12,
         [](WorkParams& w) {
             w.CenterFreq = 9;
             w.openArc = 4;
             w.RangeLevel = 22;
         },
         [](const WorkParams& w, const AcqParamBlock& a) {
             // Model 12 forces frequency index 0, which gives 200000 Hz, and opening angle 4 (128
             // degrees). RangeLevel 22 stays because KX7700.ini has no range section.
             return w.CenterFreq == 0 && a.centreFreq == 200000 && w.openArc == 4 && a.openAngleDeg == 128 &&
                    w.RangeLevel == 22;
         }},
        {"model 11: nothing", 11,
         [](WorkParams& w) {
             w.CenterFreq = 9;
             w.openArc = 9;
         },
         [](const WorkParams& w, const AcqParamBlock&) { return w.CenterFreq == 9 && w.openArc == 9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_devState.SetDeviceModel(c.model);
        // Reads the file of the model just set, so model 16 gets KX310B.ini and model 12 gets
        // KX7700.ini.
        LoadModelIni();
        g_workParams.Set(WorkParams{});
        g_acqParams.Set(AcqParamBlock{});
        g_workParams.Update(c.before);
        ClampWorkParams();
        EXPECT_TRUE(c.after(g_workParams.Get(), g_acqParams.Get()));
    }
}

}  // namespace
