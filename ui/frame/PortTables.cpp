/*
 * Converts the port record between stored codes and list positions, in both directions. MapGroups
 * copies the whole record and rewrites the six groups' entries through one callback, so any other
 * field passes through unchanged. The two record-level functions differ only in the per-entry
 * conversion they pass to it.
 */
#include "ui/frame/PortTables.h"

namespace ui {

namespace {

constexpr int32_t kBauds[] = {0, 9600, 19200, 38400, 57600, 115200};

template <typename F>
PortPara MapGroups(const PortPara& in, F map) {
    PortPara out = in;
    map(PortGroup::SyncTime, out.SyncTime);
    map(PortGroup::Gnss, out.Gnss);
    map(PortGroup::Rtk, out.Rtk);
    map(PortGroup::Att, out.Att);
    map(PortGroup::Gyro, out.Gyro);
    map(PortGroup::Svs, out.Svs);
    return out;
}

}  // namespace

int32_t PortCodeToPosition(int32_t code) {
    if (code >= 0 && code <= 6) return code;
    // Codes 10 and 11 land here at position 0, so only the group rule in PositionToPortCode gives
    // them back.
    return code == 101 ? 7 : 0;
}

int32_t BaudToPosition(int32_t baud) {
    for (int32_t i = 0; i < 6; ++i)
        if (kBauds[i] == baud) return i;
    return 0;
}

int32_t PositionToBaud(int32_t position) { return position >= 0 && position < 6 ? kBauds[position] : 0; }

int32_t PositionToPortCode(PortGroup group, int32_t position) {
    // Positions 0 and 7 reach the switch. For example, position 7 in the Gnss group returns 10,
    // and only the Rtk group maps 7 to 101.
    if (position >= 1 && position <= 6) return position;
    switch (group) {
        case PortGroup::SyncTime:
        case PortGroup::Gnss: return 10;
        case PortGroup::Att:
        case PortGroup::Gyro: return 11;
        case PortGroup::Rtk: return position == 7 ? 101 : 0;
        case PortGroup::Svs: return 0;
    }
    return 0;
}

PortPara PortParaToPositions(const PortPara& stored) {
    return MapGroups(stored, [](PortGroup, PortEntry& e) {
        e.comPort = PortCodeToPosition(e.comPort);
        e.comBps = BaudToPosition(e.comBps);
    });
}

PortPara PortParaFromPositions(const PortPara& positions) {
    return MapGroups(positions, [](PortGroup g, PortEntry& e) {
        e.comPort = PositionToPortCode(g, e.comPort);
        e.comBps = PositionToBaud(e.comBps);
    });
}

}  // namespace ui
