/*
 * Implements the per-ping steps. The range step updates the caller's last range. Gate fitting
 * returns the new limits with flags for what must be posted again. The info line is formatted with
 * its checksum and then copied into the ring as one reserved block.
 */
#include "display/ViewPingSteps.h"

#include <cmath>
#include <cstring>

#include "core/config/ParamTables.h"
#include "platform/FloatConv.h"
#include "platform/NumFormat.h"

namespace display {

std::optional<RangeStep> BathymetryRangeStep(float pingRange, float& lastRange, int32_t dataSource,
                                             int32_t rangeMetres) {
    // The negated test also takes NaN as unchanged, so a NaN range gives no step and leaves
    // lastRange.
    if (!(std::fabs(pingRange - lastRange) > 1e-7f)) return std::nullopt;
    lastRange = pingRange;
    const int32_t r = dataSource == 0 ? rangeMetres : platform::X86FloatToInt32(pingRange);
    return RangeStep{static_cast<uint32_t>(r), g_mapRange2RangeLevel.Lookup(r)};
}

GateFit FitGateToRange(float min, float max, float R) {
    GateFit f{min, max};
    // Without a range (the work parameters not yet built) there is nothing to
    // fit into: a gate of 1 m to 0 m would be no gate.
    if (!(R > 0.0f)) return f;
    // For example, with R 30: a gate of 40..60 restarts at 1..28.5; 10..40 becomes 10..28.5;
    // 28.3..40 also pulls the minimum to 28. A minimum exactly equal to R matches neither case and
    // is left.
    if (min > R) {
        f.min = 1.0f;
        f.max = static_cast<float>(R * 0.95);
        f.changed = f.postShallow = f.postDeep = true;
    } else if (max > R && R > min) {
        f.max = static_cast<float>(R * 0.95);
        if (f.min > f.max - 0.5) {
            f.min = static_cast<float>(f.max - 0.5);
            f.postShallow = true;
        }
        f.changed = f.postDeep = true;
    }
    return f;
}

std::optional<std::string> BuildInfoLine(const InfoLineInput& in) {
    // Only an exact 16:9 screen passes, checked with 64-bit products. For example, 1920x1080 gives
    // a scale of 1, and 1280x720 gives 1.5.
    if (in.screenWidth <= 0 || static_cast<int64_t>(in.screenWidth) * 9 != static_cast<int64_t>(in.screenHeight) * 16)
        return std::nullopt;
    const double scale = 1920.0 / in.screenWidth;
    const int32_t X = platform::X86FloatToInt32((in.apexScreen.x - in.screenWidth / 2) * scale);
    const int32_t Y = platform::X86FloatToInt32((in.screenHeight / 2 - in.apexScreen.y) * scale);
    const int32_t R = platform::X86FloatToInt32(in.radius * scale);
    // An emit word outside 1..3 is sent as 0.
    const uint32_t mode = in.emitWord >= 1 && in.emitWord <= 3 ? in.emitWord : 0;
    std::string line = platform::FormatC(
        "$info,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", static_cast<int32_t>(in.pingNumber), in.year, in.month,
        in.day, in.hour, in.minute, in.second, static_cast<int32_t>(in.microseconds),
        platform::X86FloatToInt32(in.range), static_cast<int32_t>(mode), X, Y, R);
    // The checksum XORs every character after the leading '$', in the NMEA manner, and is appended
    // as two hex digits before CR LF.
    uint8_t sum = 0;
    for (size_t i = 1; i < line.size(); ++i) sum ^= static_cast<uint8_t>(line[i]);
    line += platform::FormatC("*%02X\r\n", sum);
    return line;
}

bool WriteInfoLine(CBlockRing& ring, const std::string& line) {
    uint8_t* block = nullptr;
    uint32_t size = static_cast<uint32_t>(line.size());
    // The block is the line's exact length with no terminator. Commit runs only after the full
    // copy.
    if (!ring.Reserve(block, size)) return false;
    std::memcpy(block, line.data(), line.size());
    ring.Commit();
    return true;
}

}  // namespace display
