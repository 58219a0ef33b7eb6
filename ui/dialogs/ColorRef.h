// Colours of the settings records are Windows RGB values (0x00BBGGRR); these
// turn them into Qt colours and back.
#pragma once

#include <cstdint>

#include <QColor>

namespace ui {

inline QColor ColorFromColorRef(uint32_t ref) {
    return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF), static_cast<int>((ref >> 16) & 0xFF));
}

inline uint32_t ColorRefFromColor(const QColor& color) {
    return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
           (static_cast<uint32_t>(color.blue()) << 16);
}

}  // namespace ui
