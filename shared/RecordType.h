// Record type ids of the framed records (u32 at header offset 20).
//
// Every record the program records, replays, exchanges with its outside
// controllers or forwards in its own format carries one of these ids.
#pragma once

#include <cstdint>

enum RecordType : uint32_t {
    REC_EXT_WORKPARA = 101,      // 256-byte work-parameter block from an outside controller
    REC_EXT_PORTPARA = 102,      // 160-byte port-parameter block from an outside controller
    REC_PING_HEADER = 1001,      // 204-byte ping-header sub-record
    REC_PING_FIRST_BLOCK = 2002, // 540-byte first-block sub-record
    REC_PING_RAW = 2003,
    REC_WATER_COLUMN = 2004,
    REC_BEAM_SERIES = 2006,      // 7720-byte sub-record
    REC_DEVICE_ID = 2007,        // 44 bytes
    REC_RAW_CMD = 2997,          // bytes read on the command connection
    REC_RAW_AUX = 2998,          // bytes read on the peripheral-unit connection
    REC_RAW_SONAR = 2999,        // bytes read on the sonar data connection
    REC_BATHYMETRY = 3000,
    REC_SIDESCAN = 3001,
    REC_PING_INFO = 3003,        // 128-byte sub-record
    REC_MULTIBEAM = 3999,        // per-ping container
    REC_TEXT = 4000,
    REC_SYNC = 5000,
    REC_GNSS = 5001,
    REC_ATT_SHORT = 5003,
    REC_GYRO = 5004,             // 44 bytes
    REC_ATT = 5005,
    REC_SOUNDSPEED = 5006,
    REC_PPS = 5007,              // 44 bytes
    REC_FILE_HEADER = 6001,      // the 4096-byte data file header
    REC_QMV_STATUS = 7000,
    REC_EXT_COMMAND = 7001,
};
