// The output configuration <-> dialog values conversions, without a window.
#include "settingsdlg/OutputPages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace settingsdlg;

namespace {

struct ChannelWant {
    int on;
    uint32_t hostIp;
    int port;
    int net;
    int format;
};

constexpr uint32_t kLo = kLoopbackHostOrder;
constexpr ChannelWant kOff{0, kLo, 6001, 0, 0};
// Each page gets its own address in 10.0.0.x, so a channel that picks up another page's address
// fails the comparison.
constexpr uint32_t kQuoralisIp = 0x0A000002, kHypackIp = 0x0A000003, kHypackLocal = 0x0A000004,
                   kMarluxIp = 0x0A000005, kTrevaskIp = 0x0A000006, kQinsyIp = 0x0A000007;

// Every page filled with values that tell its rows apart.
OutputDialogValues DistinctPages() {
    OutputDialogValues v;
    // Each row is {switch, port}, and the port encodes page and row: 1xx Quoralis, 6xx Qinsy, 2xx
    // Hypack, 3xx Marlux, 4xx Trevask, 5xx Telvane, with the last digit giving the row. A failing
    // channel therefore shows which row it was filled from.
    v.quoralis = {{1, 101}, {0, 102}, {1, 103}, {1, 104}, {0, 105}, kQuoralisIp};
    v.qinsy = {{0, 601}, {1, 602}, {0, 603}, {1, 604}, {1, 605}, kQinsyIp};
    v.hypack = {{1, 201}, {0, 202}, {1, 203}, {1, 204}, {0, 205}, kHypackIp, kHypackLocal};
    v.marlux = {{0, 302}, {1, 303}, {1, 304}, kMarluxIp};
    v.trevask = {{1, 404}, kTrevaskIp};
    v.telvane = {kLo, 501, 1, 0, 1, 0, 1};
    return v;
}

// A record whose every byte is 0x5A, so a byte written by mistake shows.
OutputConfig PatternRecord() {
    OutputConfig r;
    // Filling every byte, padding included, lets the tests tell a field PagesToRecord wrote from
    // one it left alone.
    std::memset(&r, 0x5A, sizeof r);
    return r;
}

std::array<uint8_t, kOutputConfigBytes> BytesOf(const OutputConfig& r) {
    std::array<uint8_t, kOutputConfigBytes> b;
    // Copying the raw bytes makes EXPECT_EQ compare the whole record, padding included, rather
    // than its fields only.
    std::memcpy(b.data(), &r, b.size());
    return b;
}

// Channels in record order: Bathymeter, ZorvikImage, Gnss, Att, Sync, Gyro, WaterColumn.
struct TargetCase {
    int32_t type;
    std::array<ChannelWant, kOutputChannelCount> channels;
};

// The expected output of PagesToRecord for DistinctPages under each target. For example, Quoralis
// fills Bathymeter from row 104 with format 1, and its WaterColumn repeats port 104 but is always
// off. Hypack's Att uses the local address with net 1 and format 6. Marlux feeds row 303 to both
// Att and Gyro. Trevask fills only Bathymeter and WaterColumn, and every channel a target has no
// row for gets kOff.
const std::vector<TargetCase> kTargetTable = {
    {kTargetTelvane,
     {{{1, kLo, 501, 1, 0}, {0, kLo, 501, 1, 0}, {1, kLo, 501, 1, 0}, {0, kLo, 501, 1, 0},
       {1, kLo, 501, 1, 0}, {0, kLo, 501, 1, 0}, {1, kLo, 501, 1, 0}}}},
    {kTargetQuoralis,
     {{{1, kQuoralisIp, 104, 0, 1}, {0, kQuoralisIp, 105, 0, 1}, {0, kQuoralisIp, 102, 0, 3},
       {1, kQuoralisIp, 103, 0, 2}, {1, kQuoralisIp, 101, 0, 4}, kOff, {0, kQuoralisIp, 104, 0, 1}}}},
    {kTargetQinsy,
     {{{1, kQinsyIp, 604, 0, 1}, {1, kQinsyIp, 605, 0, 1}, {1, kQinsyIp, 602, 0, 3}, {0, kQinsyIp, 603, 0, 7},
       {0, kQinsyIp, 601, 0, 4}, kOff, {0, kQinsyIp, 604, 0, 1}}}},
    {kTargetHypack,
     {{{1, kHypackIp, 204, 0, 1}, {0, kHypackIp, 205, 0, 1}, {0, kHypackIp, 202, 0, 3},
       {1, kHypackLocal, 203, 1, 6}, {1, kHypackIp, 201, 0, 4}, kOff, {0, kHypackIp, 204, 0, 1}}}},
    {kTargetMarlux,
     {{{1, kMarluxIp, 304, 0, 0}, kOff, {0, kMarluxIp, 302, 0, 0}, {1, kMarluxIp, 303, 0, 0}, kOff,
       {1, kMarluxIp, 303, 0, 0}, {0, kMarluxIp, 304, 0, 0}}}},
    {kTargetTrevask,
     {{{1, kTrevaskIp, 404, 0, 1}, kOff, kOff, kOff, kOff, kOff, {0, kTrevaskIp, 404, 0, 1}}}},
};

TEST(OutputPages, EachTargetWritesItsSevenChannelsAndNoPadding) {
    for (const TargetCase& c : kTargetTable) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        OutputDialogValues v = DistinctPages();
        v.targetType = c.type;
        v.outputSwitch = 1;
        // Starting from the pattern record, every 0x5A byte still present after PagesToRecord
        // proves that the byte was not written.
        OutputConfig r = PatternRecord();
        PagesToRecord(v, r);
        EXPECT_EQ(r.CfgType, c.type);
        EXPECT_EQ(r.DataOutSwitch, 1);
        for (std::size_t i = 0; i < kOutputChannelCount; ++i) {
            SCOPED_TRACE("channel " + std::to_string(i));
            // kOutputChannelsInRecordOrder is an array of member pointers, so index i here is the
            // same channel as index i of the table row.
            const OutputChannel& ch = r.*kOutputChannelsInRecordOrder[i];
            const ChannelWant& want = c.channels[i];
            EXPECT_EQ(ch.bOn, want.on);
            EXPECT_EQ(ch.uIp, HostToRecordAddress(want.hostIp));
            EXPECT_EQ(ch.uPort, want.port);
            EXPECT_EQ(ch.eNetProtocol, want.net);
            EXPECT_EQ(ch.eOutputProtocol, want.format);
            for (uint8_t b : ch.pad1) EXPECT_EQ(b, 0x5A);
            for (uint8_t b : ch.pad2) EXPECT_EQ(b, 0x5A);
        }
        for (uint8_t b : r.pad) EXPECT_EQ(b, 0x5A);
    }
}

