// A replay-bar button drawn from a picture strip of five equal frames taken
// from the image cache: 0 rest, 1 pointer over, 2 unused, 3 pointer over and
// pressed, 4 disabled. Only the frame is drawn, stretched to a square of the
// button's height at its left; no caption, border or focus rectangle.
#pragma once

#include <string>

#include "ui/controls/MyButton.h"

class QImage;

class CReplayBtn : public CMyButton {
    Q_OBJECT
public:
    static constexpr int kFrames = 5;

    explicit CReplayBtn(QWidget* parent = nullptr);

    // Takes the picture `name` (relative to the image cache's folder) from the
    // image cache and, when `repaint`, redraws the button.
    void SetImageFile(const std::string& name, bool repaint);
    const std::string& ImageFile() const { return m_imageFile; }

    // The frame shown for a button state.
    static int FrameFor(bool enabled, bool pointerOver, bool pressed);
    // The width of one frame of a strip `pictureWidth` pixels wide.
    static int FrameWidth(int pictureWidth) { return pictureWidth / kFrames; }
    // The frame the button shows now.
    int CurrentFrame() const;

protected:
    void DrawItem(QPainter& painter) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::string m_imageFile;
    const QImage* m_picture = nullptr;  // owned by the image cache
    bool m_pointerInside = false;
};
