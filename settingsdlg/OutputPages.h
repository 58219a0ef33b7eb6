// The values of the output-settings dialog and its target pages, and the
// conversions between them and the OutputConfig record.
//
// The dialog never edits the record directly: ShowDialog loads the record into
// these values, the widgets show and edit the values, and only an OK writes
// the values back. Everything here is plain data and pure functions, so the
// conversions are tested without a window.
//
// Page values are plain integers as the controls give them: check boxes 0/1,
// ports as whole numbers, addresses as IPv4 values in host order (first octet
// in the high byte). The record holds addresses in network order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/OutputConfig.h"

namespace settingsdlg {

// Target types of OutputConfig::CfgType.
enum TargetType : int32_t {
    kTargetTelvane = 1,
    kTargetQuoralis = 2,
    kTargetMarlux = 3,
    kTargetHypack = 4,
    kTargetQinsy = 5,
    kTargetTrevask = 7,
};

inline constexpr uint32_t kLoopbackHostOrder = 0x7F000001u;    // 127.0.0.1
inline constexpr uint32_t kHypackLocalDefault = 0xC0A8011Fu;   // 192.168.1.31
inline constexpr uint16_t kTelvanePortDefault = 16129;

// One data row of a page: its check box and its port.
struct PageRow {
    int on = 1;
    int port = 0;
    bool operator==(const PageRow&) const = default;
};

// The Quoralis page and the QINSy page share their five rows and address.
struct FiveRowPage {
    PageRow zda;
    PageRow gps;
    PageRow att;
    PageRow multibeam;
    PageRow image;
    uint32_t address = kLoopbackHostOrder;
    bool operator==(const FiveRowPage&) const = default;
};

struct HypackPage {
    PageRow zda{1, 8002};
    PageRow gps{1, 8002};
    PageRow att{1, 8004};
    PageRow multibeam{1, 8005};
    PageRow image{1, 8005};
    uint32_t address = kLoopbackHostOrder;
    uint32_t localAddress = kHypackLocalDefault;
    bool operator==(const HypackPage&) const = default;
};

struct MarluxPage {
    PageRow gps{1, 8001};
    PageRow att{1, 8002};
    PageRow multibeam{1, 8000};
    uint32_t address = kLoopbackHostOrder;
    bool operator==(const MarluxPage&) const = default;
};

struct TrevaskPage {
    PageRow multibeam{1, 8005};
    uint32_t address = kLoopbackHostOrder;
    bool operator==(const TrevaskPage&) const = default;
};

struct TelvanePage {
    uint32_t localAddress = kLoopbackHostOrder;  // always 127.0.0.1
    int localPort = kTelvanePortDefault;
    int gps = 0;
    int att = 0;
    int multibeam = 0;
    int image = 0;
    int waterColumn = 0;
    bool operator==(const TelvanePage&) const = default;
};

// The defaults of the Quoralis and QINSy pages.
FiveRowPage DefaultFiveRowPage();

// Everything the dialog holds: the main switch, the target type and the six
// target pages.
struct OutputDialogValues {
    int outputSwitch = 1;
    int32_t targetType = 0;
    MarluxPage marlux;
    FiveRowPage quoralis = DefaultFiveRowPage();
    HypackPage hypack;
    TrevaskPage trevask;
    TelvanePage telvane;
    FiveRowPage qinsy = DefaultFiveRowPage();
    bool operator==(const OutputDialogValues&) const = default;
};

// The dialog values for a record: the switch and the type from the record,
// then only the page of that type loaded; every other page keeps its defaults.
OutputDialogValues RecordToPages(const OutputConfig& record);

// Writes the dialog values into the record: CfgType, DataOutSwitch and, for a
// type with a page, every channel as that target sends it. For any other type
// the channels are left untouched. Padding bytes are never written.
void PagesToRecord(const OutputDialogValues& values, OutputConfig& record);

// The reset of a page when the user picks its target in the list: every page
// back to its defaults, the Telvane page to port 16129 on 127.0.0.1 with GPS,
// attitude and multibeam on (its image and water-column boxes kept).
void ResetPageForTarget(OutputDialogValues& values, int32_t type);

// The target list: entries 0-4 are types 1-5 (Telvane, Quoralis, Marlux,
// Hypack, QINSy). -1 for a type without an entry.
int ListIndexForType(int32_t type);
// The type of a list entry; nullopt for no entry (-1) or one out of range.
std::optional<int32_t> TypeForListIndex(int index);

// A port edit's text: a whole number (white space around it allowed, an
// optional sign) within 0-65535.
enum class PortTextCheck { Ok, NotInteger, OutOfRange };
struct PortText {
    PortTextCheck check = PortTextCheck::NotInteger;
    int value = 0;
};
PortText ParsePortText(std::string_view text);

// Dotted IPv4 text of a host-order address and back. Parsing takes four
// numbers 0-255 separated by dots; an empty part counts as 0, as the address
// control gives it. nullopt for anything else.
std::string FormatIpv4(uint32_t hostOrder);
std::optional<uint32_t> ParseIpv4(std::string_view text);

// Host-order page address <-> network-order record address.
uint32_t HostToRecordAddress(uint32_t hostOrder);
uint32_t RecordToHostAddress(uint32_t recordAddress);

}  // namespace settingsdlg
