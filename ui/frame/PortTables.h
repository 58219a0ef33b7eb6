// The device settings' view of the port record: each peripheral group's
// stored port code and baud rate turned into the positions of the port page's
// lists before the sheet opens, and the positions turned back into codes
// after OK. Codes outside the tables open at position 0.
#pragma once

#include <cstdint>

#include "core/config/ParamRecords.h"

namespace ui {

// Stored port code -> list position (0-6 as they are, 10 and 11 -> 0,
// 101 -> 7, any other -> 0).
int32_t PortCodeToPosition(int32_t code);
// Stored baud rate -> list position (0, 9600 ... 115200 -> 0 ... 5, any other -> 0).
int32_t BaudToPosition(int32_t baud);
// List position -> baud rate (the inverse; a position outside 0-5 -> 0).
int32_t PositionToBaud(int32_t position);

// The port groups in record order.
enum class PortGroup { SyncTime, Gnss, Rtk, Att, Gyro, Svs };
// List position -> stored port code for a group: 1-6 as they are; 0 is 10
// for time and position, 11 for attitude and heading, 0 for the differential
// and sound-speed groups; 7 is 101 for the differential group.
int32_t PositionToPortCode(PortGroup group, int32_t position);

// The whole record in list positions, and back.
PortPara PortParaToPositions(const PortPara& stored);
PortPara PortParaFromPositions(const PortPara& positions);

}  // namespace ui
