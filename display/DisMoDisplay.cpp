/*
 * Measures text through the optional metrics and resizes the fan image to the fan rectangle,
 * filled with the background colour.
 */
#include "display/DisMoDisplay.h"

#include <algorithm>

namespace display {

CDisMoDisplay::CDisMoDisplay() = default;
CDisMoDisplay::~CDisMoDisplay() = default;

TextExtent CDisMoDisplay::MeasureText(int pointSize, const std::string& text) const {
    return textMetrics != nullptr ? textMetrics->Measure(fontFace, pointSize, text) : TextExtent{};
}

void CDisMoDisplay::SizeImagesToLayout() {
    // A negative width or height counts as zero, so an inverted rectangle leaves the image empty.
    const size_t w = static_cast<size_t>(std::max(fanRect.Width(), 0));
    const size_t h = static_cast<size_t>(std::max(fanRect.Height(), 0));
    fanImage.assign(w * h, ColorRefToArgb(backColour));
}

}  // namespace display
