// A display module set up as the main view sets it up, and the picture it
// paints, for the display tests.
#pragma once

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <memory>

#include "display/DisMoKX150A.h"
#include "display/FrameConversion.h"
#include "display/QtDraw.h"
#include "display/tests/GeneratorFrames.h"

namespace display_test {

// Every text 8 pixels per character and 12 high, so layouts need no fonts.
class FixedMetrics final : public display::TextMetrics {
public:
    std::string DefaultFace() const override { return "Fixed"; }
    display::TextExtent Measure(const std::string&, int, const std::string& text) const override {
        return {static_cast<int32_t>(8 * text.size()), 12};
    }
};

// A grey ramp: index i is (i / 4) in each channel.
inline void GreyRamp(uint32_t (&map)[1024]) {
    for (uint32_t i = 0; i < 1024; ++i) {
        const uint32_t g = i / 4;
        map[i] = (g << 16) | (g << 8) | g;
    }
}

// The image adjustment of the tests: brightness 1, the decibel window 0..70,
// sample codes scaled by 0.25 dB.
inline display::ImageAdjust TestAdjust() {
    display::ImageAdjust a;
    const float v[11] = {1.0f, 1.0f, 1.0f, 200.0f, 60.0f, 100.0f, 0.0f, 10.0f, 0.0f, 0.25f, 0.0f};
    std::copy(std::begin(v), std::end(v), a.v);
    return a;
}

// Feeds one frame as the view does: conversion, range, rebuild.
inline void FeedFrame(display::CFrameConversion& conv, display::CDisMoKX150A& module, const GeneratorFrame& f,
                      const display::ConversionContext& ctx = {}) {
    conv.Convert(f.bytes.data(), f.view, ctx, module);
    module.SetImageAdjust(TestAdjust());
    module.SetRange(static_cast<float>(f.rangeM));
    module.RebuildLayers();
}

inline QImage PaintModule(display::CDisMoKX150A& module, int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    module.Paint(p);
    p.end();
    return img;
}

}  // namespace display_test
