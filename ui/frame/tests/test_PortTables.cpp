// The port record's round trip through the device settings' list positions:
// codes in and out of the tables, each group's position 0, the differential
// group's 101, and the baud rates.

#include <gtest/gtest.h>

#include "ui/frame/PortTables.h"

namespace {

using ui::PortGroup;

// Each stored code goes to a list position through PortCodeToPosition, which takes no group, then
// back through PositionToPortCode for its group. Codes outside the table open at position 0, and
// position 0 returns a code that depends on the group: 10 for SyncTime and Gnss, 11 for Att and
// Gyro, and 0 for Rtk and Svs.
TEST(PortTables, RoundTripPerGroup) {
    struct Case {
        PortGroup group;
        // back differs from stored whenever stored is outside the table; for example, SyncTime 7
        // opens at 0 and returns as 10.
        int32_t stored, position, back;
    };
    const Case cases[] = {
        {PortGroup::SyncTime, 10, 0, 10}, {PortGroup::SyncTime, 3, 3, 3}, {PortGroup::SyncTime, 7, 0, 10},
        {PortGroup::Gnss, 0, 0, 10},      {PortGroup::Gnss, 11, 0, 10},   {PortGroup::Rtk, 101, 7, 101},
        {PortGroup::Rtk, 0, 0, 0},        {PortGroup::Rtk, 7, 0, 0},      {PortGroup::Att, 11, 0, 11},
        {PortGroup::Att, 6, 6, 6},        {PortGroup::Gyro, 7, 0, 11},    {PortGroup::Svs, 2, 2, 2},
        {PortGroup::Svs, 10, 0, 0},       {PortGroup::Svs, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const int32_t position = ui::PortCodeToPosition(c.stored);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(ui::PositionToPortCode(c.group, position), c.back);
    }
    // Position 7 means the differential input only.
    EXPECT_EQ(ui::PositionToPortCode(PortGroup::Gnss, 7), 10);
}

// BaudToPosition maps 9600 to 115200 onto positions 1 to 5, and maps 0 or any unlisted rate, such
// as 4800, to 0. PositionToBaud inverts this for positions 0 to 5 and gives 0 past the table.
TEST(PortTables, BaudRatesAndTheWholeRecord) {
    const std::pair<int32_t, int32_t> bauds[] = {{0, 0}, {9600, 1}, {19200, 2}, {38400, 3},
                                                 {57600, 4}, {115200, 5}, {4800, 0}};
    for (auto [baud, position] : bauds) EXPECT_EQ(ui::BaudToPosition(baud), position) << baud;
    for (int32_t p = 0; p < 6; ++p) EXPECT_EQ(ui::BaudToPosition(ui::PositionToBaud(p)), p);
    EXPECT_EQ(ui::PositionToBaud(6), 0);

    PortPara stored;
    stored.configSet = 3;
    stored.SyncTime = {7, 2, 0, 1, 0, 4800};
    stored.Rtk = {101, 1, 0, 0, 0, 115200};
    stored.Svs = {2, 0, 0, 1, 0, 9600};
    // Only comPort and comBps are converted. SyncTime's 4800 opens at position 0 and so comes back
    // as baud 0.
    const PortPara positions = ui::PortParaToPositions(stored);
    EXPECT_EQ(positions.SyncTime.comPort, 0);
    EXPECT_EQ(positions.SyncTime.comBps, 0);
    EXPECT_EQ(positions.Rtk.comPort, 7);
    EXPECT_EQ(positions.Rtk.comBps, 5);
    EXPECT_EQ(positions.SyncTime.protocol, 2);  // other fields untouched
    // configSet passes through both conversions unchanged.
    const PortPara back = ui::PortParaFromPositions(positions);
    EXPECT_EQ(back.configSet, 3);
    EXPECT_EQ(back.SyncTime.comPort, 10);
    EXPECT_EQ(back.SyncTime.comBps, 0);
    EXPECT_EQ(back.Rtk.comPort, 101);
    EXPECT_EQ(back.Rtk.comBps, 115200);
    EXPECT_EQ(back.Svs.comPort, 2);
    EXPECT_EQ(back.Svs.comBps, 9600);
    EXPECT_EQ(back.Att.comPort, 11);  // default 0 opens at 0 and returns as 11
}

}  // namespace