TEST(OutputPages, OtherTypesWriteOnlyTypeAndSwitch) {
    // None of these types is among the target constants, so each must act as an unknown target on
    // both load and store.
    for (int32_t type : {0, 6, -1, 8}) {
        SCOPED_TRACE(type);
        OutputConfig r = PatternRecord();
        r.CfgType = type;
        const OutputDialogValues loaded = RecordToPages(r);
        EXPECT_EQ(loaded, [&] {  // no page is loaded: every page keeps its defaults
            OutputDialogValues d;
            d.outputSwitch = 1;
            d.targetType = type;
            return d;
        }());
        OutputDialogValues v = DistinctPages();
        v.targetType = type;
        v.outputSwitch = 0;
        // Storing with an unknown type may change only CfgType and DataOutSwitch. Every other
        // byte, padding included, must equal the untouched pattern.
        PagesToRecord(v, r);
        OutputConfig want = PatternRecord();
        want.CfgType = type;
        want.DataOutSwitch = 0;
        EXPECT_EQ(BytesOf(r), BytesOf(want));
    }
}

TEST(OutputPages, RecordLoadsOnlyThePageOfItsTypeAndRoundTrips) {
    for (const TargetCase& c : kTargetTable) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        OutputDialogValues written = DistinctPages();
        written.targetType = c.type;
        OutputConfig r = PatternRecord();
        PagesToRecord(written, r);

        // Loading fills only the page that matches CfgType. The other pages come back as defaults
        // even though the record's channels hold their values, so a round trip keeps one page, not
        // all six.
        const OutputDialogValues loaded = RecordToPages(r);
        OutputDialogValues want;  // defaults, then the one page of the type
        want.outputSwitch = 1;
        want.targetType = c.type;
        switch (c.type) {
            case kTargetTelvane: want.telvane = written.telvane; break;
            case kTargetQuoralis: want.quoralis = written.quoralis; break;
            case kTargetQinsy: want.qinsy = written.qinsy; break;
            case kTargetHypack: want.hypack = written.hypack; break;
            case kTargetMarlux: want.marlux = written.marlux; break;
            case kTargetTrevask: want.trevask = written.trevask; break;
        }
        EXPECT_EQ(loaded, want);
    }
}

