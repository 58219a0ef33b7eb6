// The conversions between the module's Windows-style values and Qt's.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>
#include <string>

#include "display/DisMoTypes.h"

namespace display {

// A COLORREF (0x00BBGGRR) as an opaque QColor.
inline QColor ColorFromRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A GDI+ angle (degrees, clockwise on the screen) in Qt's units (sixteenths
// of a degree, counter-clockwise).
inline int QtAngle16(double gdiDegrees) { return static_cast<int>(-gdiDegrees * 16.0); }

inline QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

inline QFont PanelFont(const std::string& face, int pointSize) {
    QFont f(ToQString(face));
    f.setPointSize(pointSize);
    return f;
}

// Text measured in the screen's fonts.
class QtTextMetrics final : public TextMetrics {
public:
    std::string DefaultFace() const override;
    TextExtent Measure(const std::string& face, int pointSize, const std::string& text) const override;
};

}  // namespace display
