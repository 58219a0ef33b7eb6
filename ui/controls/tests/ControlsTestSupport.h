// Test support for the custom controls: the offscreen application, a
// temporary folder with picture files, mouse events sent straight to a widget
// and pixel reads of a widget's drawing.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "ui/tests/UiTestSupport.h"

namespace controls_test {

namespace fs = std::filesystem;

// Writes a horizontal strip `height` high whose frames of `frameWidth` pixels
// take the colours in order; `extra` columns of black follow.
inline void WriteStrip(const fs::path& file, const std::vector<QColor>& frames, int frameWidth, int height,
                       int extra = 0) {
    fs::create_directories(file.parent_path());
    QImage strip(frameWidth * static_cast<int>(frames.size()) + extra, height, QImage::Format_ARGB32);
    strip.fill(Qt::black);
    for (int f = 0; f < static_cast<int>(frames.size()); ++f)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < frameWidth; ++x) strip.setPixelColor(f * frameWidth + x, y, frames[f]);
    ASSERT_TRUE(strip.save(QString::fromStdString(file.string()), "PNG"));
}

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void MoveTo(QWidget* widget, QPoint at, Qt::MouseButtons held = Qt::NoButton) {
    SendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, held);
}

inline QColor PixelAt(QWidget* widget, QPoint at) { return widget->grab().toImage().pixelColor(at); }

}  // namespace controls_test