TEST(OutputPages, AddressBytesSwapExactlyOnceEachWay) {
    // A default record, not the pattern, so only the address bytes and the type matter here.
    OutputConfig r;
    r.CfgType = kTargetQuoralis;
    const uint8_t octets[4] = {192, 168, 1, 31};
    // The record keeps the first octet in the lowest memory byte. RecordToPages must turn this
    // into host order 0xC0A8011F. Skipping the swap, or doing it twice, would give 0x1F01A8C0
    // instead.
    std::memcpy(&r.Gnss.uIp, octets, 4);
    const OutputDialogValues v = RecordToPages(r);
    EXPECT_EQ(v.quoralis.address, 0xC0A8011Fu);
    EXPECT_EQ(FormatIpv4(v.quoralis.address), "192.168.1.31");
    OutputConfig back;
    PagesToRecord(v, back);
    EXPECT_EQ(std::memcmp(&back.Gnss.uIp, octets, 4), 0);
    // The page's one address goes into every channel it fills, so Bathymeter carries the same four
    // bytes as Gnss.
    EXPECT_EQ(std::memcmp(&back.Bathymeter.uIp, octets, 4), 0);
    EXPECT_EQ(HostToRecordAddress(kLoopbackHostOrder), 0x0100007Fu);  // first octet in the lowest byte
}

TEST(OutputPages, UnchangedQuoralisRecordTurnsHeadingAndWaterColumnOff) {
    OutputConfig r;
    r.CfgType = kTargetQuoralis;
    r.DataOutSwitch = 1;
    r.Gyro = {1, {}, HostToRecordAddress(0x0A000009), 7000, {}, 1, 5};
    r.WaterColumn = {1, {}, HostToRecordAddress(0x0A000009), 7001, {}, 1, 5};
    r.Bathymeter.uPort = 8123;
    // The Quoralis page has no row for Gyro, so a load followed by a store resets Gyro to the kOff
    // values. WaterColumn is turned off but takes Bathymeter's port, 8123.
    PagesToRecord(RecordToPages(r), r);
    EXPECT_EQ(r.Gyro.bOn, 0);
    EXPECT_EQ(r.Gyro.uIp, 0x0100007Fu);
    EXPECT_EQ(r.Gyro.uPort, 6001);
    EXPECT_EQ(r.Gyro.eNetProtocol, 0);
    EXPECT_EQ(r.Gyro.eOutputProtocol, 0);
    EXPECT_EQ(r.WaterColumn.bOn, 0);
    EXPECT_EQ(r.WaterColumn.uPort, 8123);
}

