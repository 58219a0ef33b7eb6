/*
 * Moves an AlertConfig to and from its 36-byte little-endian form. There is one 4-byte slot per
 * field at the offsets the header asserts, so the bytes are the same on hosts of either byte
 * order. No value is range-checked on either side, and the caller must supply 36 accessible bytes.
 */
#include "shared/AlertConfig.h"

#include "platform/ByteOrder.h"

void StoreAlertConfig(const AlertConfig& cfg, uint8_t* dst) {
    platform::WriteI32LE(dst + 0, cfg.Gnss);
    platform::WriteI32LE(dst + 4, cfg.Att);
    platform::WriteI32LE(dst + 8, cfg.Gyro);
    platform::WriteI32LE(dst + 12, cfg.PPS);
    platform::WriteI32LE(dst + 16, cfg.UTC);
    platform::WriteI32LE(dst + 20, cfg.SvsPresent);
    platform::WriteI32LE(dst + 24, cfg.Svs);
    platform::WriteI32LE(dst + 28, cfg.DepthOn);
    // The depth limit is written as a 32-bit float, not an integer, in the last slot.
    platform::WriteF32LE(dst + 32, cfg.DepthLimit);
}

AlertConfig LoadAlertConfig(const uint8_t* src) {
    AlertConfig cfg;
    cfg.Gnss = platform::ReadI32LE(src + 0);
    cfg.Att = platform::ReadI32LE(src + 4);
    cfg.Gyro = platform::ReadI32LE(src + 8);
    cfg.PPS = platform::ReadI32LE(src + 12);
    cfg.UTC = platform::ReadI32LE(src + 16);
    cfg.SvsPresent = platform::ReadI32LE(src + 20);
    cfg.Svs = platform::ReadI32LE(src + 24);
    cfg.DepthOn = platform::ReadI32LE(src + 28);
    cfg.DepthLimit = platform::ReadF32LE(src + 32);
    return cfg;
}
