/*
 * Converts between the OutputConfig record and the dialog's per-target page values. RecordToPages
 * fills only the page of the record's current target. PagesToRecord rewrites every channel in the
 * layout of the chosen target. ResetPageForTarget puts back a page's defaults. The file also
 * parses port and IPv4 text and converts addresses between host order and the record's byte order,
 * where the first octet is in the lowest-addressed byte.
 */
#include "settingsdlg/OutputPages.h"

#include <charconv>
#include <cstring>

#include "platform/NumFormat.h"

namespace settingsdlg {

namespace {

// These two values are written to a channel's eNetProtocol.
constexpr int32_t kUdp = 0;
constexpr int32_t kTcpServer = 1;
// The port written into every channel that the chosen target does not use.
constexpr uint16_t kOffPort = 6001;

// Writes the five fields of a channel; its padding bytes stay as they were.
void WriteChannel(OutputChannel& ch, int on, uint32_t hostAddress, int port, int32_t net, int32_t format) {
    // Any non-zero switch is stored as 1. The port cast keeps only the low 16 bits, which is why
    // ports are checked to 0..65535 first.
    ch.bOn = on != 0 ? 1 : 0;
    ch.uIp = HostToRecordAddress(hostAddress);
    ch.uPort = static_cast<uint16_t>(port);
    ch.eNetProtocol = net;
    ch.eOutputProtocol = format;
}

// The channel of a target that does not use it.
void WriteOff(OutputChannel& ch) { WriteChannel(ch, 0, kLoopbackHostOrder, kOffPort, kUdp, 0); }

void WriteRow(OutputChannel& ch, const PageRow& row, uint32_t hostAddress, int32_t net, int32_t format) {
    WriteChannel(ch, row.on, hostAddress, row.port, net, format);
}

// A row carries no address; each page reads its address from one chosen channel.
PageRow RowFrom(const OutputChannel& ch) { return PageRow{ch.bOn, ch.uPort}; }

void LoadFiveRowPage(FiveRowPage& page, const OutputConfig& r) {
    page.att = RowFrom(r.Att);
    page.gps = RowFrom(r.Gnss);
    page.multibeam = RowFrom(r.Bathymeter);
    page.image = RowFrom(r.ZorvikImage);
    page.zda = RowFrom(r.Sync);
    // The page has one address, taken from the GNSS channel; the addresses of the other channels
    // are ignored.
    page.address = RecordToHostAddress(r.Gnss.uIp);
}

// Quoralis and QINSy differ only in the attitude format.
void WriteFiveRowTarget(const FiveRowPage& p, int32_t attFormat, OutputConfig& r) {
    // The output formats per channel are fixed: 4 for sync, 3 for GNSS, 1 for bathymetry and
    // image; the gyro channel is always written off.
    WriteRow(r.Sync, p.zda, p.address, kUdp, 4);
    WriteRow(r.Gnss, p.gps, p.address, kUdp, 3);
    WriteOff(r.Gyro);
    WriteRow(r.Att, p.att, p.address, kUdp, attFormat);
    WriteRow(r.Bathymeter, p.multibeam, p.address, kUdp, 1);
    WriteRow(r.ZorvikImage, p.image, p.address, kUdp, 1);
    // The water column is always written off, but it carries the page address and the multibeam
    // port.
    WriteChannel(r.WaterColumn, 0, p.address, p.multibeam.port, kUdp, 1);
}

void WriteHypack(const HypackPage& p, OutputConfig& r) {
    WriteRow(r.Sync, p.zda, p.address, kUdp, 4);
    WriteRow(r.Gnss, p.gps, p.address, kUdp, 3);
    WriteOff(r.Gyro);
    // Unlike the other channels, attitude goes through a TCP server at the local address, with
    // format 6.
    WriteRow(r.Att, p.att, p.localAddress, kTcpServer, 6);
    WriteRow(r.Bathymeter, p.multibeam, p.address, kUdp, 1);
    WriteRow(r.ZorvikImage, p.image, p.address, kUdp, 1);
    WriteChannel(r.WaterColumn, 0, p.address, p.multibeam.port, kUdp, 1);
}

// Every channel uses format 0. The gyro and attitude channels both follow the attitude row, and
// sync and image are written off.
void WriteMarlux(const MarluxPage& p, OutputConfig& r) {
    WriteOff(r.Sync);
    WriteRow(r.Gnss, p.gps, p.address, kUdp, 0);
    WriteRow(r.Gyro, p.att, p.address, kUdp, 0);
    WriteRow(r.Att, p.att, p.address, kUdp, 0);
    WriteRow(r.Bathymeter, p.multibeam, p.address, kUdp, 0);
    WriteOff(r.ZorvikImage);
    WriteChannel(r.WaterColumn, 0, p.address, p.multibeam.port, kUdp, 0);
}

// Only the multibeam row is used; every other channel except the water column is written off.
void WriteTrevask(const TrevaskPage& p, OutputConfig& r) {
    WriteOff(r.Sync);
    WriteOff(r.Gnss);
    WriteOff(r.Gyro);
    WriteOff(r.Att);
    WriteRow(r.Bathymeter, p.multibeam, p.address, kUdp, 1);
    WriteOff(r.ZorvikImage);
    WriteChannel(r.WaterColumn, 0, p.address, p.multibeam.port, kUdp, 1);
}

// Every channel through one TCP server on the local port, format 0; time and
// position share the GPS box, heading and attitude the attitude box.
void WriteTelvane(const TelvanePage& p, OutputConfig& r) {
    // Each channel differs only in its on flag; the address, port, protocol and format are the
    // same for all.
    auto tcp = [&](OutputChannel& ch, int on) {
        WriteChannel(ch, on, p.localAddress, p.localPort, kTcpServer, 0);
    };
    tcp(r.Sync, p.gps);
    tcp(r.Gnss, p.gps);
    tcp(r.Gyro, p.att);
    tcp(r.Att, p.att);
    tcp(r.Bathymeter, p.multibeam);
    tcp(r.ZorvikImage, p.image);
    tcp(r.WaterColumn, p.waterColumn);
}

std::string_view Trim(std::string_view s) {
    // The same six characters that isspace accepts in the C locale.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

// The defaults are loopback with every row on, on ports 8001, 8002, 8004, 8005 and 8006 (8003 is
// not used).
FiveRowPage DefaultFiveRowPage() {
    FiveRowPage p;
    p.zda = {1, 8001};
    p.gps = {1, 8002};
    p.att = {1, 8004};
    p.multibeam = {1, 8005};
    p.image = {1, 8006};
    p.address = kLoopbackHostOrder;
    return p;
}

// Only the page of the record's current target is filled from the record; the other pages keep
// their default-constructed values.
OutputDialogValues RecordToPages(const OutputConfig& r) {
    OutputDialogValues v;
    v.outputSwitch = r.DataOutSwitch != 0 ? 1 : 0;
    v.targetType = r.CfgType;
    switch (r.CfgType) {
        case kTargetTelvane:
            // The single shared port is read from the bathymetry channel; WriteTelvane writes the
            // same port to every channel.
            v.telvane.localPort = r.Bathymeter.uPort;
            v.telvane.localAddress = kLoopbackHostOrder;  // the record's addresses are not read
            v.telvane.gps = r.Gnss.bOn;
            v.telvane.att = r.Att.bOn;
            v.telvane.multibeam = r.Bathymeter.bOn;
            v.telvane.image = r.ZorvikImage.bOn;
            v.telvane.waterColumn = r.WaterColumn.bOn;
            break;
        case kTargetQuoralis: LoadFiveRowPage(v.quoralis, r); break;
        case kTargetQinsy: LoadFiveRowPage(v.qinsy, r); break;
        case kTargetHypack:
            v.hypack.att = RowFrom(r.Att);
            v.hypack.gps = RowFrom(r.Gnss);
            v.hypack.multibeam = RowFrom(r.Bathymeter);
            v.hypack.image = RowFrom(r.ZorvikImage);
            v.hypack.zda = RowFrom(r.Sync);
            v.hypack.address = RecordToHostAddress(r.Gnss.uIp);
            // The local address is read from the attitude channel, the only channel WriteHypack
            // writes with it.
            v.hypack.localAddress = RecordToHostAddress(r.Att.uIp);
            break;
        case kTargetMarlux:
            v.marlux.att = RowFrom(r.Att);
            v.marlux.gps = RowFrom(r.Gnss);
            v.marlux.multibeam = RowFrom(r.Bathymeter);
            v.marlux.address = RecordToHostAddress(r.Gnss.uIp);
            break;
        case kTargetTrevask:
            v.trevask.multibeam = RowFrom(r.Bathymeter);
            // The address is read from the bathymetry channel, the only channel of this target
            // that carries the page address.
            v.trevask.address = RecordToHostAddress(r.Bathymeter.uIp);
            break;
        // For an unknown type the targetType is still copied, but no page is filled.
        default: break;  // no page
    }
    return v;
}

void PagesToRecord(const OutputDialogValues& v, OutputConfig& r) {
    // CfgType and the switch are written for any type; for an unknown type the channels are left
    // as they were.
    r.CfgType = v.targetType;
    r.DataOutSwitch = v.outputSwitch != 0 ? 1 : 0;
    switch (v.targetType) {
        case kTargetTelvane: WriteTelvane(v.telvane, r); break;
        case kTargetQuoralis: WriteFiveRowTarget(v.quoralis, 2, r); break;
        case kTargetQinsy: WriteFiveRowTarget(v.qinsy, 7, r); break;
        case kTargetHypack: WriteHypack(v.hypack, r); break;
        case kTargetMarlux: WriteMarlux(v.marlux, r); break;
        case kTargetTrevask: WriteTrevask(v.trevask, r); break;
        default: break;
    }
}

void ResetPageForTarget(OutputDialogValues& v, int32_t type) {
    switch (type) {
        case kTargetQuoralis: v.quoralis = DefaultFiveRowPage(); break;
        case kTargetQinsy: v.qinsy = DefaultFiveRowPage(); break;
        case kTargetHypack: v.hypack = HypackPage{}; break;
        case kTargetMarlux: v.marlux = MarluxPage{}; break;
        case kTargetTrevask: v.trevask = TrevaskPage{}; break;
        // Only the local port, the address and three boxes are reset; the image and water-column
        // boxes keep their current values.
        case kTargetTelvane:
            v.telvane.localPort = kTelvanePortDefault;
            v.telvane.localAddress = kLoopbackHostOrder;
            v.telvane.gps = 1;
            v.telvane.att = 1;
            v.telvane.multibeam = 1;
            break;
        default: break;
    }
}

// List index = type - 1 for types 1..5, so type 3 maps to row 2; type 0 (the empty page) and any
// other type give -1.
int ListIndexForType(int32_t type) { return type >= 1 && type <= 5 ? type - 1 : -1; }

std::optional<int32_t> TypeForListIndex(int index) {
    if (index < 0 || index > 4) return std::nullopt;
    return index + 1;
}

// The text is trimmed, then one optional sign is stripped, then the rest must be all digits. For
// example, " -0 " gives Ok 0, "-5" and "70000" give OutOfRange, and "12a" and "" give NotInteger.
PortText ParsePortText(std::string_view text) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return {PortTextCheck::NotInteger, 0};
    long long magnitude = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    // End is checked before ec. An over-long run of digits ends at the end of the text and so is
    // reported as OutOfRange, while a partial or empty match is reported as NotInteger.
    if (end != s.data() + s.size()) return {PortTextCheck::NotInteger, 0};
    if (ec == std::errc::result_out_of_range) return {PortTextCheck::OutOfRange, 0};
    if (ec != std::errc()) return {PortTextCheck::NotInteger, 0};
    const long long value = negative ? -magnitude : magnitude;
    if (value < 0 || value > 65535) return {PortTextCheck::OutOfRange, 0};
    return {PortTextCheck::Ok, static_cast<int>(value)};
}

std::string FormatIpv4(uint32_t a) {
    return platform::FormatUInt(a >> 24) + "." + platform::FormatUInt((a >> 16) & 0xFF) + "." +
           platform::FormatUInt((a >> 8) & 0xFF) + "." + platform::FormatUInt(a & 0xFF);
}

// The text needs exactly three dots. Each field is trimmed and may be empty, which counts as 0, so
// "10..0.1" gives 0x0A000001, while "1.2.3" and "1.2.3.4.5" fail.
std::optional<uint32_t> ParseIpv4(std::string_view text) {
    uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = text.find('.');
        const bool last = part == 3;
        if (last != (dot == std::string_view::npos)) return std::nullopt;
        const std::string_view field = Trim(last ? text : text.substr(0, dot));
        unsigned value = 0;
        if (!field.empty()) {
            const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
            if (ec != std::errc() || end != field.data() + field.size() || value > 255) return std::nullopt;
        }
        address = (address << 8) | value;
        if (!last) text.remove_prefix(dot + 1);
    }
    return address;
}

uint32_t HostToRecordAddress(uint32_t a) {
    const uint8_t octets[4] = {static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(a >> 16),
                               static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a)};
    uint32_t value;
    std::memcpy(&value, octets, sizeof value);  // first octet in the lowest-addressed byte
    return value;
}

uint32_t RecordToHostAddress(uint32_t recordAddress) {
    uint8_t o[4];
    // This is the inverse of HostToRecordAddress: byte 0 of the record value becomes the top
    // octet.
    std::memcpy(o, &recordAddress, sizeof o);
    return (uint32_t{o[0]} << 24) | (uint32_t{o[1]} << 16) | (uint32_t{o[2]} << 8) | o[3];
}

}  // namespace settingsdlg