TEST(OutputPages, PickingATargetResetsItsPage) {
    OutputDialogValues v = DistinctPages();
    // ResetPageForTarget overwrites only the page of the given type, with that page's defaults.
    ResetPageForTarget(v, kTargetTelvane);
    EXPECT_EQ(v.telvane, (TelvanePage{kLo, 16129, 1, 1, 1, 0, 1}));  // image and water column kept
    for (int32_t type : {kTargetQuoralis, kTargetQinsy, kTargetHypack, kTargetMarlux, kTargetTrevask})
        ResetPageForTarget(v, type);
    const OutputDialogValues defaults;
    EXPECT_EQ(v.quoralis, defaults.quoralis);
    EXPECT_EQ(v.qinsy, defaults.qinsy);
    EXPECT_EQ(v.hypack, defaults.hypack);
    EXPECT_EQ(v.marlux, defaults.marlux);
    EXPECT_EQ(v.trevask, defaults.trevask);
    EXPECT_EQ(defaults.hypack.localAddress, 0xC0A8011Fu);
    EXPECT_EQ(defaults.quoralis, (FiveRowPage{{1, 8001}, {1, 8002}, {1, 8004}, {1, 8005}, {1, 8006}, kLo}));
}

TEST(OutputPages, TargetListEntriesAreTypesOneToFive) {
    for (int32_t type = -1; type <= 8; ++type) {
        const int index = ListIndexForType(type);
        // List entries map type t to index t-1, so type 3 gives index 2. Every other type gives
        // -1, and the reverse mapping must return the same type.
        EXPECT_EQ(index, type >= 1 && type <= 5 ? type - 1 : -1) << type;
        if (index >= 0) EXPECT_EQ(TypeForListIndex(index), type);
    }
    // An index outside 0..4 yields an empty result rather than a type.
    EXPECT_FALSE(TypeForListIndex(-1));
    EXPECT_FALSE(TypeForListIndex(5));
}

TEST(OutputPages, PortTextChecks) {
    const struct {
        const char* text;
        PortTextCheck check;
        int value;
    } cases[] = {
        {"8001", PortTextCheck::Ok, 8001},   {" 0 ", PortTextCheck::Ok, 0},
        {"+65535", PortTextCheck::Ok, 65535}, {"65536", PortTextCheck::OutOfRange, 0},
        {"-1", PortTextCheck::OutOfRange, 0}, {"99999999999999999999", PortTextCheck::OutOfRange, 0},
        {"", PortTextCheck::NotInteger, 0},   {"80a", PortTextCheck::NotInteger, 0},
        {"8.5", PortTextCheck::NotInteger, 0}, {"-", PortTextCheck::NotInteger, 0},
        {"0x10", PortTextCheck::NotInteger, 0},
    };
    for (const auto& c : cases) {
        const PortText got = ParsePortText(c.text);
        EXPECT_EQ(got.check, c.check) << c.text;
        EXPECT_EQ(got.value, c.value) << c.text;
    }
}

TEST(OutputPages, DottedAddressText) {
    // The result is in host order with the first octet most significant, the inverse of the byte
    // order of the record.
    EXPECT_EQ(ParseIpv4("192.168.1.31"), 0xC0A8011Fu);
    EXPECT_EQ(ParseIpv4("127.0.0.1"), kLo);
    EXPECT_EQ(ParseIpv4("10..0."), 0x0A000000u);  // empty fields are 0
    // Exactly four fields, each 0..255, are required. A sign or a letter in any field rejects the
    // whole text.
    for (const char* bad : {"256.0.0.1", "1.2.3", "1.2.3.4.5", "a.b.c.d", "1.2.3.-4"}) EXPECT_FALSE(ParseIpv4(bad)) << bad;
    // Formatting covers the full octet range, so 255 in each octet prints as four three-digit
    // fields.
    EXPECT_EQ(FormatIpv4(0xFFFFFFFFu), "255.255.255.255");
}

}  // namespace
